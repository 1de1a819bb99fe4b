#include "x_window.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <kvo/files.h>
#include <kvo/process.h>

namespace kvotest {
namespace {

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', from), dirs.size());
    const std::string dir = dirs.substr(from, colon - from);
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    from = colon + 1;
  }
  return false;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

std::string windowDriveLacks(bool pictures) {
  std::string lacks;
  auto add = [&](const std::string& what) { lacks += (lacks.empty() ? "" : ", ") + what; };
  if (std::getenv("DISPLAY") == nullptr) add("a display");
  if (!onPath("xdotool")) add("xdotool");
  if (pictures && (!onPath("import") || !onPath("convert"))) add("ImageMagick");
  return lacks;
}

void sleepFor(double s) {
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(s * 1000)));
}

std::string firstLine(const std::string& program, const std::vector<std::string>& args) {
  WorkFolder dir;
  kvo::ProcessOptions o;
  o.stdoutFile = dir / "out.txt";
  if (kvo::runProcess(program, args, o) != 0) return "";
  std::string text = readText(o.stdoutFile);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> outputLines(const std::string& program, const std::vector<std::string>& args) {
  WorkFolder dir;
  kvo::ProcessOptions o;
  o.stdoutFile = dir / "out.txt";
  if (kvo::runProcess(program, args, o) != 0) return {};
  std::vector<std::string> lines;
  std::istringstream in(readText(o.stdoutFile));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

double pictureMean(const std::string& picture, const std::vector<std::string>& operations) {
  std::vector<std::string> args = {picture};
  args.insert(args.end(), operations.begin(), operations.end());
  for (const char* a : {"-format", "%[fx:mean]", "info:"}) args.push_back(a);
  const std::string v = firstLine("convert", args);
  return v.empty() ? 0.0 : std::atof(v.c_str());
}

PrivateDisplay::~PrivateDisplay() { stop(); }

void PrivateDisplay::stop() {
  if (pid_ <= 0) return;
  if (hadDisplay_)
    ::setenv("DISPLAY", before_.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
  killChild(pid_);
  pid_ = -1;
}

namespace {

// A server's lock whose process still runs. A killed server leaves its
// lock behind; a new server takes such a number over.
bool heldLock(const std::string& path) {
  if (!kvo::fileExists(path)) return false;
  const long pid = std::atol(kvotest::readText(path).c_str());
  return pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

bool PrivateDisplay::start(const std::string& size) {
  if (!onPath("Xvfb") || !onPath("xdpyinfo")) return false;
  const char* display = std::getenv("DISPLAY");
  hadDisplay_ = display != nullptr;
  before_ = display ? display : "";
  // A free number: none of another server's lock, and a server that could
  // not take it ends at once; the next is tried.
  const int first = 200 + static_cast<int>(::getpid() % 400);
  for (int n = first; n < first + 40; ++n) {
    if (heldLock("/tmp/.X" + std::to_string(n) + "-lock")) continue;
    const std::string name = ":" + std::to_string(n);
    kvo::ProcessOptions quiet;
    quiet.stdoutToNull = true;
    const pid_t pid = kvo::startProcess("Xvfb", {name, "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"}, quiet);
    if (pid <= 0) return false;
    int status = 0;
    pid_t ended = 0;
    waitUntil(
        [&] {
          if ((ended = ::waitpid(pid, &status, WNOHANG)) != 0) return true;
          if (kvo::runProcess("xdpyinfo", {"-display", name}, quiet) == 0) return true;
          sleepFor(0.1);
          return false;
        },
        {});
    if (ended == 0 && kvo::runProcess("xdpyinfo", {"-display", name}, quiet) == 0) {
      pid_ = pid;
      ::setenv("DISPLAY", name.c_str(), 1);
      return true;
    }
    if (ended == 0) killChild(pid);
  }
  return false;
}

bool XWindow::find(const std::string& name, const std::vector<std::string>& evidence,
                   const std::function<void(double)>& idle) {
  waitUntil(
      [&] {
        id_ = firstLine("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"});
        if (id_.empty()) idle(0.5);
        return !id_.empty();
      },
      evidence);
  return !id_.empty();
}

bool XWindow::findNewest(const std::string& name, std::size_t count, const std::vector<std::string>& evidence,
                         const std::string& other, const std::function<void(double)>& idle) {
  id_.clear();
  waitUntil(
      [&] {
        std::vector<std::string> ids = outputLines("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"});
        ids.erase(std::remove(ids.begin(), ids.end(), other), ids.end());
        if (ids.size() + (other.empty() ? 0 : 1) >= count && !ids.empty()) {
          // Window ids grow as windows are made.
          id_ = *std::max_element(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
            return std::strtoul(a.c_str(), nullptr, 10) < std::strtoul(b.c_str(), nullptr, 10);
          });
          return true;
        }
        idle(0.5);
        return false;
      },
      evidence);
  return !id_.empty();
}

bool XWindow::size(int& width, int& height) const {
  width = height = 0;
  for (const std::string& line : outputLines("xdotool", {"getwindowgeometry", "--shell", id_})) {
    if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
  }
  return width > 0 && height > 0;
}

void XWindow::keys(const std::string& actions) const {
  kvo::ProcessOptions quiet;
  quiet.stdoutToNull = true;
  // Keys go to the focused window, and a window another test's program
  // opens meanwhile may have taken the focus (a viewer takes it when the
  // pointer lies in its new window): the focus is given back just before
  // the keys. Not in the same call: after a window in the call, xdotool
  // sends the keys to that window as synthetic events, all of one time
  // stamp, and the viewer drops a release and press of one time as a held
  // key. A focus that never comes (the window gone) must not hold the test.
  if (!id_.empty()) kvo::runProcess("timeout", {"10", "xdotool", "windowfocus", "--sync", id_}, quiet);
  std::vector<std::string> args = {"10", "xdotool"};
  for (std::string& w : words(actions)) args.push_back(std::move(w));
  kvo::runProcess("timeout", args, quiet);
}

void XWindow::hold(const std::string& k, double s) const {
  keys("keydown " + k);
  sleepFor(s);
  keys("keyup " + k);
}

void XWindow::escapeTwice() const {
  // One call, the presses 0.3 s apart: the run ends on a second Esc within
  // 3 s of the first, and on a loaded machine starting two tool processes
  // in turn (a focus and a key each) can take longer than that.
  key("--delay 300 Escape Escape");
}

int XWindow::endWithEscapes(pid_t pid, const std::vector<std::string>& evidence) const {
  escapeTwice();
  // Should a tap still go astray (the focus taken between the focus and
  // the key), the program runs on drawing frames: a second pair ends it,
  // and one that reaches a program already ending does nothing.
  Limits grace;
  grace.overallS = 20;
  int status = 0;
  pid_t got = 0;
  if (!waitUntil([&] { return (got = ::waitpid(pid, &status, WNOHANG)) != 0; }, evidence, grace)) {
    escapeTwice();
    return waitForExit(pid, evidence);
  }
  if (got < 0) return -1;  // not a child of this process
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool XWindow::picture(const std::string& path) const {
  kvo::ProcessOptions quiet;
  quiet.stdoutToNull = true;
  return kvo::runProcess("timeout", {"60", "import", "-window", id_, path}, quiet) == 0 && kvo::fileExists(path);
}

}  // namespace kvotest
