/*
 * Watches for message boxes from a background thread and kills those that stay unanswered too
 * long. The thread looks about every 250 ms and notes when each process was first seen. The times,
 * the count of answering objects and the report lines are shared under one mutex. Stopping joins
 * the thread and hands over the lines.
 */
#include "box_watch.h"

#include <signal.h>

#include <kvo/clock.h>
#include <kvo/files.h>

#include "test_util.h"

namespace kvotest {

namespace {

// The box's title, from its arguments ("--title T"), for the test's message.
std::string titleOf(pid_t pid) {
  // Arguments in cmdline end in a zero byte, so "--title\0Save\0" yields "Save". Without a closing
  // zero the rest of the text is taken.
  std::string args;
  kvo::readFile("/proc/" + std::to_string(pid) + "/cmdline", args, 1 << 16);
  const std::string key = std::string("--title") + '\0';
  const std::size_t at = args.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return args.substr(from, args.find('\0', from) - from);
}

}  // namespace

BoxWatch::BoxWatch(double boundS)
    : bound_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(boundS * kvo::timeScale()))) {}

BoxWatch::~BoxWatch() { stop(); }

void BoxWatch::start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

// The lock is released before the join, because the thread needs it to wake and leave. The lines
// are moved out, so a second call returns none.
std::vector<std::string> BoxWatch::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  out.swap(ended_);
  return out;
}

void BoxWatch::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    look(Clock::now());
    // Waiting releases the mutex, which lets an Answering object or stop() in between two looks.
    wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
  }
}

// With a 30 s bound, a box first seen at 10 s is closed at the first look from 40 s on. The map is
// rebuilt each time, which forgets processes that have gone.
void BoxWatch::look(Clock::time_point now) {
  std::map<pid_t, Clock::time_point> open;
  for (pid_t pid : descendantsNamed(kProgram)) {
    const auto known = since_.find(pid);
    const bool closed = known != since_.end() && known->second == Clock::time_point::max();
    open[pid] = !closed && (answering_ > 0 || known == since_.end()) ? now : known->second;
  }
  since_.swap(open);
  for (const auto& [pid, since] : since_) {
    if (now - since < bound_) continue;
    // Read before the kill, while the process still has its command line.
    const std::string title = titleOf(pid);
    ::kill(pid, SIGKILL);
    const long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
    ended_.push_back("the box \"" + title + "\" (process " + std::to_string(pid) + ") stood unanswered for " +
                     std::to_string(seconds) + " s and was closed");
    // The largest time marks a closed box: now minus it is negative, so the box is not reported
    // twice if its process lingers. The key exists already, so the loop's iterators stay valid.
    since_[pid] = Clock::time_point::max();
  }
}

BoxWatch::Answering::Answering(BoxWatch& watch) : watch_(watch) {
  std::lock_guard<std::mutex> lock(watch_.mutex_);
  ++watch_.answering_;
}

BoxWatch::Answering::~Answering() {
  std::lock_guard<std::mutex> lock(watch_.mutex_);
  --watch_.answering_;
  // Every box still open starts its bound now; one already closed stays so.
  for (auto& entry : watch_.since_)
    if (entry.second != Clock::time_point::max()) entry.second = Clock::now();
}

}  // namespace kvotest
