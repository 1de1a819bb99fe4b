#include <vorncar/VornCarEntity.h>

VornCarEntity::VornCarEntity(const VornCarEntity& other)
    : osg::Referenced(),
      ISerializable(),
      shell(other.shell),
      physics(other.physics),
      state(other.state),
      driver(other.driver),
      sound(other.sound) {}

VornCarEntity& VornCarEntity::operator=(const VornCarEntity& other) {
  if (this == &other) return *this;
  shell = other.shell;
  physics = other.physics;
  state = other.state;
  driver = other.driver;
  sound = other.sound;
  return *this;
}

// The sound hangs off the state and the state off the model: released from
// the outside in.
VornCarEntity::~VornCarEntity() {
  sound = nullptr;
  driver = nullptr;
  state = nullptr;
  physics = nullptr;
  shell = nullptr;
}

void VornCarEntity::write(DataConverter* converter) {
  if (physics.valid()) physics->write(converter);
}

void VornCarEntity::read(DataConverter* converter) {
  if (physics.valid()) physics->read(converter);
}
