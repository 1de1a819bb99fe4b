// Calibration checks of the cabin controls.
#include <array>
#include <cstdio>
#include <string>

#include "ParmFixture.h"

using parmtest::ParmTest;

namespace {

// Expected messages are compared as whole strings, so the leading line breaks and double spaces
// here and below are part of the result.
const char* const kAgain = "\nПроведите, пожалуйста, калибровку тренажера заново...";
const char* const kGearAgain = "\nПроведите, пожалуйста, калибровку коробки передач заново...";

// Lever positions: neutral, gears 1..5, reverse.
using Lever = std::array<int, 14>;  // X, Y of each position in file order
// The positions form a gate: gears 4 and 5 at X 200, neutral, 2 and 3 at 500, 1 and reverse at
// 800. Gears 1, 2 and 4 share Y 800, and 3, 5 and reverse share Y 200. The thresholds lie halfway
// between neighbours, so (200 + 500) / 2 gives 350 and (500 + 800) / 2 gives 650.
const Lever kGoodLever = {500, 500, 800, 800, 500, 800, 500, 200, 200, 800, 200, 200, 800, 200};

// A count below 14 cuts the file short: 13 leaves out the Y of reverse, 12 its X as well, which
// leads to the two different read errors in LeverRefused.
std::string lines(const Lever& v, int count = 14) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::to_string(v[i]) + "\n";
  return s;
}

// The messages name these files under C:\sys_pemo, while the tests write them to drive_c/sys_pemo
// in the working folder, which the fixture creates anew.
class Calib : public ParmTest {
 protected:
  const std::string pedals = "drive_c/sys_pemo/calib5us.out";
  const std::string lever = "drive_c/sys_pemo/calibkpp.out";
};

TEST_F(Calib, PedalFileAccepted) {
  // Each file is sound only when its values are read as the file holds
  // them: ten 16-bit lines, each pair's minimum below its maximum.
  const std::string accepted[] = {
      "900\n100\n800\n200\n800\n200\n800\n200\n800\n200\n",
      "900\n100\n800\n200\n800\n200\n800\n200\n800\n200\n-5\n",  // an 11th line is ignored
      "900\r\n100\r\n800\r\n200\r\n800\r\n200\r\n800\r\n200\r\n800\r\n200\r\n",  // DOS line ends
      "1\n0\n1\n0\n1\n0\n1\n0\n1\n0\n",              // one apart is enough
      "1\n65535\n0\n32768\n1\n0\n1\n0\n1\n0\n",      // 65535 is -1, 32768 is -32768
      "-100\n-900\n1\n0\n32767\n-32768\n2\n1\n0\n-1",  // no line end after the last
  };
  // One object checks all the files in turn, so a result kept from an earlier file would show up
  // here.
  Kvo2ParmClass p;
  for (const std::string& text : accepted) {
    SCOPED_TRACE(text);
    write(pedals, text);
    std::remove("test.log");
    // fatalBox cannot serve here because it fails when no message comes. A throwing presenter
    // turns an unexpected message into a test failure that names the box, and the loop goes on to
    // the next file.
    TukSysClass::setPresenter([](const TukSysClass::Box& b) -> int { throw parmtest::Shown{b}; });
    ::testing::internal::CaptureStderr();
    try {
      p.check_calib5us_file();
    } catch (const parmtest::Shown& s) {
      ADD_FAILURE() << "message " << s.box.number << ": " << s.box.text;
    }
    // Reached after a caught message too, so the capture is ended before the next round starts
    // another.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    TukSysClass::setPresenter({});
    EXPECT_FALSE(exists("test.log"));  // no message reached the log either
    EXPECT_EQ(read(pedals), text);     // and the file is left as it was
  }
}

