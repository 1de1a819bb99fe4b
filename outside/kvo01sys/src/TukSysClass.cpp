#include <kvo01sys/TukSysClass.h>

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/lines.h>

namespace {

struct State {
  std::mutex mutex;
  void* window = nullptr;
  TukSysClass::Presenter presenter;
  bool answersLoaded = false;
  std::map<int, std::vector<int>> answers;
  std::map<int, size_t> used;
};

State& state() {
  static State* s = new State;  // never destroyed: boxes may come during exit
  return *s;
}

// The wording of the numbered boxes. Callers pass only the number and a
// context text; numbers without wording here show the context text alone.
const std::map<int, const char*>& table() {
  static const std::map<int, const char*> t = {
      {1, "Не найден файл, необходимый для работы программы"},
      {2, "Слишком короткий отрезок"},
      {3, "Не удаётся создать файл"},
      {4, "Ошибка записи в файл"},
      {5, "Ошибка чтения файла"},
      {7, "Ошибка в структуре файла (признак, количество или значение)"},
      {8, "Переполнение таблиц топологии"},
      {9, "Отрезки не стыкуются"},
      {55, "Внутренняя ошибка программы"},
      {75, "Создать новую сцену? Рабочие файлы текущей сцены будут удалены."},
      {112, "Файл другого формата или другой версии"},
      {153, "Не удаётся скопировать файл"},
      {209,
       "Разрешение монитора больше 1280 точек по горизонтали. Продолжить работу?\n"
       "(Да - продолжить и больше не спрашивать, Нет - завершить программу)"},
      {227, "Неоднозначный маршрут трамвая. Продолжить построение?"},
      {230, "Связь с кабиной тренажёра потеряна до конца занятия"},
      // Numbers above the table of texts the scene editors use.
      {301, "В этой рабочей папке уже работает тренажер; второй запуск невозможен"},
  };
  return t;
}

std::string programName() {
  return program_invocation_short_name ? program_invocation_short_name : "kvo";
}

void loadAnswers(State& s) {
  s.answers.clear();
  s.used.clear();
  s.answersLoaded = true;
  const char* env = std::getenv("KVO_ANSWERS");
  // A few answers a line: a FIFO or a device in the file's place is read
  // as no file (the box asking would otherwise never return).
  constexpr std::size_t kAnswersLimit = std::size_t{64} << 10;
  std::string text;
  (void)kvo::readFile(env && *env ? env : "__answers.txt", text, kAnswersLimit);
  kvo::LineReader lines(text);
  std::string line;
  while (lines.next(line)) {
    std::istringstream ls(line);
    int number, answer;
    if (ls >> number >> answer) s.answers[number].push_back(answer);
  }
}

int headlessAnswer(const TukSysClass::Box& box) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.answersLoaded) loadAnswers(s);
  auto it = s.answers.find(box.number);
  if (it == s.answers.end() || it->second.empty()) return 1;
  size_t& n = s.used[box.number];
  const int answer = it->second[n < it->second.size() ? n : it->second.size() - 1];
  ++n;
  return answer;
}

int show(const TukSysClass::Box& box) {
  std::string line = box.number >= 0 ? "message " + std::to_string(box.number) : "message";
  if (!box.title.empty()) line += " [" + box.title + "]";
  line += ": " + box.text;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  TukSysClass::log(line);

  TukSysClass::Presenter presenter;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    presenter = state().presenter;
  }
  const bool question = box.kind == 3;
  int answer = 0;
  if (presenter) {
    answer = presenter(box);
  } else if (question) {
    answer = headlessAnswer(box);
  }
  if (question) {
    const std::string a = "answer " + std::to_string(answer);
    std::fprintf(stderr, "%s\n", a.c_str());
    TukSysClass::log(a);
  }
  return question ? answer : 0;
}

std::string compose(int number, const char* text) {
  std::string out = number > 0 ? TukSysClass::text(number) : "";
  if (text) out += text;
  return out;
}

[[noreturn]] void endProcess() {
  TukSysClass::log("fatal: the process ends with exit code 2");
  std::fflush(nullptr);
  std::_Exit(2);
}

}  // namespace

int TukSysClass::tukBox(int number, int a, int kind, const char* text) {
  return show(Box{number, a, kind, "", compose(number, text)});
}

void TukSysClass::tukBox0(const char* text) { show(Box{-1, 0, 1, "", text ? text : ""}); }

void TukSysClass::tukBox1(const char* text, const char* title) {
  show(Box{-1, 0, 1, title ? title : "", text ? text : ""});
}

void TukSysClass::setMainWindowHWND(void* window) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().window = window;
}

void* TukSysClass::mainWindow() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().window;
}

const char* TukSysClass::text(int number) {
  auto it = table().find(number);
  return it == table().end() ? "" : it->second;
}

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
