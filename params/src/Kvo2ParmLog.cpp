// Exercise log of a trainee's run and its result files.
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include "Kvo2ParmFiles.h"
#include "SharedState.h"

using kvo2parm::ExerciseLog;
using kvo2parm::shared;

namespace {

constexpr std::int32_t kLogClosingEvent = -102;

// A run that another process of this folder logged and the set-up program
// has not taken into its journal would be lost to the new log: the process
// ends instead, the old run's files kept.
void keepUnimportedRun(ExerciseLog& log, const char* name, bool examGround) {
  if (log.checked) return;
  log.checked = true;
  // The first records say it; a longer log holds a run all the more.
  std::string head;
  if (!kvo::readFileHead(kvo::nativePath(name), head, 3 * kvo::kExerciseRecordSize)) return;
  if (kvo2parm::holdsUnimportedRun(head, examGround)) TukSysClass::fatal(313, name);
}

void openLog(ExerciseLog& log, const char* name, bool examGround) {
  kvo2parm::SharedState& s = shared();
  if (log.open) return;
  if (!s.db2Known) {
    // The set-up program marks a trainee's run with db2.out; looked up once.
    s.logOn = kvo2parm::existsFile("db2.out");
    s.db2Known = true;
  }
  if (!s.logOn) return;
  keepUnimportedRun(log, name, examGround);
  log.file = std::fopen(kvo::nativePath(name).c_str(), "wb");
  if (!log.file) TukSysClass::fatal(3, name);
  log.open = true;
  log.lastRecordAt = -1;
  log.lastMsg = 0;
  s.tOpen = kvo::clockNow();
  s.tPrev = s.tOpen;
}

// Appends one record; with trace also prints it with its local time.
void writeLog(ExerciseLog& log, const char* name, std::int32_t msg_nom, std::int32_t exs_nom,
              std::int16_t n_start, bool trace) {
  kvo2parm::SharedState& s = shared();
  if (!s.logOn || !log.open) return;
  const std::time_t now = kvo::clockNow();
  s.dtPrev = std::difftime(now, s.tPrev);
  s.tPrev = now;
  ExerciseEventRecord r{};
  r.msg_nom = msg_nom;
  r.exs_nom = exs_nom;
  r.n_start = n_start;
  r.time = static_cast<std::int64_t>(kvo::clockNow());
  r.delta = static_cast<std::int32_t>(s.dtPrev);
  const std::string rec = kvo::encodeExerciseRecord(r);
  log.lastRecordAt = std::ftell(log.file);
  log.lastMsg = msg_nom;
  // Flushed at once: the set-up program reads the log even after a crash.
  if (std::fwrite(rec.data(), 1, rec.size(), log.file) != rec.size() || std::fflush(log.file) != 0)
    TukSysClass::fatal(4, name);
  if (trace) {
    const std::tm t = kvo::clockLocal();
    char when[32];
    std::strftime(when, sizeof when, "%d.%m.%Y %H:%M:%S", &t);
    std::printf("msg_nom=%4d exs_nom=%3d n_start=%3d  time=<%s>\n", static_cast<int>(msg_nom),
                static_cast<int>(exs_nom), static_cast<int>(n_start), when);
    std::fflush(stdout);
  }
}

// The log's closing record says the run ended and its files are whole.
// When a result file after it cannot be written, the record is taken back,
// so the instructor's journal files the run as aborted, not as complete.
void takeBackClosingRecord(const ExerciseLog& log, const char* logName) {
  if (log.lastMsg != kLogClosingEvent || log.lastRecordAt < 0) return;
  if (::truncate(kvo::nativePath(logName).c_str(), log.lastRecordAt) != 0)
    TukSysClass::tukBox(4, 0, 1, logName);
}

// Written whole or not at all; a failure ends the run as a failed write,
// its log without its closing record.
void writeResultFile(const ExerciseLog& log, const char* logName, const char* name,
                     const std::string& text) {
  kvo::AtomicFile f(kvo::nativePath(name), false);
  int failure = 0;
  if (!f.ok())
    failure = 3;
  else if (!f.write(text) || !f.commit())
    failure = 4;
  if (failure == 0) return;
  f.abandon();
  takeBackClosingRecord(log, logName);
  TukSysClass::fatal(failure, name);
}

// Closes the log and writes the run's duration; false when it was not open.
bool closeLog(ExerciseLog& log, const char* logName, const char* closeText) {
  kvo2parm::SharedState& s = shared();
  if (!s.logOn || !log.open) return false;
  const int rc = std::fclose(log.file);
  log.file = nullptr;
  log.open = false;
  if (rc != 0) {
    takeBackClosingRecord(log, logName);
    TukSysClass::fatal(55, closeText);
  }
  s.tClose = kvo::clockNow();
  const double seconds = std::difftime(s.tClose, s.tOpen);
  const int minutes = static_cast<int>(seconds / 60.0);
  char line[64];
  std::snprintf(line, sizeof line, "%02d:%02d\n", minutes,
                static_cast<int>(seconds - minutes * 60.0));
  writeResultFile(log, logName, "db4.out", line);
  return true;
}

}  // namespace

void Kvo2ParmClass::KVO2_opn_fdba() { openLog(shared().logA, "db3a.out", true); }
void Kvo2ParmClass::KVO2_opn_fdbc() { openLog(shared().logC, "db3c.out", false); }

void Kvo2ParmClass::KVO2_wrt_fdba(std::int32_t msg_nom, std::int32_t exs_nom,
                                  std::int16_t n_start) {
  writeLog(shared().logA, "db3a.out", msg_nom, exs_nom, n_start, shared().logTrace);
}

void Kvo2ParmClass::KVO2_wrt_fdbc(std::int32_t msg_nom, std::int32_t exs_nom,
                                  std::int16_t n_start) {
  writeLog(shared().logC, "db3c.out", msg_nom, exs_nom, n_start, false);
}

void Kvo2ParmClass::KVO2_clo_fdba() { closeLog(shared().logA, "db3a.out", " (fclose db3a.out)"); }

void Kvo2ParmClass::KVO2_clo_fdbc(double result) {
  if (!closeLog(shared().logC, "db3c.out", " (fclose db3c.out)")) return;
  char line[512];
  std::snprintf(line, sizeof line, "%f\n", result);
  writeResultFile(shared().logC, "db3c.out", "db5.out", line);
}

void Kvo2ParmClass::KVO2setLogTrace(bool on) { shared().logTrace = on; }
