// The training areas' apparatus and flag checks of the user car, and the
// replay of recorded flag events.
#include <osg/MatrixTransform>
#include <osg/Timer>
#include <vorncar/CheckCollisionCallback.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>

#include <algorithm>
#include <cmath>

namespace {

using zelvutils::TrainingArea;

constexpr double kPi = 3.14159265358979323846;

TrainingArea* area() { return zelvutils::VornStreetManager::instance()->getTrainingArea(); }

double speedOf(const VornCarModel* model) { return model->getCarState() ? model->getCarState()->getSpeed() : 0.0; }

// Horizontal axis about which an element falls away from the car's centre.
osg::Vec3f awayAxis(const osg::Quat& rot, const osg::Vec3f& point) {
  // The axis is z cross v, so a positive turn tips the top towards v. With an unrotated car and a
  // contact at (2, 0, 0) it is (0, 1, 0), and the top goes over along +x. The point must still be
  // in the car's frame, which is why callers take the axis before converting the point to the
  // world.
  const osg::Vec3f v = rot * point;
  osg::Vec3f axis(-v.y(), v.x(), 0.0f);
  axis.normalize();
  return axis;
}

// Turns the element about its own ground point c.
osg::Matrixd turnAbout(const osg::Vec2f& c, double angle, const osg::Vec3f& axis, double lift) {
  // OSG multiplies row vectors, so the factors act from left to right: c to the origin, turn, then
  // back with the lift added. c is in the element's own plane, without the figure plane's offset;
  // only the contact tests add that.
  return osg::Matrixd::translate(-c.x(), -c.y(), 0) * osg::Matrixd::rotate(angle, osg::Vec3d(axis)) *
         osg::Matrixd::translate(c.x(), c.y(), lift);
}

void setMatrix(osg::MatrixTransform* t, const osg::Matrixd& m) {
  if (t) t->setMatrix(m);
}

void figurError(TrainingArea* ta, int points, const char* text) {
  ta->addFigurBalls(-points);
  ta->setLastFigurError(text);
  // The stamp is in raw timer ticks, not seconds, so a reader has to compare it with tick values.
  ta->setLastFigurErrorTime(static_cast<std::int64_t>(osg::Timer::instance()->tick()));
}

// A lean above knockLimit counts as knocked down and is drawn at fallAngle instead; lift raises
// the flag while it is turned. The angles are in radians.
struct FlagGround {
  double knockLimit, fallAngle, lift;
  bool exam;
};
// The limit is about 0.268 rad. As the lean is atan(depth / 0.2), a flag goes down once the car's
// side is more than 0.055 past it. fallAngle is about 95 degrees, a little beyond flat.
const FlagGround kCityGround = {std::atan2(0.11, 0.4), std::atan2(0.11, 1.2) + kPi / 2, 0.11, false};
// The limit is about 0.236 rad here, reached at a depth of 0.048.
const FlagGround kExamGround = {std::atan2(0.2, 0.8333333), std::atan2(0.2, 2.5) + kPi / 2, 0.2, true};

}  // namespace

