#pragma once
// The run-wide state shared by the cars, the simulator program, the camera
// manipulators and the rules: penalty, last crash, where the user car is on
// the street network, distance driven, the car settings, the exam-ground
// timer, the route shown on the head-up display and the run switches.
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class VornHUD;
namespace zelvutils {
class VornStreetSegment;
}

// Switches and values of "carsettings.txt".
struct CarSettings {
  bool safetyBelt = true;                     // "SafetyBelt"
  bool checkSpeed = true;                     // "CheckSpeed"
  bool checkLights = true;                    // "CheckLights"
  bool checkNotNeededStop = false;            // "CheckNotNeededStop"
  bool trenerPhysics = false;                 // "TrenerPhysics"
  bool showAutoTransmissionIndicator = true;  // "ShowAutoTransmissionIndicator"
  bool showGearNumIndicator = false;          // "ShowGearNumIndicator"
  double yellowLightDuration = 3.0;           // "YellowLightDuration", seconds
  bool hasBipedTrafficLightStep = true;       // "HasBipedTrafficLightStep"
  double bipedOnRoadProbability = 1.0;        // "BipedOnRoadProbability"
  bool examMode = true;                       // "ExamMode"
  std::int32_t numOfGears = 5;                // "NumOfGears", 4 or 5
  bool forceFeedback = false;                 // "ForceFeedback"
  bool pffSound = false;                      // "PffSound"
};

// The user car on the street network, written every frame by the car
// manager.
struct StreetPosition {
  const zelvutils::VornStreetSegment* segment = nullptr;  // null off the network
  bool order = false;         // which direction of the segment
  bool headingAlong = false;  // heading within 90 degrees of that direction
  double distance = 0.0;      // along the segment
  double deviation = 0.0;     // from the segment's axis
  std::int32_t lane = 0;
  double heading = 0.0;       // segment direction . car heading
  std::int32_t cleared = 0;   // cleared on every update
  osg::Vec3f position;
  osg::Vec2f planePosition;
  osg::Quat rotation{0.0, 0.0, 0.0, 1.0};
};

// The rule the rules manager scored or said last, for the driver's display.
struct RuleNotice {
  std::int32_t id = -1;  // -1: none since the run began
  std::string text;      // the words of the rule's spoken message
  double at = 0.0;       // seconds of the state's clock
};

class GlobalCarSimState : public osg::Referenced {
 public:
  typedef std::vector<const zelvutils::VornStreetSegment*> RouteSegments;
  typedef std::set<const zelvutils::VornStreetSegment*> RouteSegmentSet;

  // The process's one state, made on first use (initial values, then
  // reset and readSettings).
  static GlobalCarSimState* instance();
  // Replaces the process's state (tests); null makes the next instance()
  // build a fresh one.
  static void setInstanceForTest(GlobalCarSimState* state);

  // The initial values; reads nothing (instance() reads the settings).
  GlobalCarSimState();
  GlobalCarSimState(const GlobalCarSimState& other);
  GlobalCarSimState& operator=(const GlobalCarSimState& other);

  // The run state at every (re)start of a run.
  void reset();

  // "carsettings.txt" (key line, then value line) and "__korobka.txt" of
  // the working folder; hands the light timing to the street network.
  // Missing files leave the defaults.
  void readSettings();

  // Seconds of the scene graph's timer; tests can replace the clock.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  double now() const;

  VornHUD* getHUD() const;
  void setHUD(VornHUD* hud);

  int getPenalty() const { return penalty; }
  void setPenalty(int p) { penalty = p; }
  // -1 means no penalty yet: the first one replaces it.
  void addPenalty(int n);

  const RuleNotice& getRuleNotice() const { return ruleNotice; }
  // Notes the rule at the present time of the state's clock.
  void noteRule(std::int32_t id, const std::string& text);
  void clearRuleNotice() { ruleNotice = RuleNotice(); }

  int getCrashType() const { return crashType; }
  osg::Vec3f getCrashPos() const { return crashPos; }
  void setCrashIncident(int type, osg::Vec3f pos) {
    crashType = type;
    crashPos = pos;
  }

  bool isOutsideCityMode() const { return outsideCityMode; }
  void setOutsideCityMode(bool v) { outsideCityMode = v; }

  int getKnockedBipeds() const { return knockedBipeds; }
  void addKnockedBiped() { ++knockedBipeds; }
  void setKnockedBipeds(int n) { knockedBipeds = n; }

  bool getBorderCollision() const { return borderCollision; }
  void setBorderCollision(bool v) { borderCollision = v; }
  int getBorderCollisionWheelNum() const { return borderCollisionWheelNum; }
  void setBorderCollisionWheelNum(int n) { borderCollisionWheelNum = n; }
  bool getCheckMaxPenalty() const { return checkMaxPenalty; }
  void setCheckMaxPenalty(bool v) { checkMaxPenalty = v; }
  bool getObstacleCollision() const { return obstacleCollision; }
  void setObstacleCollision(bool v) { obstacleCollision = v; }

  StreetPosition& getUserCarStreetPosition() { return userCarStreetPosition; }
  const StreetPosition& getUserCarStreetPosition() const { return userCarStreetPosition; }

