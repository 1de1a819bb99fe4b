#include <vorncar/VornCarEntity.h>

VornCarEntity::VornCarEntity(const VornCarEntity&) = default;

VornCarEntity& VornCarEntity::operator=(const VornCarEntity&) = default;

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
