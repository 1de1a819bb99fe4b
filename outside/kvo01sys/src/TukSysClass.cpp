#include <kvo01sys/TukSysClass.h>

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/process.h>

#include "Tables.h"
#include "box/BoxExit.h"

namespace {

struct State {
  std::mutex mutex;
  void* window = nullptr;
  TukSysClass::Presenter presenter;
  bool screen = false;
  std::string boxProgram;
  bool answersLoaded = false;
  bool scripted = false;
  std::string answersFile;  // the file a scripted run's answers come from
  std::map<int, std::vector<int>> answers;
  std::map<int, size_t> used;
};

State& state() {
  static State* s = new State;  // never destroyed: boxes may come during exit
  return *s;
}

// One box on screen at a time, whichever thread asks.
std::mutex& screenMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::string programName() {
  return program_invocation_short_name ? program_invocation_short_name : "kvo";
}

void note(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  TukSysClass::log(line);
}

// Why the working folder's answers file (its lstat) may not answer this
// user's questions, or null when it may: only a regular file of this user
// that nobody else may change. Anybody who can write into a shared folder
// could otherwise answer yes to a question that writes over the author's
// work.
const char* untrusted(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "is no regular file";
  if (st.st_uid != ::geteuid()) return "belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by other users";
  return nullptr;
}

void loadAnswers(State& s) {
  s.answers.clear();
  s.used.clear();
  s.answersLoaded = true;
  s.answersFile.clear();
  const char* env = std::getenv("KVO_ANSWERS");
  const bool named = env && *env;
  const std::string path = named ? env : "__answers.txt";
  if (!named) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      s.scripted = false;
      return;
    }
    if (const char* why = untrusted(st)) {
      s.scripted = false;
      note("answers file " + path + " refused: it " + why + "; the run is not scripted");
      return;
    }
  }
  // A few answers a line: a FIFO or a device in the file's place is read
  // as no file (the box asking would otherwise never return).
  constexpr std::size_t kAnswersLimit = std::size_t{64} << 10;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  (void)kvo::readFile(path, text, kAnswersLimit, &fault);
  // A run is scripted when it names an answers file, even one that does not
  // exist or is refused (every question then takes its safe answer), or
  // when the working folder holds one of this user's own.
  s.scripted = true;
  s.answersFile = path;
  if (kvo::refused(fault))
    note("answers file " + path + " refused: it " + kvo::readFaultText(fault) +
         "; its questions take their safe answers");
  else
    note("questions are answered by the answers file " + path);
  kvo::LineReader lines(text);
  std::string line;
  while (lines.next(line)) {
    std::istringstream ls(line);
    int number, answer;
    if (ls >> number >> answer) s.answers[number].push_back(answer);
  }
}

// What the answers file says of this run: whether it is scripted, and
// whether it gives an answer to the question (which may be none of the
// question's buttons).
bool scriptedRun(int number, bool& given, int& answer, std::string& file) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.answersLoaded) loadAnswers(s);
  file = s.answersFile;
  auto it = s.answers.find(number);
  given = it != s.answers.end() && !it->second.empty();
  if (given) {
    size_t& n = s.used[number];
    answer = it->second[n < it->second.size() ? n : it->second.size() - 1];
    ++n;
  }
  return s.scripted;
}

std::string besideThisProgram(const std::string& name) {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  const std::string path(exe, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

std::string boxTitle(const TukSysClass::Box& box) {
  if (!box.title.empty()) return box.title;
  if (box.number > 0) return "Автотренажер: сообщение " + std::to_string(box.number);
  return "Автотренажер";
}

const char* buttonsOf(const TukSysClass::Box& box) {
  if (box.kind != 3) return "ok";
  return box.a == 2 ? "yesnocancel" : "yesno";
}

// Whether answer is one of the question's buttons: no or yes, and cancel
// with a == 2.
bool answerFits(const TukSysClass::Box& box, int answer) {
  return answer == 0 || answer == 1 || (answer == 2 && box.a == 2);
}

// Runs the box program and waits for the user. Answers as tukBox does, or
// -1 when the box gave no answer; `why` then says what became of it.
int askOnScreen(const TukSysClass::Box& box, const std::string& program, void* owner, std::string& why) {
  // Text a box can show: a runaway caller's text is cut.
  constexpr size_t kLongest = 4000;
  std::string text = box.text;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + " …";
  std::vector<std::string> args = {"--title", boxTitle(box), "--text",         text,
                                   "--buttons", buttonsOf(box), "--kind", std::to_string(box.kind)};
  if (owner) {
    args.push_back("--owner");
    args.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(owner)));
  }
  if (box.kind == 3 && kvo01sys::keepWorkQuestions().count(box.number)) {
    args.push_back("--default");
    args.push_back("no");
  }
  std::lock_guard<std::mutex> lock(screenMutex());
  const pid_t pid = kvo::startProcess(program, args);
  if (pid < 0) {
    why = "the box could not be shown";
    return -1;
  }
  // Only the box's own answer codes are answers: a box that crashed, was
  // killed, lost its display or had its window destroyed gives none.
  const int status = kvo::waitProcess(pid);
  const int answer = kvobox::answerOfExit(status);
  if (box.kind == 3 ? answerFits(box, answer) : answer == 0) return answer;
  why = "the box ended without an answer, " + (status > 128 ? "signal " + std::to_string(status - 128)
                                                               : "exit code " + std::to_string(status));
  return -1;
}

