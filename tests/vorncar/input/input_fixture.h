#pragma once
// A user car whose model lists what the keyboard asks of it, held by a
// fresh car manager and simulation state in a fresh working folder, and
// synthetic key and frame events.
#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <osgGA/GUIEventHandler>

#include <string>
#include <vector>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>

#include "listing_car.h"
#include "no_actions.h"
#include "recorder_fixture.h"

class RecordingCar : public kvotest::ListingCar {
 public:
  RecordingCar();

  // Moves 2 m along x per second of update.
  void update(double dt) override;
  void reSetup() override { calls.push_back("reSetup"); }
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  void setNewPositionAndInit(osg::Vec3f p, osg::Quat) override { position = p; }

 protected:
  ~RecordingCar() override = default;
};

class UserDriverProbe : public VornUserDriver {};

class InputTest : public RecorderTest {
 protected:
  void SetUp() override;

  bool press(osgGA::GUIEventHandler& h, int key, int mods = 0);
  bool release(osgGA::GUIEventHandler& h, int key);
  bool frame(osgGA::GUIEventHandler& h, double time);

  GlobalCarSimState* global() { return global_.get(); }
  VornCarState* state() { return car_->getCarState(); }

  osg::ref_ptr<GlobalCarSimState> global_;
  osg::ref_ptr<VornCarManager> manager_;
  osg::ref_ptr<RecordingCar> car_;
  osg::ref_ptr<VornCarShell> shell_;
  osg::ref_ptr<VornCarEntity> entity_;
  kvotest::NoActions actions_;
};
