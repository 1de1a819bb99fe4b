#pragma once
// The island's parked aircraft: the hatch that opens as the user car comes
// near, the four propellers that "Q" starts and stops, and their streams.
// The leading process animates; every other process follows the angle it
// reads from the stream.
#include <osg/MatrixTransform>
#include <osg/NodeCallback>
#include <osg/Timer>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgGA/GUIEventHandler>

#include <functional>

#include <cluster/VornCluster.h>
#include <osgAudio/SoundState.h>
#include <vorncar/VornCarModel.h>

struct WorldState;
namespace osgViewer {
class CompositeViewer;
}

namespace aircraft {

// Where the ticks come from: the scene graph's global timer unless a test
// gives its own clock.
using TickSource = std::function<osg::Timer_t()>;

constexpr float kHatchOpenAngle = -0.5585053606381854552f;  // -32 degrees

// The hatch's matrix for an angle: a turn about the hinge line through
// (0, 3.373, 1) parallel to x.
osg::Matrix hingeMatrix(float angle);
// A propeller's matrix for an angle: a turn about y through its centre.
osg::Matrix propellerMatrix(float angle, const osg::Vec3& centre);

}  // namespace aircraft

class AircraftHedgeUpdate : public osg::NodeCallback, public ISerializable {
 public:
  // leadsRun: this process animates and plays the opening sound.
  AircraftHedgeUpdate(osg::MatrixTransform* hatch, bool leadsRun, aircraft::TickSource ticks = {});

  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  bool hatchOpening = false;
  float hatchAngle = 0;
  float hatchSpeed = 0;
  osg::Timer_t lastTick;
  osg::ref_ptr<osg::MatrixTransform> hatchTransform;
  osg::ref_ptr<osgAudio::SoundState> hatchSound;

 protected:
  ~AircraftHedgeUpdate() override = default;

 private:
  bool leadsRun;
  aircraft::TickSource ticks;
};

class AircraftPropellerUpdate : public osg::NodeCallback, public ISerializable {
 public:
  AircraftPropellerUpdate(osg::MatrixTransform* propeller, float direction, bool leadsRun,
                          aircraft::TickSource ticks = {});

  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  bool running = false;
  float propellerAngle = 0;
  float direction;
  float propellerSpeed = 0;
  osg::Timer_t lastTick;
  osg::ref_ptr<osg::MatrixTransform> propellerTransform;

 protected:
  ~AircraftPropellerUpdate() override = default;

 private:
  void turn(double dt);
  void place();
  bool leadsRun;
  aircraft::TickSource ticks;
};

class AircraftInputHandler : public osgGA::GUIEventHandler {
 public:
  // leadsRun: the engine sounds are made and played; helicopterMode: "Q"
  // belongs to the helicopter.
  AircraftInputHandler(osg::MatrixTransform* aircraftTransform, bool leadsRun, bool helicopterMode,
                       aircraft::TickSource ticks = {});

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void setHatch(AircraftHedgeUpdate* hatch);
  void setPropeller(AircraftPropellerUpdate* propeller, int index);

  osg::ref_ptr<AircraftHedgeUpdate> hatch;
  osg::ref_ptr<AircraftPropellerUpdate> propellers[4];
  osg::ref_ptr<osgAudio::SoundState> startSound, workSound, shutdownSound;
  osg::Timer_t engineStartTick = 0;
  osg::observer_ptr<VornCarModel> userCarModel;
  osg::observer_ptr<osg::MatrixTransform> aircraftTransform;

 protected:
  ~AircraftInputHandler() override = default;

 private:
  void watchUserCar();
  void switchEngines();
  bool helicopterMode;
  aircraft::TickSource ticks;
};

// The island's aircraft: its transform at the aircraft's anchor with the
// base, hatch and propellers that can be read, wired to a new handler
// that becomes w.aircraftHandler. The moving parts are registered with
// the cluster. Answers the level-of-detail node for the static group; the
// aircraft itself also goes into w.perakBaseNode.
osg::ref_ptr<osg::Node> buildIslandAircraft(WorldState& w);

// Puts w.aircraftHandler on the main view in place of any earlier one.
void attachAircraftHandler(WorldState& w, osgViewer::CompositeViewer* viewer);