TEST_F(Calib, PedalFileRefused) {
  const std::string file = "C:\\sys_pemo\\calib5us.out";
  struct Case {
    const char* text;  // nullptr: no file
    std::string message;
  };
  // The pairs stand in the file as wheel, gas, brake, clutch and hand brake, maximum before
  // minimum. The first bad pair decides the message, which is why several cases leave later pairs
  // wrong as well.
  auto pair = [&](const char* part) {
    return std::string("\n") + part +
           ": минимальное калибровочное значение превышает или равно максимальному значению "
           "(ошибка в файле  " + file + ")\n" + kAgain;
  };
  auto line = [&](int n) {
    return "\nПрограмма не может считать строку №" + std::to_string(n) +
           " из калибровочного файла  " + file + kAgain;
  };
  const Case cases[] = {
      {nullptr, "\nПрограмма не может найти калибровочный файл  " + file + kAgain},
      {"", line(1)},
      {"900\n100\n800\n200\n800\n200\n800\n200\n800\n", line(10)},
      {"900\n100\n800\n", line(4)},
      // equal wheel values stop first, even with every other pair wrong too
      {"500\n500\n1\n2\n1\n2\n1\n2\n1\n2\n", pair("РУЛЬ")},
      {"900\n100\n200\n800\n1\n2\n1\n2\n1\n2\n", pair("ГАЗ")},
      {"900\n100\n800\n200\n200\n200\n1\n2\n1\n2\n", pair("ТОРМОЗ")},
      {"900\n100\n800\n200\n800\n200\n0\n1\n1\n2\n", pair("СЦЕПЛЕНИЕ")},
      {"900\n100\n800\n200\n800\n200\n800\n200\n7\n7\n", pair("РУЧНОЙ ТОРМОЗ")},
      // values are 16-bit: 32768 becomes -32768, below the maximum no more
      {"-32768\n32768\n1\n0\n1\n0\n1\n0\n1\n0\n", pair("РУЛЬ")},
  };
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Removed first so that the case without a file does not find the one from an earlier round.
    std::remove(pedals.c_str());
    if (c.text) write(pedals, c.text);
    const TukSysClass::Box b = fatalBox([&] { p.check_calib5us_file(); });
    EXPECT_EQ(b.number, 55);
    EXPECT_EQ(b.text, boxText(55, c.message));
  }
  std::remove(pedals.c_str());
  // fatalBox has put the default presenter back, so this checks the real ending: the text on
  // stderr and exit code 2. EXPECT_EXIT runs the call in a child process, and the test itself
  // lives on.
  EXPECT_EXIT(p.check_calib5us_file(), ::testing::ExitedWithCode(2),
              "message 55: .*calib5us.out");
}

TEST_F(Calib, LeverThresholds) {
  struct Case {
    Lever lever;
    int xMin, yMin, xMax, yMax;
  };
  // The third case pins down the rounding. X 50 and 101 have the whole-number mean 75, and adding
  // 0.5 and truncating leaves 75; Y 10 and -41 have the mean -15, which becomes -14.5 and then
  // -14. Its neutral X of 0 has no influence on xMin, which is the mean of 0 and 50 from gears 2
  // to 5.
  const Case cases[] = {
      {kGoodLever, 350, 350, 650, 650},
      // negative means are truncated toward zero after 0.5 is added
      {{0, 500, -200, 800, -500, 800, -500, 200, -800, 800, -800, 200, -200, 200}, -649, 350, -349,
       650},
      {{0, 10, 101, 61, 50, 60, 50, -41, 0, 60, 0, -41, 101, -41}, 25, -14, 75, 35},
  };
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    write(lever, lines(c.lever));
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    p.getKMZgearData(&xMin, &yMin, &xMax, &yMax);
    EXPECT_EQ(xMin, c.xMin);
    EXPECT_EQ(yMin, c.yMin);
    EXPECT_EQ(xMax, c.xMax);
    EXPECT_EQ(yMax, c.yMax);
  }
  EXPECT_FALSE(exists("-kppdata.txt"));  // never created
  // The file acts as a switch: it is written if it already exists, and its old content is
  // replaced. The numbers are padded to six characters.
  write("-kppdata.txt", "old");
  write(lever, lines(kGoodLever));
  int a, b, c, d;
  p.getKMZgearData(&a, &b, &c, &d);
  EXPECT_EQ(read("-kppdata.txt"), "Xmin=<   350> Xmax=<   650>\nYmin=<   350> Ymax=<   650>");
}

