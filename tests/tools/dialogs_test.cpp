// The sign editor's dialog program: the name it runs under chooses the
// dialog and its answer files; a script folder answers without a window,
// the dialog answers on OK and writes nothing on Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <kvo/process.h>
#include "Dialogs.h"
#include "demo_install.h"
#include "test_util.h"

namespace {

using kvotest::WorkFolder;

// Every file of a folder with its text.
std::map<std::string, std::string> dialogsTestContents(const WorkFolder& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    out[e.path().filename().string()] = dir.read(e.path().filename().string());
  return out;
}

// The program installed under a name, in its own folder.
std::string dialogsTestInstallAs(const WorkFolder& bin, const std::string& name) {
  const std::string path = bin / name;
  std::filesystem::copy_file(KVO_DIALOGS, path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

TEST(Dialogs, ScriptFolderAnswersOnlyTheProgramsOwnFilesWithoutAWindow) {
  // A script folder holding every program's answers, and one extra file.
  WorkFolder script;
  const std::map<std::string, std::string> all = {
      {"zntemp00.txt", "2\n"},      {"zntemp01.txt", "; chosen\n2-5;\n3-16;x\n"},
      {"kwb08par.out", "3\nbench.ive\n90\n1\n0\n0\n0\n\n0\n0\n0\n"}, {"kwb08res.out", "1\n"},
      {"kwb11.out", "2\n0\n4\n"}, {"kwb12.out", "2\n1\n3\n"}, {"other.txt", "x"}};
  for (const auto& f : all) ASSERT_TRUE(script.write(f.first, f.second));
  WorkFolder empty;
  struct Case {
    const char* name;
    bool full;  // the script folder holds the answers, else it is empty
    int exitCode;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"kwb04.exe", true, 0, {"zntemp00.txt", "zntemp01.txt"}},
      {"kwb08.exe", true, 0, {"kwb08par.out", "kwb08res.out"}},
      {"kwb11.exe", true, 0, {"kwb11.out"}},
      {"KWB12.EXE", true, 0, {"kwb12.out"}},
      {"kwb12", true, 0, {"kwb12.out"}},
      // No answers there: a cancelled dialog.
      {"kwb04.exe", false, 0, {}},
      {"kwb08.exe", false, 0, {}},
      {"kwb11.exe", false, 0, {}},
      // A name that is none of the dialogs.
      {"kwb05.exe", true, 2, {}},
      {"kvo_dialogs", true, 2, {}},
  };
  for (const Case& c : cases) {
    WorkFolder bin, work;
    const std::string program = dialogsTestInstallAs(bin, c.name);
    ASSERT_EQ(::setenv("KVO_DIALOG_SCRIPT", (c.full ? script : empty).path().c_str(), 1), 0);
    kvo::ProcessOptions in;
    in.workDir = work.path();
    EXPECT_EQ(kvo::runProcess(program, {}, in), c.exitCode) << c.name;
    ::unsetenv("KVO_DIALOG_SCRIPT");
    std::map<std::string, std::string> expected;
    for (const std::string& f : c.written) expected[f] = all.at(f);
    EXPECT_EQ(dialogsTestContents(work), expected) << c.name << (c.full ? "" : " (empty script)");
  }
}

// The demo installation carries the program under each dialog's name.
TEST(Dialogs, DemoInstallationAnswersUnderEachName) {
  const std::string demo = kvotest::demoInstallation();
  WorkFolder script;
  for (const char* f : {"zntemp00.txt", "zntemp01.txt", "kwb08par.out", "kwb08res.out", "kwb11.out", "kwb12.out"})
    ASSERT_TRUE(script.write(f, std::string(f) + "\n"));
  ASSERT_EQ(::setenv("KVO_DIALOG_SCRIPT", script.path().c_str(), 1), 0);
  for (const char* name : {"kwb04.exe", "kwb08.exe", "kwb11.exe", "kwb12.exe"}) {
    dialogs::Kind kind{};
    ASSERT_TRUE(dialogs::kindOfName(name, kind)) << name;
    WorkFolder work;
    kvo::ProcessOptions in;
    in.workDir = work.path();
    EXPECT_EQ(kvo::runProcess(demo + "/" + name, {}, in), 0) << name;
    std::map<std::string, std::string> expected;
    for (const std::string& f : dialogs::answerFiles(kind)) expected[f] = f + "\n";
    EXPECT_EQ(dialogsTestContents(work), expected) << name;
  }
  ::unsetenv("KVO_DIALOG_SCRIPT");
}

TEST(Dialogs, AnswerTextsAreWhatTheEditorReads) {
  dialogs::ObjectParams p;
  p.libraryIndex = 3;
  p.file = "bench.ive";
  p.angle = 90;
  p.scale = 1.5;
  p.z = -0.25;
  p.x = 120.5;
  p.y = -7;
  p.lod = 300;
  p.plan = true;
  p.usePosition = true;
  struct Case {
    dialogs::Files files;
    dialogs::Files expected;
  };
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
  };
  for (const Case& c : cases) EXPECT_EQ(c.files, c.expected);
}

// The sign fields offer the catalogue's entries only, the first field
// without the empty choice.
TEST(Dialogs, SignFieldsOfferTheCatalogueOnly) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "dialogs";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  dialogs::Dialog dialog(dialogs::Kind::Signs);
  const QList<QComboBox*> fields = dialog.findChildren<QComboBox*>();
  ASSERT_EQ(fields.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fields[i]->count(), 48 + (i > 0 ? 1 : 0)) << i;
    EXPECT_EQ(fields[i]->findText(QString::fromUtf8("—")) >= 0, i > 0) << i;
    for (const char* absent : {"2-10 ", "6-1 ", "7-1 ", "4-18 ", "1-0 "})
      EXPECT_LT(fields[i]->findText(absent, Qt::MatchStartsWith), 0) << i << " " << absent;
    for (const char* present : {"1-1 zn_1_111", "4-17 zn_4_83", "8-3 zn_8_13_R"})
      EXPECT_GE(fields[i]->findText(present), 0) << i << " " << present;
  }
}

// OK writes exactly the kind's files, Cancel none; an earlier answer stays
// on Cancel.
TEST(Dialogs, OffscreenDialogWritesEachFileOnOkAndNoneOnCancel) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "dialogs";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  struct Case {
    dialogs::Kind kind;
    std::vector<dialogs::Sign> signs;  // chosen in the sign fields; {0, 0}: none
    bool ok;
    bool earlier;  // an earlier "kwb11.out" lies in the folder
    std::map<std::string, std::string> after;
    const char* file = nullptr;  // typed as the object's model file; null: "bench.ive"
  };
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
      for (size_t i = 0; i < c.signs.size(); ++i) {
        const QString shown =
            c.signs[i].group ? QString("%1-%2 ").arg(c.signs[i].group).arg(c.signs[i].index) : QString::fromUtf8("—");
        const int at = fields[static_cast<int>(i)]->findText(shown, Qt::MatchStartsWith);
        ASSERT_GE(at, 0) << what << " sign " << i;
        fields[static_cast<int>(i)]->setCurrentIndex(at);
      }
    }
    if (c.ok)
      QTimer::singleShot(0, &dialog, &QDialog::accept);
    else
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(dialogs::answerFromDialog(dialog), 0) << what;
    EXPECT_EQ(dialogsTestContents(dir), c.after) << what;
    dir.leave();
  }
}

}  // namespace
