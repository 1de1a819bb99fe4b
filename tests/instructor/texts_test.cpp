// Texts, code page, line reading and the small helpers of the set-up program.
#include <gtest/gtest.h>

#include "Cp1251.h"
#include "SceneFileDialog.h"
#include "TextFiles.h"
#include "Texts.h"
#include "crout.h"
#include "test_util.h"

namespace {

using kvotest::WorkFolder;
using kvotest::writeText;

TEST(MessageTexts, NumbersGiveTheirTextsAndOthersNothing) {
  EXPECT_EQ(tkr::GetMessageText(0), QString::fromUtf8("Сообщение программы \"Зельварин\""));
  EXPECT_EQ(tkr::GetMessageText(1), QString::fromUtf8("В Ы Х О Д"));
  EXPECT_EQ(tkr::GetMessageText(36), tkr::GetMessageText(42));
  EXPECT_EQ(tkr::GetMessageText(41), QString::fromUtf8("С Т А Р Т"));
  EXPECT_EQ(tkr::GetMessageText(57),
            QString::fromUtf8("ОШИБКА\nВыбрано упражнение \"Площадка ПЕРАК\", но не задано ни "
                              "одного элемента этого упражнения.   \n\n"));
  EXPECT_TRUE(tkr::GetMessageText(62).endsWith(QString::fromUtf8("пути:    \n\n")));
  // The probes are a negative number, gaps between numbers in use, the one after 62 and one far
  // out; each answers an empty string.
  for (int n : {-1, 2, 49, 59, 63, 1000}) EXPECT_TRUE(tkr::GetMessageText(n).isEmpty()) << n;
}

TEST(PanelTextTable, CaptionAndSettingsEntry) {
  const tkr::PanelTextTable& t = tkr::panelTexts();
  EXPECT_EQ(t.caption(), QString::fromUtf8("Сообщение программы \"Зельварин\""));
  EXPECT_EQ(t.text(172), QString::fromUtf8("Настройки"));
  for (int n : {0, 1, 229, 250, 251}) EXPECT_TRUE(t.text(n).isEmpty()) << n;
}

TEST(Cp1251, CyrillicRoundTripAndAscii) {
  // The order of the letters carries the byte checks below: 32 capitals at 0 to 31, 32 small
  // letters at 32 to 63, then Ё, ё and №. The code page keeps the 64 letters in one run from 0xC0,
  // so index 63 is 0xC0 + 63 = 0xFF, while Ё and № lie outside that run.
  const QString all = QString::fromUtf8(
      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё№ plain 123");
  const std::string bytes = tkr::toCp1251(all);
  // Ends the test on a wrong length, because the checks that follow index up to byte 66.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(all.size()));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC0);
  EXPECT_EQ(static_cast<unsigned char>(bytes[63]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[64]), 0xA8);  // Ё
  EXPECT_EQ(static_cast<unsigned char>(bytes[66]), 0xB9);  // №
  EXPECT_EQ(tkr::fromCp1251(bytes), all);
  // A character the code page lacks becomes a question mark, and the unassigned byte 0x98 decodes
  // to U+FFFD.
  EXPECT_EQ(tkr::toCp1251(QString::fromUtf8("日")), "?");
  EXPECT_EQ(tkr::fromCp1251("\x98"), QString(QChar(0xFFFD)));
}

struct LineCase {
  const char* name;
  std::string data;
  size_t limit;
  std::vector<std::string> lines;
};

// gtest finds this through the argument's namespace, so it must stay beside LineCase; a failed
// case then shows its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineFileCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineFileCases, OnlyLineEndsAreTakenOff) {
  const LineCase& c = GetParam();
  WorkFolder dir;
  writeText(dir / "f.txt", c.data);
  tkr::LineFile f(dir / "f.txt");
  ASSERT_TRUE(f.isOpen());
  std::vector<std::string> got;
  std::string line;
  while (f.next(c.limit, line)) got.push_back(line);
  EXPECT_EQ(got, c.lines);
}

// The nul case passes the length 8, since a plain literal would end at its zero byte; the reader
// cuts that line to "ab" and goes on with "x" after the line end. gtest builds test names from the
// case names, so they must be unique and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineFileCases,
    ::testing::Values(LineCase{"unix", "ab\ncd\n", 80, {"ab", "cd"}},
                      // The last line keeps its last character without a line end.
                      LineCase{"noEnd", "ab\ncd", 80, {"ab", "cd"}},
                      LineCase{"crlf", "ab\r\ncd\r\n", 80, {"ab", "cd"}},
                      LineCase{"emptyLine", "\nx\n", 80, {"", "x"}},
                      LineCase{"empty", "", 80, {}},
                      // A line longer than the limit arrives in pieces.
                      LineCase{"long", "abcdef\n", 4, {"abcd", "ef"}},
                      LineCase{"nul", std::string("ab\0cd\nx\n", 8), 80, {"ab", "x"}}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return i.param.name; });

