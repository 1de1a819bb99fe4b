// What the instructor's set-up program reads in the demo installation: the
// trainee's identity, the scene root with one scene identification file,
// the help file and the trainer password file.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <kvo/process.h>
#include "DemoWriter.h"

namespace {

// The trainer password of the demo (docs/manual.md names it).
const char* const kDemoPassword = "1234";

// Runs one of our tools on the demo's file; false (said) when it fails.
bool runTool(const std::string& tool, const std::vector<std::string>& args, int input = -1) {
  // The password tool reads its secret from standard input, never from the
  // command line: hand it a file as standard input for this one run.
  const int saved = input >= 0 ? ::dup(STDIN_FILENO) : -1;
  if (input >= 0) ::dup2(input, STDIN_FILENO);
  kvo::ProcessOptions quiet;
  quiet.stdoutToNull = true;
  const int status = kvo::runProcess(demo::programDir() + "/" + tool, args, quiet);
  if (saved >= 0) {
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
  }
  if (status != 0) std::fprintf(stderr, "kvo_make_demo: %s ended with status %d\n", tool.c_str(), status);
  return status == 0;
}

// The help file: the set-up program's manual, typeset by our tool.
void writeManual(demo::DemoWriter& w) {
  if (!runTool("kvo_tkr_manual", {w.path("tkr05.pdf")})) w.fail("tkr05.pdf");
}

// The trainer password file, as the installation tool writes it; the
// password reaches it through a pipe, never a file or the command line.
void writePassword(demo::DemoWriter& w) {
  int fds[2];
  if (::pipe(fds) != 0) return w.fail("tkrdat01.bin");
  const std::string secret = std::string(kDemoPassword) + "\n";
  const bool sent = ::write(fds[1], secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
  ::close(fds[1]);
  const bool ok = sent && runTool("kvo_trainer_password", {w.path("tkrdat01.bin")}, fds[0]);
  ::close(fds[0]);
  if (!ok) w.fail("tkrdat01.bin");
}

void writeInstructor(demo::DemoWriter& w) {
  // Name, number, group, (unused), trainee key, group key; Windows-1251 as
  // the journal program writes it.
  w.text("db1.out",
         "\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xB8\xF2\xF0 \xD1\xE5\xF0\xE3\xE5\xE5\xE2\xE8\xF7\n"
         "17\n"
         "\xC2\xE5\xF7\xE5\xF0\xED\xFF\xFF 3\n"
         "\n"
         "1\n"
         "1\n");
  // The scene root: its marker file and the identification file of scene 1.
  w.int32s("drive_d/dat_qvkvo/kvo_scene/sidcount.bin", {1});
  w.int32s("drive_d/dat_qvkvo/kvo_scene/town.sid", {25160, 1});
  writeManual(w);
  writePassword(w);
}

const bool instructorRegistered = demo::registerStep("instructor", 60, &writeInstructor);

}  // namespace
