// The examiner's spoken prompts of the exam ground, read by espeak-ng's
// Russian voice: the test prompts "tukSound/tstSound/tuktstNN.wav" and the
// exam prompts in "tukSound/pkrSound/", named as the car's sound reads them.
#include <cstdio>
#include <string>
#include <vector>

#include "DemoWriter.h"
#include "Speech.h"

namespace {

// Pairs sound file names with the Russian sentences they should hold and hands the whole set to
// the speech writer in one call. Two constant tables feed one list: the exam prompts carry their
// file names with them, while the test prompts get theirs from their position. The list is built
// exam prompts first, then test prompts, 39 + 11 = 50 entries. A static initialiser registers the
// step that does this.
struct ExamText {
  const char* file;  // in tukSound/pkrSound/, without ".wav"
  const char* text;
};

// The number in brackets is part of the file name and equals the row's index, so row 13 becomes
// "tukSound/pkrSound/3ball_zaglox(13).wav". Keep a new row's number in step with its place.
const ExamText kExamTexts[] = {
    {"all_fail(0)", "Экзамен не сдан."},
    {"est_bad_stop1(1)", "Эстакада. Нет остановки перед вершиной. Экзамен не сдан."},
    {"est_bad_otkat(2)", "Эстакада. Откат назад. Экзамен не сдан."},
    {"est_bad_exit(3)", "Эстакада. Съезд до зоны выезда. Экзамен не сдан."},
    {"est_bad_stop2(4)", "Эстакада. Нет остановки в зоне выезда. Экзамен не сдан."},
    {"est_ok(5)", "Трогание на подъёме выполнено."},
    {"est_fix_stop(6)", "Остановка зафиксирована."},
    {"est_begin(7)", "Начато упражнение трогание на подъёме."},
    {"dist_limit(8)", "Превышено расстояние."},
    {"excersize_fail(9)", "Упражнение не выполнено."},
    {"bad_flag_down(10)", "Сбит флажок. Экзамен не сдан."},
    {"bad_outline(11)", "Пересечена линия разметки. Экзамен не сдан."},
    {"bad_stopline(12)", "Остановка на стоп-линии. Экзамен не сдан."},
    {"3ball_zaglox(13)", "Заглох двигатель. Три штрафных балла."},
    {"fin3_gear0(14)", "Упражнение выполнено. Не включена нейтральная передача. Три балла."},
    {"fin3_handb(15)", "Упражнение выполнено. Не включён ручной тормоз. Три балла."},
    {"bad_gear0_handb(16)", "Не включены нейтраль и ручной тормоз. Экзамен не сдан."},
    {"bad3_zaglox(17)", "Повторная ошибка: заглох двигатель. Экзамен не сдан."},
    {"bad3_gear0(18)", "Повторная ошибка: не включена нейтраль. Экзамен не сдан."},
    {"bad3_handb(19)", "Повторная ошибка: не включён ручной тормоз. Экзамен не сдан."},
    {"fin3_zaglox(20)", "Упражнение выполнено. Три балла за заглохший двигатель."},
    {"3ball_rear(21)", "Повторный задний ход. Три штрафных балла."},
    {"bad3_rear(22)", "Повторная ошибка: задний ход. Экзамен не сдан."},
    {"fin3_rear(23)", "Упражнение выполнено. Три балла за задний ход."},
    {"bad_exit(24)", "Неправильный выезд. Экзамен не сдан."},
    {"bad_zme_order(25)", "Змейка пройдена не полностью. Экзамен не сдан."},
    {"bad_zme_rear(26)", "Задний ход в змейке. Экзамен не сдан."},
    {"rzv_beg(27)", "Начат разворот."},
    {"rzv_end(28)", "Разворот выполнен."},
    {"box_beg(29)", "Начат въезд в бокс."},
    {"box_end(30)", "Въезд в бокс выполнен."},
    {"par_beg(31)", "Начата параллельная парковка."},
    {"par_end(32)", "Параллельная парковка выполнена."},
    {"zme_beg(33)", "Начата змейка."},
    {"zme_end(34)", "Змейка выполнена."},
    {"done_ok(35)", "Все упражнения выполнены без ошибок."},
    {"done_ball(36)", "Все упражнения выполнены со штрафными баллами."},
    {"no_belt(37)", "Не пристёгнут ремень безопасности."},
    {"fin_no_belt(38)", "Движение без ремня безопасности. Экзамен не сдан."},
};
// Numbers 0 to 38 make 39 rows. This stops the build on a dropped or extra row, but not on swapped
// rows or a mistyped name.
static_assert(sizeof kExamTexts / sizeof *kExamTexts == 39, "one text for each exam prompt");

// Order matters here: the index becomes the file number, so entry 3, which says "три", goes to
// tuktst03.wav.
const char* const kTestTexts[] = {
    "Проверка звука, ноль.", "Проверка звука, один.", "Проверка звука, два.", "Проверка звука, три.",
    "Проверка звука, четыре.", "Проверка звука, пять.", "Проверка звука, шесть.", "Проверка звука, семь.",
    "Проверка звука, восемь.", "Проверка звука, девять.", "Проверка звука, десять.",
};
static_assert(sizeof kTestTexts / sizeof *kTestTexts == 11, "one text for each test prompt");

void writeExamPrompts(demo::DemoWriter& w) {
  std::vector<demo::SpokenText> texts;
  for (const ExamText& t : kExamTexts) texts.push_back({std::string("tukSound/pkrSound/") + t.file + ".wav", t.text});
  // The bound repeats the count asserted above; when the test table changes length, change both,
  // or new entries stay unspoken.
  for (int n = 0; n < 11; ++n) {
    char rel[64];
    // %02d pads to two digits, giving tuktst00 to tuktst10. The longest path is 30 characters,
    // well within the buffer.
    std::snprintf(rel, sizeof rel, "tukSound/tstSound/tuktst%02d.wav", n);
    texts.push_back({rel, kTestTexts[n]});
  }
  demo::speak(w, texts);
}

// The constant exists for its initialiser, which passes the function on during static
// initialisation; nothing else here calls it.
const bool examSpeechRegistered = demo::registerStep("exam speech", 911, &writeExamPrompts);

}  // namespace
