// The exam ground's judge: every frame it follows the car through the
// exercise areas and the hill, starts and finishes exercises, counts the
// three-point errors and ends a failed exam with the engine off.
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TukFindNode.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

#include <cmath>
#include <string>

using vorn::ExamGroundState;

namespace {

using Line = ExamGroundState::MarkerLine;

// Judges one car's exam drive frame by frame. TUK_update_pkr0 builds a new Judge for each call,
// which takes the car's pose once; what must outlast the frame, such as markers, stages, points
// and timers, lives in ExamGroundState. A step loads the markers if needed, checks the belt, then
// takes the car through the four exercise areas and the hill until one of them ends the exam.
// Exercises start and finish at a standstill. A failure only sets examOver; endStep, run at the
// end of the same step, then stops the engine.
constexpr double kAreaRadius2 = 400.0;
constexpr double kStandstill = 0.3;
constexpr double kStartWait = 2.0;
constexpr double kFinishWait = 4.0;
constexpr double kBeltSpeed = 0.8;
constexpr double kStopBelowY = -12.0;
constexpr double kRampHeight = 0.35;
constexpr double kRollBack = 0.15;
constexpr int kHandBrakeOn = 8;

// Hill stages in the order they are reached, by zone number.
constexpr int kStageZone[ExamGroundState::kHillStages] = {5, 3, 1, 0, 2, 4, 6};

// Neither above both ends nor below both.
bool between(double v, double e1, double e2) { return !(v > e1 && v > e2) && !(v < e1 && v < e2); }

// A line counts as running along the axis it extends further on; a tie goes to x.
bool alongY(const Line& m) { return std::fabs(m.a[1] - m.b[1]) > std::fabs(m.a[0] - m.b[0]); }

// One frame of the judge for one car.
class Judge {
 public:
  explicit Judge(VornCarModel* car)
      : car_(car), s_(*ExamGroundState::instance()), cs_(car->getCarState()), m_(s_.markers) {
    pos_ = car->getPosition();
    rot_ = car->getRotation();
    // |w| is the cosine of half the turn angle, so on level ground it tells the heading without
    // its sign: near 1 or 0 the car lies along x, near 0.707 along y. The band from 0.6 to 0.8 is
    // a turn of about 74 to 106 degrees.
    q_ = std::fabs(rot_.w());
  }

  void step();
  // Gives 1 when the car stands over the line, -1 when its centre is on the other side from point
  // c, 12 when it stands askew and 0 when it stands well.
  int stopLine(int i);
  // True when the car straddles the line with its front pointing away from point c.
  bool requiredLine(int i);
  // True when no line from first to last, both included, is touched; an empty range is clear.
  bool frameLines(int first, int last);
  // Scores the current exercise at its end: 0 when it is finished, -1 when the exam must end. On
  // -1 the prompt is already spoken, so callers use endExam and not fail.
  int finish();

 private:
  // Slot 0 stands for driving between exercises and also catches a number out of range, so the
  // result is a valid index into the per-exercise arrays.
  int current() const { return s_.currentExercise >= 0 && s_.currentExercise < ExamGroundState::kSlots ? s_.currentExercise : 0; }
  // Local x runs along the car's length and local y across it; the result is in world coordinates.
  osg::Vec3d corner(double x, double y) const { return osg::Vec3d(pos_) + rot_ * osg::Vec3d(x, y, 0); }
  double speed() const { return cs_ ? cs_->getSpeed() : 0.0; }
  bool automatic() const { return cs_ && cs_->isAutoGearBox(); }

  void prompt(int id) {
    if (VornCarSound* sound = cs_ ? cs_->getSound() : nullptr) sound->playPkr(id);
  }
  // The exam ends with a failure prompt kept for the current exercise.
  void fail(int id) {
    prompt(id);
    s_.lastPrompt[current()] = static_cast<std::int16_t>(id);
    endExam();
  }
  // The exercise stays current here, so that endStep can still mark its slot as failed.
  void endExam() {
    s_.examOver = true;
    GlobalCarSimState::instance()->stopPerakTimer();
  }
  // Books a three-point error for exercise k; true when it was one too many and the exam has
  // ended.
  bool threePoints(int k, int kind, int tolerated, int failing);
  bool allDone() const;
  int allDonePrompt() const { return s_.examPoints == 0 ? 35 : 36; }

