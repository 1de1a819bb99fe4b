/*
 * Turns texts into wave files by running an external synthesiser in small parallel batches. A
 * probe run first settles whether the program starts at all, so a missing one gives a single
 * message instead of one per text. Each run then writes to a ".part" file beside its target, and
 * only an output that passes the exit status and header checks is copied to the final name.
 * Failures are reported to stderr and to the writer, and the remaining texts still run.
 */
#include "Speech.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <kvo/process.h>

namespace demo {
namespace {

// Synthesiser runs at once: they are short and mostly start-up.
constexpr size_t kAtOnce = 4;
// A run takes a fraction of a second; far more means it hangs.
constexpr double kRunLimit = 30.0;

void message(int number, const std::string& text) {
  std::fprintf(stderr, "kvo_make_demo: message %d: %s\n", number, text.c_str());
}

// A canonical wave header takes 44 bytes, so a file of just that size holds no sound and is
// refused.
bool isWave(const std::string& path) {
  std::string bytes;
  return kvo::readFile(path, bytes) && bytes.size() > 44 && bytes.compare(0, 4, "RIFF") == 0 &&
         bytes.compare(8, 4, "WAVE") == 0;
}

struct Run {
  // Points into the caller's texts, which must outlive the run.
  const SpokenText* what;
  std::string part;  // the synthesiser's output, copied into place when whole
  pid_t pid;
};

// Waits for one run and moves its file into place.
bool finish(DemoWriter& w, const Run& run, const std::string& program) {
  const int status = kvo::waitProcessFor(run.pid, kRunLimit);
  const std::string& rel = run.what->rel;
  const bool good = status == 0 && isWave(run.part);
  if (status == kvo::kProcessTimedOut)
    message(3, program + " did not end within " + std::to_string(int(kRunLimit)) + " s on " + rel);
  else if (status != 0)
    message(2, program + " ended with status " + std::to_string(status) + " on " + rel);
  else if (!good)
    message(4, program + " wrote no wave file for " + rel);
  if (good)
    w.copy(rel, run.part);
  else
    w.fail(rel);
  std::remove(run.part.c_str());
  return good;
}

}  // namespace

bool speak(DemoWriter& w, const std::vector<SpokenText>& texts, const std::string& program) {
  if (texts.empty()) return true;
  kvo::ProcessOptions quiet;
  quiet.stdoutToNull = true;
  const pid_t probe = kvo::startProcess(program, {"--version"}, quiet);
  if (probe < 0) {
    message(1, program + " cannot be started: the spoken messages need it"
                         " (scripts/install-deps.sh installs it)");
    w.fail(std::to_string(texts.size()) + " spoken messages");
    return false;
  }
  // The probe's exit status is ignored: only starting matters here, and later failures show in
  // each run's own check.
  kvo::waitProcessFor(probe, kRunLimit);

  bool ok = true;
  // Ten texts go as 4, 4 and 2; a batch is finished before the next starts.
  for (size_t first = 0; first < texts.size(); first += kAtOnce) {
    std::vector<Run> runs;
    for (size_t i = first; i < texts.size() && i < first + kAtOnce; ++i) {
      const SpokenText& t = texts[i];
      const std::string target = w.path(t.rel);
      kvo::makeDirs(target.substr(0, target.rfind('/')));
      const std::string part = target + ".part";
      const pid_t pid = kvo::startProcess(program, {"-v", "ru", "-w", part, t.text}, quiet);
      if (pid < 0) {
        message(1, program + " cannot be started for " + t.rel);
        w.fail(t.rel);
        ok = false;
        continue;
      }
      runs.push_back({&t, part, pid});
    }
    // finish() stands left of && so that every started run is waited for, even after a failure.
    for (const Run& run : runs) ok = finish(w, run, program) && ok;
  }
  return ok;
}

}  // namespace demo
