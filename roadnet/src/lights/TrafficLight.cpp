/*
 * Runs one junction's signal cycle: a table of phases is built from the durations and from the
 * arrows of its segments, and the clock time picks the row whose lights become the current state.
 * Segments must be given a direction before init, since the arrow flags are gathered then. Light
 * queries for a segment or direction answer from the current state, while the time queries work on
 * the table. The state can also come from a stream or a recording instead of from update.
 */
#include <roadnet/TrafficLight.h>

#include <roadnet/StateRecorder.h>

#include <cluster/DataConverter.h>

#include <cmath>
#include <utility>

namespace zelvutils {

TrafficLight::TrafficLight() : state{Green, Red, BipedRed, BipedRed, ArrowOff, ArrowOff} {}

// Any non-zero direction counts as 1. The phase table is not rebuilt here, so a segment added
// after init affects it only at the next init.
void TrafficLight::addSegmentToDir(int direction, VornStreetSegment* segment, bool order) {
  const int d = direction == 0 ? 0 : 1;
  directions[d].push_back(segment);
  segmentOrder[segment] = order;
  segmentDirection[segment] = d;
}

void TrafficLight::init() { initWithFlags(gatherArrowFlags()); }

void TrafficLight::initWithFlags(const ArrowFlags& flags) {
  phases = makePhaseTable(settings, flags);
  cycle = 0.0;
  for (const Phase& p : phases) cycle += p.duration;
  initialized = true;
}

// Without arrows and without a pedestrian step there are six rows: G = 20, GB = 3 and Y = 3 give a
// cycle of 2 * 26 = 52.
std::vector<TrafficLight::Phase> TrafficLight::makePhaseTable(const TrafficLightSettings& s, const ArrowFlags& f) {
  const double G = s.getGreenDuration();
  const double GB = s.getGreenBlinkingDuration();
  const double Y = s.getYellowDuration();
  const double P = s.getBipedDuration();
  const double PB = s.getBipedBlinkingDuration();
  const bool S = s.hasStepForBipeds();

  std::vector<Phase> t;
  auto row = [&t](int c0, int c1, int p0, int p1, int a0, int a1, double d) {
    Phase p{{c0, c1, p0, p1, a0, a1}, d};
    t.push_back(p);
  };
  auto bipedSteps = [&]() {
    row(Red, Red, BipedGreen, BipedGreen, ArrowOff, ArrowOff, P);
    // Where the directions take turns, direction 0 shows red-yellow here because the table then
    // wraps round to its green.
    row(RedYellow, Red, BipedGreenBlinking, BipedGreenBlinking, ArrowOff, ArrowOff, PB);
  };

  // A direction that turns right on its arrow stays red with the arrow lit
  // while the other one runs its green; then the pedestrians' steps.
  for (int d = 0; d < 2; ++d) {
    // Direction 0 wins when both have this arrow, as the first match returns.
    if (!f.rightRed[d]) continue;
    const std::pair<int, double> others[] = {{Green, G}, {GreenBlinking, GB}, {Yellow, Y}};
    for (const auto& [light, duration] : others) {
      Phase p{{Red, Red, BipedRed, BipedRed, ArrowOff, ArrowOff}, duration};
      p.state[Car0 + 1 - d] = light;
      p.state[Arrow0 + d] = ArrowRight;
      t.push_back(p);
    }
    bipedSteps();
    return t;
  }
  // Neither direction turns right on its arrow: the two directions take
  // turns, with optional left-arrow rows and the pedestrians' own step.
  row(Green, Red, BipedRed, S ? BipedRed : BipedGreen, ArrowOff, ArrowOff, G);
  if (f.leftGreen[0]) row(Green, Red, BipedRed, S ? BipedRed : BipedGreen, ArrowLeft, ArrowOff, G);
  row(GreenBlinking, Red, BipedRed, S ? BipedRed : BipedGreenBlinking, f.leftGreen[0] ? ArrowLeft : ArrowOff,
      ArrowOff, GB);
  // A left arrow on red gets a row of its own, with both directions red, only where the direction
  // has no left arrow on green.
  if (f.leftRed[0] && !f.leftGreen[0]) row(Red, Red, BipedRed, BipedRed, ArrowLeft, ArrowOff, G);
  row(Yellow, RedYellow, BipedRed, BipedRed, ArrowOff, ArrowOff, Y);
  row(Red, Green, S ? BipedRed : BipedGreen, BipedRed, ArrowOff, ArrowOff, G);
  if (f.leftGreen[1]) row(Red, Green, S ? BipedRed : BipedGreen, BipedRed, ArrowOff, ArrowLeft, G);
  row(Red, GreenBlinking, S ? BipedRed : BipedGreenBlinking, BipedRed, ArrowOff,
      f.leftGreen[1] ? ArrowLeft : ArrowOff, GB);
  if (f.leftRed[1] && !f.leftGreen[1]) row(Red, Red, BipedRed, BipedRed, ArrowOff, ArrowLeft, G);
  row(Red, Yellow, BipedRed, BipedRed, ArrowOff, ArrowOff, Y);
  if (S) bipedSteps();
  return t;
}

void TrafficLight::setTrafficLightSettings(const TrafficLightSettings& s) {
  settings = s;
  phases.clear();
  cycle = 0.0;
  init();
}

void TrafficLight::update(double t) {
  if (!initialized) init();
  if (phases.empty()) return;
  const double a = cycle > 0.0 ? std::fmod(t, cycle) : 0.0;
  double sum = 0.0;
  const Phase* chosen = &phases.back();
  for (const Phase& p : phases) {
    sum += p.duration;
    // A boundary belongs to the earlier row: with rows of 20, 3 and 3, a = 20 still picks the
    // first and 20.5 the second. A cycle of zero picks the first row.
    if (sum >= a) {
      chosen = &p;
      break;
    }
  }
  setState(chosen->state);
}

void TrafficLight::setState(const std::int32_t s[StateSize]) {
  for (int k = 0; k < StateSize; ++k) state[k] = s[k];
}

int TrafficLight::getCurrentDir() const {
  // Only direction 0 is examined, so rows with both directions red also answer 1.
  return (state[Car0] == Green || state[Car0] == GreenBlinking || state[Car0] == Yellow) ? 0 : 1;
}

int TrafficLight::getDirNumber(const VornStreetSegment* segment) const {
  auto it = segmentDirection.find(segment);
  return it == segmentDirection.end() ? -1 : it->second;
}

bool TrafficLight::getSegmentOrder(const VornStreetSegment* segment) const {
  auto it = segmentOrder.find(segment);
  return it == segmentOrder.end() ? false : it->second;
}

int TrafficLight::trafficStateFor(int d, bool segmentHasLeftGreenArrow) const {
  if (d != 0 && d != 1) return Red;
  const int car = state[Car0 + d];
  // While the left arrow is lit, the green belongs to segments that have that arrow; others of the
  // same direction are told red.
  if ((car == Green || car == GreenBlinking) && state[Arrow0 + d] == ArrowLeft && !segmentHasLeftGreenArrow)
    return Red;
  return car;
}

int TrafficLight::getBipedState(const VornStreetSegment* segment) const {
  return getBipedState(getDirNumber(segment));
}

int TrafficLight::getBipedState(int direction) const {
  if (direction != 0 && direction != 1) return BipedRed;
  return state[Biped0 + direction];
}

int TrafficLight::getArrowState(const VornStreetSegment* segment) const {
  const int d = getDirNumber(segment);
  if (d < 0) return ArrowOff;
  return state[Arrow0 + d];
}

// Measures to the start of the first row with state s, even when that state is showing now. If
// direction 0 turns red at 26 in a cycle of 52, t = 10 gives 16, and t = 30 gives -4 + 52 = 48. A
// state absent from the column yields the rest of the cycle.
double TrafficLight::timeToState(double t, int column, int s) const {
  if (phases.empty() || !(cycle > 0.0)) return 0.0;
  const double a = std::fmod(t, cycle);
  double b = cycle;
  double sum = 0.0;
  for (const Phase& p : phases) {
    if (p.state[column] == s) {
      b = sum;
      break;
    }
    sum += p.duration;
  }
  double r = b - a;
  if (r < 0.0) r += cycle;
  return r;
}

double TrafficLight::getTimeToTrafficState(double t, int s, int direction) const {
  return timeToState(t, Car0 + (direction == 0 ? 0 : 1), s);
}

double TrafficLight::getTimeToBipedState(double t, int s, int direction) const {
  return timeToState(t, Biped0 + (direction == 0 ? 0 : 1), s);
}

// Just the shown state travels, not the phase table; read takes the values in this same order.
void TrafficLight::write(DataConverter* c) const {
  for (int k = 0; k < StateSize; ++k) c->write4(state[k]);
}

void TrafficLight::read(DataConverter* c) {
  for (int k = 0; k < StateSize; ++k) state[k] = c->read4();
}

void TrafficLight::record() const {
  StateRecorder* r = StateRecorder::instance();
  for (int k = 0; k < StateSize; ++k) r->putInt(state[k]);
}

void TrafficLight::replay() {
  StateRecorder* r = StateRecorder::instance();
  for (int k = 0; k < StateSize; ++k) state[k] = r->getInt();
}

}  // namespace zelvutils

