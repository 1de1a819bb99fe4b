// The sign editor's dialog program: the name it runs under chooses the
// dialog and its answer files; a script folder answers without a window,
// the dialog answers on OK and writes nothing on Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <memory>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <kvo/process.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignNameChains.h>
#include <manipulators/SignObjects.h>
#include <manipulators/SignState.h>
#include "Dialogs.h"
#include "demo_install.h"
#include "offscreen_app.h"
#include "test_util.h"

namespace {

using kvotest::WorkFolder;

// Every file of a folder with its text.
std::map<std::string, std::string> dialogsTestContents(const WorkFolder& dir) {
  // A sorted map makes two folders comparable in one step, whatever order the directory lists its
  // entries in. A file too many then fails a comparison just as a missing or a changed one does.
  // The walk does not go down into subfolders.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    out[e.path().filename().string()] = dir.read(e.path().filename().string());
  return out;
}

// The count is of copies, not bytes: 58 copies of a Cyrillic letter are 116 bytes in UTF-8. The
// street name limit is tested with exactly this difference. A count of zero gives an empty text.
std::string dialogsTestRepeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The program installed under a name, in its own folder.
std::string dialogsTestInstallAs(const WorkFolder& bin, const std::string& name) {
  // copy_file without options throws when the target is already there, so a caller that installs
  // the same name twice needs a new folder each time.
  const std::string path = bin / name;
  std::filesystem::copy_file(KVO_DIALOGS, path);
  // The permissions are replaced, not added to, so the copy can be started whatever mode the built
  // program had.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// Every program's answers as a script gives them; the label settings are
// bytes.
std::map<std::string, std::string> dialogsTestScripted() {
  // Keys are file names, values the exact bytes. The label settings need their length of 24 given:
  // built from the bare literal, the string would end at the first zero byte, after a single
  // character. They are six little-endian 32-bit numbers: 5, 30, 0, 1, 1, 3. "other.txt" belongs
  // to no dialog, so a program that copied the whole script folder would be noticed.
  return {{"zntemp00.txt", "2\n"},
          {"zntemp01.txt", "; chosen\n2-5;\n3-16;x\n"},
          {"kwb08par.out", "3\nbench.ive\n90\n1\n0\n0\n0\n\n0\n0\n0\n"},
          {"kwb08res.out", "1\n"},
          {"kwb11.out", "2\n0\n4\n"},
          {"kwb12.out", "2\n1\n3\n"},
          {"kwb06.txt", "\xD2\xE2\xE5\xF0\xF1\xEA\xE0\xFF\n"},
          {"kwb07.out", std::string("\x05\0\0\0\x1e\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\x03\0\0\0", 24)},
          {"kwb13.out", "99\n-1\n-1\n"},
          {"kwb13obn.out", "999\n"},
          {"kwb14.out", "3\n"},
          {"kwb15.out", "2\nt\n1\n"},
          {"kwb16.out", "7\n1\n5\n2\n0\n3\n"},
          {"kwb17.out", "1\n0\n2\n0\n0\n0\n1\n3\n6\n10\n80\n120\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"},
          {"_kioafs.out", "3\n5\n2\n4\n1.5\n2\n"},
          {"other.txt", "x"}};
}

// Each row runs the real program as a separate process in a new working folder and then compares
// that whole folder with what the row expects. Copying too much, leaving a file out and changing
// an input all show up in the same comparison.
TEST(Dialogs, ScriptFolderAnswersOnlyTheProgramsOwnFilesWithoutAWindow) {
  // A script folder holding every program's answers, and one extra file.
  WorkFolder script;
  const std::map<std::string, std::string> all = dialogsTestScripted();
  for (const auto& f : all) ASSERT_TRUE(script.write(f.first, f.second));
  WorkFolder empty;
  // Only the code to take off.
  WorkFolder removal;
  // The lane dialog has two answer files. With only this one in the script the program must still
  // succeed and must not produce the other.
  ASSERT_TRUE(removal.write("kwb13obn.out", all.at("kwb13obn.out")));
  // In the working folder before the run.
  const std::map<std::string, std::string> kiosks = {{"_kioafs.out", "^\n"}};
  // This is an input of the lane dialog, not an answer. It is put in the working folder beforehand
  // and is expected there unchanged, whether the script holds answers or not.
  const std::map<std::string, std::string> laneInput = {{"kwb13a.out", "0\n1\n"}};
  struct Case {
    const char* name;
    const WorkFolder* script;
    int exitCode;
    // Only names are listed; the expected bytes are looked up in the script's table, and a name
    // missing there makes at() throw.
    std::vector<std::string> written;
    std::vector<std::string> args = {};
    // These files are laid down before the run and are also the starting point of the expected
    // result. The default initialisers let most rows leave out this field and the arguments.
    std::map<std::string, std::string> before = {};
  };
  // The rows also fix how a name is matched: "KWB12.EXE" and "kwb12" count as "kwb12.exe", and
  // "kwm06.exe" answers with the same file as "kwb06.exe". A cancelled dialog still ends with 0; 2
  // is kept for an unknown name or a text editor started without its file.
  const Case cases[] = {
      {"kwb04.exe", &script, 0, {"zntemp00.txt", "zntemp01.txt"}},
      {"kwb08.exe", &script, 0, {"kwb08par.out", "kwb08res.out"}},
      {"kwb11.exe", &script, 0, {"kwb11.out"}},
      {"KWB12.EXE", &script, 0, {"kwb12.out"}},
      {"kwb12", &script, 0, {"kwb12.out"}},
      {"kwb06.exe", &script, 0, {"kwb06.txt"}},
      {"kwm06.exe", &script, 0, {"kwb06.txt"}},
      {"kwb07.exe", &script, 0, {"kwb07.out"}},
      // The input file stays as the editor wrote it.
      {"kwb13.exe", &script, 0, {"kwb13.out", "kwb13obn.out"}, {}, laneInput},
      {"kwb13.exe", &removal, 0, {"kwb13obn.out"}, {}, laneInput},
      {"kwb14.exe", &script, 0, {"kwb14.out"}},
      {"kwb15.exe", &script, 0, {"kwb15.out"}},
      {"kwb16.exe", &script, 0, {"kwb16.out"}},
      {"kwb17.exe", &script, 0, {"kwb17.out"}},
      // The text editor writes its file over the old one.
      {"notepad", &script, 0, {"_kioafs.out"}, {"_kioafs.out"}, kiosks},
      {"notepad.exe", &script, 0, {"_kioafs.out"}, {"_kioafs.out"}},
      // No answers there: a cancelled dialog.
      {"kwb04.exe", &empty, 0, {}},
      {"kwb08.exe", &empty, 0, {}},
      {"kwb11.exe", &empty, 0, {}},
      {"kwb06.exe", &empty, 0, {}},
      {"kwb07.exe", &empty, 0, {}},
      {"kwb13.exe", &empty, 0, {}, {}, laneInput},
      {"kwb14.exe", &empty, 0, {}},
      {"kwb15.exe", &empty, 0, {}},
      {"kwb16.exe", &empty, 0, {}},
      {"kwb17.exe", &empty, 0, {}},
      {"notepad", &empty, 0, {}, {"_kioafs.out"}, kiosks},
      // The text editor without its file.
      {"notepad", &script, 2, {}, {}, kiosks},
      // A name that is none of the dialogs.
      {"kwb05.exe", &script, 2, {}},
      {"kwb18.exe", &script, 2, {}},
      {"kvo_dialogs", &script, 2, {}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + (c.script == &empty ? " (empty script)" : "");
    // Both folders are new for each row. Names such as "kwb13.exe" and "notepad" come up several
    // times, and an earlier copy or answer would upset the next row.
    WorkFolder bin, work;
    for (const auto& f : c.before) ASSERT_TRUE(work.write(f.first, f.second)) << what;
    const std::string program = dialogsTestInstallAs(bin, c.name);
    // A child process gets its environment when it starts, so the variable has to be set before
    // the run.
    ASSERT_EQ(::setenv("KVO_DIALOG_SCRIPT", c.script->path().c_str(), 1), 0);
    kvo::ProcessOptions in;
    in.workDir = work.path();
    // This is an EXPECT on purpose of order: an ASSERT that failed here would leave the test with
    // the variable still set, and later dialog tests in this process would be answered from the
    // script.
    EXPECT_EQ(kvo::runProcess(program, c.args, in), c.exitCode) << what;
    ::unsetenv("KVO_DIALOG_SCRIPT");
    // Answers go over the files that were there first. For "notepad" with the full script
    // "_kioafs.out" starts as "^\n" and ends as the script's six lines; with the empty script it
    // stays "^\n".
    std::map<std::string, std::string> expected = c.before;
    for (const std::string& f : c.written) expected[f] = all.at(f);
    EXPECT_EQ(dialogsTestContents(work), expected) << what;
  }
}

// The demo installation carries the program under each dialog's name.
TEST(Dialogs, DemoInstallationAnswersUnderEachName) {
  // Here the installed copies are run where they lie, unlike the test above, which makes its own
  // copy for each name. It shows that the installation has them all and that they can be executed.
  const std::string demo = kvotest::demoInstallation();
  WorkFolder script;
  const std::map<std::string, std::string> all = dialogsTestScripted();
  for (const auto& f : all) ASSERT_TRUE(script.write(f.first, f.second));
  // One setting serves the whole loop, since the script folder is the same for each name.
  ASSERT_EQ(::setenv("KVO_DIALOG_SCRIPT", script.path().c_str(), 1), 0);
  for (const char* name : {"kwb04.exe", "kwb06.exe", "kwm06.exe", "kwb07.exe", "kwb08.exe", "kwb11.exe", "kwb12.exe",
                           "kwb13.exe", "kwb14.exe", "kwb15.exe", "kwb16.exe", "kwb17.exe", "notepad"}) {
    dialogs::Kind kind{};
    // The kind decides both the arguments and the expected files below, so a name that is not
    // recognised ends the test.
    ASSERT_TRUE(dialogs::kindOfName(name, kind)) << name;
    WorkFolder work;
    kvo::ProcessOptions in;
    in.workDir = work.path();
    // As the editor starts it: the bare name, in the working folder.
    const std::vector<std::string> args =
        kind == dialogs::Kind::TextEditor ? std::vector<std::string>{"_kioafs.out"} : std::vector<std::string>{};
    EXPECT_EQ(kvo::runProcess(demo + "/" + name, args, in), 0) << name;
    std::map<std::string, std::string> expected;
    // The script has an answer for each file a kind can write, so the full list is expected: for
    // "kwb13.exe" that is "kwb13.out" as well as "kwb13obn.out".
    for (const std::string& f : dialogs::answerFiles(kind)) expected[f] = all.at(f);
    EXPECT_EQ(dialogsTestContents(work), expected) << name;
  }
  ::unsetenv("KVO_DIALOG_SCRIPT");
}

// These functions only build names and bytes, so neither a window nor a folder is needed. An empty
// result means that there is no acceptable answer and nothing is to be written.
TEST(Dialogs, AnswerTextsAreWhatTheEditorReads) {
  // The numbers all differ, so two of them swapped in the file would be seen. The file's order is
  // not the order here: after the scale come z, x and y, then the node name, left empty in this
  // test, and only then the level of detail. The fractions are exact in binary, which keeps their
  // text short.
  signedit::NobParams p;
  p.i_nob_ind = 3;
  p.c_nob_file = "bench.ive";
  p.f_nob_angle = 90;
  p.f_nob_scale = 1.5f;
  p.f_nob_z = -0.25f;
  p.f_nob_x = 120.5f;
  p.f_nob_y = -7;
  p.f_nob_lod = 300;
  p.b_nob_plan = true;
  p.b_nob_type = true;
  struct Case {
    dialogs::Files files;
    dialogs::Files expected;
  };
  // In the street name rows Ё has a code of its own in Windows-1251, A8, apart from the other
  // letters. The limit is counted after conversion: 58 times Я passes as 58 bytes, 59 gives no
  // answer. Line breaks and characters the code page lacks are refused rather than dropped or
  // replaced.
  const Case cases[] = {
      {dialogs::signsAnswer({{2, 5}}), {{"zntemp00.txt", "1\n"}, {"zntemp01.txt", "2-5;\n"}}},
      {dialogs::signsAnswer({{1, 1}, {3, 16}, {8, 3}}),
       {{"zntemp00.txt", "3\n"}, {"zntemp01.txt", "1-1;\n3-16;\n8-3;\n"}}},
      // The parameters last but one: their presence is the mark of an
      // accepted dialog. An empty node name is an empty line.
      {dialogs::objectAnswer(p),
       {{"kwb08par.out", "3\nbench.ive\n90\n1.5\n-0.25\n120.5\n-7\n\n300\n1\n1\n"}, {"kwb08res.out", "1\n"}}},
      {dialogs::laneAnswer(dialogs::Kind::Rac, 2, true, 3), {{"kwb12.out", "2\n1\n3\n"}}},
      {dialogs::laneAnswer(dialogs::Kind::Suspended, 1, false, 5), {{"kwb11.out", "1\n0\n5\n"}}},
      // Street names in Windows-1251, one line; 58 characters fit however
      // many bytes they take in UTF-8.
      {dialogs::streetNameAnswer("Тверская"), {{"kwb06.txt", "\xD2\xE2\xE5\xF0\xF1\xEA\xE0\xFF\n"}}},
      {dialogs::streetNameAnswer("ул. Ёлочная, 2"), {{"kwb06.txt", "\xF3\xEB. \xA8\xEB\xEE\xF7\xED\xE0\xFF, 2\n"}}},
      {dialogs::streetNameAnswer(dialogsTestRepeat("Я", 58)), {{"kwb06.txt", std::string(58, '\xDF') + "\n"}}},
      {dialogs::streetNameAnswer(dialogsTestRepeat("Я", 59)), {}},
      {dialogs::streetNameAnswer(""), {}},
      {dialogs::streetNameAnswer("a\nb"), {}},
      {dialogs::streetNameAnswer("a\r"), {}},
      {dialogs::streetNameAnswer("北京路"), {}},
      {dialogs::laneCodesAnswer(125, -1, 960), {{"kwb13.out", "125\n-1\n960\n"}}},
      {dialogs::laneCodeRemovalAnswer(-915), {{"kwb13obn.out", "-915\n"}}},
      {dialogs::lineKindAnswer(6), {{"kwb14.out", "6\n"}}},
      {dialogs::lineStyleAnswer(7, {1, 5, 2, 0, 3}), {{"kwb16.out", "7\n1\n5\n2\n0\n3\n"}}},
      {dialogs::billboardAnswer(3, 't', true), {{"kwb15.out", "3\nt\n1\n"}}},
      {dialogs::billboardAnswer(12, 'g', false), {{"kwb15.out", "12\ng\n0\n"}}},
      {dialogs::textAnswer("_kioafs.out", "2\n7\nЁ\n"), {{"_kioafs.out", "2\n7\n\xA8\n"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.files, c.expected);
}

// The inputs the editor writes for the dialogs, as the dialogs take them.
TEST(Dialogs, InputsFromTheEditorAreReadAsItWritesThem) {
  // "kwb13a.out": codes 957, 999, 997 and 950, the last codes -915 and
  // 944, and 909 and 902 present; line 12 the length.
  const std::string lane =
      "-1\n1\n0\n957\n0\n1\n1\n-915\n-1\n-1\n944\n   123.5\n1\n0\n0\n0\n0\n0\n0\n1\n";
  EXPECT_EQ(dialogs::laneCodesOffered(lane), (std::vector<int>{957, 999, 997, 950, -915, 944, 909, 902}));
  // Sixty line ends make more lines than the input has, but all of them empty: a line without a
  // number offers no code.
  EXPECT_EQ(dialogs::laneCodesOffered(std::string(20 * 3, '\n')), std::vector<int>{});
  EXPECT_EQ(dialogs::laneCodesOffered(""), std::vector<int>{});
  // Values outside their ranges are no codes.
  EXPECT_EQ(dialogs::laneCodesOffered("0\n0\n0\n950\n0\n0\n0\n-940\n-939\n909\n950\n"), std::vector<int>{});

  dialogs::BillboardOffer offer;
  // The text has five lines: the number, the type and three picture counts. All five are required,
  // as the refused texts below show.
  ASSERT_TRUE(dialogs::readBillboardOffer("4\nt\n5\n3\n0\n", offer));
  EXPECT_EQ(offer.number, 4);
  EXPECT_EQ(offer.type, 't');
  EXPECT_EQ(std::vector<int>(offer.count, offer.count + 3), (std::vector<int>{5, 3, 0}));
  for (const char* bad : {"", "4\nt\n5\n3\n", "4\nt\nx\n3\n0\n", "4\nt\n5\n-1\n0\n"}) {
    dialogs::BillboardOffer o;
    // The number 99 occurs in none of the texts. Three of them start with a valid 4, so a reader
    // that filled the offer before it had checked the remaining lines would leave 4 here.
    o.number = 99;
    EXPECT_FALSE(dialogs::readBillboardOffer(bad, o)) << bad;
    EXPECT_EQ(o.number, 99) << bad;
  }

  dialogs::TreeSet expected{};
  // Without any input the first setting is 1 and the others are 0. That differs from a first line
  // that says 0, which the second half of this check reads.
  expected[0] = 1;
  EXPECT_EQ(dialogs::readTreeSet(""), expected);
  expected[0] = 0;
  expected[1] = 1;
  expected[2] = 0;  // no number
  // The seventh line goes to index 6, since the settings count from 0. A negative number is kept
  // as it is.
  expected[6] = -3;
  EXPECT_EQ(dialogs::readTreeSet("0\n1\nx\n0\n0\n0\n-3\n"), expected);
}

// What the dialogs write, read by the editor's own readers.
TEST(Dialogs, TheEditorsReadersTakeTheAnswers) {
  // The writers and the editor's readers both use bare file names, so the test has to be inside
  // the folder before the first of them is called.
  WorkFolder dir;
  ASSERT_TRUE(dir.enter());
  {
    // Each value here differs from the default, so a field that the reader skipped would keep its
    // starting value and be noticed.
    dialogs::LabelSettings l;
    l.sizeMin = 7;
    l.sizeMax = 44;
    l.alternate = true;
    l.fitRoad = false;
    l.scheme = 12;
    ASSERT_TRUE(dialogs::writeFiles(dialogs::labelsAnswer(l)));
    signedit::SignEditorState s;
    signedit::znReadKwb07Result(s);
    EXPECT_EQ(s.znLabelMinSize, 7.0f);
    EXPECT_EQ(s.znLabelMaxSize, 44.0f);
    // One choice in the dialog becomes two numbers in the file: alternate labels are written as 0
    // and 1, labels on each segment as 1 and 0. The pair is therefore checked together.
    EXPECT_EQ(s.znLabelEverySegment, 0);
    EXPECT_EQ(s.znLabelAlternate, 1);
    EXPECT_EQ(s.znLabelLimitByWidth, 0);
    EXPECT_EQ(s.znLabelColourScheme, 12);
    EXPECT_TRUE(dir.has("kwb07.out"));
    // The defaults are the editor's own starting values.
    ASSERT_TRUE(dialogs::writeFiles(dialogs::labelsAnswer(dialogs::LabelSettings{})));
    // The same state is read into again while it still holds 7, 44 and 12, so the defaults match
    // only if the reader really overwrites them.
    signedit::znReadKwb07Result(s);
    const signedit::SignEditorState fresh;
    EXPECT_EQ(s.znLabelMinSize, fresh.znLabelMinSize);
    EXPECT_EQ(s.znLabelMaxSize, fresh.znLabelMaxSize);
    EXPECT_EQ(s.znLabelEverySegment, fresh.znLabelEverySegment);
    EXPECT_EQ(s.znLabelAlternate, fresh.znLabelAlternate);
    EXPECT_EQ(s.znLabelLimitByWidth, fresh.znLabelLimitByWidth);
    EXPECT_EQ(s.znLabelColourScheme, fresh.znLabelColourScheme);
  }
  {
    ASSERT_TRUE(dialogs::writeFiles(dialogs::lineKindAnswer(6)));
    signedit::DrawnLineState s;
    // Set to 1 first because the reader is expected to clear it along with taking the new kind;
    // from 0 the change would not be visible.
    s.drwToLd2 = 1;
    ASSERT_TRUE(signedit::znReadKwb14Result(s));
    EXPECT_EQ(s.drwKind, 6);
    EXPECT_EQ(s.drwToLd2, 0);
  }
  {
    // The kind comes first and the five parameters follow in order. The values -1 and 9999 have to
    // come through unchanged; neither is cut to some smaller range on the way.
    ASSERT_TRUE(dialogs::writeFiles(dialogs::lineStyleAnswer(9, {1, -1, 3, 9999, 0})));
    short v[6] = {};
    ASSERT_TRUE(signedit::znReadKwb16Result(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
    EXPECT_EQ(std::vector<short>(v, v + 6), (std::vector<short>{9, 1, -1, 3, 9999, 0}));
  }
  {
    dialogs::TreeSet set{};
    // The settings run -5, -2, 1, 4 and so on. No two are equal, so a list shifted by one line
    // would not match, and negative numbers are covered as well.
    for (int i = 0; i < dialogs::kTreeSettings; ++i) set[static_cast<std::size_t>(i)] = i * 3 - 5;
    ASSERT_TRUE(dialogs::writeFiles(dialogs::treeSetAnswer(set)));
    auto t = std::make_unique<planedit::PlanTables>();
    EXPECT_EQ(planedit::plsetFTcur(*t), 0);
    EXPECT_EQ(std::vector<int>(t->ftCur, t->ftCur + dialogs::kTreeSettings), std::vector<int>(set.begin(), set.end()));
    // The dialog reads the same file name that it writes, so its own reader has to give back what
    // the editor's reader took.
    EXPECT_EQ(dialogs::readTreeSet(dir.read("kwb17.out")), set);
  }
  dir.leave();
}

// The sign fields offer the catalogue's entries only, the first field
// without the empty choice.
TEST(Dialogs, SignFieldsOfferTheCatalogueOnly) {
  // Qt allows no widget before the application object exists. Declared first, the application is
  // also destroyed last, after the dialog.
  toolstest::OffscreenApp app("dialogs");
  dialogs::Dialog dialog(dialogs::Kind::Signs);
  const QList<QComboBox*> fields = dialog.findChildren<QComboBox*>();
  ASSERT_EQ(fields.size(), 3);
  for (int i = 0; i < 3; ++i) {
    // The catalogue has 48 entries. The second and third field have one more, the dash for no
    // sign; the first has none, so an accepted dialog always names at least one sign.
    EXPECT_EQ(fields[i]->count(), 48 + (i > 0 ? 1 : 0)) << i;
    // findText answers -1 when nothing matches, and 0 is a valid place, hence the comparison with
    // zero.
    EXPECT_EQ(fields[i]->findText(QString::fromUtf8("—")) >= 0, i > 0) << i;
    // The space at the end closes the index: without it a search for "6-1" would also accept an
    // entry that goes on with another digit.
    for (const char* absent : {"2-10 ", "6-1 ", "7-1 ", "4-18 ", "1-0 "})
      EXPECT_LT(fields[i]->findText(absent, Qt::MatchStartsWith), 0) << i << " " << absent;
    for (const char* present : {"1-1 zn_1_111", "4-17 zn_4_83", "8-3 zn_8_13_R"})
      EXPECT_GE(fields[i]->findText(present), 0) << i << " " << present;
  }
}

// OK writes exactly the kind's files, Cancel none; an earlier answer stays
// on Cancel.
TEST(Dialogs, OffscreenDialogWritesEachFileOnOkAndNoneOnCancel) {
  toolstest::OffscreenApp app("dialogs");
  struct Case {
    dialogs::Kind kind;
    std::vector<dialogs::Sign> signs;  // chosen in the sign fields; {0, 0}: none
    bool ok;
    bool earlier;  // an earlier "kwb11.out" lies in the folder
    std::map<std::string, std::string> after;
    const char* file = nullptr;  // typed as the object's model file; null: "bench.ive"
  };
  // With nothing chosen the first field stands on its first entry, which gives "1-1;". Signs are
  // written in the order of the fields, not sorted: 8-3, 3-11, 1-2. The refused model names are
  // empty, a parent folder, or hold a path separator or drive; these rows press OK and still
  // expect an empty folder.
  const Case cases[] = {
      {dialogs::Kind::Signs, {}, true, false, {{"zntemp00.txt", "1\n"}, {"zntemp01.txt", "1-1;\n"}}},
      // An empty field between two signs is left out.
      {dialogs::Kind::Signs,
       {{2, 5}, {0, 0}, {4, 17}},
       true,
       false,
       {{"zntemp00.txt", "2\n"}, {"zntemp01.txt", "2-5;\n4-17;\n"}}},
      {dialogs::Kind::Signs,
       {{8, 3}, {3, 11}, {1, 2}},
       true,
       false,
       {{"zntemp00.txt", "3\n"}, {"zntemp01.txt", "8-3;\n3-11;\n1-2;\n"}}},
      {dialogs::Kind::Signs, {{2, 5}}, false, false, {}},
      {dialogs::Kind::Object, {}, true, false,
       {{"kwb08par.out", "0\nbench.ive\n0\n1\n0\n0\n0\n\n0\n0\n0\n"}, {"kwb08res.out", "1\n"}}},
      {dialogs::Kind::Object, {}, false, false, {}},
      // A model file name the editor would refuse is no answer.
      {dialogs::Kind::Object, {}, true, false, {}, ""},
      {dialogs::Kind::Object, {}, true, false, {}, "../x.ive"},
      {dialogs::Kind::Object, {}, true, false, {}, "sub/x.ive"},
      {dialogs::Kind::Object, {}, true, false, {}, "C:\\x.ive"},
      {dialogs::Kind::Object, {}, true, false, {}, ".."},
      {dialogs::Kind::Suspended, {}, true, true, {{"kwb11.out", "1\n0\n1\n"}}},
      {dialogs::Kind::Suspended, {}, false, true, {{"kwb11.out", "old\n"}}},
      {dialogs::Kind::Rac, {}, true, false, {{"kwb12.out", "1\n0\n1\n"}}},
      {dialogs::Kind::Rac, {}, false, false, {}},
  };
  for (const Case& c : cases) {
    const std::string what = dialogs::answerFiles(c.kind).front() + (c.ok ? " ok" : " cancel");
    WorkFolder dir;
    ASSERT_TRUE(dir.enter());
    // The older answer must be there before the dialog runs, so that OK is seen to replace it and
    // Cancel to leave it alone.
    if (c.earlier) {
      ASSERT_TRUE(dir.write("kwb11.out", "old\n"));
    }
    dialogs::Dialog dialog(c.kind);
    if (c.kind == dialogs::Kind::Object) {
      auto* file = dialog.findChild<QLineEdit*>("file");
      ASSERT_NE(file, nullptr) << what;
      file->setText(c.file ? c.file : "bench.ive");
    }
    if (!c.signs.empty()) {
      const QList<QComboBox*> fields = dialog.findChildren<QComboBox*>();
      ASSERT_EQ(fields.size(), 3) << what;
      // A row may name fewer than three signs; the remaining fields then keep the choice they
      // opened with.
      for (size_t i = 0; i < c.signs.size(); ++i) {
        const QString shown =
            c.signs[i].group ? QString("%1-%2 ").arg(c.signs[i].group).arg(c.signs[i].index) : QString::fromUtf8("—");
        const int at = fields[static_cast<int>(i)]->findText(shown, Qt::MatchStartsWith);
        // A text that is not found gives -1, and setting that index would empty the field and
        // quietly test another case.
        ASSERT_GE(at, 0) << what << " sign " << i;
        fields[static_cast<int>(i)]->setCurrentIndex(at);
      }
    }
    // The answer call below does not return until the dialog is closed, so the closing is queued
    // beforehand. A timer of zero fires once the dialog's event loop is running.
    if (c.ok)
      QTimer::singleShot(0, &dialog, &QDialog::accept);
    else
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(dialogs::answerFromDialog(dialog), 0) << what;
    EXPECT_EQ(dialogsTestContents(dir), c.after) << what;
    dir.leave();
  }
}

// The newer dialogs: OK writes exactly their files from the fields (the
// inputs the editor left read first), Cancel none; OK stays disabled while
// the fields hold no answer.
TEST(Dialogs, OffscreenNewerDialogsWriteTheirFilesOnOkAndNoneOnCancel) {
  toolstest::OffscreenApp app("dialogs");
  using Files = std::map<std::string, std::string>;
  using Set = std::function<void(dialogs::Dialog&)>;
  auto text = [](const char* field, const char* value) {
    // Fields are found by their object names, which makes those names part of what these tests
    // rely on: a renamed field gives a null pointer here. The step only keeps the pointers to the
    // literals, which live as long as the program.
    return Set([=](dialogs::Dialog& d) { d.findChild<QLineEdit*>(field)->setText(QString::fromUtf8(value)); });
  };
  auto number = [](const char* field, int value) {
    return Set([=](dialogs::Dialog& d) { d.findChild<QSpinBox*>(field)->setValue(value); });
  };
  auto choose = [](const char* field, const char* shown) {
    return Set([=](dialogs::Dialog& d) {
      auto* box = d.findChild<QComboBox*>(field);
      // The start of the shown text is enough, so rows need not repeat a whole entry. The labels
      // row passes an empty field name, which a box without an object name matches.
      box->setCurrentIndex(box->findText(QString::fromUtf8(shown), Qt::MatchStartsWith));
    });
  };
  auto check = [](const char* field) {
    // The common base class lets this step serve check boxes and radio buttons alike.
    return Set([=](dialogs::Dialog& d) { d.findChild<QAbstractButton*>(field)->setChecked(true); });
  };
  const Files lane = {{"kwb13a.out", "0\n1\n0\n-1\n0\n0\n0\n-915\n-1\n-1\n-1\n    80.0\n0\n0\n0\n0\n0\n0\n0\n0\n"}};
  const Files billboard = {{"kwb15a.out", "2\nt\n5\n3\n0\n"}};
  const Files kiosks = {{"_kioafs.out", "2\n7\n2\n7\n1\n3\n"}};
  std::string trees;
  // The settings repeat 0, 1, 2, 3. The first is 0 where the dialog's default is 1, so writing
  // them back unchanged proves that the file was read.
  for (int i = 0; i < dialogs::kTreeSettings; ++i) trees += std::to_string(i % 4) + "\n";
  // Six little-endian 32-bit numbers again: 5, 30, 1, 0, 1, 1. The length is given because of the
  // zero bytes.
  const std::string labelsDefault("\x05\0\0\0\x1e\0\0\0\x01\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0", 24);
  struct Case {
    const char* what;
    dialogs::Kind kind;
    Files before;
    std::vector<Set> set;
    bool ok;
    // This is apart from the way the dialog is closed: some rows accept a dialog whose OK button
    // is disabled and expect that no file appears even so.
    bool okEnabled;
    Files written;  // besides what was there before
  };
  // The steps of a row run in the order written. Type "a" has five pictures and "t" three, so the
  // billboard row picks the type before it asks for number 5, while 9 with type "t" ends as 3. The
  // lane letter c is written as its character code, 99. In the trees row "tree1" and "tree6" fill
  // the second and seventh line, and the first keeps its default 1.
  const Case cases[] = {
      {"street name", dialogs::Kind::StreetName, {}, {text("name", "Тверская")}, true, true,
       {{"kwb06.txt", "\xD2\xE2\xE5\xF0\xF1\xEA\xE0\xFF\n"}}},
      {"street name cancelled", dialogs::Kind::StreetName, {}, {text("name", "Тверская")}, false, true, {}},
      {"no street name", dialogs::Kind::StreetName, {}, {}, true, false, {}},
      {"street name outside the code page", dialogs::Kind::StreetName, {}, {text("name", "北京路")}, true, false, {}},
      {"labels", dialogs::Kind::Labels, {}, {}, true, true, {{"kwb07.out", labelsDefault}}},
      {"labels alternate, smaller", dialogs::Kind::Labels, {}, {check("alternate"), choose("", "белый")}, true, true,
       {{"kwb07.out", std::string("\x05\0\0\0\x1e\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\x06\0\0\0", 24)}}},
      {"labels cancelled", dialogs::Kind::Labels, {}, {}, false, true, {}},
      {"lane letter", dialogs::Kind::LaneCodes, lane, {choose("letter", "c")}, true, true,
       {{"kwb13.out", "99\n-1\n-1\n"}}},
      {"lane lawn", dialogs::Kind::LaneCodes, lane, {number("lawnByte", 3), number("lawnCode", 960)}, true, true,
       {{"kwb13.out", "-1\n3\n960\n"}}},
      {"lane code taken off", dialogs::Kind::LaneCodes, lane, {check("remove"), choose("code", "-915")}, true, true,
       {{"kwb13obn.out", "-915\n"}}},
      {"lane cancelled", dialogs::Kind::LaneCodes, lane, {choose("letter", "c")}, false, true, {}},
      {"line kind", dialogs::Kind::LineKind, {}, {number("kind", 4)}, true, true, {{"kwb14.out", "4\n"}}},
      {"line kind cancelled", dialogs::Kind::LineKind, {}, {number("kind", 4)}, false, true, {}},
      {"line style", dialogs::Kind::LineStyle, {}, {number("kind", 8), number("par1", 1), number("par3", 2)}, true, true,
       {{"kwb16.out", "8\n1\n0\n2\n0\n0\n"}}},
      {"line style cancelled", dialogs::Kind::LineStyle, {}, {}, false, true, {}},
      // The picked billboard's number and type to start with; the number
      // at most the type's pictures.
      {"billboard as it was", dialogs::Kind::Billboard, billboard, {}, true, true, {{"kwb15.out", "2\nt\n0\n"}}},
      {"billboard", dialogs::Kind::Billboard, billboard, {choose("type", "a"), number("number", 5), check("state")},
       true, true, {{"kwb15.out", "5\na\n1\n"}}},
      {"billboard beyond its pictures", dialogs::Kind::Billboard, billboard, {number("number", 9)}, true, true,
       {{"kwb15.out", "3\nt\n0\n"}}},
      {"billboard cancelled", dialogs::Kind::Billboard, billboard, {}, false, true, {}},
      {"billboard without its input", dialogs::Kind::Billboard, {}, {}, true, false, {}},
      // The current settings to start with.
      {"trees as they were", dialogs::Kind::TreeSet, {{"kwb17.out", trees}}, {}, true, true, {{"kwb17.out", trees}}},
      {"trees", dialogs::Kind::TreeSet, {}, {number("tree1", 1), number("tree6", 3)}, true, true,
       {{"kwb17.out", "1\n1\n0\n0\n0\n0\n3\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"}}},
      {"trees cancelled", dialogs::Kind::TreeSet, {{"kwb17.out", trees}}, {number("tree6", 3)}, false, true, {}},
      // The text editor writes its file back whole.
      {"kiosk file", dialogs::Kind::TextEditor, kiosks,
       {[](dialogs::Dialog& d) {
         auto* e = d.findChild<QPlainTextEdit*>("text");
         // The file's text is already in the field when this step runs, since the dialog loads it
         // when it is created. Both sevens are replaced, as the expected text shows.
         e->setPlainText(e->toPlainText().replace("7", "9"));
       }},
       true, true, {{"_kioafs.out", "2\n9\n2\n9\n1\n3\n"}}},
      {"kiosk file unchanged", dialogs::Kind::TextEditor, kiosks, {}, true, true, kiosks},
      {"new kiosk file", dialogs::Kind::TextEditor, {},
       {[](dialogs::Dialog& d) { d.findChild<QPlainTextEdit*>("text")->setPlainText("3\n"); }}, true, true,
       {{"_kioafs.out", "3\n"}}},
      {"kiosk file cancelled", dialogs::Kind::TextEditor, kiosks,
       {[](dialogs::Dialog& d) { d.findChild<QPlainTextEdit*>("text")->setPlainText("^\n"); }}, false, true, {}},
  };
  for (const Case& c : cases) {
    WorkFolder dir;
    ASSERT_TRUE(dir.enter());
    for (const auto& f : c.before) ASSERT_TRUE(dir.write(f.first, f.second)) << c.what;
    // The dialog reads its inputs while it is being created, so the folder must be entered and the
    // files written by then.
    dialogs::Dialog dialog(c.kind);
    for (const Set& set : c.set) set(dialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr) << c.what;
    // Checked before the dialog runs, right after the steps: the button has to follow the fields
    // at once, not only when an answer is given.
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->isEnabled(), c.okEnabled) << c.what;
    if (c.ok)
      QTimer::singleShot(0, &dialog, &QDialog::accept);
    else
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(dialogs::answerFromDialog(dialog), 0) << c.what;
    // Inputs are expected to survive next to the answers. Where input and answer share a name, as
    // with "kwb17.out" and "_kioafs.out", the written text takes the place of the old one.
    Files expected = c.before;
    for (const auto& f : c.written) expected[f.first] = f.second;
    EXPECT_EQ(dialogsTestContents(dir), expected) << c.what;
    dir.leave();
  }
}

// A file to edit that is there but cannot be read is never written over.
TEST(Dialogs, TextEditorLeavesAFileItCannotRead) {
  toolstest::OffscreenApp app("dialogs");
  WorkFolder dir;
  ASSERT_TRUE(dir.enter());
  // A folder under the file's name is there but cannot be read as a file, whatever rights the user
  // running the test has; taking away read permission would not stop an administrator.
  ASSERT_TRUE(std::filesystem::create_directory(dir / "_kioafs.out"));
  ASSERT_TRUE(dir.write("_kioafs.out/keep", "x"));
  dialogs::Dialog dialog(dialogs::Kind::TextEditor);
  // The same kind of text is accepted when the file does not exist yet, so only the unreadable
  // file can be what disables OK here.
  dialog.findChild<QPlainTextEdit*>("text")->setPlainText("1\n");
  EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
  // Accepting directly goes past the disabled button, so the refusal to write is tested in the
  // dialog itself as well.
  QTimer::singleShot(0, &dialog, &QDialog::accept);
  EXPECT_EQ(dialogs::answerFromDialog(dialog), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "_kioafs.out"));
  EXPECT_EQ(dir.read("_kioafs.out/keep"), "x");
  dir.leave();
}

// The editor starts the text editor by its bare name in the working folder,
// with the file to edit.
TEST(Dialogs, TextEditorRunsAsTheEditorStartsIt) {
  WorkFolder work, script;
  ASSERT_TRUE(script.write("_kioafs.out", "1\n2\n3\n4\n5\n6\n"));
  ASSERT_TRUE(work.write("_kioafs.out", "^\n"));
  // The program goes into the working folder itself, because a bare name has to lead to it there.
  dialogsTestInstallAs(work, "notepad");
  ASSERT_TRUE(work.enter());
  ASSERT_EQ(::setenv("KVO_DIALOG_SCRIPT", script.path().c_str(), 1), 0);
  const kvo::DialogRun run = kvo::runDialog("notepad", {"_kioafs.out"});
  ::unsetenv("KVO_DIALOG_SCRIPT");
  // The folder is left and the variable cleared before the result is checked, so a failed check
  // cannot leave either behind for the tests that follow.
  work.leave();
  EXPECT_TRUE(run.ok());
  // Only this file is compared: the folder also holds the program, so a comparison of its whole
  // contents would not fit here.
  EXPECT_EQ(work.read("_kioafs.out"), "1\n2\n3\n4\n5\n6\n");
}

}  // namespace
