/*
 * Keeps the state of one simulation run: penalties, collisions, the user car's street position,
 * the exam timer and the route with its lines on the HUD. The first call of instance() in a world
 * creates the object, resets it and reads the settings files, and readSettings passes the light
 * and pedestrian values on to the road network's managers. setRoute stores the segments, and
 * updateRouteText draws its lines from them and from the user car's current segment. A routeNum of
 * -1 means no route, and initRoute, setRoute, updateRouteText and hideRouteText then return at
 * once. Without a HUD the timer and route texts are skipped.
 */
#include <vorncar/GlobalCarSimState.h>

#include <hud/VornHUD.h>
#include <kvo/cp1251.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/world.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/BipedManager.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>

#include <osg/Timer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const osg::Vec4f kRouteColour(1.f, 0.5176471f, 0.28235295f, 1.f);
const osg::Vec4f kRouteHighlight(1.f, 0.f, 1.f, 1.f);
constexpr double kRouteSize = 16.0;

// Holds the count to 4 or 5: 3 gives 4 and 6 gives 5. Text without a number reads as 0 through
// strtol and so becomes 4.
int gearsWithin(long n) { return n < 4 ? 4 : n > 5 ? 5 : static_cast<int>(n); }

std::string routeLineName(size_t k) { return "routeText" + std::to_string(k); }

// The slot belongs to the current world, so switching worlds also switches the state that
// instance() returns.
osg::ref_ptr<GlobalCarSimState>& slot() {
  return kvo::World::current().slot<osg::ref_ptr<GlobalCarSimState>>();
}

}  // namespace

GlobalCarSimState* GlobalCarSimState::instance() {
  osg::ref_ptr<GlobalCarSimState>& s = slot();
  if (!s.valid()) {
    // The slot is filled before reset() and readSettings() run, so a call of instance() from
    // within them would find this object and not create a second one.
    s = new GlobalCarSimState;
    s->reset();
    s->readSettings();
  }
  return s.get();
}

void GlobalCarSimState::setInstanceForTest(GlobalCarSimState* state) { slot() = state; }

GlobalCarSimState::GlobalCarSimState() { checkMaxPenalty = settings.examMode; }

GlobalCarSimState::GlobalCarSimState(const GlobalCarSimState&) = default;

GlobalCarSimState& GlobalCarSimState::operator=(const GlobalCarSimState&) = default;

GlobalCarSimState::~GlobalCarSimState() = default;

