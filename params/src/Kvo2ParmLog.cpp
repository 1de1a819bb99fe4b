// Exercise log of a trainee's run and its result files.
#include <cstdio>
#include <ctime>

#include "Kvo2ParmClass.h"
#include "Kvo2ParmFiles.h"
#include "SharedState.h"
#include "TukSysClass.h"
#include "kvo/clock.h"
#include "kvo/files.h"
#include "kvo/paths.h"

using kvo2parm::ExerciseLog;
using kvo2parm::shared;

namespace {

void openLog(ExerciseLog& log, const char* name) {
  kvo2parm::SharedState& s = shared();
  if (log.open) return;
  if (!s.db2Known) {
    // The set-up program marks a trainee's run with db2.out; looked up once.
    s.logOn = kvo2parm::existsFile("db2.out");
    s.db2Known = true;
  }
  if (!s.logOn) return;
  log.file = std::fopen(kvo::nativePath(name).c_str(), "wb");
  if (!log.file) TukSysClass::fatal(3, name);
  log.open = true;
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

void writeText(const char* name, const std::string& text) {
  // Written whole or not at all; a failure ends the run as a failed write.
  kvo::AtomicFile f(kvo::nativePath(name), false);
  if (!f.ok()) TukSysClass::fatal(3, name);
  if (!f.write(text) || !f.commit()) TukSysClass::fatal(4, name);
}

// Closes the log and writes the run's duration; false when it was not open.
bool closeLog(ExerciseLog& log, const char* closeText) {
  kvo2parm::SharedState& s = shared();
  if (!s.logOn || !log.open) return false;
  const int rc = std::fclose(log.file);
  log.file = nullptr;
  if (rc != 0) TukSysClass::fatal(55, closeText);
  log.open = false;
  s.tClose = kvo::clockNow();
  const double seconds = std::difftime(s.tClose, s.tOpen);
  const int minutes = static_cast<int>(seconds / 60.0);
  char line[64];
  std::snprintf(line, sizeof line, "%02d:%02d\n", minutes,
                static_cast<int>(seconds - minutes * 60.0));
  writeText("db4.out", line);
  return true;
}

}  // namespace

void Kvo2ParmClass::KVO2_opn_fdba() { openLog(shared().logA, "db3a.out"); }
void Kvo2ParmClass::KVO2_opn_fdbc() { openLog(shared().logC, "db3c.out"); }

void Kvo2ParmClass::KVO2_wrt_fdba(std::int32_t msg_nom, std::int32_t exs_nom,
                                  std::int16_t n_start) {
  writeLog(shared().logA, "db3a.out", msg_nom, exs_nom, n_start, shared().logTrace);
}

void Kvo2ParmClass::KVO2_wrt_fdbc(std::int32_t msg_nom, std::int32_t exs_nom,
                                  std::int16_t n_start) {
  writeLog(shared().logC, "db3c.out", msg_nom, exs_nom, n_start, false);
}

void Kvo2ParmClass::KVO2_clo_fdba() { closeLog(shared().logA, " (fclose db3a.out)"); }

void Kvo2ParmClass::KVO2_clo_fdbc(double result) {
  if (!closeLog(shared().logC, " (fclose db3c.out)")) return;
  char line[512];
  std::snprintf(line, sizeof line, "%f\n", result);
  writeText("db5.out", line);
}

void Kvo2ParmClass::KVO2setLogTrace(bool on) { shared().logTrace = on; }
