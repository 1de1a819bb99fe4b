#pragma once
// Keeps the computer cars around the user car: spreads them at start and
// moves the ones left far behind to free places ahead, out of sight.
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <vector>

#include "VornCarEntity.h"

class Swarm : public osg::Referenced {
 public:
  typedef std::vector<osg::ref_ptr<VornCarEntity>> CarList;

  Swarm(const CarList& cars, const osg::Vec3f& userPosition, const osg::Quat& userRotation);

  void initialize(const osg::Vec3f& userPosition, const osg::Quat& userRotation);
  void update(const osg::Vec3f& userPosition, const osg::Quat& userRotation);

  int getInitializeCount() const { return initializations; }
  int getUpdateCount() const { return updates; }

 protected:
  ~Swarm() override = default;

  CarList cars;
  int initializations = 0;
  int updates = 0;
};