// Clears the data of the run but keeps the settings and the HUD. The stored route segments stay as
// well: routeNum -1 keeps them from being drawn, and the next setRoute needs their number to clear
// the old lines.
void GlobalCarSimState::reset() {
  penalty = -1;
  clearRuleNotice();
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

void GlobalCarSimState::noteRule(std::int32_t id, const std::string& text) { ruleNotice = {id, text, now()}; }

VornHUD* GlobalCarSimState::getHUD() const { return hud.get(); }

void GlobalCarSimState::setHUD(VornHUD* h) { hud = h; }

// A penalty of -1 means none was given yet, so the first one replaces it: adding 3 and then 2
// gives 3 and then 5, not 2 and 4. A first penalty of 0 also ends the "none yet" state.
void GlobalCarSimState::addPenalty(int n) {
  if (penalty < 0) {
    penalty = n;
  } else {
    penalty += n;
  }
}

double GlobalCarSimState::now() const { return clock_ ? clock_() : osg::Timer::instance()->time_s(); }

// ---- settings ----

void GlobalCarSimState::readSettings() {
  std::string text;
  if (kvo::readFile("carsettings.txt", text, kvo::kTextFileLimit)) {
    static const char* const kKeys[] = {"SafetyBelt",
                                        "CheckSpeed",
                                        "CheckLights",
                                        "CheckNotNeededStop",
                                        "TrenerPhysics",
                                        "ShowAutoTransmissionIndicator",
                                        "ShowGearNumIndicator",
                                        "YellowLightDuration",
                                        "HasBipedTrafficLightStep",
                                        "BipedOnRoadProbability",
                                        "ExamMode",
                                        "NumOfGears",
                                        "ForceFeedback",
                                        "PffSound"};
    // Runs parallel to kKeys. The null entries at 7, 9 and 11 are the keys with a number as value,
    // which the tests on k below handle, so a key inserted in one table must go into the other and
    // may shift those tests.
    bool* const flags[] = {&settings.safetyBelt,       &settings.checkSpeed,
                           &settings.checkLights,      &settings.checkNotNeededStop,
                           &settings.trenerPhysics,    &settings.showAutoTransmissionIndicator,
                           &settings.showGearNumIndicator, nullptr,
                           &settings.hasBipedTrafficLightStep, nullptr,
                           &settings.examMode,         nullptr,
                           &settings.forceFeedback,    &settings.pffSound};
    // Lines as a 100-byte line buffer reads them.
    kvo::LineReader lines(text);
    std::string line, value;
    // A key line is followed by a line with its value: "CheckSpeed", then "1", sets the flag. The
    // key may stand anywhere in its line, and the first match in table order wins. Other lines are
    // passed over, and a key without a value line changes nothing.
    while (lines.next(100, line)) {
      for (size_t k = 0; k < sizeof kKeys / sizeof kKeys[0]; ++k) {
        if (line.find(kKeys[k]) == std::string::npos) continue;
        if (!lines.next(100, value)) break;
        if (flags[k]) *flags[k] = std::atoi(value.c_str()) > 0;
        else if (k == 7) settings.yellowLightDuration = std::atof(value.c_str());
        else if (k == 9) settings.bipedOnRoadProbability = std::atof(value.c_str());
        else settings.numOfGears = gearsWithin(std::strtol(value.c_str(), nullptr, 10));
        break;
      }
    }
  }
  // Read after carsettings.txt, so a number here overrides NumOfGears. When strtol finds no
  // digits, end stays at p and the earlier count is kept.
  if (kvo::readFile("__korobka.txt", text, kvo::kTextFileLimit)) {
    const char* p = text.c_str();
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end != p) settings.numOfGears = gearsWithin(n);
  }

  // The pedestrians' step of the lights exists only when pedestrians walk.
  Kvo2ParmClass parm;
  parm.KVO2flagBiped();
  zelvutils::TrafficLightSettings lights;
  lights.setYellowDuration(settings.yellowLightDuration);
  lights.setStepForBipeds(parm.pedOn ? settings.hasBipedTrafficLightStep : false);
  zelvutils::VornStreetManager::instance()->setTrafficLightSettings(lights);
  zelvutils::BipedManager::instance()->setBipedOnRoadProbability(settings.bipedOnRoadProbability);
  // Taken again because instance() calls reset() before the settings are read.
  checkMaxPenalty = settings.examMode;
}

// ---- exam timer ----

void GlobalCarSimState::startPerakTimer() {
  perakTimerRunning = true;
  perakTimerStart = now();
}

void GlobalCarSimState::stopPerakTimer() {
  perakTimerRunning = false;
  perakTimerStop = now();
}

void GlobalCarSimState::updatePerakTimer() {
  if (!hud.valid()) return;
  const double t = now();
  auto show = [this](const std::string& text) {
    hud->addText("perakTimer", 950, 100, text, osg::Vec4f(0, 1, 1, 1), 32, osgText::TextBase::LEFT_BASE_LINE,
                 osgText::Text::NONE);
  };
  // A stopped timer stays on show for five seconds: started at 10 and stopped at 70, it reads "60"
  // until 75. After that, or when the display is switched off, an empty text replaces it.
  if (!showPerakTimer || (!perakTimerRunning && t - perakTimerStop >= 5.0)) {
    show("");
    return;
  }
  const double value = perakTimerRunning ? t - perakTimerStart : perakTimerStop - perakTimerStart;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", value);
  // The first half second reads "0": the display keeps what it shows.
  if (buf[0] == '0') return;
  show(buf);
}

// ---- route ----

void GlobalCarSimState::setShowRouteTextNow(bool v) {
  // The flag must be set first, since updateRouteText returns while it is false.
  showRouteTextNow = v;
  if (v) updateRouteText();
  else hideRouteText();
}

void GlobalCarSimState::setRouteFinished(bool v) {
  routeFinished = v;
  if (v) hideRouteText();
}

void GlobalCarSimState::clearRouteLines(size_t segments) {
  if (!hud.valid()) return;
  for (size_t k = 0; k + 1 < segments; ++k) hud->clearText(routeLineName(k));
}