// Each cone costs points once, because both a hit and a wrong-side pass mark it as fallen and
// fallen cones are skipped. The area is used without a null check: operator() calls this only
// after finding one with a figure under way.
void CheckCollisionCallback::testZmeika(VornCarModel* model, double) {
  TrainingArea* ta = area();
  if (ta->isZmeikaComplete()) return;
  const osg::Vec3f pos = model->getPosition();
  const osg::Quat rot = model->getRotation();
  const double a = model->getLength() / 2, b = model->getWidth() / 2;
  const osg::Vec2f fp = ta->getFigurPlanePos();
  const int n = ta->getNumZmeika();
  for (int i = 0; i < n; ++i) {
    if (ta->isZmeikaFallen(i) != 0) continue;
    const osg::Vec2f c = ta->getZmeika(i);
    const osg::Vec3f world(c.x() + fp.x(), c.y() + fp.y(), 0.0f);
    osg::Vec3f v = world, point, force;
    convertToModelRF(pos, rot, v);
    if (examinePoint(a, b, v.x(), v.y(), point, force)) {
      setMatrix(ta->getZmeikaMT(i), turnAbout(c, kPi / 2, awayAxis(rot, point), 0.05));
      ta->setZmeikaFallen(i, 1);
      figurError(ta, 3, "Змейка");
      // The contact point was needed in the car's frame for the axis above; only the sound takes
      // it in the world.
      convertFromModelRF(pos, rot, point);
      ta->playZmeikaSound(point);
    } else if (std::fabs(v.x()) < a && (i % 2 == 0 ? v.y() > 0 : v.y() < 0)) {
      // Alongside it on the wrong side: the cones alternate, the first
      // one to be passed on the car's right.
      ta->setZmeikaFallen(i, 1);
      figurError(ta, 3, "Змейка");
      ta->playPenaltySound(world);
    }
  }
  // The course is driven towards smaller x. With the last cone at x = 50 and a half length of 2 it
  // is complete once the car's centre is below 48. A course without cones is not completed here.
  if (n > 0 && ta->getZmeika(n - 1).x() + fp.x() > pos.x() + a) ta->setZmeikaComplete(true);
}

// Both courses go through one loop, differing only in the accessors chosen by course. There is no
// side rule and no completion: just a hit on a standing cone counts, one point each.
void CheckCollisionCallback::testDuga(VornCarModel* model, double) {
  TrainingArea* ta = area();
  const osg::Vec3f pos = model->getPosition();
  const osg::Quat rot = model->getRotation();
  const double a = model->getLength() / 2, b = model->getWidth() / 2;
  const osg::Vec2f fp = ta->getFigurPlanePos();
  for (int course = 0; course < 2; ++course) {
    const int n = course == 0 ? ta->getNumDug1() : ta->getNumDug2();
    for (int i = 0; i < n; ++i) {
      if ((course == 0 ? ta->isDuga1Fallen(i) : ta->isDuga2Fallen(i)) != 0) continue;
      const osg::Vec2f c = course == 0 ? ta->getDuga1(i) : ta->getDuga2(i);
      osg::Vec3f v(c.x() + fp.x(), c.y() + fp.y(), 0.0f), point, force;
      convertToModelRF(pos, rot, v);
      if (!examinePoint(a, b, v.x(), v.y(), point, force)) continue;
      setMatrix(course == 0 ? ta->getDuga1MT(i) : ta->getDuga2MT(i), turnAbout(c, kPi / 2, awayAxis(rot, point), 0.05));
      if (course == 0)
        ta->setDuga1Fallen(i, 1);
      else
        ta->setDuga2Fallen(i, 1);
      figurError(ta, 1, "Дуга");
      convertFromModelRF(pos, rot, point);
      ta->playZmeikaSound(point);
    }
  }
}

