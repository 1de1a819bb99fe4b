#pragma once
// The user car's collision check, run by its model every step. It finds the
// contacts of the car's ground rectangle with other cars, parked cars,
// pedestrians and island posts, pushes the cars apart, stops both after a
// real collision, reports the crash and sounds it. All geometry is in the
// ground plane of the car's model frame: x to its front, y to its left.
#include <osg/Quat>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstdint>
#include <list>
#include <vector>

#include <vorncar/CarModelCallback.h>

namespace osgAudio {
class SoundState;
}
class VornSoundEvent;
class VornCarEntity;
struct StaticCarDescription;

class CheckCollisionCallback : public CarModelCallback {
 public:
  // What the crash rule reads from the global state.
  enum CrashType { CRASH_GLANCING = 1, CRASH_COLLISION = 2 };

  // One flag event of a manual recording, replayed by playRec.
  class RecordFlagItem : public osg::Referenced {
   public:
    RecordFlagItem() = default;
    RecordFlagItem(double time, std::int32_t flag, double angle, const osg::Vec3f& axis, std::int32_t state,
                   const osg::Vec3f& point)
        : time(time), flag(flag), angle(angle), axis(axis), state(state), point(point) {}

    double time = 0;
    std::int32_t flag = 0;
    double angle = 0;
    osg::Vec3f axis;
    // 0 upright, 1 knocked down, 2 tilted.
    std::int32_t state = 0;
    osg::Vec3f point;

   protected:
    ~RecordFlagItem() override = default;
  };
  // In recording-time order, so a replay frame finds its events by search.
  typedef std::vector<osg::ref_ptr<RecordFlagItem>> RecordFlagList;

  CheckCollisionCallback();
  CheckCollisionCallback(const CheckCollisionCallback& other);
  CheckCollisionCallback& operator=(const CheckCollisionCallback& other);

  // One step of the car: the traffic checks in the city, the exam-ground
  // checks outside it.
  void operator()(VornCarModel* model, double t) override;

  // v into the frame at pos with rot. A rotation of (near) zero length has
  // no frame: v is then put far away, so that it touches nothing, and the
  // answer is false.
  bool convertToModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const;
  void convertFromModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const;

  // (px, py) inside the rectangle |x| <= a, |y| <= b: the contact on the
  // nearer side (an end on a tie) and the force pushing the car off it.
  bool examinePoint(double a, double b, double px, double py, osg::Vec3f& point, osg::Vec3f& force) const;
  // A corner of the rectangle across the edge (x1, y1)-(x2, y2) of a body
  // whose corners run clockwise.
  bool examineSegment(double a, double b, double x1, double y1, double x2, double y2, double& depth,
                      osg::Vec3f& point, osg::Vec3f& force) const;
  // The four edges of a quadrangle; the shallowest hit wins.
  bool examineSegments(double a, double b, double x0, double y0, double x1, double y1, double x2, double y2,
                       double x3, double y3, osg::Vec3f& point, osg::Vec3f& force) const;
  // Two cars end to end, parallel or opposite within 20 degrees.
  bool examineBody(const VornCarModel* model, osg::Vec3f otherPos, osg::Vec2f otherDir, double otherHalfLength,
                   double otherHalfWidth, osg::Vec3f& point, osg::Vec3f& force) const;
  // Every test against one body; corners (world) are turned into the
  // model frame in place.
  bool testOneCar(VornCarModel* model, double a, double b, osg::Vec3f otherPos, osg::Vec2f otherDir,
                  double otherHalfLength, double otherHalfWidth, osg::Vec3f* corners, osg::Vec3f& point,
                  osg::Vec3f& force);
  int checkCrashType(const VornCarModel* model, osg::Vec3f otherPos, osg::Vec2f otherDir, osg::Vec3f point) const;

  // The traffic checks, against the car manager's cars and parked cars,
  // the pedestrians and the island posts of the user car's street.
  void testOtherCars(VornCarModel* model, double t);
  void testStaticCars(VornCarModel* model, double t);
  void testBipeds(VornCarModel* model, double t);
  void testObstacles(VornCarModel* model, double t);
  // The same two against given cars.
  void testOtherCars(VornCarModel* model, double t, const std::vector<osg::ref_ptr<VornCarEntity>>& cars);
  void testStaticCars(VornCarModel* model, double t, const std::vector<StaticCarDescription>& parked);

  // The training areas' apparatus and flags, and the replay of flag events.
  void testZmeika(VornCarModel* model, double t);
  void testDuga(VornCarModel* model, double t);
  void testGate(VornCarModel* model, double t);
  void testGroundTrainingFlags(VornCarModel* model, double t, bool recording);
  void testGroundTrainingFlagsPerak0(VornCarModel* model, double t, bool recording);
  void playRec(VornCarModel* model, double replayTime);

  // The car's heading in the ground plane, normalised (zero for a car
  // without one).
  static osg::Vec2f getCarHeading(const VornCarModel* model);

  // ---- what the check holds (tests) ----
  static constexpr double kStiffness = 1000000.0;
  static constexpr int kNumScreams = 5;
  osgAudio::SoundState* getScream(int i) const { return i >= 0 && i < kNumScreams ? screams_[i].get() : nullptr; }
  osgAudio::SoundState* getImpact() const { return impact_.get(); }
  const std::vector<osg::ref_ptr<osgAudio::SoundState>>& getAlarms() const { return alarms_; }
  VornSoundEvent* getScrape() const { return scrape_.get(); }
  const std::list<osg::Vec3f>& getAlarmedCars() const { return alarmedCars_; }
  const RecordFlagList& getRecordedFlags() const { return recordedFlags_; }
  double getLastReplayTime() const { return lastReplayTime_; }
  int getLastJoltKind() const { return lastJoltKind_; }
  osg::Vec3d getLastJoltPosition() const { return osg::Vec3d(lastJoltX_, lastJoltY_, lastJoltZ_); }

 protected:
  ~CheckCollisionCallback() override;

 private:
  // Stops the car, switches its engine off for a collision and blocks it.
  static void disable(VornCarModel* model);
  // The crash sound of this car for a contact of that type.
  static void playCrash(VornCarModel* model, int type, const osg::Vec3f& point);
  static void playOnce(osgAudio::SoundState* state, const osg::Vec3f& position, float gain);
  void wheelJolt(VornCarModel* model);
  // Records the crash at its place in the world and gives the car its push,
  // unless that is not finite; returns the place.
  osg::Vec3f crashAt(VornCarModel* model, int type, const osg::Vec3f& pos, const osg::Quat& rot,
                     const osg::Vec3f& point, const osg::Vec3f& force) const;

  double lastReplayTime_ = 0;
  RecordFlagList recordedFlags_;
  // Flags touched in the last frame: an upright event is recorded only in
  // the frame after a contact, the later ones would change nothing.
  std::vector<bool> flagTouched_;
  osg::ref_ptr<osgAudio::SoundState> screams_[kNumScreams];
  osg::ref_ptr<osgAudio::SoundState> impact_;
  std::vector<osg::ref_ptr<osgAudio::SoundState>> alarms_;
  osg::ref_ptr<VornSoundEvent> scrape_;
  std::list<osg::Vec3f> alarmedCars_;
  double stiffness_ = kStiffness;
  std::int32_t lastJoltKind_ = 0;
  double lastJoltX_ = 0.0, lastJoltY_ = 0.0, lastJoltZ_ = 0.0;
  // The edition marker outside the city, asked once (-99: not yet).
  int perak_ = -99;
};
