/*
 * Converts event records to and from their byte form and adds up penalty points over a log, by one
 * of two tables. LogScorer must be given the records in log order, because it recognises a new
 * start by comparing each record's start value with the one before. Points and flags gather within
 * a start while the total runs on across all of them, and result() gives the state so far as text.
 */
#include "ExerciseLog.h"

#include <ctime>

#include <kvo/exercise_record.h>

namespace tkr {

namespace {

// Exam-ground weights by message number 0..49.
const int kExamWeights[50] = {
    -2000, -1000, -1000, -1000, -1000, 0,     0,     0,     0,     -1000,  // 0-9
    -2000, -1000, -1000, 3,     3,     3,     -1000, -3000, -3000, -3000,  // 10-19
    3,     3,     -3000, 3,     -2000, -1000, -1000, 0,     0,     0,      // 20-29
    0,     0,     0,     0,     0,     0,     0,     0,     0,     0,      // 30-39
    0,     0,     0,     0,     0,     0,     0,     0,     0,     0};     // 40-49

// City points by message number 0..49.
const int kCityPoints[50] = {
    0, 0, 0, 5, 0, 3, 3, 3, 1, 5,  // 0-9
    1, 1, 1, 5, 1, 5, 5, 5, 1, 5,  // 10-19
    5, 5, 5, 5, 1, 5, 5, 5, 5, 0,  // 20-29
    1, 0, 1, 3, 3, 1, 1, 0, 0, 0,  // 30-39
    5, 3, 5, 5, 5, 5, 0, 0, 0, 0};  // 40-49
}  // namespace

EventRecord decodeEventRecord(const unsigned char* b) {
  kvo::ByteReader in(b, kEventRecordSize);
  ExerciseEventRecord e{};
  kvo::decodeExerciseRecord(in, e);
  EventRecord r;
  r.msg = e.msg_nom;
  r.exs = e.exs_nom;
  r.start = e.n_start;
  r.time = e.time;
  r.delta = e.delta;
  return r;
}

std::string encodeEventRecord(const EventRecord& r) {
  ExerciseEventRecord e{};
  e.msg_nom = r.msg;
  e.exs_nom = r.exs;
  e.n_start = r.start;
  e.time = r.time;
  e.delta = r.delta;
  return kvo::encodeExerciseRecord(e);
}

QString formatEventTime(std::int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  // The text follows the machine's time zone; a time that cannot be converted gives an empty
  // string.
  if (!localtime_r(&tt, &tm)) return QString();
  char buf[64];
  if (std::strftime(buf, sizeof buf, "%d.%m.%y %H:%M:%S", &tm) == 0) return QString();
  return QString::fromLatin1(buf);
}

int examGroundWeight(int msg) { return msg >= 0 && msg < 50 ? kExamWeights[msg] : 0; }
int cityPoints(int msg) { return msg >= 0 && msg < 50 ? kCityPoints[msg] : 0; }

LogScorer::LogScorer(bool examGround) : exam_(examGround) {}

void LogScorer::score(const EventRecord& r) {
  const bool first = read_ == 0;
  const std::int16_t previous = prevStart_;
  // Updated before the opening and closing records return below, so those also serve as the basis
  // of the next comparison.
  prevStart_ = r.start;
  ++read_;
  if (r.msg == kLogOpening || r.msg == kLogClosing) return;

  // The first record has nothing before it and so never counts as a rise. toterr_ and best_ are
  // not reset here, as they span the starts.
  if (!first && r.start > previous) {
    curerr_ = 0;
    ++kstart_;
    f13_ = f14_ = f15_ = f20_ = f21_ = f23_ = f35_ = fClose_ = false;
  }

  int k = 0;
  if (exam_) {
    switch (r.msg) {
      case 13: f13_ = true; break;
      case 14: f14_ = true; break;
      case 15: f15_ = true; break;
      case 20: f20_ = true; break;
      case 21: f21_ = true; break;
      case 23: f23_ = true; break;
      case 35: f35_ = true; break;
      case -1: case -2: case -3: case -4: fClose_ = true; break;
      default: break;
    }
    if (r.msg >= 0) {
      k = examGroundWeight(r.msg);
    } else if (r.msg == -1) {
      // A negative message charges 3 points for something that did not come: -1 costs nothing if
      // 13 or 20 was seen since the last rise in start, otherwise 3. The next three branches work
      // the same way with their own flags.
      k = !f13_ && !f20_ ? 3 : 0;
    } else if (r.msg == -2) {
      k = !f14_ ? 3 : 0;
    } else if (r.msg == -3) {
      k = !f15_ ? 3 : 0;
    } else if (r.msg == -4) {
      k = !f21_ && !f23_ ? 3 : 0;
    }
    // The table's -1000, -2000 and -3000 all become 5 points; left negative, they would fail the k
    // > 0 test and add nothing.
    if (k <= -1000) k = 5;
  } else {
    k = cityPoints(r.msg);
  }

  if (k > 0) {
    toterr_ = static_cast<std::int16_t>(toterr_ + k);
    curerr_ = static_cast<std::int16_t>(curerr_ + k);
  }
  if (exam_ && (f35_ || fClose_)) {
    // This record's own points are already in curerr_ here. The strict comparison keeps the
    // earlier start on a tie, and further records of the same start cannot improve the best, since
    // points are only added.
    if (curerr_ < best_) {
      best_ = curerr_;
      bestStart_ = kstart_;
    }
    completed_ = true;
  }
}

LogScorer::Result LogScorer::result() const {
  Result out;
  if (exam_ && completed_) {
    // A best of 5 with a total of 20 gives " 5/ 20". When no start was completed, the next branch
    // puts a word in place of the best.
    out.ball = QString::asprintf("%2d/%3d", int(best_), int(toterr_));
    out.curerr = QString::number(best_);
    // The start is given as one more than the stored count, while -1 in the other branches means
    // that there is none to name.
    out.otkaz = QString::number(bestStart_ + 1);
  } else if (exam_) {
    out.ball = QStringLiteral("отк/") + QString::asprintf("%3d", int(toterr_));
    out.curerr = QString::number(curerr_);
    out.otkaz = QStringLiteral("-1");
  } else {
    out.ball = QString::asprintf("%2d/%3d", int(curerr_), int(toterr_));
    out.curerr = QString::number(curerr_);
    out.otkaz = QStringLiteral("-1");
  }
  out.toterr = QString::number(toterr_);
  out.kstart = QString::number(kstart_);
  return out;
}

}  // namespace tkr
