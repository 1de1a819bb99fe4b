#pragma once
// The exam-ground apparatus of the street network as the car world uses
// it: reset on every restart, the figure plane of a training ground, the
// board's progress and the flags of the exam ground.
#include <osg/Referenced>

namespace zelvutils {

class TrainingArea : public osg::Referenced {
 public:
  TrainingArea() = default;

  virtual void reInit() { ++reInitCount; }
  virtual bool isFigurPlaneExist() const { return false; }
  virtual void setDoskaProgress(int progress) {}
  virtual void setDoskaFail(bool fail) {}
  virtual void resetFlags() {}
  virtual void resetFlagsPerak0() {}

  int getReInitCount() const { return reInitCount; }

 protected:
  ~TrainingArea() override = default;

  int reInitCount = 0;
};

}  // namespace zelvutils