// The screen's box program, when this process shows boxes on screen now.
bool screenProgram(std::string& program, void*& owner) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.screen) return false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  program = s.boxProgram.empty() ? besideThisProgram("kvo_box") : s.boxProgram;
  owner = s.window;
  return !program.empty();
}

int show(const TukSysClass::Box& box) {
  std::string line = box.number >= 0 ? "message " + std::to_string(box.number) : "message";
  if (!box.title.empty()) line += " [" + box.title + "]";
  line += ": " + box.text;
  note(line);

  TukSysClass::Presenter presenter;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    presenter = state().presenter;
  }
  const bool question = box.kind == 3;
  if (presenter) {
    const int answer = presenter(box);
    if (question) note("answer " + std::to_string(answer));
    return question ? answer : 0;
  }

  int answer = -1;
  bool given = false;
  std::string how;
  std::string file;
  if (scriptedRun(question ? box.number : -1, given, answer, file)) {
    if (!question) return 0;
    if (!given) {
      how = " (no answer scripted: the safe answer)";
    } else if (!answerFits(box, answer)) {
      how = " (the answers file's " + std::to_string(answer) + " is none of its buttons: the safe answer)";
      answer = -1;
    }
    how += ", answers file " + file;
  } else {
    std::string program;
    void* owner = nullptr;
    if (screenProgram(program, owner)) {
      std::string why;
      answer = askOnScreen(box, program, owner, why);
      if (answer < 0) how = " (" + why + ": the safe answer)";
    } else if (question) {
      how = " (nobody to ask: the safe answer)";
    }
  }
  if (!question) return 0;
  if (answer < 0) answer = TukSysClass::safeAnswer(box);
  note("answer " + std::to_string(answer) + how);
  return answer;
}

// A caller's text as it may be shown: what it took from a file or a
// dialog could hold control bytes that would drive the terminal or the log
// reader, or bytes that are no UTF-8. Those are written out as \xNN; line
// ends and tabs stay.
std::string printable(const char* text) {
  std::string out;
  if (!text) return out;
  const auto hex = [&out](unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
  };
  const std::string_view s(text);
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
        hex(c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    // One whole UTF-8 sequence, shortest form, no surrogate, no C1 control.
    const int n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    bool whole = n > 0 && i + static_cast<std::size_t>(n) < s.size();
    std::uint32_t cp = 0;
    if (whole) {
      cp = c & (0x7F >> (n + 1));
      for (int k = 1; k <= n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
          whole = false;
          break;
        }
        cp = (cp << 6) | (b & 0x3F);
      }
    }
    static const std::uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (whole && (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp <= 0x9F)))
      whole = false;
    if (!whole) {
      hex(c);
      ++i;
      continue;
    }
    out.append(s.substr(i, n + 1));
    i += n + 1;
  }
  return out;
}

std::string compose(int number, const char* text) {
  std::string out = number > 0 ? TukSysClass::text(number) : "";
  out += printable(text);
  return out;
}

[[noreturn]] void endProcess() {
  TukSysClass::log("fatal: the process ends with exit code 2");
  std::fflush(nullptr);
  std::_Exit(2);
}

const char* lookUp(const std::map<int, const char*>& table, int number) {
  auto it = table.find(number);
  return it == table.end() ? "" : it->second;
}

}  // namespace

int TukSysClass::tukBox(int number, int a, int kind, const char* text) {
  return show(Box{number, a, kind, "", compose(number, text)});
}

void TukSysClass::tukBox0(const char* text) { show(Box{-1, 0, 1, "", printable(text)}); }

void TukSysClass::tukBox1(const char* text, const char* title) {
  show(Box{-1, 0, 1, printable(title), printable(text)});
}

void TukSysClass::setMainWindowHWND(void* window) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().window = window;
}

void* TukSysClass::mainWindow() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().window;
}

const char* TukSysClass::text(int number) { return lookUp(kvo01sys::messageTable(), number); }

const char* TukSysClass::prompt(int number) { return lookUp(kvo01sys::promptTable(), number); }

void TukSysClass::fatal(int number, const char* text) {
  tukBox(number, 0, 1, text);
  endProcess();
}

void TukSysClass::fatal0(const char* text) {
  tukBox0(text);
  endProcess();
}

void TukSysClass::fatal1(const char* text, const char* title) {
  tukBox1(text, title);
  endProcess();
}

void TukSysClass::setPresenter(Presenter presenter) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().presenter = std::move(presenter);
}

void TukSysClass::showBoxesOnScreen(bool on, const std::string& program) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().screen = on;
  state().boxProgram = program;
}

int TukSysClass::safeAnswer(const Box& box) {
  if (box.kind != 3) return 0;
  return box.a == 2 ? 2 : 0;
}

void TukSysClass::reloadAnswers() {
  std::lock_guard<std::mutex> lock(state().mutex);
  loadAnswers(state());
}

void TukSysClass::log(const std::string& line) {
  const char* env = std::getenv("KVO_LOG");
  const std::string path = env && *env ? env : programName() + ".log";
  // A FIFO or a device in the log's place would block the opening.
  if (kvo::fileExists(path) && !kvo::isRegularFile(path)) return;
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    const std::tm t = kvo::clockLocal();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &t);
    std::fprintf(f, "%s [%d] %s\n", stamp, static_cast<int>(::getpid()), line.c_str());
    std::fclose(f);
  }
}
