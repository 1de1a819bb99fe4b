/*
 * Runs a built simulator program as a child process on a freshly generated installation and lets
 * tests judge it from outside, by exit code, log, captured output and window. SetUp lays down the
 * installation and sets the environment, so it comes before any start, preset or role folder. A
 * plain run starts the program and waits for it in one call. A window-driven run splits this:
 * launching stores the pid, the waits poll the running program against its evidence files, and
 * ending it collects the exit code and resets the pid to -1.
 */
#include "demo_install.h"
#include "program_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <kvo/files.h>
#include <kvo/process.h>
#include <kvo1parm/Kvo1ParmClass.h>

namespace simtest {

std::string binDir() { return KVO_BIN_DIR; }

void DemoInstall::SetUp() {
  demo_ = tmp_.path() + "/demo";
  std::error_code ec;
  std::filesystem::remove_all(demo_, ec);  // a fresh installation on every call
  ASSERT_TRUE(kvotest::copyDemoInstallation(demo_));
  if (!withTerrain) kvotest::dropTerrain(demo_);
  // The environment belongs to the whole test process, so a value set earlier would otherwise
  // carry over into this test's runs.
  for (const char* v : {"KVO_DRIVE_C", "KVO_DRIVE_D", "DISPLAY_SKIP"}) ::unsetenv(v);
  // A scripted run: the programs' questions take the answers a test writes
  // there, or their safe answers; no box waits on screen.
  ::setenv("KVO_ANSWERS", answers().c_str(), 1);
  ::setenv("KVO_HOME", demo_.c_str(), 1);
  ::setenv("KVO_LOG", log().c_str(), 1);
  ::setenv("KVO_NO_AUDIO", "1", 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", "20", 1);
}

std::vector<std::string> DemoInstall::evidence() const {
  return {log(), tmp_.path() + "/stdout.txt", tmp_.path() + "/stderr.txt"};
}

int DemoInstall::run(const std::string& folder, const std::vector<std::string>& args,
                     const std::string& program, const kvotest::Limits& limits) {
  kvo::ProcessOptions o;
  o.stdoutFile = tmp_.path() + "/stdout.txt";
  o.workDir = folder.empty() ? demo_ : folder;
  // The child takes its standard error from ours: point ours at the file
  // while it starts.
  std::fflush(stderr);
  // Keeps the real standard error so that it can be put back once the child has started. The flush
  // before it sends text still buffered there, not into the child's file.
  const int saved = ::dup(STDERR_FILENO);
  const int err = ::open((tmp_.path() + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // When the file cannot be opened, the child simply shares the test's own standard error and the
  // run goes on.
  if (err >= 0) ::dup2(err, STDERR_FILENO);
  const pid_t pid = kvo::startProcess(binDir() + "/" + program, args, o);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  if (err >= 0) ::close(err);
  // -1 means the program never started, apart from the -2 of a run that had to be stopped.
  if (pid < 0) return -1;
  return kvotest::waitForExit(pid, evidence(), limits);
}

// The base part goes first: it creates the installation and sets KVO_TEST_ESC_AFTER_FRAMES, which
// is taken back below.
void WindowDrive::SetUp() {
  DemoInstall::SetUp();
  KVO_NEEDS_WINDOW_DRIVE(pictures_);
  if (!screen_.empty()) {
    ASSERT_TRUE(display_.start(screen_)) << "no X server of the test's own";
  }
  // The run ends by the test's keys.
  ::unsetenv("KVO_TEST_ESC_AFTER_FRAMES");
  boxes.start();
}

// The failures added here are non-fatal, so a reported box does not keep the child from being
// killed or the base from tearing down. A run already ended has pid -1 and is left alone.
void WindowDrive::TearDown() {
  for (const std::string& line : boxes.stop()) ADD_FAILURE() << line;
  if (pid > 0) kvotest::killChild(pid);
  pid = -1;
  DemoInstall::TearDown();
}

bool WindowDrive::launch(const std::string& program, const std::string& output,
                         const std::vector<std::string>& args) {
  // A path runs that program; a bare name the built one.
  const bool path = program.find('/') != std::string::npos;
  // The window is later searched by this name, so a path is cut to its last part: "/a/b/tool"
  // becomes "tool".
  program_ = path ? program.substr(program.rfind('/') + 1) : program;
  output_ = output.empty() ? tmp() + "/stdout.txt" : output;
  kvo::ProcessOptions o;
  o.stdoutFile = output_;
  o.workDir = demo();
  pid = kvo::startProcess(path ? program : binDir() + "/" + program, args, o);
  return pid > 0;
}

// The parameter class is used from inside the installation, so the whole test process changes its
// folder for the duration and must come back.
void DemoInstall::presetRunMode(int mode) {
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(demo_.c_str()), 0);
  Kvo1ParmClass parm;
  // Set 0 is read first so that writing it back changes only the two fields assigned below.
  parm.KVOreadParm(0);
  parm.menuFlag = 0;
  parm.presetMode = mode;
  // The result is checked only after the way back: a failing assertion returns at once and would
  // leave later tests in the wrong folder.
  const int written = parm.KVOwriteParm(0);
  ASSERT_EQ(::chdir(here), 0);
  ASSERT_EQ(written, 0);
}

bool WindowDrive::findWindow() { return window.find(program_, runEvidence()); }

int WindowDrive::end() {
  const int code = window.endWithEscapes(pid, runEvidence());
  pid = -1;
  return code;
}

bool WindowDrive::waitForPicture(const kvotest::XWindow& w, const std::string& picture, double mean) {
  return kvotest::waitUntil(
      [&] {
        if (w.picture(picture) && kvotest::pictureMean(picture) > mean) return true;
        kvotest::sleepFor(1);
        return false;
      },
      runEvidence());
}

// The caller reads `before` ahead of the action that changes the file; read afterwards, it may
// already hold the new text and the wait would fail.
bool WindowDrive::waitForChange(const std::string& name, const std::string& before) {
  return kvotest::waitUntil(
      [&] {
        if (kvotest::readText(file(name)) != before) return true;
        kvotest::sleepFor(0.5);
        return false;
      },
      runEvidence());
}

int WindowDrive::endEditing(const kvotest::XWindow& w) {
  w.escapeTwice();
  const int code = kvotest::waitForExit(pid, runEvidence());
  pid = -1;
  return code;
}

// Draws at least once and repeats only while the log shows no piece. The whole log counts, so
// pieces of an earlier drawing also end the loop.
std::vector<std::vector<double>> WindowDrive::drawUntilLogged(const std::function<void()>& draw) {
  std::vector<std::vector<double>> pieces;
  for (int attempt = 0; attempt < 4 && pieces.empty(); ++attempt) {
    draw();
    kvotest::waitUntil(
        [&] {
          pieces = loggedPieces();
          if (!pieces.empty()) return true;
          kvotest::sleepFor(0.5);
          return false;
        },
        runEvidence(), kvotest::Limits{20, 20});
  }
  return pieces;
}

// Scans the whole log for the marker. A line ending "x1 = 0  y1 = 0  x2 = 10  y2 = 5" gives {0, 0,
// 10, 5}; one with fewer than four readable numbers, such as a line still being written, is passed
// over.
std::vector<std::vector<double>> WindowDrive::loggedPieces() const {
  std::vector<std::vector<double>> out;
  const std::string text = kvotest::readText(file("mousecoords.txt"));
  for (std::size_t at = text.find("new segment -1 -1"); at != std::string::npos;
       at = text.find("new segment -1 -1", at + 1)) {
    double v[4];
    if (std::sscanf(text.c_str() + at, "new segment -1 -1  x1 = %lf  y1 = %lf  x2 = %lf  y2 = %lf", &v[0], &v[1],
                    &v[2], &v[3]) == 4)
      out.push_back({v[0], v[1], v[2], v[3]});
  }
  return out;
}

// Needs a folder without these links, since symlink fails on an existing name. A failed assertion
// leaves only this helper, not the calling test.
void DemoInstall::roleFolder(const std::string& dir, const std::string& cluster) {
  ASSERT_TRUE(kvo::makeDirs(dir));
  ASSERT_EQ(::symlink((binDir() + "/_kvo01con").c_str(), (dir + "/_kvo01con.exe").c_str()), 0);
  kvotest::writeText(dir + "/pcluster.txt", cluster);
  kvotest::writeText(dir + "/__monitor.txt", "1\n0\n0\n");
  kvotest::writeText(dir + "/_iconfig.txt", "1\n0\n-1\n-1\n2\n0\n");
  kvotest::writeText(dir + "/tkrmode4.out", "1\n");
  // Every process reads the scene from its own working folder.
  for (const std::string& n : kvo::listDirectory(demo_, "scene000.*", kvo::ListKind::Files))
    ASSERT_TRUE(kvo::copyFile(demo_ + "/" + n, dir + "/" + n)) << n;
  if (kvo::fileExists(demo_ + "/aux_file.x02")) {
    ASSERT_TRUE(kvo::copyFile(demo_ + "/aux_file.x02", dir + "/aux_file.x02"));
  }
  // Every process reads the pedestrians' and cars' data: the files naming
  // their drives.
  for (const std::string& n : kvo::listDirectory(demo_, "_p_dat*.txt", kvo::ListKind::Files))
    ASSERT_TRUE(kvo::copyFile(demo_ + "/" + n, dir + "/" + n)) << n;
  // Every process builds the cars too: the car library's data.
  std::vector<std::string> shared = kvo::listDirectory(demo_, "_kvo_*", kvo::ListKind::Dirs);
  shared.push_back("vornData");
  for (const std::string& d : shared)
    ASSERT_EQ(::symlink((demo_ + "/" + d).c_str(), (dir + "/" + d).c_str()), 0) << d;
}

std::string loopCluster(const std::string& role, int port, int id, int slaves, int panels,
                        const std::string& addresses) {
  return role + "\nS\n127.0.0.1\n" + std::to_string(port) + "\n" + std::to_string(id) +
         "\n0\n1\n" + std::to_string(slaves) + "\n" + addresses + "\n" + std::to_string(panels) +
         "\n";
}

int candidatePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  // The zeroed port asks the system to pick a free one, which getsockname then reads back. Any
  // failure leaves the answer at 0.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

}  // namespace simtest