TEST_F(Calib, LeverRefused) {
  const std::string file = "C:\\sys_pemo\\calibkpp.out";
  auto position = [](const char* rule) {
    return std::string(
               "ОШИБКА  ДАННЫХ  КАЛИБРОВКИ (проведите калибровку коробки передач заново)\n\n") +
           rule + "\n\nВозможно при калибровке была указана неправильная радио-кнопка.";
  };
  auto structure = [&](const char* name) {
    return std::string("Калибровочные данные коробки передач имеют неправильную структуру по  ") +
           name +
           "  из-за чего программа не сможет работать правильно.\n\nДля устранения ошибки "
           "просьба переслать файл  " + file + "  в службу поддержки:\nsupport@kvo-trenazher.example\n";
  };
  // Changes single values in a copy of kGoodLever, so that a case breaks the rule it is named for
  // and the rest of the gate stays in order.
  auto with = [](std::initializer_list<std::pair<int, int>> changes) {
    Lever v = kGoodLever;
    for (auto [i, value] : changes) v[i] = value;
    return lines(v);
  };
  // indices: X of position k at 2k, Y at 2k + 1 (0 neutral, 1..5 gears, 6 reverse)
  struct Case {
    std::string text;  // "-": no file
    int box;
    std::string message;
  };
  // Box -1 is a message without a number. The order rules also refuse equal values, as with the
  // neutral Y of 800 against gear 1. The structure cases are in the right order but too close
  // together: X 500 and 505 give the mean 502, just 2 and 3 away. A distance of 8 is still
  // refused, while the smallest one in LeverThresholds, 24, passes.
  const Case cases[] = {
      {"-", 55, "\nПрограмма не может найти калибровочный файл  " + file + kGearAgain},
      {lines(kGoodLever, 13), 55,
       "\nПрограмма не может считать Y-строку из калибровочного файла  " + file + kGearAgain},
      {lines(kGoodLever, 12), 55,
       "\nПрограмма не может считать X-строку из калибровочного файла  " + file + kGearAgain},
      {with({{1, 800}}), -1,
       position("Значение Y нейтральной передачи превышает или равно значению Y передачи 1 или 2 "
                "или 4")},
      {with({{7, 500}}), -1,
       position("Значение Y нейтральной передачи меньше или равно значению Y передачи 3 или 5 или "
                "заднего хода")},
      {with({{2, 500}}), -1,
       position("Значение X передачи №1 меньше или равно значению Х передачи 2,3,4 или 5    ")},
      {with({{12, 400}}), -1,
       position("Значение X передачи №2 <= Х передачи 4 или 5 или >= Х передачи 1 или заднего "
                "хода    ")},
      {with({{6, 150}}), -1,
       position("Значение X передачи №3 <= Х передачи 4 или 5 или >= Х передачи 1 или заднего "
                "хода    ")},
      // gears 2 and 3 at X 100, gears 4 and 5 at 85: the mean is 92, gear 2 only 8 above it
      {with({{2, 300}, {12, 300}, {4, 100}, {6, 100}, {8, 85}, {10, 85}}), -1, structure("Xmin")},
      {with({{2, 505}, {12, 505}}), -1, structure("Xmax")},
      {with({{7, 495}, {11, 495}, {13, 495}}), -1, structure("Ymin")},
      {with({{3, 505}, {5, 505}, {9, 505}}), -1, structure("Ymax")},
  };
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::remove(lever.c_str());
    if (c.text != "-") write(lever, c.text);
    int a = 0, b = 0, x = 0, y = 0;
    const TukSysClass::Box box = fatalBox([&] { p.getKMZgearData(&a, &b, &x, &y); });
    EXPECT_EQ(box.number, c.box);
    // A numbered box puts its own standard text before the caller's text; box -1 shows the
    // caller's text alone.
    EXPECT_EQ(box.text, c.box > 0 ? boxText(c.box, c.message) : c.message);
  }
  write(lever, with({{2, 505}, {12, 505}}));
  int a, b, x, y;
  EXPECT_EXIT(p.getKMZgearData(&a, &b, &x, &y), ::testing::ExitedWithCode(2),
              "message: .*Xmax.*calibkpp.out");
}

}  // namespace