  double getSumDistance() const { return sumDistance; }
  void setSumDistance(double d) { sumDistance = d; }

  CarSettings& getSettings() { return settings; }
  const CarSettings& getSettings() const { return settings; }

  bool getShowPerakTimer() const { return showPerakTimer; }
  void setShowPerakTimer(bool v) { showPerakTimer = v; }
  bool isPerakTimerRunning() const { return perakTimerRunning; }
  void startPerakTimer();
  void stopPerakTimer();
  // Every frame: the "perakTimer" text of the display, in whole seconds,
  // the final time kept for 5 s after a stop.
  void updatePerakTimer();
  double getPerakTimerStart() const { return perakTimerStart; }
  double getPerakTimerStop() const { return perakTimerStop; }

  bool getMotionStarted() const { return motionStarted; }
  void setMotionStarted(bool v) { motionStarted = v; }

  bool getRouteMode() const { return routeMode; }
  void setRouteMode(bool v) { routeMode = v; }
  int getRouteNum() const { return routeNum; }
  void setRouteNum(int n) { routeNum = n; }
  bool getShowRouteText() const { return showRouteText; }
  void setShowRouteText(bool v) { showRouteText = v; }
  bool getHighlightRouteText() const { return highlightRouteText; }
  void setHighlightRouteText(bool v) { highlightRouteText = v; }
  int getHighlightedRouteLine() const { return highlightedRouteLine; }
  bool getShowRouteTextNow() const { return showRouteTextNow; }
  // true draws the route text again, false hides it.
  void setShowRouteTextNow(bool v);
  const RouteSegments& getRouteSegments() const { return routeSegments; }
  const std::vector<bool>& getRouteDirections() const { return routeDirections; }
  const RouteSegmentSet& getRouteSegmentSet() const { return routeSegmentSet; }
  bool getRouteFinished() const { return routeFinished; }
  // true also hides the route text.
  void setRouteFinished(bool v);
  int getRouteTextWidth() const { return routeTextWidth; }

  // The route from the user car's street position: its segments from the
  // street network, then its text. Nothing without a route number.
  void initRoute();
  // The same with the route's segments and directions given.
  void setRoute(const RouteSegments& segments, const std::vector<bool>& directions);
  // One line per change of street name, "from - to" with the turn, at the
  // right edge of the display; the line after the user car's street in
  // the highlight colour when highlighting is on.
  void updateRouteText();
  void hideRouteText();

  bool isCameraOutside() const { return cameraOutside; }
  void setCameraOutside(bool v) { cameraOutside = v; }
  bool isNavigatorEnabled() const { return navigatorEnabled; }
  void setNavigatorEnabled(bool v) { navigatorEnabled = v; }
  bool isDriveModeEnabled() const { return driveModeEnabled; }
  void setDriveModeEnabled(bool v) { driveModeEnabled = v; }
  bool isIncidentGlobalBlock() const { return incidentGlobalBlock; }
  void setIncidentGlobalBlock(bool v) { incidentGlobalBlock = v; }
  bool isReplayGlobalBlock() const { return replayGlobalBlock; }
  void setReplayGlobalBlock(bool v) { replayGlobalBlock = v; }
  // Either block stops the car.
  bool isGlobalBlock() const { return incidentGlobalBlock || replayGlobalBlock; }
  bool isControlDebugMode() const { return controlDebugMode; }
  void setControlDebugMode(bool v) { controlDebugMode = v; }
  bool isPauseTraffic() const { return pauseTraffic; }
  void setPauseTraffic(bool v) { pauseTraffic = v; }

 protected:
  ~GlobalCarSimState() override;

  osg::ref_ptr<VornHUD> hud;
  std::int32_t penalty = -1;
  RuleNotice ruleNotice;
  std::int32_t crashType = 0;
  osg::Vec3f crashPos;
  bool outsideCityMode = false;
  std::int32_t knockedBipeds = 0;
  bool borderCollision = false;
  std::int32_t borderCollisionWheelNum = 0;
  bool checkMaxPenalty = true;
  bool obstacleCollision = false;
  StreetPosition userCarStreetPosition;
  double sumDistance = 0.0;
  CarSettings settings;
  bool showPerakTimer = false;
  bool perakTimerRunning = false;
  double perakTimerStart = 0.0;
  double perakTimerStop = 0.0;
  bool motionStarted = false;
  bool routeMode = false;
  std::int32_t routeNum = -1;
  bool showRouteText = false;
  bool highlightRouteText = false;
  std::int32_t highlightedRouteLine = -1;
  bool showRouteTextNow = true;
  std::int32_t routeTextWidth = -1;
  RouteSegments routeSegments;
  std::vector<bool> routeDirections;
  RouteSegmentSet routeSegmentSet;
  bool routeFinished = false;
  bool cameraOutside = true;
  bool navigatorEnabled = false;
  bool driveModeEnabled = false;
  bool incidentGlobalBlock = false;
  bool replayGlobalBlock = false;
  bool controlDebugMode = false;
  bool pauseTraffic = false;
  std::function<double()> clock_;

 private:
  void clearRouteLines(size_t segments);
};
