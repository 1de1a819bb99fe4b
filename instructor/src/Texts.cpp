/*
 * Holds the program's fixed Russian texts and hands them out by number or by name. Numbered
 * messages come from a sparse map through GetMessageText(), and panel strings from a single shared
 * PanelTextTable reached through panelTexts(). Both lookups answer an unknown number with an empty
 * string instead of failing. The remaining dialog texts are plain UTF-8 constants in the namespace
 * text, which their users have to convert to QString themselves.
 */
#include "Texts.h"

#include <map>

namespace tkr {
namespace {

// Built on the first call and kept until the program ends. The numbers have gaps, hence a map and
// not an array. Entries 28 and 62, among others, end in a colon and a blank line, so the caller
// has to append the file name or path they announce.
const std::map<int, const char*>& messageTable() {
  static const std::map<int, const char*> table = {
      {0, "Сообщение программы \"Зельварин\""},
      {1, "В Ы Х О Д"},
      {4, "П о м о щ ь"},
      {5, "Программа не может создать файл на диске.\n\nПри работе в Vista или Windows7 стартуйте "
          "программу от имени администратора (кликните иконку правой клавишей мышки и выберите "
          "эту опцию или установите флажок в панели Свойства/Совместимость)."},
      {7, "В о з в р а т"},
      {11, "Отмена"},
      {12, "ОК"},
      {13, "Ввод пароля тренера"},
      {14, "Пожалуйста, введите пароль:"},
      {15, "Пароль неправильный"},
      {23, "ОШИБКА\nПрограмма не может открыть для чтения файл \"tkrdat01.bin\".   "},
      {24, "ОШИБКА\nПрограмма не может прочитать файл \"tkrdat01.bin\".   "},
      {25, "ОШИБКА\nНарушена структура файла \"tkrdat01.bin\".   "},
      {28, "ОШИБКА\nПрограмма не может найти следующий файл:   \n\n"},
      {29, "ОШИБКА\nПрограмма не может прочитать следующий файл:   \n\n"},
      {30, "ОШИБКА\nНарушение структуры данных в следующем файле:   \n\n"},
      {31, "ОШИБКА\nПрограмма не может открыть для записи файл \"tkr_out.txt\".   "},
      {32, "ОШИБКА\nПрограмма не может сделать запись в файл \"tkr_out.txt\".   "},
      {36, "Упражнения"},
      {37, "Автомобили"},
      {38, "Погодные условия"},
      {39, "Время суток"},
      {40, "Трафик (для города)"},
      {41, "С Т А Р Т"},
      {42, "Упражнения"},
      {43, "Остановка и трогание на подъеме"},
      {44, "Разворот в ограниченном пространстве"},
      {45, "Параллельная парковка задним ходом"},
      {46, "Въезд в бокс"},
      {47, "Змейка"},
      {48, "  Площадка ПЕРАК  "},
      {50, "  Город и загородные трассы  "},
      {52, "Выбрать"},
      {53, "В настоящий момент загружена сцена:"},
      {54, "Загрузить другую сцену"},
      {55, "ОШИБКА\nПрограмма не может открыть для записи файл   \n\n"},
      {56, "ОШИБКА\nПрограмма не может сделать запись в файл   \n\n"},
      {57, "ОШИБКА\nВыбрано упражнение \"Площадка ПЕРАК\", но не задано ни одного элемента этого "
           "упражнения.   \n\n"},
      {58, "Загрузка сцены для программы \"Зельварин\""},
      {62, "Продолжить работу невозможно, так как не найдена папка с файлами сцены по следующему "
           "пути:    \n\n"},
  };
  return table;
}

}  // namespace

QString GetMessageText(int number) {
  const auto& table = messageTable();
  // Uses find() because the table is const and a missing number must not add an entry: 2, for
  // example, is not in the table and gives an empty QString.
  const auto it = table.find(number);
  return it == table.end() ? QString() : QString::fromUtf8(it->second);
}

// Sets the caption and one numbered string, entry 172; the other entries stay empty.
PanelTextTable::PanelTextTable() : caption_(QString::fromUtf8("Сообщение программы \"Зельварин\"")) {
  texts_[text::kSettings] = QString::fromUtf8("Настройки");
}

QString PanelTextTable::text(int number) const {
  // The array has kSize + 1 slots so that a number is its own index. Slot 0 is outside the valid
  // numbers, so 0 and 251 both give an empty string, while 1 and 250 are read from the array.
  return number >= 1 && number <= kSize ? texts_[number] : QString();
}

// The table is created on first use, so it is ready even when the first caller runs during static
// initialisation. The reference stays valid for the rest of the run.
const PanelTextTable& panelTexts() {
  static const PanelTextTable table;
  return table;
}

namespace text {
// A const object at namespace scope is local to its source file by default. The extern
// declarations in Texts.h, included above, are what let other sources link to these constants, so
// a new text needs its declaration there too.
const char* const kSceneNameMissing =
    "Пожалуйста, укажите имя сцены для вождения по городу или выберите другой тип упражнения.   ";
// %1 takes the number of initialised messages and %2 the number in the folder, so the order of the
// arguments matters when they are filled in.
const char* const kSoundCountWarning =
    "ПРЕДУПРЕЖДЕНИЕ от tkr05_7.exe\n\nКоличество инициализированных сообщений=%1 меньше "
    "количества сообщений в папке ErrMsg01=%2    ";
const char* const kHelpMissing = "Справка не открыта: не найден файл справки\n\n";
const char* const kNoPdfViewer =
    "Справка не открыта: на этом компьютере нет программы для просмотра PDF-файлов.\n\n"
    "Файл справки:\n\n";

const char* const kRouteCaption = "Настройки вождения по маршруту";
const char* const kRouteNavigatorGroup = " для навигатора ";
const char* const kRouteUseNavigator = " Использовать навигатор";
const char* const kRouteShowOnNavigator = " Показывать маршрут на навигаторе";
const char* const kRouteListGroup = " для списка на ветровом стекле ";
const char* const kRouteUseList = " Использовать список";
const char* const kRouteHighlight = " Подсвечивать текущую улицу";
const char* const kRouteOk = "OK";
const char* const kRouteCancel = "Отмена";
// Opening and writing have separate texts, so the user can tell which of the two steps failed.
const char* const kRouteOpenFailed =
    "ОШИБКА! Программа не может открыть для записи файл <tkrmod1a.out>    ";
const char* const kRouteWriteFailed =
    "ОШИБКА! Программа не может сделать запись в файл <tkrmod1a.out>    ";

const char* const kRouteSwitch = "Вождение по маршруту";
const char* const kNavigatorSwitch = "Навигатор  (когда маршрут не задан)";
const char* const kPathTooLong = "Path is too long";
}  // namespace text

}  // namespace tkr