// A leaf is tested by its free tip alone, computed from its hinge, the gate's direction and its
// stored angle. A tip inside the car's outline swings the leaf open.
void CheckCollisionCallback::testGate(VornCarModel* model, double) {
  TrainingArea* ta = area();
  const osg::Vec3f pos = model->getPosition();
  const osg::Quat rot = model->getRotation();
  const double a = model->getLength() / 2, b = model->getWidth() / 2;
  const osg::Vec2f fp = ta->getFigurPlanePos();
  for (int gate = 0; gate < 2; ++gate) {
    const bool front = gate == 0;
    const int n = front ? ta->getNumFGate() : ta->getNumBGate();
    auto hinge = [&](int i) { return front ? ta->getFGate(i) : ta->getBGate(i); };
    // A gate without its third point has no direction: its tips lie on
    // their hinges.
    osg::Vec2f d;
    if (n > 2) {
      d = hinge(2) - hinge(0);
      const float len = d.length();
      if (len > 0) d /= len;
    }
    const double r = front ? ta->getFGateR() : ta->getBGateR();
    for (int i = 0; i < n; ++i) {
      const double alpha = front ? ta->getFGateAngle(i) : ta->getBGateAngle(i);
      // A struck leaf is stored at 45 degrees, beyond this limit of 18, so it is penalised once.
      // The negated form also skips an angle that is not a number.
      if (!(std::fabs(alpha) < kPi / 10)) continue;  // already swung open
      // Leaves 0 and 1 point along d and the others against it, so they meet in the middle: with
      // hinges 0 and 2 at (0, 0) and (4, 0), r = 2 and alpha = 0, both tips are at (2, 0).
      const double theta = i < 2 ? alpha : alpha + kPi;
      const osg::Vec2f h = hinge(i);
      osg::Vec3f v(h.x() + r * (d.x() * std::cos(theta) - d.y() * std::sin(theta)) + fp.x(),
                   h.y() + r * (d.y() * std::cos(theta) + d.x() * std::sin(theta)) + fp.y(), 0.0f);
      osg::Vec3f point, force;
      convertToModelRF(pos, rot, v);
      if (!examinePoint(a, b, v.x(), v.y(), point, force)) continue;
      // The opposite signs swing both leaves to the same side: for d = (1, 0) one ends up pointing
      // at 45 degrees and the other at 135.
      const double beta = i < 2 ? kPi / 4 : -kPi / 4;
      setMatrix(front ? ta->getFGateMT(i) : ta->getBGateMT(i), turnAbout(h, beta, osg::Vec3f(0, 0, 1), 0.05));
      if (front)
        ta->setFGateAngle(i, static_cast<float>(beta));
      else
        ta->setBGateAngle(i, static_cast<float>(beta));
      figurError(ta, 5, front ? "Передние ворота" : "Задние ворота");
      convertFromModelRF(pos, rot, point);
      ta->playGateSound(point);
    }
  }
}

namespace {

// The flag checks of both grounds; they differ in the table of FlagGround.
struct FlagCheck {
  // State 1 is down, 2 leaning and 0 released. A down flag is skipped until its state is reset;
  // the others are examined on each call, and while recording each touched frame adds an event
  // that playRec can apply later.
  static void run(CheckCollisionCallback& cb, VornCarModel* model, bool recording, const FlagGround& g,
                  CheckCollisionCallback::RecordFlagList& events, std::vector<bool>& touched) {
    StateRecorder* rec = StateRecorder::instance();
    if (rec->isJustStartRecord()) events.clear();
    TrainingArea* ta = area();
    const osg::Vec3f pos = model->getPosition();
    const osg::Quat rot = model->getRotation();
    const double a = model->getLength() / 2, b = model->getWidth() / 2;
    const double speed = speedOf(model);
    const int n = ta->getNumFlags();
    // The touched marks outlive the call, so that the frame in which the car leaves a flag can be
    // told from the ones after it.
    touched.resize(static_cast<std::size_t>(n), false);
    for (int i = 0; i < n; ++i) {
      const int prev = ta->getFlagState(i);
      if (prev == 1) continue;
      osg::Vec3f v = ta->getFlagAbsPos(i), point, force;
      cb.convertToModelRF(pos, rot, v);
      const osg::Vec3f rel = ta->getFlagRelPos(i);
      const osg::Vec2f pivot(rel.x(), rel.y());
      if (cb.examinePoint(a, b, v.x(), v.y(), point, force)) {
        // Standing still counts as driving forwards.
        const double s = speed < 0 ? -1.0 : 1.0;
        const double lean = std::atan2(b - std::fabs(v.y()), 0.2);
        // A contact in the leading tenth of the half length knocks the flag down whatever its
        // lean. With a = 2 and forward speed, point.x = 1.9 exceeds 1.8 and does so; in reverse it
        // takes -1.9.
        const bool down = 0.9 * a < point.x() * s || lean > g.knockLimit;
        const double angle = down ? g.fallAngle : lean;
        const int state = down ? 1 : 2;
        const osg::Vec3f axis = awayAxis(rot, point);
        osg::Vec3f world = point;
        cb.convertFromModelRF(pos, rot, world);
        if (recording)
          events.push_back(
              new CheckCollisionCallback::RecordFlagItem(rec->getCurrentManualRecordTime(), i, angle, axis, state, world));
        setMatrix(ta->getFlagTransform(i), turnAbout(pivot, angle, axis, g.lift));
        if (down) {
          // On the exam ground a fallen flag ends the exam instead of costing points.
          if (g.exam) {
            vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
            exam->examOver = true;
            exam->resetExamFlags();
            exam->pendingPrompt = 10;
            ta->playFlagSound(world, 1);
          } else {
            ta->addFigurBalls(-1);
            ta->playFlagSound(world, 0);
          }
        } else if (std::fabs(speed) > 0.1 && prev != 2) {
          // Only the first leaning frame is heard, and only from a moving car; in later frames
          // prev is already 2.
          ta->playGateSound(world);
        }
        ta->setFlagState(i, state);
        touched[static_cast<std::size_t>(i)] = true;
      } else {
        // One closing event with state 0 is added when contact ends, so that the replay stands the
        // flag up again.
        if (recording && touched[static_cast<std::size_t>(i)])
          events.push_back(new CheckCollisionCallback::RecordFlagItem(rec->getCurrentManualRecordTime(), i, 0.0,
                                                                      osg::Vec3f(1, 0, 0), 0, osg::Vec3f()));
        touched[static_cast<std::size_t>(i)] = false;
        // Fallen flags were skipped above, so this rights only those that were leaning.
        if (g.exam) setMatrix(ta->getFlagTransform(i), osg::Matrixd::identity());
      }
    }
  }
};

}  // namespace

