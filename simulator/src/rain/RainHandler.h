#pragma once
// Rain on the user car: drops on the windscreen seen from the cabin,
// splashes on the road ahead, a thunder storm whose loudness follows the
// rain's strength, and the wet glasses by the wiper switch. The leading
// process draws the strength; every other process follows the stream.
#include <osg/Group>
#include <osg/NodeCallback>
#include <osg/PositionAttitudeTransform>
#include <osg/Referenced>
#include <osg/Timer>
#include <osg/ref_ptr>
#include <osgAudio/SoundNode.h>
#include <osgGA/GUIEventHandler>

#include <functional>
#include <string>

#include <cluster/VornCluster.h>
#include <vorncar/VornCarShell.h>

namespace rain {

// Where the ticks come from: the scene graph's global timer unless a test
// gives its own clock.
using TickSource = std::function<osg::Timer_t()>;

// Leader: the primary or single master, which builds everything and draws
// the strength. Follower: a slave, drops without splashes or sound.
// Bystander: a secondary master, glasses only.
enum class Role { Leader, Follower, Bystander };

// The rain's animation state, one per handler, shared with the drops'
// callback.
struct RainState : osg::Referenced {
  explicit RainState(TickSource ticks = {}, Role role = Role::Leader);
  // Seconds since the timer's start, on the state's clock.
  double now() const;

  TickSource ticks;
  Role role;
  bool heavyRain = false;
  double rainFrameInterval = 0.05;
  int rainFrameCounter = 0;
  double lastRainFrameTime = 0;
  double lastHeavyCheckTime = 0;
  double lastHeavyToggleTime = 0;
  osg::ref_ptr<osg::PositionAttitudeTransform> rainDropMarker;
};

// The entry of the glasses switch shown for a wetness (0 dry, 1 light,
// 2 heavy) and a wiper state (0 off); -1 for none.
int glassesEntry(int wetness, int wiper);
// Shows only that entry of the shell's glasses switch (all off for none,
// or when the switch has no such entry). No switch: nothing.
void showGlasses(VornCarShell* shell, int wetness, int wiper);

}  // namespace rain

struct RainSettings {
  rain::Role role = rain::Role::Leader;
  bool night = false;     // the night's drop models
  rain::TickSource ticks;  // empty: the global timer
};

class RainHandler : public osgGA::GUIEventHandler, public ISerializable {
 public:
  RainHandler(osg::Group* parentGroup, VornCarShell* carShell, const RainSettings& settings = {});

  void attachRainToCar();
  void detachRainFromCar();

  // Frame events run the schedule; "R" in the drive mode switches the rain.
  // Never consumes an event.
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using osgGA::GUIEventHandler::handle;

  // Two int32: rain on, heavy rain.
  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  bool isRainOn() const { return rainOn; }
  int getWetness() const { return wetness; }
  int getWiperMode() const { return wiperMode; }
  double getThunderGain() const { return thunderGain; }
  rain::RainState* getState() const { return state.get(); }
  osg::Group* getRainGroup() const { return rainGroup.get(); }
  osg::Node* getSplashes() const { return splashes.get(); }
  osgAudio::SoundNode* getThunderSound() const { return thunderSound.get(); }

 protected:
  ~RainHandler() override;

 private:
  void frame(unsigned frameNumber);
  double secondsSince(osg::Timer_t tick) const;

  bool rainOn = false;
  int wiperMode = 0;
  int wetness = 0;
  osg::ref_ptr<osg::Group> parentGroup;
  osg::ref_ptr<VornCarShell> carShell;
  osg::ref_ptr<osg::Group> rainGroup;
  osg::ref_ptr<osg::Node> splashes;
  osg::ref_ptr<osgAudio::SoundNode> thunderSound;
  double thunderGain = 0.2;
  double lastGainTime = 0;
  osg::Timer_t wetStartTick = 0;
  double wetDelay = 0;
  int wetTarget = 0;
  bool wetPending = false;
  osg::Timer_t wiperStartTick = 0;
  double wiperDelay = 0;
  int wiperTarget = 0;
  bool wiperPending = false;

  bool night;
  osg::ref_ptr<rain::RainState> state;
  unsigned framesSeen = 0;
};

// Animates the drop models: child 0 of the node is the switch of sixteen.
class DorvikRainUpdateCallback : public osg::NodeCallback {
 public:
  DorvikRainUpdateCallback(VornCarShell* shell, rain::RainState* state);
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

 private:
  osg::ref_ptr<VornCarShell> shell;
  osg::ref_ptr<rain::RainState> state;
};

// Moves five splashes a frame to the road ahead of the car.
class RainSplashesUpdateCallback : public osg::NodeCallback {
 public:
  explicit RainSplashesUpdateCallback(VornCarShell* shell);
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

 private:
  osg::ref_ptr<VornCarShell> shell;
};

// The drops riding on the car body as its marker; answers the (empty)
// rain group. A missing drop model ends the process (message 55).
osg::ref_ptr<osg::Group> createRainScene(VornCarShell* shell, rain::RainState* state, bool night);
// A hundred splash quads under one transform with their callback.
osg::ref_ptr<osg::Node> createRainSplashes(VornCarShell* shell);
// A playing, looping, ambient sound node, or null with a message.
osg::ref_ptr<osgAudio::SoundNode> makeSoundNode(const std::string& fileName, const std::string& stateName);
