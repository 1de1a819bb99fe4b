#pragma once
// One car as the rest of the system sees it: body, model, state, driver
// and sound. It is the car's active object in the cluster; only the model
// travels, and the model's stream starts with the state's.
#include <cluster/VornCluster.h>
#include <osg/Referenced>
#include <osg/ref_ptr>

#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornDriver.h>

class DataConverter;

class VornCarEntity : public osg::Referenced, public ISerializable {
 public:
  VornCarEntity() = default;
  VornCarEntity(const VornCarEntity& other);
  VornCarEntity& operator=(const VornCarEntity& other);

  VornCarShell* getShell() const { return shell.get(); }
  void setShell(VornCarShell* s) {
    if (shell.get() != s) shell = s;
  }
  VornCarModel* getPhysics() const { return physics.get(); }
  void setPhysics(VornCarModel* m) {
    if (physics.get() != m) physics = m;
  }
  VornCarState* getState() const { return state.get(); }
  void setState(VornCarState* s) {
    if (state.get() != s) state = s;
  }
  VornDriver* getDriver() const { return driver.get(); }
  void setDriver(VornDriver* d) {
    if (driver.get() != d) driver = d;
  }
  VornCarSound* getSound() const { return sound.get(); }
  void setSound(VornCarSound* s) {
    if (sound.get() != s) sound = s;
  }

  // The model's stream; an entity without a model sends and takes nothing.
  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

 protected:
  ~VornCarEntity() override;

 private:
  osg::ref_ptr<VornCarShell> shell;
  osg::ref_ptr<VornCarModel> physics;
  osg::ref_ptr<VornCarState> state;
  osg::ref_ptr<VornDriver> driver;
  osg::ref_ptr<VornCarSound> sound;
};