// The street position and routeNum are both cleared by reset(), so they must be set before this
// call.
void GlobalCarSimState::initRoute() {
  if (routeNum == -1) return;
  RouteSegments segments;
  std::vector<bool> directions;
  zelvutils::VornStreetManager::instance()->getAllRouteSegments(
      userCarStreetPosition.segment, userCarStreetPosition.order, routeNum, segments, directions);
  setRoute(segments, directions);
}

void GlobalCarSimState::setRoute(const RouteSegments& segments, const std::vector<bool>& directions) {
  if (routeNum == -1) return;
  routeFinished = false;
  // The old lines go before the list is replaced, because their number comes from the old list: a
  // new route of 3 segments would clear only 2 lines.
  clearRouteLines(routeSegments.size());
  routeSegments = segments;
  routeDirections = directions;
  // Fills missing directions with true and cuts surplus ones, so that updateRouteText can index
  // both lists with the same i.
  routeDirections.resize(routeSegments.size(), true);
  routeSegmentSet = RouteSegmentSet(routeSegments.begin(), routeSegments.end());
  if (showRouteText && hud.valid() && !routeSegments.empty()) {
    // The widest line decides how far from the right edge the lines start.
    double width = -1.0;
    const std::string* previous = &routeSegments.front()->getName();
    for (const zelvutils::VornStreetSegment* s : routeSegments) {
      if (s->getName() == *previous) continue;
      // Measured with a turn mark whether or not the line will get one, so that the marked lines
      // have room too.
      hud->addText("RouteTextTemp", 10, 685, kvo::cp1251ToUtf8(*previous + " - " + s->getName() + " (->)"), kRouteColour, kRouteSize,
                   osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
      width = std::max(width, static_cast<double>(static_cast<int>(hud->getTextWidth("RouteTextTemp"))));
      previous = &s->getName();
    }
    hud->clearText("RouteTextTemp");
    // With a widest line of 200 this gives 220, and updateRouteText starts the lines at x = 1024 -
    // 220 = 804.
    routeTextWidth = static_cast<int>(width) + 20;
  }
  updateRouteText();
}

void GlobalCarSimState::updateRouteText() {
  if (routeNum == -1 || routeFinished || cameraOutside || !showRouteTextNow || !showRouteText) return;
  if (!hud.valid() || routeSegments.empty()) return;
  double y = 750.0;
  size_t k = 0;
  bool marked = false;
  highlightedRouteLine = -1;
  const zelvutils::VornStreetSegment* previous = routeSegments.front();
  std::string previousName = previous->getName();
  for (size_t i = 0; i < routeSegments.size(); ++i) {
    const zelvutils::VornStreetSegment* s = routeSegments[i];
    // Marks the next name change after the user car's segment. On a route with the streets A, A,
    // B, C, a car on either A segment highlights "A - B", and one on B highlights "B - C". On the
    // last segment no line follows, and highlightedRouteLine stays -1.
    if (previous == userCarStreetPosition.segment) marked = true;
    if (s->getName() != previousName) {
      std::string line = previousName + " - " + s->getName();
      // The turn is looked up at the corner where s begins in the driving direction, coming from
      // the segment just before it. A way on that is neither the left nor the right turn gets no
      // mark.
      if (const zelvutils::VornStreetCorner* corner = s->getBeginCorner(routeDirections[i])) {
        // A corner that does not join the two segments answers with a
        // throw: such a line gets no turn mark.
        try {
          if (corner->getSegment(previous, zelvutils::TurnLeft) == s) line += " (<-)";
          else if (corner->getSegment(previous, zelvutils::TurnRight) == s) line += " (->)";
        } catch (const std::string&) {
        }
      }
      const bool highlight = marked && highlightRouteText;
      if (highlight) highlightedRouteLine = static_cast<int>(k);
      // Street names are stored in the scene files' single-byte encoding.
      hud->addText(routeLineName(k), 1024 - routeTextWidth, y, kvo::cp1251ToUtf8(line), highlight ? kRouteHighlight : kRouteColour,
                   kRouteSize, osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
      y -= 20.0;
      ++k;
      marked = false;
      previousName = s->getName();
    }
    // Moves on with each segment, while previousName changes only with the street: the turn lookup
    // needs the direct neighbour, not the first segment of the street.
    previous = s;
  }
}

void GlobalCarSimState::hideRouteText() {
  if (routeNum == -1 || !hud.valid()) return;
  hud->clearText("routeNum");
  clearRouteLines(routeSegments.size());
}
