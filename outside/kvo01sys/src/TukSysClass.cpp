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
      // The sign editor: prompts of its edit modes and its messages.
      {12, "Установка знака"},
      {13, "Знаки и таблички"},
      {14, "Укажите точку установки знака (Esc - отмена)"},
      {15, "Укажите знак для удаления или изменения"},
      {16, "Опора знака: F5 - новая опора, Insert - без опоры"},
      {18, "Объект не найден"},
      {19, "Найдено несколько объектов"},
      {20, "Знак не удаётся привязать к отрезку улицы"},
      {29, "Переполнение таблицы: места больше нет"},
      {33, "Названия улиц: укажите улицу"},
      {34, "Переполнена таблица названий улиц"},
      {36, "Редактор знаков и разметки"},
      {37, "Выбор знака из каталога"},
      {38, "Названия улиц: F6 - проверить, Esc - выход"},
      {39, "Все улицы названы. F6 - снять отметку"},
      {43, "Введите название улицы и нажмите Enter"},
      {44, "Укажите начальный отрезок улицы"},
      {45, "Укажите конечный отрезок улицы"},
      {46, "Проверьте цепочку отрезков и нажмите Enter"},
      {48, "Укажите место надписи названия улицы"},
      {50, "Подписи названий улиц: Enter - параметры, Esc - выход"},
      {51, "Установлено табличек:"},
      {52, "Ни одна табличка не установлена"},
      {54, "Удаление названия: укажите улицу"},
      {56, "Опоры уже установлены"},
      {87, "Свободная установка объекта"},
      {88, "Укажите точку установки объекта"},
      {89, "Укажите направление объекта"},
      {90, "Уточните положение объекта и нажмите Enter"},
      {91, "Выбор объекта сцены"},
      {92, "Укажите объект мышью"},
      {95, "Параметры сохранены"},
      {98, "Объект выбран: Delete - удалить, Enter - изменить"},
      {99, "Перемещайте объект мышью, Enter - закрепить"},
      {100, "Файл светофоров сцены другого вида"},
      {102, "Выделите знаки прямоугольником"},
      {103, "Выбор знаков"},
      {104, "Выделите перекрёсток прямоугольником"},
      {105, "Окно перекрёстка"},
      {110, "Не удаётся запустить программу"},
      {111, "Неверное имя объекта"},
      {114, "Удалить все знаки сцены?"},
      {115, "Таблица знаков очищена"},
      {126, "Маршруты: F2 - показать все, F8 - киоски и афиши"},
      {127, "Маршруты: F2 - автобусные, F3 - трамвайные, F4 - выбор"},
      {128, "Маршрут "},
      {130, "Прокладка маршрута: укажите отрезки"},
      {131, "Проверка маршрута"},
      {132, "Enter - проверить маршрут, F3 - продолжить"},
      {133, "Укажите отрезок маршрута"},
      {135, "Редактирование маршрута"},
      {137, "Отрезок не входит в маршрут"},
      {138, "На отрезке нет этого маршрута"},
      {140, "Недопустимый номер маршрута"},
      {141, "Маршрут не связан ("},
      {143, "F1 - справка, F2 ... F12 - режимы редактирования"},
      {144, "Укажите полосу для киосков"},
      {145, "Киоски и афиши"},
      {146, "Укажите полосу для афиш"},
      {147, "Enter - расставить автоматически"},
      {148, "Укажите место киоска"},
      {149, "Укажите место афиши"},
      {150, "Выделите прямоугольником киоски и афиши для удаления"},
      {151, "Укажите точку установки подвесного знака"},
      {155, "Поворот объекта: стрелки, Enter - закрепить"},
      {156, "Объект стоит на проезжей части!"},
      {157, "Высота объекта: PgUp, PgDn, Enter - закрепить"},
      {158, "Укажите опору подвесного знака"},
      {159, "Укажите вторую опору"},
      {160, "Укажите направление подвесного знака"},
      {161, "Enter - сохранить подвесной знак"},
      {162, "Укажите подвесной знак для удаления"},
      {163, "Объект стоит не на той стороне дороги. Продолжить?"},
      {165, "Придорожные объекты"},
      {166, "Укажите отрезок улицы"},
      {167, "Укажите точку начала ряда"},
      {168, "Укажите сторону дороги"},
      {169, "Укажите точку конца ряда"},
      {170, "Enter - сохранить объект"},
      {171, "На отрезке нет автоматических знаков"},
      {173, "Выберите вид объекта и нажмите Enter"},
      {174, "Укажите место объекта"},
      {176, "Укажите табло"},
      {177, "Табло должно быть второго или четвёртого вида"},
      {178, "Удалить объект?"},
      {180, "Укажите место искусственной неровности"},
      {182, "Укажите направление неровности"},
      {183, "Enter - сохранить неровность"},
      {184, "Уточните положение неровности и нажмите Enter"},
      {187, "Разметка и полосы"},
      {188, "Укажите начальный отрезок участка"},
      {189, "Укажите конечный отрезок участка"},
      {190, "Enter - параметры полос"},
      {191, "Укажите точку на линии"},
      {192, "Участок не выбран"},
      {193, "Укажите отрезок для кода"},
      {194, "Отрезок уже имеет код"},
      {195, "Отрезки не образуют цепочку"},
      {196, "Код не найден на отрезке"},
      {197, "Коды полос"},
      {198, "Введите букву кода"},
      {199, "Недопустимая буква кода"},
      {200, "Укажите отрезок"},
      {201, "Укажите конец отрезка"},
      {204, "Нет отрезка для разделения"},
      {205, "Нарисованные линии: укажите начало линии"},
      {206, "Нарисованные линии"},
      {207, "Укажите точки линии, Enter - завершить"},
      {208, "Укажите линию для удаления"},
      {214, "Участок без разметки"},
      {216, "На отрезке уже есть код 999"},
      {217, "Эта буква здесь недопустима"},
      {219, "Не задано конечное значение"},
      {220, "Отрезок не имеет кода"},
      {222, "Расстояния до концов:"},
      {224, "Трамвайные маршруты"},
      {225, "Трамвайный маршрут не может идти по газону"},
      {226, "Отрезок недоступен для маршрута"},
      {229, "Остановки: F2 - одиночная, F3 - двойная"},
      {231, "Остановка первого вида: укажите место на улице"},
      {232, "Остановка второго вида: укажите место на улице"},
      {233, "Остановка третьего вида: укажите место на улице"},
      {234, "Остановка четвёртого вида: укажите место на улице"},
      {235, "Enter - поставить остановку"},
      {236, "Укажите остановку для блокировки"},
      {237, "Укажите остановку для удаления"},
      {243, "Укажите фонарь"},
      {246, "F2 - вид остановки, Esc - выход"},
      {249, "Здания и улицы"},
      {250, "Здания: укажите здание (F7 - скрыть подсказку)"},
      {251, "Укажите здание"},
      {252, "Здание выбрано: укажите улицу"},
      {253, "Enter - привязать здание к улице"},
      {254, "Привязка здания к улице"},
      {255, "Укажите первую точку измерения"},
      {256, "Расстояние:"},
      {257, "Щиты: укажите щит"},
      {258, "Параметры щита: Enter"},
      {259, "Выделите область прямоугольником"},
      {261, "Удаление нарисованной линии: укажите линию"},
      {262, "Enter - удалить линию"},
      {263, "Выделенные полосы: укажите перекрёсток"},
      {264, "Деревья: выделите область"},
      {265, "Удаление деревьев: выделите область"},
      {266, "Укажите место дерева"},
      {267, "Зоны деревьев"},
      {268, "Выбор дерева"},
      {269, "Укажите дерево мышью"},
      {273, "Объект не является знаком или табличкой"},
      {275, "Укажите табличку"},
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