void CheckCollisionCallback::testGroundTrainingFlags(VornCarModel* model, double, bool recording) {
  FlagCheck::run(*this, model, recording, kCityGround, recordedFlags_, flagTouched_);
}

void CheckCollisionCallback::testGroundTrainingFlagsPerak0(VornCarModel* model, double, bool recording) {
  FlagCheck::run(*this, model, recording, kExamGround, recordedFlags_, flagTouched_);
}

void CheckCollisionCallback::playRec(VornCarModel* model, double replayTime) {
  TrainingArea* ta = area();
  // Replay begins with standing flags and time 0, so the first frame also takes in the events from
  // the start of the recording.
  if (StateRecorder::instance()->isJustStartReplay()) {
    ta->resetFlags();
    lastReplayTime_ = 0;
  }
  // Events are kept in recording-time order: this frame's lie from the
  // first one not before the last replay time.
  auto it = std::lower_bound(recordedFlags_.begin(), recordedFlags_.end(), lastReplayTime_,
                             [](const osg::ref_ptr<RecordFlagItem>& e, double t) { return e->time < t; });
  // The interval is half open: going from 1.0 to 1.1 applies events at 1.0 and 1.05 and leaves one
  // at 1.1 for the next frame, so none is applied twice while time runs on. If time jumps back,
  // nothing is applied in that frame.
  for (; it != recordedFlags_.end() && (*it)->time < replayTime; ++it) {
    const RecordFlagItem& e = **it;
    ta->setFlagState(e.flag, e.state);
    const osg::Vec3f rel = ta->getFlagRelPos(e.flag);
    setMatrix(ta->getFlagTransform(e.flag), e.state != 0
                                                ? turnAbout(osg::Vec2f(rel.x(), rel.y()), e.angle, e.axis, 0.11)
                                                : osg::Matrixd::identity());
    if (e.state == 1)
      ta->playFlagSound(e.point, 0);
    else if (e.state == 2 && std::fabs(speedOf(model)) > 0.1)
      ta->playGateSound(e.point);
  }
  lastReplayTime_ = replayTime;
}
