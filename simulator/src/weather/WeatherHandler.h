#pragma once
// The operator's weather keys: sky between clear and overcast by day, the
// sun between evening and night at night, a ground fog in and out and the
// street lamps; every change reaches each screen of the cluster once.
#include <osg/Fog>
#include <osg/Timer>
#include <osg/ref_ptr>
#include <osgGA/GUIEventHandler>

#include <functional>

#include <cluster/VornCluster.h>

struct WorldState;

class WeatherHandler : public osgGA::GUIEventHandler, public ISerializable {
 public:
  // Where the ticks come from: the scene graph's global timer unless a
  // test gives its own clock.
  using TickSource = std::function<osg::Timer_t()>;

  explicit WeatherHandler(WorldState& w);
  WeatherHandler(WorldState& w, TickSource ticks);

  // Frame events run the blends; key-down events choose a change. Never
  // consumes an event.
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using osgGA::GUIEventHandler::handle;

  void startClearWeather();
  void startOvercastWeather();
  void startFog();
  void stopFog();
  // The rain weather, switched at once.
  void setLightingFlag(bool on);

  // Five int32: clear, overcast, fog in, fog out (each change once), lamps.
  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  osg::Fog* getFog() const { return fog.get(); }
  bool isFogBlendActive() const { return fogBlendActive; }
  bool isSunBlendActive() const { return sunBlendActive; }

 protected:
  ~WeatherHandler() override;

 private:
  bool atNight() const;
  bool lampsAllowed() const;
  void blendUniform(osg::Uniform* uniform, float to);
  void startFogBlend(double to);
  void startSunMovement(double to);
  void frame();
  double timeSinceStart() const;

  WorldState& w;
  TickSource ticks;

  osg::ref_ptr<osg::Fog> fog;
  bool fogBlendActive = false;
  double fogStartDensity = 0;
  double fogEndDensity = 0;
  double fogDuration = 0;
  osg::Timer_t fogStartTick = 0;
  double lastFrameTime = 0;
  bool sunBlendActive = false;
  double sunStartAngle = 0;
  double sunTargetAngle = 0;
  double sunDuration = 0;
  bool clearRequested = false;
  bool overcastRequested = false;
  bool fogOnRequested = false;
  bool fogOffRequested = false;
};
