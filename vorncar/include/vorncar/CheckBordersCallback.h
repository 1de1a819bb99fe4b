#pragma once
// The user car's ground check in the city, run by its model every step as
// its ground callback: per wheel the kerbs of lawns, traffic islands and
// junction corners push the car back and lift the wheel; wheels on no
// kerb stand on the figure area's board, whose exercise it judges; last the
// speed bumps of the current segment lift the wheels, brake the car on
// their rising flank and thump.
//
// Forces and torques are in the car's frame (x to its front, y to its
// left); wheels 0 front right, 1 front left, 2 rear right, 3 rear left.
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <memory>

#include <vorncar/CarModelCallback.h>

class VornCarModel;
namespace osgAudio {
class SoundState;
}
namespace zelvutils {
class VornStreetSegment;
class VornStreetCorner;
}  // namespace zelvutils
namespace vorn {
class KerbGrid;
}

class CheckBordersCallback : public CarModelCallback {
 public:
  // The first kerb a wheel point touches.
  struct KerbContact {
    double depth = -1.0;
    osg::Vec2f normal;  // push-out direction
    const zelvutils::VornStreetSegment* segment = nullptr;  // lawn or island
    const zelvutils::VornStreetCorner* corner = nullptr;    // junction kerb arc
    bool island = false;
    bool found() const { return segment || corner; }
  };

  CheckBordersCallback();
  CheckBordersCallback(const CheckBordersCallback& other);
  CheckBordersCallback& operator=(const CheckBordersCallback& other);

  void operator()(VornCarModel* model, double t) override;

  // Places the four wheels on the board and judges the board exercise;
  // true when a wheel stands on the board.
  bool checkDoska(VornCarModel* model);
  // The speed bumps of the car's segment; true when one lies under a wheel.
  bool checkIDN(VornCarModel* model);
  // The bump's brake on one wheel, added to the car's lateral force and
  // torque.
  void computeForce(VornCarModel* model, const zelvutils::VornStreetSegment* segment, bool dir, int wheel,
                    double depth, osg::Vec3f xAxis, osg::Vec3f yAxis) const;

  // The kerb search of one wheel point, lawns and islands of the segments
  // first, then the junction corners; islandFound carries "an island was
  // touched in this frame" from wheel to wheel.
  KerbContact findKerb(osg::Vec2f wheel, bool& islandFound);
  // Searches by testing every segment and corner instead of the grid (the
  // reference for checks and comparisons).
  void setFullScan(bool on) { fullScan_ = on; }
  bool isFullScan() const { return fullScan_; }

  osgAudio::SoundState* getFallSound() const;
  osgAudio::SoundState* getPenaltySound() const;

 protected:
  ~CheckBordersCallback() override;

 private:
  void kerbForce(VornCarModel* model, int wheel, double depth, osg::Vec2f normal, osg::Vec3f xAxis,
                 osg::Vec3f yAxis);
  void boardPenalty(VornCarModel* model, bool fall);

  osg::ref_ptr<osgAudio::SoundState> fallSound_;
  osg::ref_ptr<osgAudio::SoundState> penaltySound_;
  // The kerb grid, rebuilt when the street network's own index is.
  std::shared_ptr<const vorn::KerbGrid> grid_;
  std::weak_ptr<const void> gridToken_;
  bool fullScan_ = false;
};