TEST(LineFile, MissingFileIsNotOpenAndLineNumbersCount) {
  WorkFolder dir;
  tkr::LineFile missing(dir / "none.txt");
  EXPECT_FALSE(missing.isOpen());
  std::string l;
  EXPECT_FALSE(missing.next(80, l));
  writeText(dir / "f.txt", "1\n2\n3\n");
  tkr::LineFile f(dir / "f.txt");
  ASSERT_TRUE(f.line(2, 80, l));
  EXPECT_EQ(l, "2");
  // Lines count from 1 and the file has three. A new object starts at the beginning, whatever f
  // has already read.
  EXPECT_FALSE(tkr::LineFile(dir / "f.txt").line(4, 80, l));
}

// The parts keep their punctuation: the colon, both outer separators and the dot. The extension
// starts at the last dot, so "old.town.sid" keeps "old.town" as its name.
TEST(SplitPath, WindowsAndSlashPaths) {
  tkr::PathParts p = tkr::splitPath("D:\\dat_qvkvo\\kvo_scene\\Scenes\\town.sid");
  EXPECT_EQ(p.drive, "D:");
  EXPECT_EQ(p.dir, "\\dat_qvkvo\\kvo_scene\\Scenes\\");
  EXPECT_EQ(p.name, "town");
  EXPECT_EQ(p.ext, ".sid");
  p = tkr::splitPath("scenes/old.town.sid");
  EXPECT_EQ(p.drive, "");
  EXPECT_EQ(p.name, "old.town");
  EXPECT_EQ(p.ext, ".sid");
  p = tkr::splitPath("C:\\folder\\");
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(tkr::splitPath("town").name, "town");
}

TEST(FileFilters, DescriptionsAndFilterString) {
  EXPECT_EQ(tkr::fileFilterString("sid"), "Scene ID (*.sid)|*.sid||");
  // Each entry gives a description and a pattern; "txt" has no description here, so its pattern
  // stands in both places.
  EXPECT_EQ(tkr::fileFilterString("sid;*;txt"),
            "Scene ID (*.sid)|*.sid|All Files (*.*)|*.*|*.txt|*.txt||");
  // An entry of 99 characters or more is dropped.
  EXPECT_EQ(tkr::fileFilterString(std::string(99, 'x') + ";sid"), "Scene ID (*.sid)|*.sid||");
}

struct PairCase {
  int nav, show, list, hl;
  int mode, flag;
};

TEST(RoutePair, EveryRowOfTheSwitchTable) {
  // With nav off, list alone picks mode 3 or 0. With nav on, show and list pick 1, 2, 4 or 5. The
  // flag is 1 in the rows where list and hl are both 1.
  const PairCase rows[] = {
      {0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0}, {0, 0, 1, 0, 3, 0}, {0, 1, 1, 1, 3, 1},
      {1, 1, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 4, 0}, {1, 0, 1, 0, 2, 0},
      {1, 0, 1, 1, 2, 1}, {1, 0, 0, 1, 5, 0},
  };
  for (const PairCase& r : rows) {
    const tkr::RoutePair p = tkr::routePairOf(r.nav, r.show, r.list, r.hl);
    EXPECT_EQ(p.mode, r.mode) << r.nav << r.show << r.list << r.hl;
    EXPECT_EQ(p.flag, r.flag) << r.nav << r.show << r.list << r.hl;
  }
}

}  // namespace
