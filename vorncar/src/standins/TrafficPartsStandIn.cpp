// The car world's parts that come with the city traffic and the judging:
// until then the rules check nothing and the swarm places no car.
#include <vorncar/RulesManager.h>
#include <vorncar/Swarm.h>

void RulesManager::updateSounds(VornCarEntity*) {}

void RulesManager::check(VornCarEntity*, const StreetPosition&) { ++checks; }

void RulesManager::reset() { ++resets; }

Swarm::Swarm(const CarList& list, const osg::Vec3f& userPosition, const osg::Quat& userRotation) : cars(list) {
  initialize(userPosition, userRotation);
}

void Swarm::initialize(const osg::Vec3f&, const osg::Quat&) { ++initializations; }

void Swarm::update(const osg::Vec3f&, const osg::Quat&) { ++updates; }
