#pragma once
// The pedestrian manager as the car world uses it: the pedestrians on a
// zebra, the one crossing outside any zebra, the buses and trams that
// pedestrians board, and the per-frame feed around the user car.
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include "VornStreetSegment.h"

namespace zelvutils {

class StreetZebra;

// The pedestrian crossing the road outside any zebra.
struct WildBiped {
  const VornStreetSegment* segment = nullptr;
  osg::Vec3f position;
};

class BipedManager : public osg::Referenced {
 public:
  static BipedManager* instance();
  // Replaces the process's manager (tests); null makes the next instance()
  // build a fresh one.
  static void setInstanceForTest(BipedManager* manager);

  BipedManager() = default;

  virtual bool isInit() const { return false; }
  virtual void initBipeds(const osg::Vec3f& userCar, const VornStreetSegment* segment, bool order) {}
  virtual void setOn(bool on) {}
  // Pedestrians on the right-hand half of the zebra, seen in direction.
  virtual int bipedsNumOnZebraRightSide(const StreetZebra* zebra, bool direction) const { return 0; }
  virtual const WildBiped* getWildBiped() const { return nullptr; }
  virtual void setBusInfoValid(int car, bool valid) {}
  virtual void setBusInfo(int car, const osg::Vec3f& position, const osg::Quat& rotation, double length,
                          double width, double factor, const VornStreetSegment* segment, bool order,
                          StopStationType stopType, bool atStop, double timeFromStop) {}
  virtual void updateBipeds(double time, const osg::Vec3f& userCar, const VornStreetSegment* segment, bool order) {}
  // An active pedestrian in the corridor from from to to of that width:
  // it joins the hit pedestrians and hit is its position.
  virtual bool checkImpact(osg::Vec3f from, osg::Vec3f to, double width, osg::Vec3f& hit) { return false; }

 protected:
  ~BipedManager() override = default;
};

}  // namespace zelvutils
