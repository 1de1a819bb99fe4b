// The sign-choice answers: every malformed one refused with its text and
// nothing changed, the facing sets and the turn, the stacked heights, and
// the step from the marked line to the pending sign with scripted answers.
#include <manipulators/SignChoice.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>


#include <manipulators/PlanSceneFiles.h>
#include <manipulators/SignNames.h>
#include <manipulators/SignState.h>
#include <scene/SignCodec.h>

#include "hostile_files.h"
#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "three_signs.h"

namespace {

using namespace signedit;
using plantest::PlanTest;

// The parser names the place where a line broke. Position 0 is the group digit, 1 the dash, "?"
// stands for a bad index or ending, and anom[0] for a dash with nothing after it.
const std::string kPos0 = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (позиция 0).";
const std::string kPos1 = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (позиция 1).";
const std::string kPosQ = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (позиция ?).";
const std::string kAnom = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (anom[0]).";
// Said when the text runs out before the announced number of signs is reached. Comment lines do
// not count, so a text holding just a comment ends here too.
const std::string kRead = "ZNman: Ошибка чтения из файла <zntemp01.txt>.";
const std::string kNum = "ZNman: Ошибка num_zn при инициализации диалога";

// An empty text and "0" both mean no signs and are accepted, while a lone line end is refused.
// Accepted counts run from 0 to 3.
TEST(SignChoiceAnswers, CountFile) {
  struct Case {
    const char* text;
    bool ok;
    int count;
  } cases[] = {
      {"", true, 0}, {"0\n", true, 0}, {"1\n", true, 1}, {"3", true, 3}, {" 2\r\n", true, 2},
      {"4\n", false, 0}, {"-1\n", false, 0}, {"x\n", false, 0}, {"\n", false, 0}, {"99999999999999\n", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects -7, so an accepted text that left the count unwritten would fail the
    // comparison.
    int count = -7;
    std::string error;
    EXPECT_EQ(znParseSignCount(c.text, count, error), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(count, c.count) << c.text;
    else EXPECT_EQ(error, kNum) << c.text;
  }
}

// The texts are compared in full, so a line with several mistakes must report the first one the
// parser meets.
TEST(SignChoiceAnswers, SignLines) {
  struct Case {
    const char* text;
    // Signs announced by the count file. Lines beyond this number must still be well formed:
    // "2-1;" then "2-x;" with count 1 is refused although the second sign is not wanted.
    int count;
    std::string error;  // empty: accepted
    // Flat pairs: {2, 5, 3, 11} puts group 2, index 5 in slot 0 and group 3, index 11 in slot 1.
    std::vector<int> slots;  // group, index pairs
  } cases[] = {
      {"2-5;\n", 1, "", {2, 5}},
      {"2-5", 1, "", {2, 5}},
      {"; chosen\n2-5;anything\n3-11;\n", 2, "", {2, 5, 3, 11}},
      {"4-17;\n8-3;\n5-2;\n1-1;\n", 3, "", {4, 17, 8, 3, 5, 2}},
      {"2-1;\n2-3;\n", 1, "", {2, 1}},  // further lines checked, not used
      {"2-5\n", 1, kPosQ, {}},          // a line end without ';'
      {"2-5\r\n", 1, kPosQ, {}},
      {"0-1;\n", 1, kPos0, {}},
      {"9-1;\n", 1, kPos0, {}},
      {"\n", 1, kPos0, {}},
      {"2+1;\n", 1, kPos1, {}},
      {"2", 1, kPos1, {}},
      {"2-;\n", 1, kAnom, {}},
      {"2-", 1, kAnom, {}},
      {"2-a;\n", 1, kPosQ, {}},
      {"2-1;\n2-x;\n", 1, kPosQ, {}},
      {"2-10;\n", 1, kPosQ, {}},  // beyond the group
      {"2-0;\n", 1, kPosQ, {}},
      {"6-1;\n", 1, kPosQ, {}},  // an empty group
      {"2-99999999999999999999;\n", 1, kPosQ, {}},
      {"", 1, kRead, {}},
      {"; only a comment\n", 1, kRead, {}},
      {"2-1;\n", 2, kRead, {}},  // fewer signs than announced
      {"2-1;\n3-1;\n", 3, kRead, {}},
  };
  for (const Case& c : cases) {
    // The marks 9 and 7 occur in no case as results for these fields. After a refusal they must
    // still be there, even when an earlier line was good, so the parser may not fill the output as
    // it goes.
    SignChoice before;
    before.count = 9;
    before.group[1] = 7;
    SignChoice out = before;
    std::string error;
    const bool ok = znParseSignLines(c.text, c.count, out, error);
    EXPECT_EQ(ok, c.error.empty()) << c.text;
    if (!ok) {
      EXPECT_EQ(error, c.error) << c.text;
      EXPECT_EQ(out.count, 9) << c.text;
      EXPECT_EQ(out.group[1], 7) << c.text;
      continue;
    }
    EXPECT_EQ(out.count, c.count) << c.text;
    for (std::size_t i = 0; i < c.slots.size() / 2; ++i) {
      EXPECT_EQ(out.group[i], c.slots[2 * i]) << c.text << " slot " << i;
      EXPECT_EQ(out.index[i], c.slots[2 * i + 1]) << c.text << " slot " << i;
    }
  }
}

// The result is a bit set: 1 for set A, 2 for set B, 0 for signs in neither. Bits of several signs
// on one post can be joined, giving 3 when both sets occur.
TEST(SignChoiceFacing, SetsByGroupAndEntry) {
  struct Case {
    int group, index, sets;
  } cases[] = {
      {2, 1, 1}, {2, 9, 1}, {2, 2, 2}, {2, 7, 2},  {3, 2, 1},  {3, 16, 1}, {3, 3, 2}, {3, 21, 2}, {3, 12, 0},
      {4, 11, 1}, {4, 13, 1}, {4, 10, 2}, {4, 14, 2}, {5, 2, 1}, {5, 3, 2}, {5, 1, 0}, {8, 1, 1}, {8, 3, 2},
      {1, 1, 0}, {6, 1, 0}, {7, 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(znSignFacingSets(c.group, c.index), c.sets) << c.group << "-" << c.index;
}

// The nearer end decides. On the x = 5 side, set 2 turns at y = 30 and set 1 at y = 80. The two
// cases at x = -5 expect the opposite of their partners at x = 5. With both sets or none there is
// no turn.
TEST(SignChoiceFacing, TurnBySideOfTheNearerEnd) {
  // A street from south to north; signs beside it near either end.
  struct Case {
    int sets;
    double x, y;
    bool turns;
  } cases[] = {
      {1, 5, 30, false}, {2, 5, 30, true},  {1, 5, 80, true}, {2, 5, 80, false},
      {1, -5, 30, false}, {2, -5, 80, false}, {3, 5, 30, false}, {3, 5, 80, false}, {0, 5, 80, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(znSignTurns(c.sets, c.x, c.y, 0, 0, 0, 100), c.turns) << c.sets << " at " << c.x << "," << c.y;
}

// The saved heights fit three signs. With fewer signs the post and the top sign sink together, by
// 0.8 for one and 0.4 for two, so they stay 4.0 apart: -1.3 and 2.7, then -0.9 and 3.1.
TEST(SignChoiceHeights, StackedFromTheSavedHeights) {
  SignEditorState s;
  s.znSavedPostBaseZ = -0.5;
  s.znSavedSignZ = 3.5;
  s.znSavedSign2Z = 2.65;
  s.znSavedSign3Z = 1.8;
  const float one[3] = {0.7f, 0, 0};
  SignHeights h = znStackHeights(s, 1, one);
  EXPECT_NEAR(h.postBase, -1.3, 1e-9);
  EXPECT_NEAR(h.sign[0], 2.7, 1e-9);
  const float two[3] = {0.7f, 0.7f, 0};
  h = znStackHeights(s, 2, two);
  EXPECT_NEAR(h.postBase, -0.9, 1e-9);
  EXPECT_NEAR(h.sign[0], 3.1, 1e-9);
  // A lower sign hangs half the height of each neighbour plus a gap of 0.05 below the one above:
  // 3.1 - 0.35 - 0.35 - 0.05 = 2.35. The saved 2.65 is not used for it.
  EXPECT_NEAR(h.sign[1], 2.35, 1e-6);
  const float three[3] = {0.8f, 0.7f, 1.12f};
  h = znStackHeights(s, 3, three);
  EXPECT_NEAR(h.sign[0], 3.5, 1e-9);
  EXPECT_NEAR(h.sign[1], 3.5 - 0.4 - 0.35 - 0.05, 1e-6);
  EXPECT_NEAR(h.sign[2], h.sign[1] - 0.35 - 0.56 - 0.05, 1e-6);
}

// Runs the whole step with a shell script in place of the dialog program. The script leaves the
// two answer files, ZNchooseSign reads them, and the tests look at the mode, the scene and the
// message boxes.
class SignChoiceStep : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    segment = addSegment(0, 0, 0, 100);
    // The step starts in mode 5 and stays there when an answer is refused or cancelled. A placed
    // pending sign gives 6, a missed street 3.
    s.znMode = 5;
    s.znSavedPostBaseZ = -0.5;
    s.znSavedSignZ = 3.5;
    s.znSavedSign2Z = 2.65;
    s.znSavedSign3Z = 1.8;
    models->addChild(new osg::Group);  // the sign point's marker
    std::filesystem::create_directories(folder / "_kvo_data");
    // File names do not follow the index in the answer: sign 2-3 is drawn from zn_2_31. An answer
    // naming a sign without a model here is refused.
    for (const char* m : {"zn_stolb", "zn_2_1", "zn_2_31", "zn_3_255", "zn_4_83"}) objecttest::writeTriangleModel(folder / (std::string("_kvo_data/") + m + ".ive"));
  }
  // The dialog writes the answers given; without them it writes none.
  void answer(const std::string& count, const std::string& signs) {
    ASSERT_TRUE(folder.write("answer00", count));
    ASSERT_TRUE(folder.write("answer01", signs));
    // The copy depends on answer00, so deleting that file plays a cancelled dialog. The exit code
    // stays 0 then, because a failing code would be reported as a failed dialog.
    ASSERT_TRUE(folder.write("kwb04.exe", "#!/bin/sh\n[ -f answer00 ] && cp answer00 zntemp00.txt && cp answer01 zntemp01.txt\nexit 0\n"));
    ::chmod((folder / "kwb04.exe").c_str(), 0755);
  }
  // The marked line runs from (5, 80) to (-20, 80) and crosses the street at x = 0, nearer its far
  // end. The marker count and the pending sign go in by pointer, so the tests see what the step
  // did to them.
  SignChoiceScene scene() {
    SignChoiceScene sc{s, t, root.get(), models.get(), &marks, &current};
    sc.x = 5;
    sc.y = 80;
    sc.x2 = -20;
    sc.y2 = 80;
    return sc;
  }
  SignEditorState s;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> current;
  // Goes together with the marker group added in SetUp. A step that uses up the marker brings this
  // to 0, so a test that runs another step must set it again.
  int marks = 1;
  int segment = 0;
};

// The cases share one state without a reset. That works because none may change it, and a sign
// placed by mistake would make the later cases fail as well.
TEST_F(SignChoiceStep, MalformedAnswersChangeNothing) {
  struct Case {
    const char* count;
    const char* signs;
    int boxes;
  } cases[] = {
      {"4\n", "2-1;\n", 1}, {"2\n", "2-1;\n", 1}, {"1\n", "2-1\n", 1}, {"1\n", "2-10;\n", 1},
      {"0\n", "2-1;\n", 0}, {"", "2-1;\n", 0},  // cancels
  };
  for (const Case& c : cases) {
    answer(c.count, c.signs);
    SignChoiceScene sc = scene();
    ZNchooseSign(sc);
    EXPECT_EQ(s.znMode, 5) << c.count << c.signs;
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(models->getNumChildren(), 1u);
    EXPECT_FALSE(current.valid());
    std::vector<int> shown = takeBoxes();
    EXPECT_EQ(static_cast<int>(shown.size()), c.boxes) << c.count << c.signs;
  }
}

TEST_F(SignChoiceStep, CancelAndMissedStreet) {
  // Answers left from an earlier run are no answer.
  answer("1\n", "2-1;\n");
  // From here the script writes nothing. The leftover files hold a valid answer, so taking them
  // would show as mode 6.
  std::filesystem::remove(folder / "answer00");
  ASSERT_TRUE(folder.write("zntemp00.txt", "1\n"));
  ASSERT_TRUE(folder.write("zntemp01.txt", "2-1;\n"));
  SignChoiceScene sc = scene();
  ZNchooseSign(sc);
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(models->getNumChildren(), 1u);
  EXPECT_TRUE(takeBoxes().empty());

  // A line that crosses no street: the marker goes, back to mode 3.
  answer("1\n", "2-1;\n");
  // The line now runs from x = 5 to x = 3 and ends before the street at x = 0.
  sc.x2 = 3;
  ZNchooseSign(sc);
  EXPECT_EQ(s.znMode, 3);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(models->getNumChildren(), 0u);
  EXPECT_EQ(takeBoxes(), std::vector<int>{18});
}

// At y = 80 a sign of set A alone would turn to 180 degrees. With set B on the same post the angle
// stays 0 and message 50 tells the user.
TEST_F(SignChoiceStep, TwoSignsStackedAndTurned) {
  answer("2\n", "2-1;\n2-3;\n");  // sets A and B together: no turn, message 50
  SignChoiceScene sc = scene();
  ZNchooseSign(sc);
  ASSERT_EQ(s.znMode, 6);
  EXPECT_EQ(takeBoxes(), std::vector<int>{50});
  EXPECT_EQ(marks, 0);
  ASSERT_EQ(models->getNumChildren(), 1u);
  ASSERT_TRUE(current.valid());
  EXPECT_EQ(models->getChild(0), current.get());
  EXPECT_EQ(current->getName(), "v~ZNS00000");
  ASSERT_EQ(current->getNumChildren(), 3u);
  EXPECT_NEAR(s.znSignAngle, 0.0, 1e-9);
  EXPECT_NEAR(s.znSignZ, 3.1, 1e-6);
  // The models give heights of 0.8 and 0.7, hence half heights of 0.4 and 0.35 and a result of
  // 2.3.
  EXPECT_NEAR(s.znSign2Z, 3.1 - 0.4 - 0.35 - 0.05, 1e-6);
  EXPECT_EQ(s.znCurSignName, "zn_2_1");
  const auto* second = dynamic_cast<osg::MatrixTransform*>(current->getChild(2));
  ASSERT_TRUE(second);
  // The height is kept twice, in the state and in the matrix of the drawn sign, and both must
  // agree.
  EXPECT_NEAR(second->getMatrix().getTrans().z(), s.znSign2Z, 1e-6);

  // One sign of set A near the far end turns round.
  answer("1\n", "2-1;\n");
  marks = 1;
  ZNchooseSign(sc);
  EXPECT_EQ(s.znMode, 6);
  EXPECT_NEAR(s.znSignAngle, 180.0, 1e-9);
  // The mode was 6 already, so the angle and this height show that the second answer was taken.
  // -1.3 is -0.5 - 0.8: stacking starts from the saved height again, not from the -0.9 of the two
  // signs before.
  EXPECT_NEAR(s.znPostBaseZ, -1.3, 1e-9);
}

TEST_F(SignChoiceStep, MissingModelRefused) {
  std::filesystem::remove(folder / "_kvo_data/zn_2_31.ive");
  answer("1\n", "2-3;\n");
  SignChoiceScene sc = scene();
  ZNchooseSign(sc);
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_EQ(models->getNumChildren(), 1u);
  EXPECT_EQ(marks, 1);
  // One accepted sign would stand at 3.5 - 0.8 = 2.7, so 3.5 shows that the refusal came before
  // the heights were stored.
  EXPECT_NEAR(s.znSignZ, 3.5, 1e-9);
}

// Follows one answer from the dialog through a table row and the written sign file to the scene's
// parser, which must find the same three signs.
TEST_F(SignChoiceStep, StoredSignGroupReadBack) {
  answer("3\n", signtest::kThreeSigns);
  SignChoiceScene sc = scene();
  ZNchooseSign(sc);
  ASSERT_EQ(s.znMode, 6);
  SignChoice choice;
  std::string error;
  ASSERT_TRUE(znParseSignLines(signtest::kThreeSigns, 3, choice, error));
  // The row the pending sign becomes.
  planedit::SignEntry row;
  row.x = static_cast<float>(sc.x);
  row.y = static_cast<float>(sc.y);
  row.a = static_cast<float>(s.znSignAngle);
  row.s = s.znSignSegment;
  row.k = 3;
  row.g1 = choice.group[0], row.n1 = choice.index[0];
  row.g2 = choice.group[1], row.n2 = choice.index[1];
  row.g3 = choice.group[2], row.n3 = choice.index[2];
  row.b = 1;
  row.nom = static_cast<std::int16_t>(findMaxNom(t, "ZNS"));
  // l_znak1 is the index of the last row, not a size, so the table needs k + 1 entries before row
  // k is set.
  const int k = ++t.l_znak1;
  if (t.znak1.size() <= static_cast<std::size_t>(k)) t.znak1.resize(k + 1);
  t.znak1[k] = row;

  const kvo1make::Parsed<kvo1make::SignFile> parsed = kvo1make::parseSignFile(planedit::makeSignFile(t), t.l_st);
  ASSERT_TRUE(parsed.ok());
  const kvo1make::SignFile& signs = parsed.file;
  ASSERT_FALSE(signs.posts.empty());
  // The new row was added last, so its post is expected at the end of the file.
  const kvo1make::SignPostRecord& p = signs.posts.back();
  EXPECT_EQ(p.x, row.x);
  EXPECT_EQ(p.a, row.a);
  EXPECT_EQ(p.segment, segment);
  signtest::expectThreeSigns(p);
  EXPECT_EQ(p.number, row.nom);
}

// A dialog that crashed or failed has its answer files refused whole, even
// when it wrote them; an answer file that is there but cannot be taken is
// said as what it is (message 5), not as a missing one.
TEST_F(SignChoiceStep, AFailedDialogOrARefusedAnswerIsTakenForNothing) {
  // A valid answer for one sign. In the cases that use it, the way the dialog ended is the sole
  // ground for refusal.
  const std::string writes = "printf '1\\n' > zntemp00.txt\nprintf '2-1;\\n' > zntemp01.txt\n";
  struct Case {
    const char* what;
    std::string script;
    std::vector<int> boxes;
    const char* said;
  } cases[] = {
      {"killed by a signal after its answer", writes + "kill -SEGV $$\n", {312}, "kwb04.exe (сигнал 11)"},
      {"ended with an error after its answer", writes + "exit 3\n", {312}, "kwb04.exe (код 3)"},
      {"the signs a FIFO", "printf '1\\n' > zntemp00.txt\nmkfifo zntemp01.txt\n", {5}, "zntemp01.txt"},
      {"the signs a folder", "printf '1\\n' > zntemp00.txt\nmkdir zntemp01.txt\n", {5}, "zntemp01.txt"},
      {"the count a FIFO", "mkfifo zntemp00.txt\nprintf '2-1;\\n' > zntemp01.txt\n", {5}, "zntemp00.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may leave a FIFO or a folder under these names. The next script's redirection would
    // block on the FIFO or fail on the folder, so both names are cleared first.
    for (const char* f : {"zntemp00.txt", "zntemp01.txt"}) kvotest::removeAny(folder / f);
    ASSERT_TRUE(folder.write("kwb04.exe", "#!/bin/sh\n" + c.script));
    ::chmod((folder / "kwb04.exe").c_str(), 0755);
    SignChoiceScene sc = scene();
    // A plain blocking open of a FIFO without a writer would wait for ever, so coming back from
    // this call is part of what is tested.
    ZNchooseSign(sc);
    EXPECT_EQ(s.znMode, 5);
    EXPECT_EQ(models->getNumChildren(), 1u) << "nothing placed";
    EXPECT_FALSE(current.valid());
    EXPECT_EQ(takeBoxes(), c.boxes);
    EXPECT_NE(lastBoxText().find(c.said), std::string::npos) << lastBoxText();
  }
  // The last case left a FIFO as the count file, which the script below could not write to without
  // a reader.
  for (const char* f : {"zntemp00.txt", "zntemp01.txt"}) kvotest::removeAny(folder / f);
  // The same answer from a dialog that ends well is taken.
  ASSERT_TRUE(folder.write("kwb04.exe", "#!/bin/sh\n" + writes + "exit 0\n"));
  SignChoiceScene sc = scene();
  ZNchooseSign(sc);
  EXPECT_EQ(s.znMode, 6);
  EXPECT_TRUE(takeBoxes().empty());
}

}  // namespace
