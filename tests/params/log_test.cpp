// Exercise log and run result files.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Kvo2ParmFiles.h"
#include "ParmFixture.h"
#include "wave_match.h"

using parmtest::ParmTest;

namespace {

using kvotest::logRecord;

class Log : public ParmTest {
 protected:
  const std::time_t t0 = 1700000000;
};

TEST_F(Log, CityRunRecordsStartEventsAndEnd) {
  write("db2.out", ">\n");
  Kvo2ParmClass sim, rules;  // the simulator and the rule checker share the log
  kvo::setClockForTest(t0);
  sim.KVO2_opn_fdbc();
  sim.KVO2_wrt_fdbc(-101, 0, 0);
  kvo::setClockForTest(t0 + 3);
  rules.KVO2_wrt_fdbc(17, 0, 2);
  kvo::setClockForTest(t0 + 65);
  rules.KVO2_wrt_fdbc(-3, 4, -1);
  kvo::setClockForTest(t0 + 75 * 60 + 5);
  sim.KVO2_wrt_fdbc(-102, 0, 0);
  sim.KVO2_clo_fdbc(1234.5);
  EXPECT_EQ(read("db3c.out"), logRecord(-101, 0, 0, t0, 0) + logRecord(17, 0, 2, t0 + 3, 3) +
                                  logRecord(-3, 4, -1, t0 + 65, 62) +
                                  logRecord(-102, 0, 0, t0 + 4505, 4440));
  EXPECT_EQ(read("db4.out"), "75:05\n");
  EXPECT_EQ(read("db5.out"), "1234.500000\n");
  EXPECT_FALSE(exists("db3a.out"));
  // closed: further events are dropped
  sim.KVO2_wrt_fdbc(5, 0, 0);
  EXPECT_EQ(read("db3c.out").size(), 96u);
}

TEST_F(Log, FirstDeltaCountsFromTheOpening) {
  write("db2.out", "");
  Kvo2ParmClass p;
  p.KVO2_opn_fdba();
  kvo::setClockForTest(t0 + 42);
  p.KVO2_wrt_fdba(-7, 3, 1);
  kvo::setClockForTest(t0 + 59);
  p.KVO2_clo_fdba();
  EXPECT_EQ(read("db3a.out"), logRecord(-7, 3, 1, t0 + 42, 42));
  EXPECT_EQ(read("db4.out"), "00:59\n");
  EXPECT_FALSE(exists("db5.out"));  // the exam-ground log has no result
}

TEST_F(Log, NoLogWithoutTheRunMarker) {
  Kvo2ParmClass p;
  p.KVO2_opn_fdbc();
  p.KVO2_opn_fdba();
  write("db2.out", "");  // too late: looked up once per process
  p.KVO2_opn_fdbc();
  p.KVO2_wrt_fdbc(-101, 0, 0);
  p.KVO2_wrt_fdba(-101, 0, 0);
  p.KVO2_clo_fdbc(10.0);
  p.KVO2_clo_fdba();
  for (const char* f : {"db3a.out", "db3c.out", "db4.out", "db5.out"}) EXPECT_FALSE(exists(f)) << f;
}

TEST_F(Log, ReopeningStartsANewLogAndTheResultKeepsSixDecimals) {
  write("db2.out", "");
  Kvo2ParmClass p;
  p.KVO2_opn_fdbc();
  p.KVO2_wrt_fdbc(-101, 0, 0);
  p.KVO2_opn_fdbc();  // already open: nothing happens
  p.KVO2_wrt_fdbc(-102, 0, 0);
  p.KVO2_clo_fdbc(1e20);
  EXPECT_EQ(read("db3c.out").size(), 48u);
  EXPECT_EQ(read("db5.out"), "100000000000000000000.000000\n");
  std::remove("db2.out");  // the answer of the first look stays
  kvo::setClockForTest(t0 + 10);
  p.KVO2_opn_fdbc();
  p.KVO2_wrt_fdbc(-101, 0, 0);
  p.KVO2_clo_fdbc(-0.25);
  EXPECT_EQ(read("db3c.out"), logRecord(-101, 0, 0, t0 + 10, 0));
  EXPECT_EQ(read("db5.out"), "-0.250000\n");
}

TEST_F(Log, RecordPaddingIsZero) {
  ExerciseEventRecord e;
  std::memset(&e, 0xCD, sizeof e);  // whatever the padding field holds
  e.msg_nom = e.exs_nom = e.delta = -1;
  e.n_start = -1;
  e.time = -1;
  const std::string r = kvo::encodeExerciseRecord(e);
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(r[10], 0);
  EXPECT_EQ(r[11], 0);
  for (int i : {0, 3, 4, 7, 8, 9, 12, 19, 20, 23}) EXPECT_EQ(static_cast<unsigned char>(r[i]), 0xFF) << i;
  kvo::ByteReader in(r);
  ExerciseEventRecord back{};
  ASSERT_TRUE(kvo::decodeExerciseRecord(in, back));
  EXPECT_EQ(back.msg_nom, -1);
  EXPECT_EQ(back.n_start, -1);
  EXPECT_EQ(back.time, -1);
  EXPECT_EQ(back.padding, 0);
}

TEST_F(Log, ExamTraceLine) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  write("db2.out", "<");
  Kvo2ParmClass p;
  p.KVO2_opn_fdba();
  ::testing::internal::CaptureStdout();
  p.KVO2_wrt_fdba(12, 3, 1);  // trace off by default
  p.KVO2setLogTrace(true);
  p.KVO2_wrt_fdba(-36, 5, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "msg_nom= -36 exs_nom=  5 n_start=  2  time=<14.11.2023 22:13:20>\n");
  p.KVO2_clo_fdba();
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(Log, ALogThatCannotBeCreatedIsFatal) {
  write("db2.out", "");
  ::mkdir("db3c.out", 0755);  // a folder in the way
  Kvo2ParmClass p;
  EXPECT_EXIT(p.KVO2_opn_fdbc(), ::testing::ExitedWithCode(2), "message 3: .*db3c.out");
  const TukSysClass::Box b = fatalBox([&] { p.KVO2_opn_fdbc(); });
  EXPECT_EQ(b.number, 3);
  EXPECT_EQ(b.text, boxText(3, "db3c.out"));
}

// A run whose time or distance cannot be written ends with its message, and
// its log loses the closing record: the journal files it as aborted, never
// as a complete run.
TEST_F(Log, AResultFileThatCannotBeWrittenTakesBackTheClosingRecord) {
  struct Case {
    const char* blocked;  // a folder in the way of this result file
    bool db4Written;
  } cases[] = {{"db4.out", false}, {"db5.out", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    for (const char* f : {"db3c.out", "db4.out", "db5.out"}) {
      std::remove(f);  // a file or an empty folder
    }
    kvo2parm::resetSharedStateForTest();
    write("db2.out", "");
    ASSERT_EQ(::mkdir(c.blocked, 0755), 0);
    Kvo2ParmClass p;
    kvo::setClockForTest(t0);
    p.KVO2_opn_fdbc();
    p.KVO2_wrt_fdbc(-101, 0, 0);
    p.KVO2_wrt_fdbc(17, 0, 1);
    kvo::setClockForTest(t0 + 70);
    p.KVO2_wrt_fdbc(-102, 0, 0);
    ASSERT_EQ(read("db3c.out").size(), 72u);
    EXPECT_EXIT(p.KVO2_clo_fdbc(12.5), ::testing::ExitedWithCode(2),
                std::string("message 4: .*") + c.blocked);
    // The start and the event stay; the closing record is gone.
    EXPECT_EQ(read("db3c.out"), logRecord(-101, 0, 0, t0, 0) + logRecord(17, 0, 1, t0, 0));
    struct stat st;
    const bool db4File = ::stat("db4.out", &st) == 0 && S_ISREG(st.st_mode);
    EXPECT_EQ(db4File, c.db4Written);
    if (db4File) {
      EXPECT_EQ(read("db4.out"), "01:10\n");
    }
  }
}

// A second start in a folder whose last run the set-up program has not yet
// taken into its journal ends with message 313 and keeps that run's log;
// a log that holds no run (nothing, less than a record, an exam-ground log
// without events, which the set-up program itself leaves) is written anew.
TEST_F(Log, ARunNotYetInTheJournalIsNeverWrittenOver) {
  const std::string start = logRecord(-101, 0, 0, t0, 0), event = logRecord(17, 0, 1, t0 + 5, 5),
                    end = logRecord(-102, 0, 0, t0 + 9, 4);
  struct Case {
    const char* what;
    bool exam;
    std::string old;
    bool kept;
  } cases[] = {
      {"a whole city run", false, start + event + end, true},
      {"a city run without events", false, start + end, true},
      {"a city run cut after its start", false, start, true},
      {"an exam-ground run with an event", true, start + event, true},
      {"an exam-ground log of another program", true, event + end, true},
      {"an exam-ground run without events", true, start + end, false},
      {"an exam-ground run cut after its start", true, start, false},
      {"an empty log", false, "", false},
      {"less than a record", false, start.substr(0, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvo2parm::resetSharedStateForTest();
    const char* name = c.exam ? "db3a.out" : "db3c.out";
    write("db2.out", "");
    write(name, c.old);
    Kvo2ParmClass p;
    const auto open = [&] { c.exam ? p.KVO2_opn_fdba() : p.KVO2_opn_fdbc(); };
    if (c.kept) {
      EXPECT_EXIT(open(), ::testing::ExitedWithCode(2), std::string("message 313: .*") + name);
      EXPECT_EQ(read(name), c.old);
      std::remove(name);
    } else {
      open();
      EXPECT_EQ(read(name), "") << "a new log";
      c.exam ? p.KVO2_clo_fdba() : p.KVO2_clo_fdbc(0.0);
    }
  }
}

}  // namespace
