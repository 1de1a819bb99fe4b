#pragma once
// The user car's collision check, run by its model every step: contacts
// with traffic, the training areas' apparatus and the exam ground's flags.
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstdint>
#include <vector>

#include "CarModelCallback.h"

class CheckCollisionCallback : public CarModelCallback {
 public:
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

  CheckCollisionCallback() = default;

  // Model-frame geometry: x towards the car's front, y to its left.
  void convertToModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const;
  void convertFromModelRF(osg::Vec3f pos, osg::Quat rot, osg::Vec3f& v) const;
  bool examinePoint(double a, double b, double px, double py, osg::Vec3f& point, osg::Vec3f& force) const;

  // The training areas' apparatus and flags, and the replay of flag events.
  void testZmeika(VornCarModel* model, double t);
  void testDuga(VornCarModel* model, double t);
  void testGate(VornCarModel* model, double t);
  void testGroundTrainingFlags(VornCarModel* model, double t, bool recording);
  void testGroundTrainingFlagsPerak0(VornCarModel* model, double t, bool recording);
  void playRec(VornCarModel* model, double replayTime);

  const RecordFlagList& getRecordedFlags() const { return recordedFlags; }
  double getLastReplayTime() const { return lastReplayTime; }

 protected:
  ~CheckCollisionCallback() override = default;

  double lastReplayTime = 0;
  RecordFlagList recordedFlags;
  // Flags touched in the last frame: an upright event is recorded only in
  // the frame after a contact, the later ones would change nothing.
  std::vector<bool> flagTouched;

  double K = 1000000.0;
};
