#pragma once
// The message boxes the programs a test started show on screen: the box
// program's processes below the test. A box that the test does not answer
// holds the program that asked, and with it every wait of the test on that
// program, until the run's limit. The watch gives such a box a bounded time,
// then ends it (the program takes the question's safe answer and goes on)
// and keeps a line on it for the test to fail with.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvotest {

// The keys (xdotool's) that answer yes to a yes/no box whose Return takes
// no: Tab moves from Нет to Да, Return takes it.
constexpr const char* kBoxYesKeys = "--delay 200 Tab Return";

class BoxWatch {
 public:
  // boundS: how long a box may stand while the test answers none, in
  // seconds at time scale 1 (times $KVO_TIME_SCALE as the test started).
  explicit BoxWatch(double boundS = 30);
  ~BoxWatch();
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;

  void start();
  // Stops watching; answers a line for every box it ended.
  std::vector<std::string> stop();

  // While one lives the test is answering a box: none is ended, and once
  // the last one goes every box still open has its whole bound again.
  class Answering {
   public:
    explicit Answering(BoxWatch& watch);
    ~Answering();
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

   private:
    BoxWatch& watch_;
  };

  // The program whose processes are the boxes.
  static constexpr const char* kProgram = "kvo_box";

 private:
  using Clock = std::chrono::steady_clock;
  void run();
  void look(Clock::time_point now);

  Clock::duration bound_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int answering_ = 0;
  std::map<pid_t, Clock::time_point> since_;
  std::vector<std::string> ended_;
  std::thread thread_;
};

}  // namespace kvotest