  void loadMarkers();
  void endStep();
  bool areaExercise(int k, double d2);
  void startExercise(int k, int startPrompt);
  // Makes k the current exercise: its timer started, its points cleared
  // and a tolerated three-point error taken back.
  void enterExercise(int k);
  bool hill(double d2);

  VornCarModel* car_;
  // Must stay declared before m_, which is bound to a member of it.
  ExamGroundState& s_;
  VornCarState* cs_;
  // A reference, so the line tests see markers that loadMarkers stored earlier in the same step.
  const ExamGroundState::Markers& m_;
  osg::Vec3f pos_;
  osg::Quat rot_;
  double q_ = 1;
};

// ---------------------------------------------------------------- markers

[[noreturn]] void markerMissing(const std::string& text) { TukSysClass::fatal(55, text.c_str()); }

// The first node of the name under the landscape; a node without bounds
// (radius -1) cannot place a marker and is refused as a bad one.
osg::BoundingSphere findMarker(osg::Node* landscape, const std::string& name, const std::string& notFound,
                               const std::string& bad) {
  TukFindNode finder(name);
  // Without a landscape nothing is found, which ends in the same fatal message as a missing node.
  if (landscape) landscape->accept(finder);
  if (finder.found.empty()) markerMissing(notFound);
  osg::Node* node = finder.found.front().get();
  if (!node) markerMissing(bad);
  const osg::BoundingSphere bs = node->getBound();
  if (!bs.valid()) markerMissing(bad);
  return bs;
}

osg::BoundingSphere findLineMarker(osg::Node* landscape, const std::string& name) {
  return findMarker(landscape, name, "V_PKR0: not found node " + name, "V_PKR0: bad node " + name);
}

// Points a and b are the ends of the line. Point c, read only for stop and required lines, marks
// one side of it, which the line tests use to tell direction.
void readLine(osg::Node* landscape, const std::string& stem, Line& line, bool side) {
  const osg::BoundingSphere a = findLineMarker(landscape, stem + "a");
  const osg::BoundingSphere b = findLineMarker(landscape, stem + "b");
  line.a[0] = a.center().x();
  line.a[1] = a.center().y();
  line.b[0] = b.center().x();
  line.b[1] = b.center().y();
  if (side) {
    const osg::BoundingSphere c = findLineMarker(landscape, stem + "c");
    line.c[0] = c.center().x();
    line.c[1] = c.center().y();
  }
}

std::string numbered(const char* prefix, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d", prefix, n);
  return name;
}

void Judge::loadMarkers() {
  osg::Node* land = car_->getLandscape();
  // Read into a copy: markers found before a missing one are never used.
  ExamGroundState::Markers mk;
  mk.halfLength = car_->getLength() / 2;
  mk.halfWidth = car_->getWidth() / 2;
  readLine(land, "mr_1s01", mk.stopLine[0], true);
  readLine(land, "mr_1s02", mk.stopLine[1], true);
  for (int z = 0; z < ExamGroundState::kHillStages; ++z) {
    const std::string n = std::to_string(z);
    const osg::BoundingSphere bs =
        findMarker(land, "perak_est" + n, "V_PKR0: not found node_pkrest" + n, "V_PKR0: bad node_pkrest" + n);
    // The squared radius lets the hill compare squared distances without taking a root.
    mk.hillZone[z] = {bs.center().x(), bs.center().y(), static_cast<double>(bs.radius()) * bs.radius()};
  }
  mk.base[ExamGroundState::HILL_START][0] = mk.hillZone[0].x;
  mk.base[ExamGroundState::HILL_START][1] = mk.hillZone[0].y;
  mk.areaRadius2[ExamGroundState::HILL_START] = kAreaRadius2;

  struct Area {
    int exercise;
    const char* base;
    char letter;
    int firstRequired, required, firstFrame, frames;
  };
  const Area areas[] = {{ExamGroundState::U_TURN, "pkr_rzv_base", '2', 0, 2, 0, 4},
                        {ExamGroundState::PARALLEL_PARKING, "pkr_par_base", '3', 2, 3, 4, 6},
                        {ExamGroundState::BOX_ENTRY, "pkr_box_base", '4', 5, 3, 10, 6},
                        {ExamGroundState::SNAKE, "pkr_zme_base", '5', 8, 5, 16, 4}};
  for (const Area& a : areas) {
    const osg::BoundingSphere bs = findLineMarker(land, a.base);
    mk.base[a.exercise][0] = bs.center().x();
    mk.base[a.exercise][1] = bs.center().y();
    const std::string stem = std::string("mr_") + a.letter;
    for (int i = 0; i < a.required; ++i) readLine(land, numbered((stem + "n").c_str(), i + 1), mk.requiredLine[a.firstRequired + i], true);
    readLine(land, numbered((stem + "s").c_str(), 1), mk.stopLine[a.exercise], true);
    for (int i = 0; i < a.frames; ++i) readLine(land, numbered((stem + "f").c_str(), i + 1), mk.frameLine[a.firstFrame + i], false);
    mk.areaRadius2[a.exercise] = kAreaRadius2;
  }
  s_.markers = mk;
  s_.markersLoaded = true;
}

// ---------------------------------------------------------------- line tests

int Judge::stopLine(int i) {
  if (i < 0 || i >= 6) return 0;
  const Line& m = m_.stopLine[i];
  const double x = pos_.x(), y = pos_.y(), l = m_.halfLength;
  if (alongY(m)) {
    const double mx = (m.a[0] + m.b[0]) / 2;
    // A car lying along the line is not tested against it, only for its angle below.
    if (!(q_ > 0.6 && q_ < 0.8)) {
      if (between(y, m.a[1], m.b[1]) && mx > x - l && mx < x + l) return 1;
      if ((x < mx && m.c[0] > mx) || (x > mx && m.c[0] < mx)) return -1;
    }
  } else {
    const double my = (m.a[1] + m.b[1]) / 2;
    if (q_ >= 0.3 && q_ <= 0.8) {
      if (between(x, m.a[0], m.b[0]) && my > y - l && my < y + l) return 1;
      if ((y < my && m.c[1] > my) || (y > my && m.c[1] < my)) return -1;
    }
  }
  // The two corners are on the same side of the car, so their distance along one axis shows how
  // far it is turned. Hill start and box entry expect the car along y, the others along x. A car 4
  // units long passes the 0.9 limit at about 13 degrees.
  const osg::Vec3d f = corner(l, m_.halfWidth), r = corner(-l, m_.halfWidth);
  const int k = current();
  const double d = (k == ExamGroundState::HILL_START || k == ExamGroundState::BOX_ENTRY) ? std::fabs(f.x() - r.x())
                                                                                        : std::fabs(f.y() - r.y());
  return d > 0.9 ? 12 : 0;
}

bool Judge::requiredLine(int i) {
  if (i < 0 || i >= 13) return false;
  const Line& m = m_.requiredLine[i];
  const double x = pos_.x(), y = pos_.y(), l = m_.halfLength;
  const osg::Vec3d f = corner(l, m_.halfWidth), r = corner(-l, m_.halfWidth);
  if (alongY(m)) {
    const double mx = (m.a[0] + m.b[0]) / 2;
    // A car lying along the line cannot straddle it, so such headings are refused.
    if (q_ > 0.3 && q_ < 0.8) return false;
    if (!between(y, m.a[1], m.b[1])) return false;
    if (!(mx > x - l && mx < x + l)) return false;
    // With the line at x = 10 and c at x = 14, a car 4 units long centred at 9 covers 7 to 11 and
    // passes only if its front has the smaller x.
    if ((m.c[0] > mx && r.x() < f.x()) || (m.c[0] < mx && r.x() > f.x())) return false;
  } else {
    const double my = (m.a[1] + m.b[1]) / 2;
    if (q_ < 0.3 || q_ > 0.8) return false;
    if (!between(x, m.a[0], m.b[0])) return false;
    if (!(my > y - l && my < y + l)) return false;
    if ((m.c[1] > my && r.y() < f.y()) || (m.c[1] < my && r.y() > f.y())) return false;
  }
  return true;
}

bool Judge::frameLines(int first, int last) {
  const int k = current();
  // These two exercises test the real corners of the car; the others use the simpler distance of
  // its centre from the line.
  const bool byCorners = k == ExamGroundState::U_TURN || k == ExamGroundState::SNAKE;
  const double l = m_.halfLength, b = m_.halfWidth, x = pos_.x(), y = pos_.y();
  osg::Vec3d corners[4];
  if (byCorners) {
    corners[0] = corner(l, b);
    corners[1] = corner(-l, b);
    corners[2] = corner(l, -b);
    corners[3] = corner(-l, -b);
  }
  for (int i = std::max(first, 0); i <= last && i < 20; ++i) {
    const Line& m = m_.frameLine[i];
    const bool vertical = alongY(m);
    // The reach towards the line is half the width when the car lies along it and half the length
    // otherwise.
    double e = vertical ? ((q_ > 0.6 && q_ < 0.8) ? b : l) : ((q_ < 0.3 || q_ > 0.8) ? b : l);
    // This band is a turn of about 120 to 145 degrees, where the car lies diagonally and reaches
    // less far: 2 units become 1.4.
    if (q_ > 0.3 && q_ < 0.5) e *= 0.7;
    const int axis = vertical ? 0 : 1;
    const double at = vertical ? (m.a[0] + m.b[0]) / 2 : (m.a[1] + m.b[1]) / 2;
    const double centre = vertical ? x : y;
    bool crossed = false;
    if (byCorners) {
      // A corner on the other side of the line than the centre means that the car's body crosses
      // it.
      for (const osg::Vec3d& c : corners)
        crossed = crossed || (centre < at && c[axis] > at) || (centre > at && c[axis] < at);
    } else {
      crossed = at > centre - e && at < centre + e;
    }
    // Only the centre is compared with the ends of the line, so a crossing counts while the centre
    // is level with the line.
    const bool within = vertical ? between(y, m.a[1], m.b[1]) : between(x, m.a[0], m.b[0]);
    if (crossed && within) return false;
  }
  return true;
}

// ---------------------------------------------------------------- finish

bool Judge::allDone() const {
  // Only selected exercises count. A result of 0 is not finished and -1 is failed, so neither is
  // done.
  for (int j = 1; j <= ExamGroundState::kSelectable; ++j)
    if (s_.exerciseSelected[j - 1] && s_.exerciseResult[j] <= 0) return false;
  return true;
}

int Judge::finish() {
  const int k = current();
  GlobalCarSimState::instance()->stopPerakTimer();
  const bool automatic = this->automatic();
  if (automatic) s_.automaticUsed[k] = 1;
  const int line = stopLine(k);
  if (line == 12 || line == -1 || line == 1) {
    const int id = line == 1 ? 12 : 24;
    prompt(id);
    s_.lastPrompt[k] = static_cast<std::int16_t>(id);
    return -1;
  }
  const int handBrake = cs_ ? cs_->getHandBrake() : 0;
  // One three-point error is forgiven. It brings the points to at least 3, so the next one finds
  // more than 1 and fails, whichever exercise it falls in.
  const bool tolerated = s_.threePointError[k] == 0 && s_.examPoints <= 1;
  // Returns -1 so that a caller can score the failure and leave finish in one statement.
  auto failWith = [&](int kind, int id) {
    s_.exerciseResult[k] += 3;
    s_.examPoints += 3;
    s_.failureKind[k] = static_cast<std::int16_t>(kind);
    prompt(id);
    s_.lastPrompt[k] = static_cast<std::int16_t>(id);
    return -1;
  };
  // A manual car left in gear with the engine running. This comes before the hand brake test,
  // because both mistakes together fail at once, even where one alone would be forgiven.
  if (!automatic && cs_ && cs_->getGearNum() != 0 && cs_->isStarted()) {
    if (!tolerated) return failWith(2, 18);
    if (handBrake < kHandBrakeOn) {
      prompt(16);
      s_.lastPrompt[k] = 16;
      return -1;
    }
    s_.exerciseResult[k] += 3;
    s_.threePointError[k] = 2;
    s_.examPoints += 3;
    prompt(allDone() ? allDonePrompt() : 14);
    return 0;
  }
  if (handBrake >= kHandBrakeOn) {
    // Any positive result marks the exercise as done for allDone, so a finish without errors needs
    // this one point.
    s_.exerciseResult[k] += 1;
    if (s_.examPoints < 3 || s_.threePointError[k] == 0) {
      static const int kEndPrompt[6] = {-1, 5, 28, 32, 30, 34};
      if (k >= 1 && k <= 5) prompt(allDone() ? allDonePrompt() : kEndPrompt[k]);
    } else if (allDone()) {
      prompt(allDonePrompt());
    } else {
      static const int kPointsPrompt[5] = {-1, 20, 14, 15, 23};
      // The kind of the forgiven error chooses the prompt: kind 4, too many reversings, gives 23.
      const int e = s_.threePointError[k];
      if (e >= 1 && e <= 4) prompt(kPointsPrompt[e]);
    }
    return 0;
  }
  // The hand brake is not on: the same three-point rule with kind 3. The 3 added to the result
  // also marks the exercise as done.
  if (!tolerated) return failWith(3, 19);
  s_.exerciseResult[k] += 3;
  s_.threePointError[k] = 3;
  s_.examPoints += 3;
  prompt(allDone() ? allDonePrompt() : 15);
  return 0;
}

// ---------------------------------------------------------------- frame

bool Judge::threePoints(int k, int kind, int tolerated, int failing) {
  s_.exerciseResult[k] += 3;
  s_.examPoints += 3;
  // The new 3 points are already added, so they are taken off again for the test: from 0 points it
  // sees 0 and forgives, from 3 it sees 3 and fails.
  if (s_.threePointError[k] == 0 && s_.examPoints - 3 <= 1) {
    prompt(tolerated);
    s_.threePointError[k] = static_cast<std::int16_t>(kind);
    return false;
  }
  s_.failureKind[k] = static_cast<std::int16_t>(kind == 4 ? 3 : kind);
  fail(failing);
  return true;
}

void Judge::enterExercise(int k) {
  s_.currentExercise = k;
  GlobalCarSimState::instance()->startPerakTimer();
  s_.exerciseResult[k] = 0;
  // A repeated exercise gives back the points of its forgiven error, so a total of 3 returns to 0
  // and an error can be forgiven again.
  if (s_.threePointError[k] >= 1 && s_.threePointError[k] <= 4) {
    s_.threePointError[k] = 0;
    s_.examPoints -= 3;
  }
}

void Judge::startExercise(int k, int startPrompt) {
  // Spoken before the exercise changes: its log record carries the free
  // driving between exercises.
  prompt(startPrompt);
  enterExercise(k);
  if (automatic()) s_.automaticUsed[k] = 1;
  // Touches, reversings and passed lines of an earlier try must not count in this one.
  switch (k) {
    case ExamGroundState::SNAKE:
      s_.snake = ExamGroundState::AreaProgress();
      for (bool& l : s_.snakeLines) l = false;
      break;
    case ExamGroundState::BOX_ENTRY: s_.boxEntry = ExamGroundState::AreaProgress(); break;
    case ExamGroundState::PARALLEL_PARKING: s_.parallelParking = ExamGroundState::AreaProgress(); break;
    default: s_.uTurn = ExamGroundState::AreaProgress(); break;
  }
}

bool Judge::areaExercise(int k, double d2) {
  if (!(d2 < m_.areaRadius2[k])) {
    // Set for each area the car is outside of, but step looks only at the flag of the current
    // exercise and fails the exam on the next frame.
    s_.leftExerciseArea[k] = true;
    return false;
  }
  ExamGroundState::AreaProgress& p = k == ExamGroundState::SNAKE             ? s_.snake
                                     : k == ExamGroundState::BOX_ENTRY        ? s_.boxEntry
                                     : k == ExamGroundState::PARALLEL_PARKING ? s_.parallelParking
                                                                              : s_.uTurn;
  if (std::fabs(speed()) < kStandstill) {
    // An exercise starts only at a standstill, so the flag left from the approach is cleared
    // before it could fail the new exercise.
    s_.leftExerciseArea[k] = false;
    if (!s_.standingTimer) {
      s_.standingTimer = true;
      s_.standingTick = s_.tick();
    }
    const double stood = s_.secondsSince(s_.standingTick);
    // Starting takes more than 2 s of standing, finishing more than 4 s.
    if (stood <= (s_.currentExercise == k ? kFinishWait : kStartWait)) return false;
    if (s_.currentExercise != k) {
      bool starts = false;
      int startPrompt = 0;
      switch (k) {
        case ExamGroundState::SNAKE: starts = requiredLine(8); startPrompt = 33; break;
        case ExamGroundState::BOX_ENTRY: starts = requiredLine(5) || requiredLine(6); startPrompt = 29; break;
        case ExamGroundState::PARALLEL_PARKING: starts = requiredLine(2); startPrompt = 31; break;
        default: starts = requiredLine(0); startPrompt = 27; break;
      }
      if (starts) {
        // Another exercise is still open, so starting this one fails the exam.
        if (s_.currentExercise != 0) {
          fail(24);
          return true;
        }
        startExercise(k, startPrompt);
      }
      if (s_.currentExercise != k) return false;
    }
    // The clock is not restarted when an exercise begins, so one started at 2.1 s of standing is
    // tested for its finish once the same standstill passes 4 s.
    if (stood <= kFinishWait) return false;
    bool finishes = false;
    switch (k) {
      case ExamGroundState::SNAKE:
        if (requiredLine(9)) {
          // The finish counts only after all three lines between, 10 to 12, were passed; their
          // order is free.
          if (!(s_.snakeLines[0] && s_.snakeLines[1] && s_.snakeLines[2])) {
            fail(25);
            return true;
          }
          finishes = true;
        }
        break;
      case ExamGroundState::BOX_ENTRY: finishes = p.reversingCount >= 1 && requiredLine(7); break;
      case ExamGroundState::PARALLEL_PARKING:
        finishes = p.reversingCount >= 1 && requiredLine(3) && requiredLine(4);
        break;
      default: finishes = requiredLine(1); break;
    }
    if (!finishes) return false;
    if (finish() < 0) {
      endExam();
      return true;
    }
    s_.currentExercise = 0;
    s_.resetExamFlags();
    return false;
  }

  s_.standingTimer = false;
  if (s_.currentExercise != k) return false;
  // Indexed by exercise number with the first and last frame line, matching the stretches filled
  // by loadMarkers. The first two rows are empty ranges.
  static const int kFrames[6][2] = {{0, -1}, {0, -1}, {0, 3}, {4, 9}, {10, 15}, {16, 19}};
  const bool clear = frameLines(kFrames[k][0], kFrames[k][1]);
  if (!clear) {
    // Outside the box entry the car may cross the outline once on its way in. Touched in one frame
    // and clear in a later one, it is inside, and the next touch fails. In the box entry the first
    // touch already does.
    if (k == ExamGroundState::BOX_ENTRY || p.clearAfterTouch) {
      // Keeps endStep from speaking a pending prompt on top of this one.
      s_.outlinePromptSpoken = true;
      fail(11);
      return true;
    }
    p.touched = true;
    return false;
  }
  if (p.touched) p.clearAfterTouch = true;
  const bool back = car_->isBackMove();
  if (k == ExamGroundState::SNAKE) {
    if (back) {
      fail(26);
      return true;
    }
    for (int i = 0; i < 3; ++i)
      if (requiredLine(10 + i)) s_.snakeLines[i] = true;
    return false;
  }
  // Reversing is counted only once the car is inside the outline; the box entry counts it from the
  // start.
  if (k != ExamGroundState::BOX_ENTRY && !p.clearAfterTouch) return false;
  if (!back) {
    p.reversingNow = false;
    return false;
  }
  // A reversing is counted once, when it begins. Standing still leaves the mark set, so stopping
  // and rolling back further is the same reversing; only moving forward ends it.
  if (p.reversingNow) return false;
  p.reversingNow = true;
  ++p.reversingCount;
  // The second reversing costs three points, forgiven if none were taken before; a third then
  // fails the exam.
  return p.reversingCount >= 2 && threePoints(k, 4, 21, 22);
}

bool Judge::hill(double d2) {
  const int k = ExamGroundState::HILL_START;
  bool* reached = s_.hillZoneReached;
  if (!(d2 < m_.areaRadius2[k])) {
    s_.leftExerciseArea[k] = true;
    // Driving off after the last stage but before the finish was scored gives prompt 4, driving
    // off during the exercise prompt 3. Without a started exercise the car may leave freely.
    if (reached[6])
      fail(4);
    else if (s_.hillExerciseStarted)
      fail(3);
    s_.resetExamFlags();
    return s_.examOver;
  }
  const double x = pos_.x(), y = pos_.y(), height = pos_.z() - s_.hillBaseHeight;
  // A stage is looked for only once the one before it was reached in an
  // earlier frame.
  bool before[ExamGroundState::kHillStages];
  // The copy limits progress to one new stage a frame, so zones that overlap are still passed in
  // order.
  for (int st = 0; st < ExamGroundState::kHillStages; ++st) before[st] = reached[st];
  for (int st = 0; st < ExamGroundState::kHillStages; ++st) {
    if (reached[st]) continue;
    if (st > 0 && !before[st - 1]) break;
    const ExamGroundState::MarkerZone& z = m_.hillZone[kStageZone[st]];
    const double dz = (x - z.x) * (x - z.x) + (y - z.y) * (y - z.y);
    bool inside = dz < z.radius2;
    // Zones 1 and 2 also need the car to be raised above the height it had on the first step.
    if (kStageZone[st] == 1 || kStageZone[st] == 2) inside = inside && height > kRampHeight;
    if (!inside) break;
    reached[st] = true;
    if (kStageZone[st] == 1 && !s_.hillExerciseStarted) {
      // Up the ramp without a standing start: approach again.
      s_.resetExamFlags();
      return false;
    }
    // The car came to zone 0 without a stop held by the hand brake on the way up.
    if (kStageZone[st] == 0 && !s_.hillStopFixed) {
      fail(1);
      return true;
    }
  }
  if (!reached[0]) return false;

  const double v = speed();
  // A manual car counts as standing at up to 0.9, an automatic one only below 0.3.
  const bool standing = std::fabs(v) < (automatic() ? 0.3 : 0.9);
  if (!standing && v > 0) {
    // Follows the car while it moves forward, so rolling back is measured from the last point it
    // reached.
    s_.hillRollBackReference = pos_;
    s_.standingTimer = false;
    s_.leftExerciseArea[k] = false;
    return false;
  }
  if (!standing) {
    if (cs_ && cs_->getGearNum() > 0) cs_->setGearNum(0);
    // Only the stretch between the ramp stage and zone 0 is judged for rolling back; more than
    // 0.15 units fails.
    if (reached[2] && !reached[3]) {
      const osg::Vec3f& r = s_.hillRollBackReference;
      if (std::hypot(x - r.x(), y - r.y()) > kRollBack) {
        fail(2);
        return true;
      }
    }
    s_.standingTimer = false;
    s_.leftExerciseArea[k] = false;
    return false;
  }
  if (!s_.standingTimer) {
    s_.standingTimer = true;
    s_.standingTick = s_.tick();
  }
  if (s_.secondsSince(s_.standingTick) > (reached[6] ? kFinishWait : kStartWait)) {
    if (reached[1] && !reached[2] && !s_.hillExerciseStarted) {
      const osg::Vec3d f = corner(m_.halfLength, m_.halfWidth), r = corner(-m_.halfLength, m_.halfWidth);
      // The exercise does not start while the car faces towards smaller y.
      if (!(f.y() < r.y())) {
        if (s_.currentExercise != 0 && s_.currentExercise != k) {
          fail(24);
          return true;
        }
        // Stages from the ramp on must be reached anew after the start.
        for (int st = 2; st < ExamGroundState::kHillStages; ++st) reached[st] = false;
        s_.hillStopFixed = false;
        enterExercise(k);
        // Spoken once the exercise is current: its record carries it.
        prompt(7);
        if (automatic()) s_.automaticUsed[k] = 1;
        s_.hillExerciseStarted = true;
      }
    } else if (reached[2] && !reached[3] && !s_.hillStopFixed) {
      if (stopLine(0) == 1) {
        fail(12);
        return true;
      }
      if (cs_ && cs_->getHandBrake() >= kHandBrakeOn) {
        prompt(6);
        // From here on rolling back is measured from the place where the hand brake held the car.
        s_.hillRollBackReference = pos_;
        s_.hillStopFixed = true;
      }
    } else if (reached[6]) {
      if (finish() < 0) {
        endExam();
        return true;
      }
      s_.currentExercise = 0;
      s_.resetExamFlags();
    }
  }
  if (cs_ && cs_->getBrake() < -0.95) car_->stop();
  if (cs_ && cs_->getHandBrake() > kHandBrakeOn) car_->stop();
  s_.leftExerciseArea[k] = false;
  return false;
}

void Judge::endStep() {
  // This runs on every frame after the end of the exam. The first time k is the exercise that
  // ended it; later it is slot 0, so the stored results stay as they are.
  const int k = current();
  s_.exerciseResult[k] = -1;
  if (s_.abortState == 1 && !s_.abortTimerStopped) {
    GlobalCarSimState::instance()->stopPerakTimer();
    s_.abortTimerStopped = true;
  }
  // Spoken once only, and not after an outline failure, which has had its own prompt.
  if (!s_.outlinePromptSpoken && s_.pendingPrompt > 0 && !s_.pendingPromptSpoken) {
    prompt(s_.pendingPrompt);
    s_.abortState = 2;
    s_.lastPrompt[k] = static_cast<std::int16_t>(s_.pendingPrompt);
    GlobalCarSimState::instance()->stopPerakTimer();
    s_.pendingPromptSpoken = true;
  }
  // Repeated on each frame, so an engine started again after the end is stopped at once.
  car_->setStarted(false, false, 0, VornCarState::ENGINE_STOPPED_BY_EXAM);
  s_.resetExamFlags();
  s_.currentExercise = 0;
}

void Judge::step() {
  s_.examCarPose.position = pos_;
  s_.examCarPose.rotation = rot_;
  ++s_.judgeSteps;
  if (!s_.markersLoaded) loadMarkers();
  if (!s_.hillBaseHeightTaken) {
    // Taken once, from wherever the car is on its first step; the ramp height is measured against
    // it.
    s_.hillBaseHeight = pos_.z();
    s_.hillBaseHeightTaken = true;
  }
  bool judged = false;
  // The belt is looked at once, when the car first goes faster than 0.8 in either direction.
  if (!s_.beltChecked && std::fabs(speed()) > kBeltSpeed) {
    s_.beltChecked = true;
    if (GlobalCarSimState::instance()->getSettings().safetyBelt && cs_ && !cs_->getSafetyBeltState()) {
      fail(38);
      judged = true;
    }
  }
  if (!judged) {
    if (pos_.y() < kStopBelowY) car_->stop();
    const int k = current();
    if (!s_.examOver && k > 0 && s_.leftExerciseArea[k]) {
      fail(24);
    } else if (!s_.examOver) {
      auto d2 = [&](int e) {
        const double dx = pos_.x() - m_.base[e][0], dy = pos_.y() - m_.base[e][1];
        return dx * dx + dy * dy;
      };
      const int order[4] = {ExamGroundState::SNAKE, ExamGroundState::BOX_ENTRY, ExamGroundState::PARALLEL_PARKING,
                            ExamGroundState::U_TURN};
      bool ended = false;
      for (int e : order)
        if (!ended) ended = areaExercise(e, d2(e));
      if (!ended) hill(d2(ExamGroundState::HILL_START));
    }
  }
  if (s_.examOver) endStep();
}

}  // namespace

void TUK_update_pkr0(VornCarModel* car) {
  if (car) Judge(car).step();
}

void TUK_update_kmz0(VornCarModel* car) {
  // The truck is not judged here: its pose is kept if there is a car, and the step is counted
  // either way.
  vorn::ExamGroundState* s = vorn::ExamGroundState::instance();
  if (car) {
    s->truckCarPose.position = car->getPosition();
    s->truckCarPose.rotation = car->getRotation();
  }
  ++s->truckSteps;
}

// These entry points do not load markers, so a TUK_update_pkr0 step must have run before. Without
// a car no line counts as crossed or reached.
int TUK_pkr_chk_stopline(VornCarModel* car, int i) { return car ? Judge(car).stopLine(i) : 0; }
bool TUK_pkr_chk_needline(VornCarModel* car, int i) { return car && Judge(car).requiredLine(i); }
bool TUK_pkr_chk_framline(VornCarModel* car, int first, int last) {
  return !car || Judge(car).frameLines(first, last);
}
// Not a mere query: each call stops the timer and can add points and speak a prompt.
int TUK_pkr_checkfin(VornCarModel* car) { return car ? Judge(car).finish() : 0; }
