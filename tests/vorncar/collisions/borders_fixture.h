#pragma once
// The ground check of the user car on a street network built from a
// generated street file: a car of known wheel places that the tests place,
// steer and move by hand, a driver that keeps the jolts it is sent, and the
// board's and bumps' sounds written into the working folder.
#include <osg/ref_ptr>

#include <functional>
#include <string>
#include <vector>

#include <roadnet/TrainingArea.h>
#include <vorncar/CheckBordersCallback.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornDriver.h>

#include "model_fixture.h"
#include "streets_fixture.h"

namespace kvotest {

// A car 4 long and 1.8 wide; wheels at x = +-1.3, y = +-0.75 unless a
// test puts them elsewhere. Its sound has the three bump sounds.
class BorderCar : public TestCarModel {
 public:
  BorderCar();
  // Heading in degrees from +x.
  void place(float x, float y, double headingDeg);
  void setVelocity(osg::Vec3f v) { velocity = v; }
  void setFlipping(bool on) { flipping = on; }
  osg::Vec3f getWheelRelPosition(int i) const override { return isWheel(i) ? wheels_[i] : osg::Vec3f(); }
  void setWheelRelPosition(int i, osg::Vec3f p) { wheels_[i] = p; }

 private:
  osg::Vec3f wheels_[kMaxWheels];

 protected:
  ~BorderCar() override = default;
};

struct Jolt {
  int wheel;
  double from, to;
};

class JoltDriver : public VornUserDriver {
 public:
  void bump(int wheel, double from, double to) override { jolts.push_back({wheel, from, to}); }
  std::vector<Jolt> jolts;
};

class BordersTest : public RoadnetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame of the ground check.
  void frame() { (*check_)(car_.get(), 0.02); }
  GlobalCarSimState& global() { return *GlobalCarSimState::instance(); }

  osg::ref_ptr<BorderCar> car_;
  osg::ref_ptr<JoltDriver> driver_;
  osg::ref_ptr<CheckBordersCallback> check_;
};

// The figure ground at (x, y) with the demo installation's board: 8 long
// along x from -39.127 to -47.127 relative to the ground, 0.3 wide from
// y = 5.233, its top 0.15 high from 0.5 in from either end.
class BoardTest : public BordersTest {
 protected:
  void SetUp() override;
  void board(int x, int y, bool recording = true);
  zelvutils::TrainingArea& area() { return *m().getTrainingArea(); }
  // Every line the calls wrote on standard output.
  std::string run(const std::function<void()>& calls);
};

}  // namespace kvotest
