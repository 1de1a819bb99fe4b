#include <vorncar/GlobalCarSimState.h>

#include <VornHUD.h>

namespace {

osg::ref_ptr<GlobalCarSimState>& slot() {
  static osg::ref_ptr<GlobalCarSimState> state;
  return state;
}

}  // namespace

GlobalCarSimState* GlobalCarSimState::instance() {
  osg::ref_ptr<GlobalCarSimState>& s = slot();
  if (!s.valid()) {
    s = new GlobalCarSimState;
    s->reset();
  }
  return s.get();
}

void GlobalCarSimState::setInstanceForTest(GlobalCarSimState* state) { slot() = state; }

GlobalCarSimState::GlobalCarSimState() { checkMaxPenalty = settings.examMode; }

GlobalCarSimState::GlobalCarSimState(const GlobalCarSimState& other) : osg::Referenced() { *this = other; }

GlobalCarSimState& GlobalCarSimState::operator=(const GlobalCarSimState& other) {
  if (this == &other) return *this;
  hud = other.hud;
  penalty = other.penalty;
  crashType = other.crashType;
  crashPos = other.crashPos;
  outsideCityMode = other.outsideCityMode;
  knockedBipeds = other.knockedBipeds;
  borderCollision = other.borderCollision;
  borderCollisionWheelNum = other.borderCollisionWheelNum;
  checkMaxPenalty = other.checkMaxPenalty;
  obstacleCollision = other.obstacleCollision;
  userCarStreetPosition = other.userCarStreetPosition;
  sumDistance = other.sumDistance;
  settings = other.settings;
  showPerakTimer = other.showPerakTimer;
  perakTimerRunning = other.perakTimerRunning;
  perakTimerStart = other.perakTimerStart;
  perakTimerStop = other.perakTimerStop;
  motionStarted = other.motionStarted;
  routeMode = other.routeMode;
  routeNum = other.routeNum;
  showRouteText = other.showRouteText;
  highlightRouteText = other.highlightRouteText;
  highlightedRouteLine = other.highlightedRouteLine;
  showRouteTextNow = other.showRouteTextNow;
  routeSegments = other.routeSegments;
  routeSegmentSet = other.routeSegmentSet;
  routeFinished = other.routeFinished;
  cameraOutside = other.cameraOutside;
  navigatorEnabled = other.navigatorEnabled;
  driveModeEnabled = other.driveModeEnabled;
  incidentGlobalBlock = other.incidentGlobalBlock;
  replayGlobalBlock = other.replayGlobalBlock;
  controlDebugMode = other.controlDebugMode;
  pauseTraffic = other.pauseTraffic;
  return *this;
}

GlobalCarSimState::~GlobalCarSimState() = default;

void GlobalCarSimState::reset() {
  penalty = -1;
  crashType = 0;
  sumDistance = 0.0;
  perakTimerStart = perakTimerStop = 0.0;
  knockedBipeds = 0;
  borderCollision = false;
  obstacleCollision = false;
  borderCollisionWheelNum = 0;
  checkMaxPenalty = settings.examMode;
  userCarStreetPosition.segment = nullptr;
  userCarStreetPosition.cleared = 0;
  showPerakTimer = false;
  perakTimerRunning = false;
  motionStarted = false;
  routeNum = -1;
  routeFinished = false;
  highlightedRouteLine = -1;
  showRouteTextNow = true;
  incidentGlobalBlock = replayGlobalBlock = false;
  controlDebugMode = false;
  pauseTraffic = false;
}

VornHUD* GlobalCarSimState::getHUD() const { return hud.get(); }

void GlobalCarSimState::setHUD(VornHUD* h) { hud = h; }

void GlobalCarSimState::addPenalty(int n) {
  if (penalty < 0) {
    penalty = n;
  } else {
    penalty += n;
  }
}
