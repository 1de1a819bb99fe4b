#pragma once
// The simulator's exercise log ("db3a.out" exam ground, "db3c.out" city) and
// its scoring: penalty points of the run and of each start, the best start
// and the completion of an exam-ground exercise.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace tkr {

// One 24-byte little-endian record of the log.
struct EventRecord {
  std::int32_t msg = 0;    // message number; -101 opens, -102 closes the log
  std::int32_t exs = 0;    // exercise number
  std::int16_t start = 0;  // start number
  std::int64_t time = 0;   // seconds since 1970
  std::int32_t delta = 0;  // seconds since the previous record
};
constexpr int kEventRecordSize = 24;
constexpr int kLogOpening = -101;
constexpr int kLogClosing = -102;

// Decodes one record from 24 bytes.
EventRecord decodeEventRecord(const unsigned char* bytes);
std::string encodeEventRecord(const EventRecord& r);

// "%d.%m.%y %H:%M:%S" in local time; empty when the time cannot be converted.
QString formatEventTime(std::int64_t t);

// Points of a message in the two tables; a number outside the tables (above
// 49 or negative) counts nothing.
int examGroundWeight(int msg);
int cityPoints(int msg);

class LogScorer {
 public:
  explicit LogScorer(bool examGround);
  // Scores the next record of the log, in file order.
  void score(const EventRecord& r);

  struct Result {
    QString ball, toterr, curerr, kstart, otkaz;
  };
  Result result() const;
  bool completed() const { return completed_; }

 private:
  bool exam_;
  std::int16_t toterr_ = 0, curerr_ = 0, kstart_ = 0;
  std::int32_t read_ = 0;
  std::int16_t prevStart_ = 0;
  std::int16_t best_ = 9999, bestStart_ = 0;
  bool completed_ = false;
  // Per-start flags of messages 13, 14, 15, 20, 21, 23, 35 and of the
  // closing messages -1..-4.
  bool f13_ = false, f14_ = false, f15_ = false, f20_ = false, f21_ = false, f23_ = false,
       f35_ = false, fClose_ = false;
};

}  // namespace tkr
