// F2, F3 and F4 of the sign editor: the step each takes in each mode, the
// dialog programs they start (scripts in the working folder standing in
// for them) and what their answers change, the entries they commit, and
// the billboards and lane codes read back by the simulator's readers.
#include <manipulators/SignStepKeys.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osg/Group>
#include <osg/MatrixTransform>

#include <kvo/files.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/SignKeys.h>
#include <scene/Kvo1MakeClass.h>

#include "planedit_fixture.h"
#include "sign_context_fixture.h"
#include "planeview_fixture.h"
#include "things/ThingFiles.h"
#include "scene_network.h"

namespace step_keys_test {

using namespace planedit;
using namespace signedit;
using planeviewtest::countNamed;

// A message's text ends with the text it was given.
::testing::AssertionResult shownWith(const std::string& shown, const std::string& given) {
  // The length is compared first because the sizes are unsigned: with a shorter text the
  // subtraction would wrap round and compare would throw. An empty given text matches anything.
  if (shown.size() >= given.size() && shown.compare(shown.size() - given.size(), given.size(), given) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "shown \"" << shown << "\", given \"" << given << "\"";
}

// The context's pointers lead to members of this fixture, so a test can read directly what a key
// wrote through them, such as the anchor, the rubber band and the count of placed marks.
class StepKeys : public signtest::SignContextTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    root->addChild(models.get());
    m.placedMarkCount = &placed;
    m.anchorX = &ax;
    m.anchorY = &ay;
    m.rubberBand = &band;
  }
  // A dialog program of the working folder: a script doing body.
  void dialog(const char* name, const std::string& body) {
    // The script carries the name of the program it replaces; its first line and the execute bit
    // set below are what let it run. An ASSERT in a helper returns only from the helper, so the
    // test itself goes on after a failure.
    ASSERT_TRUE(folder.write(name, "#!/bin/sh\n" + body));
    ASSERT_EQ(chmod(name, 0755), 0);
  }
  // A dialog that writes text into file.
  void answering(const char* name, const char* file, const std::string& text) {
    // The answer waits under another name and is copied only when the script runs, so finding it
    // proves the dialog was started. Copying also spares quoting the text for the shell.
    ASSERT_TRUE(folder.write(std::string(file) + ".src", text));
    dialog(name, std::string("cp ") + file + ".src " + file + "\n");
  }
  // Returns whether the key was taken, not whether the mode changed: a refused step still returns
  // true.
  bool press(int mode, int key) {
    s.znMode = mode;
    return znStepKey(c, key);
  }
  // Asks for the whole 16-bit range, so removed entries, which read 0, are listed too. The order
  // is that of the table.
  std::vector<std::int16_t> codes(int seg) {
    std::vector<std::int16_t> out;
    EXPECT_TRUE(znCollectStreetCodes(t, seg, INT16_MIN, INT16_MAX, 1000, out));
    return out;
  }

  double ax = 0, ay = 0;
  bool band = false;
  // Not zero, so that the key which forgets the marks visibly changes it.
  int placed = 5;
};

// ---- answer files --------------------------------------------------------

TEST(StepAnswers, BillboardAnswerIsCheckedWholeLineByLine) {
  // The lines are number, letter and digit. A carriage return and a missing final newline are
  // accepted, but a blank line counts as a line: in "3, blank, t" the blank is taken for the
  // letter. Reads stop at nine characters, so 1234567890 gives 123456789 and then 0 where the
  // letter should be.
  struct Case {
    const char* text;
    const char* fault;  // "" read
    long long number;
    char type;
    bool far;
  } cases[] = {
      {"3\nt\n1\n", "", 3, 't', true},
      {"12\r\ng\r\n0", "", 12, 'g', false},
      {"x\na\n0\n", "", 0, 'a', false},  // no number reads 0, which the key refuses
      {"", "Error-1 fgets on file <kwb15.out>", 0, 0, false},
      {"3\n", "Error-2 fgets on file <kwb15.out>", 0, 0, false},
      {"3\nt\n", "Error-3 fgets on file <kwb15.out>", 0, 0, false},
      {"3\nx\n1\n", "znman02: wrong value abbi_c in <kwb15.out>.", 0, 0, false},
      {"3\nt\n2\n", "znman02: wrong value abbi_d in <kwb15.out>.", 0, 0, false},
      {"3\n\nt\n1\n", "znman02: wrong value abbi_c in <kwb15.out>.", 0, 0, false},
      // A line longer than nine characters arrives in two reads.
      {"1234567890\nt\n1\n", "znman02: wrong value abbi_c in <kwb15.out>.", 0, 0, false},
      {"99999999999999999999\n", "znman02: wrong value abbi_c in <kwb15.out>.", 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Kwb15Answer a;
    // 77 stands in the answer beforehand: on a fault it must remain, so the caller never meets a
    // half-read answer.
    a.number = 77;
    EXPECT_EQ(znParseKwb15(k.text, a), k.fault);
    if (*k.fault) {
      EXPECT_EQ(a.number, 77);
      // On a fault there is nothing further to compare; the remaining columns of such rows are
      // fillers.
      continue;
    }
    EXPECT_EQ(a.number, k.number);
    EXPECT_EQ(a.type, k.type);
    EXPECT_EQ(a.standsFar, k.far);
  }
}

TEST(StepAnswers, LaneAnswerTakesOnlyItsRanges) {
  struct Case {
    const char* text;
    const char* fault;
    int code, lawnByte, lawnCode;
  } cases[] = {
      {"-1\n-1\n-1\n", "", -1, -1, -1},
      {"99\n0\n951\n", "", 99, 0, 951},
      {"3\n114\n989", "", 3, 114, 989},
      {"125\n-1\n-1\n", "", 125, -1, -1},
      {"", "Error-1 read file <f13.out>", 0, 0, 0},
      {"4\n-1\n-1\n", "Error-1 value in file <kwb13.out>", 0, 0, 0},
      {"97\n-1\n-1\n", "Error-1 value in file <kwb13.out>", 0, 0, 0},
      {"126\n-1\n-1\n", "Error-1 value in file <kwb13.out>", 0, 0, 0},
      {"-2\n-1\n-1\n", "Error-1 value in file <kwb13.out>", 0, 0, 0},
      {"99\n", "Error-2 read file <f13.out>", 0, 0, 0},
      {"99\n115\n-1\n", "Error-2 value in file <f13.out>", 0, 0, 0},
      {"99\n1\n", "Error-3 read file <f13.out>", 0, 0, 0},
      {"99\n1\n950\n", "Error-3 value in file <f13.out>", 0, 0, 0},
      {"99\n1\n990\n", "Error-3 value in file <f13.out>", 0, 0, 0},
      {"99999999999999999999999\n1\n951\n", "Error-1 value in file <kwb13.out>", 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Kwb13Answer a;
    a.code = 55;
    EXPECT_EQ(znParseKwb13(k.text, a), k.fault);
    if (*k.fault) {
      // As with the billboard answer, the earlier value survives a fault, even when the first line
      // was read well and a later one was refused.
      EXPECT_EQ(a.code, 55);
      continue;
    }
    EXPECT_EQ(a.code, k.code);
    EXPECT_EQ(a.lawnByte, k.lawnByte);
    EXPECT_EQ(a.lawnCode, k.lawnCode);
  }
  int code = 5;
  // Only an empty file is a failure. Text that is no number, or one such as 99999 that does not
  // fit a 16-bit street code, succeeds and gives 0, so callers must look at the value as well as
  // the result.
  EXPECT_FALSE(znParseKwb13Obn("", code));
  EXPECT_TRUE(znParseKwb13Obn("-915\n", code));
  EXPECT_EQ(code, -915);
  EXPECT_TRUE(znParseKwb13Obn("abc\n", code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(znParseKwb13Obn("99999\n", code));
  EXPECT_EQ(code, 0);
}

// ---- billboards ----------------------------------------------------------

TEST_F(StepKeys, F2InMode102ChecksEverythingBeforeTheBillboardChanges) {
  // Counts of 'a', 't', 'g' by group 20, 30, 40, as the layout left them.
  const int counts[3][3] = {{5, 6, 7}, {2, 3, 4}, {8, 9, 1}};
  // The first index is the letter, the second the size group. Group 30 is the middle column, with
  // 6, 3 and 9 models, so number 3 is the last one accepted for 't' and 4 is refused.
  for (int k = 0; k < 3; ++k)
    for (int g = 0; g < 3; ++g) t.bbiOrigs[k][g] = counts[k][g];
  // Each row starts from the same billboard except for d and g, which decide whether the dialog is
  // opened at all. The other refusals come from the answer, and each of them must leave the entry
  // as it was.
  struct Case {
    const char* what;
    std::uint8_t d;
    std::int8_t g;
    const char* answer;  // nullptr: cancelled
    int box;             // 0 none expected of these
    const char* text;
    bool stored;
    int modeAfter;
  } cases[] = {
      {"accepted", 0, 30, "3\nt\n1\n", 0, "", true, 101},
      {"cancelled", 0, 30, nullptr, 0, "", false, 102},
      {"lawn strip", 2, 30, "3\nt\n1\n", 259, "", false, 102},
      {"size group 25", 0, 25, "3\nt\n1\n", 55, "znman02: wrong abbi_g[n_click_bbi] value.", false, 102},
      {"bad letter", 0, 30, "3\nq\n1\n", 55, "znman02: wrong value abbi_c in <kwb15.out>.", false, 102},
      {"bad digit", 0, 30, "3\nt\n7\n", 55, "znman02: wrong value abbi_d in <kwb15.out>.", false, 102},
      {"short", 0, 30, "3\nt\n", 55, "Error-3 fgets on file <kwb15.out>", false, 102},
      {"number 0", 0, 30, "0\nt\n1\n", 55, "znman02: wrong value abbi_t in <kwb15.out>.", false, 102},
      {"beyond the 't' models of group 30", 0, 30, "4\nt\n1\n", 55, "znman02: wrong value abbi_t in <kwb15.out>.",
       false, 102},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.l_bbi = 1;
    // Written anew for each row, because the accepted row changes the number, the letter and the
    // digit.
    t.abbi[1] = PlanTables::BbiEntry{'a', k.d, k.g, 2, 10, 20, 0.5f, 1};
    w.picks.bbiSelected = 1;
    // Removed first, so that finding the file afterwards means this row's dialog ran and not an
    // earlier one.
    std::remove("seen.txt");
    // The dialog keeps what it was shown.
    std::string body = "cp kwb15a.out seen.txt\n";
    if (k.answer) {
      ASSERT_TRUE(folder.write("answer.src", k.answer));
      body += "cp answer.src kwb15.out\n";
    }
    dialog("kwb15.exe", body);
    ASSERT_TRUE(folder.write("kwb15.out", "1\na\n0\n"));  // an old answer never counts
    // Empties the list of boxes, so that the boxes counted after the key come from this press
    // alone.
    takeBoxes();
    EXPECT_TRUE(press(102, kKeyF2));
    EXPECT_EQ(s.znMode, k.modeAfter);
    const PlanTables::BbiEntry& b = t.abbi[1];
    if (k.stored) {
      EXPECT_EQ(b.t, 3);
      EXPECT_EQ(b.c, 't');
      EXPECT_EQ(b.d, 1);
      // What the dialog was shown: the present number 2 and letter a, then the model counts of
      // group 30 for 'a', 't' and 'g'.
      EXPECT_EQ(folder.read("seen.txt"), "2\na\n6\n3\n9\n");
    } else {
      EXPECT_EQ(b.t, 2);
      EXPECT_EQ(b.c, 'a');
      EXPECT_EQ(b.d, k.d);
    }
    const std::vector<int> boxes = takeBoxes();
    if (k.box) {
      ASSERT_FALSE(boxes.empty());
      // Only the first box is checked, so further boxes may follow it.
      EXPECT_EQ(boxes.front(), k.box);
      if (*k.text) {
        // boxTexts keeps the texts of earlier rows as well. Stepping back from its end by the
        // number of new boxes gives the first new text: with 5 texts and 2 new boxes that is index
        // 3.
        EXPECT_TRUE(shownWith(boxTexts[boxTexts.size() - boxes.size()], k.text));
      }
    }
    // The request file never stays; a refused size group or state starts
    // no dialog at all.
    EXPECT_FALSE(kvo::fileExists("kwb15a.out"));
    EXPECT_EQ(kvo::fileExists("seen.txt"), k.box != 259 && k.g != 25);
  }
}

TEST_F(StepKeys, AMissingDialogProgramIsNamedAndNothingChanges) {
  t.l_bbi = 0;
  t.abbi[0] = PlanTables::BbiEntry{'a', 0, 20, 2, 10, 20, 0.5f, 1};
  for (int k = 0; k < 3; ++k)
    for (int g = 0; g < 3; ++g) t.bbiOrigs[k][g] = 4;
  w.picks.bbiSelected = 0;
  // None of these programs is written by this test, so each start fails. The step must then show
  // box 1 naming the program and stay in its mode.
  struct Case {
    int mode, key;
    const char* program;
  } cases[] = {{102, kKeyF2, "kwb15.exe"}, {84, kKeyF2, "kwb14.exe"}, {84, kKeyF3, "kwb16.exe"},
               {79, kKeyF3, "kwb13.exe"},  {107, kKeyF2, "kwb17.exe"}, {9, kKeyF2, "kwb07.exe"},
               {30, kKeyF2, "notepad"}};
  // Mode 79 works on a chosen segment; segment 1 is selected so that its key gets as far as the
  // dialog.
  addSegment(0, 0, 300, 0);
  w.line.seg = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.program);
    takeBoxes();
    EXPECT_TRUE(press(k.mode, k.key));
    EXPECT_EQ(s.znMode, k.mode);
    EXPECT_EQ(takeBoxes(), std::vector<int>{1});
    EXPECT_TRUE(shownWith(lastBoxText(), k.program));
  }
  EXPECT_EQ(t.abbi[0].t, 2);
  EXPECT_FALSE(kvo::fileExists("kwb15a.out"));
}

TEST_F(StepKeys, AnAcceptedBillboardIsSavedAndReadBackByTheSceneBuilder) {
  // Nine models everywhere, so that number 7 is accepted for the letter and size group used below.
  for (int k = 0; k < 3; ++k)
    for (int g = 0; g < 3; ++g) t.bbiOrigs[k][g] = 9;
  t.l_bbi = 0;
  // The position, heading and scale are fractions that a float holds exactly, so the values read
  // back from the text file can be compared without tolerance.
  t.abbi[0] = PlanTables::BbiEntry{'a', 0, 40, 1, 12.5f, -3.25f, 0.75f, 1.5f};
  w.picks.bbiSelected = 0;
  answering("kwb15.exe", "kwb15.out", "7\ng\n0\n");
  EXPECT_TRUE(press(102, kKeyF2));
  ASSERT_EQ(s.znMode, 101);
  // The editor writes the file and the simulator's parser reads it, so a change to the order or
  // form of the fields on one side alone fails here.
  ASSERT_TRUE(PLwriteBBI(t));
  std::vector<kvo1make::BbiRecord> read;
  kvo1make::FileFault fault;
  ASSERT_TRUE(kvo1make::parseBbi(folder.read("Scene000.bbi"), read, fault));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].kind, 'g');
  EXPECT_EQ(read[0].model, 7);
  EXPECT_EQ(read[0].range, 0);
  EXPECT_EQ(read[0].group, 40);
  EXPECT_EQ(std::vector<float>({read[0].x, read[0].y, read[0].heading, read[0].scale}),
            std::vector<float>({12.5f, -3.25f, 0.75f, 1.5f}));
}

// ---- drawn-line kind and style -------------------------------------------

TEST_F(StepKeys, LineKindAndStyleDialogsChooseTheFileAndTheNextMode) {
  // F2 reads only a kind, F3 a kind with style values. Kind 7 is refused by F2 but accepted by F3.
  // After F3 the fourth value and the kind choose the mode: kind 2 with a 1 there goes to 106,
  // while kind 2 with a 0, or kind 7 with a 1, goes to 85.
  struct Case {
    const char* what;
    int key;
    const char* file;
    const char* answer;  // nullptr: cancelled
    int modeAfter, kind, toLd2, box;
  } cases[] = {
      {"kind 3", kKeyF2, "kwb14.out", "3\n", 85, 3, 0, 0},
      {"kind 7", kKeyF2, "kwb14.out", "7\n", 84, 0, 9, 55},
      {"kind cancelled", kKeyF2, "kwb14.out", nullptr, 84, 0, 9, 0},
      {"style of a broken line", kKeyF3, "kwb16.out", "2\n1\n0\n1\n0\n0\n", 106, 2, 1, 0},
      {"style of kind 7", kKeyF3, "kwb16.out", "7\n1\n0\n1\n0\n0\n", 85, 7, 1, 0},
      {"style without gaps", kKeyF3, "kwb16.out", "2\n1\n0\n0\n0\n0\n", 85, 2, 1, 0},
      {"style kind 10", kKeyF3, "kwb16.out", "10\n1\n0\n1\n0\n0\n", 84, 0, 9, 55},
      {"style cancelled", kKeyF3, "kwb16.out", nullptr, 84, 0, 9, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    w.drawn = DrawnLineState{};
    // 9 is a value that no accepted answer gives: F2 leaves 0 and F3 leaves 1, so a 9 afterwards
    // shows that the field was not touched.
    w.drawn.drwToLd2 = 9;
    const char* program = k.key == kKeyF2 ? "kwb14.exe" : "kwb16.exe";
    if (k.answer)
      answering(program, k.file, k.answer);
    else
      dialog(program, "");
    ASSERT_TRUE(folder.write(k.file, "1\n1\n0\n1\n0\n0\n"));  // an old answer never counts
    takeBoxes();
    EXPECT_TRUE(press(84, k.key));
    EXPECT_EQ(s.znMode, k.modeAfter);
    EXPECT_EQ(w.drawn.drwKind, k.kind);
    EXPECT_EQ(w.drawn.drwToLd2, k.toLd2);
    const std::vector<int> boxes = takeBoxes();
    // The whole list is compared, so a cancelled or accepted dialog may show no box at all.
    EXPECT_EQ(boxes, k.box ? std::vector<int>{k.box} : std::vector<int>{});
  }
}

// ---- lane attributes -----------------------------------------------------

TEST_F(StepKeys, TheLaneDialogIsShownTheSegmentsCodes) {
  addSegment(0, 0, 300, 40);
  t.t2st[1] = -2;
  t.t3st[1] = 3;
  // Several codes of one family are added on purpose: of -915 and -921 only -921 is written to the
  // dialog as a number, and it is also the one remembered in laneLastM939.
  for (int code : {999, 955, 998, 950, -915, -921, -941, 912, 944, 909, 906, 902}) ASSERT_TRUE(znAddStreetCode(t, 1, code));
  w.line.seg = 1;
  // An empty script writes no answer, which the key takes as cancelled. The request is written
  // before the start, so its content can still be checked.
  dialog("kwb13.exe", "");
  EXPECT_TRUE(press(79, kKeyF3));
  // The first and third lines are the segment's t2st and t3st. 302.7 is its length: the square
  // root of 300*300 + 40*40 is 302.65, printed with one decimal in eight characters.
  EXPECT_EQ(folder.read("kwb13a.out"),
            "-2\n1\n3\n955\n1\n0\n1\n-921\n-941\n912\n944\n   302.7\n1\n0\n0\n1\n0\n0\n0\n1\n");
  EXPECT_EQ(w.laneLastM939, -921);
  EXPECT_EQ(w.laneLastP949, 944);
  EXPECT_EQ(s.znMode, 79);  // cancelled
}

// Covers both answer files of the lane dialog. The removal answer is dealt with first: once it is
// there, the other answer is not used, so the row that removes 998 adds no 1101 although its
// second file says 99.
TEST_F(StepKeys, F3InTheLaneModesFollowsTheAnswer) {
  // Codes that fit at once are stored: 99 adds 1101 and 98 adds 895, both leading to mode 78.
  // Others only move to a next step, which depends on the mode: 101 leads from 79 to 80, from 75
  // to 77 and from 63 to 64. Removing a code writes 0 into its place and keeps the order, so 998,
  // 950 becomes 0, 950.
  struct Case {
    const char* what;
    int mode;
    const char* obn;     // "kwb13obn.out", nullptr none
    const char* answer;  // "kwb13.out", nullptr none
    // Put into t2st, t3st and the lane count of the segment; together they decide which answers
    // are refused or sent to another mode.
    int marking, lawnByte, lanes;
    std::vector<std::int16_t> before, after;
    int modeAfter;
    std::vector<int> boxes;
    const char* text;
    // The expected laneCodeLetter. It stays 0 unless the answer is taken as a letter, such as 101.
    int letter;
  } cases[] = {
      {"code to remove is not there", 79, "950\n", nullptr, 0, 1, 2, {998}, {998}, 79, {220}, "950", 0},
      {"code removed", 79, "998\n", "99\n-1\n-1\n", 0, 1, 2, {998, 950}, {0, 950}, 0, {222}, "\n\n(dop.code=998)", 0},
      {"empty removal answer", 79, "", nullptr, 0, 1, 2, {998}, {998}, 79, {55}, "Error read file <f13obn.out>", 0},
      {"nothing chosen", 79, nullptr, "-1\n-1\n-1\n", 0, 1, 2, {}, {}, 79, {}, "", 0},
      {"cancelled", 79, nullptr, nullptr, 0, 1, 2, {}, {}, 79, {}, "", 0},
      {"bus lane", 79, nullptr, "99\n-1\n-1\n", 0, 1, 2, {950}, {950, 1101}, 78, {}, "", 0},
      {"bad segment", 71, nullptr, "98\n-1\n-1\n", 0, 1, 2, {}, {895}, 78, {}, "", 0},
      {"lawn in mode 63", 63, nullptr, "-1\n3\n-1\n", 0, 1, 2, {}, {}, 81, {}, "", 0},
      {"line '|' in mode 75", 75, nullptr, "124\n-1\n-1\n", 0, 1, 2, {}, {}, 81, {}, "", 0},
      {"bad value", 79, nullptr, "5\n-1\n-1\n", 0, 1, 2, {}, {}, 79, {55}, "Error-1 value in file <kwb13.out>", 0},
      {"bad lawn code", 79, nullptr, "100\n-1\n5\n", 0, 1, 2, {}, {}, 79, {55}, "Error-3 value in file <f13.out>", 0},
      {"centre line on a median", 79, nullptr, "2\n-1\n-1\n", -1, 1, 2, {}, {}, 79, {214}, "( znman02: [@79] )", 0},
      {"'}' on one lane", 79, nullptr, "125\n-1\n-1\n", 0, 0, 1, {}, {}, 69, {}, "", 0},
      {"'}' where 999 is", 79, nullptr, "125\n-1\n-1\n", 0, 1, 2, {999}, {999}, 68, {}, "", 0},
      {"lawn rectangle given", 79, nullptr, "100\n3\n955\n", 0, 1, 2, {}, {}, 69, {243}, "", 0},
      {"lawn rectangle on the segment", 79, nullptr, "100\n-1\n-1\n", 0, 0, 2, {957}, {957}, 69, {243}, "", 0},
      {"letter in mode 79", 79, nullptr, "101\n-1\n-1\n", 0, 1, 2, {}, {}, 80, {}, "", 101},
      {"letter in mode 75", 75, nullptr, "101\n-1\n-1\n", 0, 1, 2, {}, {}, 77, {}, "", 101},
      {"letter in mode 63", 63, nullptr, "101\n-1\n-1\n", 0, 1, 2, {}, {}, 64, {}, "", 101},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Fresh tables give each row a new segment 1 without street codes; otherwise the codes added
    // for one row would still be there in the next.
    t = PlanTables();
    addSegment(0, 0, 300, 0, k.lanes);
    t.t2st[1] = static_cast<std::int8_t>(k.marking);
    t.t3st[1] = static_cast<std::uint8_t>(k.lawnByte);
    for (std::int16_t code : k.before) ASSERT_TRUE(znAddStreetCode(t, 1, code));
    // Also clears laneCodeLetter, so a letter chosen in an earlier row cannot satisfy the check at
    // the end.
    w = SignWork{};
    w.line.seg = 1;
    w.line.end = 1;
    w.line.seg2 = 1;
    w.line.end2 = 2;
    w.line.cx = 100;
    w.line.refX = 150;
    std::string body;
    // Either answer may be missing, and with neither the script does nothing, which stands for
    // cancelling.
    if (k.obn) {
      ASSERT_TRUE(folder.write("obn.src", k.obn));
      body += "cp obn.src kwb13obn.out\n";
    }
    if (k.answer) {
      ASSERT_TRUE(folder.write("answer.src", k.answer));
      body += "cp answer.src kwb13.out\n";
    }
    dialog("kwb13.exe", body);
    ASSERT_TRUE(folder.write("kwb13.out", "101\n-1\n-1\n"));  // old answers never count
    takeBoxes();
    EXPECT_TRUE(press(k.mode, kKeyF3));
    EXPECT_EQ(s.znMode, k.modeAfter);
    // Compared in table order, so a refusal must leave the codes exactly as they were and an
    // addition must go to the end.
    EXPECT_EQ(codes(1), k.after);
    EXPECT_EQ(takeBoxes(), k.boxes);
    if (*k.text) {
      EXPECT_TRUE(shownWith(lastBoxText(), k.text));
    }
    EXPECT_EQ(w.laneCodeLetter, k.letter);
    // The removal answer is gone after the key in every row; left in the folder, it could be taken
    // for the answer to the next press.
    EXPECT_FALSE(kvo::fileExists("kwb13obn.out"));
  }
}

// No dialog is involved: the key chooses letter 1 itself and then takes the same kind of step as
// an answered dialog. From mode 79 a t2st of 0 leads to 80 and a 1 leads to 68; a -1 in mode 63 is
// refused with box 214.
TEST_F(StepKeys, F2InTheLaneModesChoosesThePlainCentreLine) {
  struct Case {
    int mode, firstMarking, modeAfter;
    std::vector<int> boxes;
  } cases[] = {
      {79, 0, 80, {}}, {79, 1, 68, {}}, {75, 0, 77, {}}, {63, 0, 64, {}}, {71, 0, 64, {}}, {63, -1, 63, {214}},
  };
  addSegment(0, 0, 300, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.mode) + " " + std::to_string(k.firstMarking));
    t.t2st[1] = static_cast<std::int8_t>(k.firstMarking);
    w.line.seg = w.line.seg2 = 1;
    w.line.end = 1;
    w.line.end2 = 2;
    w.line.cx = 100;
    w.line.refX = 150;
    // Cleared for each row so that the 1 below comes from this press.
    w.laneCodeLetter = 0;
    takeBoxes();
    EXPECT_TRUE(press(k.mode, kKeyF2));
    EXPECT_EQ(s.znMode, k.modeAfter);
    // The letter is set even in the refused row, so it alone does not tell that the step was
    // taken.
    EXPECT_EQ(w.laneCodeLetter, 1);
    EXPECT_EQ(takeBoxes(), k.boxes);
  }
}

// A bus lane given by F3 and saved with the network is read back by the
// scene model.
TEST_F(StepKeys, TheSceneModelReadsTheLaneCodesF3Gave) {
  plantest::generatedScene(t);
  ASSERT_GE(t.l_st, 2);
  // Clears the marking that the generated scene may have given segment 2, so that the outcome does
  // not depend on it.
  t.t2st[2] = 0;
  w.line.seg = 2;
  answering("kwb13.exe", "kwb13.out", "99\n-1\n-1\n");
  EXPECT_TRUE(press(63, kKeyF3));
  ASSERT_EQ(s.znMode, 78);
  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  ASSERT_EQ(model.l_st, t.l_st);
  // The lookup gives the code itself when the segment carries it, here the 1101 added for answer
  // 99.
  EXPECT_EQ(model.KVOchkW4(2, 1101, -1), 1101);
  // Segments are numbered from 1. Comparing all of them with the editor's own table shows that the
  // code arrived on segment 2 and was not moved to a neighbour.
  for (int i = 1; i <= t.l_st; ++i)
    EXPECT_EQ(model.KVOchkW4(i, 1101, -1), planedit::znFindStreetCode(t, i, 1101, -1)) << i;
}

// ---- commits -------------------------------------------------------------

TEST_F(StepKeys, F2CommitsThePendingRacObject) {
  // The pending object becomes a new last entry only after the table's room, the segment and its
  // end have been checked. Each refusal shows box 55, leaves the count alone and returns to mode
  // 0.
  addSegment(0, 0, 300, 0);
  struct Case {
    const char* what;
    int last, seg, end;
    bool stored;
    const char* text;
    int modeAfter;
  } cases[] = {
      {"stored", 4, 1, 2, true, "", 50},
      {"table full", 1499, 1, 2, false, "l_rac > LZNAK1", 0},
      {"bad end", 4, 1, 3, false, "k_rac!=1 && !=2", 0},
      {"no segment", 4, 0, 1, false, "n_street<=0", 0},
      {"segment beyond", 4, 2, 1, false, "n_street>l_st", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Makes the array long enough for indexes up to 1501. With the count at 1499 a refusal then
    // comes from the key's own limit and not from the size of the array.
    t.rac.resize(std::max<std::size_t>(t.rac.size(), 1502));
    t.l_rac = k.last;
    w.line.seg = k.seg;
    w.line.end = k.end;
    w.curObjectNumber = 17;
    w.racAnswer = SignAnswer{3, 1, 5};
    // OSG multiplies in the order of application: turned by 0.5 first, then moved to 40, 2. The
    // other way round the turn would shift the position as well.
    w.curObject = new osg::MatrixTransform(osg::Matrixd::rotate(0.5, osg::Vec3d(0, 0, 1)) *
                                           osg::Matrixd::translate(40, 2, 0.01));
    osg::ref_ptr<osg::MatrixTransform> lane = new osg::MatrixTransform;
    // A helper node under the name that a successful commit must clear from the scene.
    lane->setName("tmp_polosa");
    root->addChild(lane);
    takeBoxes();
    EXPECT_TRUE(press(49, kKeyF2));
    EXPECT_EQ(s.znMode, k.modeAfter);
    if (k.stored) {
      ASSERT_EQ(t.l_rac, k.last + 1);
      const ArrowEntry& r = t.rac[t.l_rac];
      EXPECT_EQ(r.s, 1);
      EXPECT_EQ(r.k, 2);
      EXPECT_EQ(r.n, 17);
      EXPECT_FLOAT_EQ(r.x, 40);
      EXPECT_FLOAT_EQ(r.y, 2);
      // The angle has to be recovered from the matrix, so a small tolerance is needed, unlike for
      // the numbers that are copied.
      EXPECT_NEAR(r.a, 0.5, 1e-6);
      EXPECT_EQ(r.t, 5);
      EXPECT_EQ(r.b, 103);
      // The remembered end moves with the table, so the entry just stored counts as belonging to
      // it.
      EXPECT_EQ(w.fkSavedRacLast, t.l_rac);
      EXPECT_EQ(countNamed(root.get(), "tmp_polosa"), 0);
      EXPECT_TRUE(takeBoxes().empty());
    } else {
      EXPECT_EQ(t.l_rac, k.last);
      EXPECT_EQ(takeBoxes(), std::vector<int>{55});
      EXPECT_TRUE(shownWith(lastBoxText(), k.text));
      // After a refusal the helper node may still hang in the scene. Everything is removed and the
      // models are hung back, so the next row starts with one helper.
      root->removeChildren(0, root->getNumChildren());
      root->addChild(models.get());
    }
  }
}

TEST_F(StepKeys, F2CommitsTheSuspendedSignBumpAndGroup) {
  addSegment(0, 0, 300, 0);
  // Suspended sign nearer the second end.
  t.l_znak1 = 9;
  w.line.seg = 1;
  // On a segment from x 0 to 300 the sign at 200 is 100 from the second end and 200 from the
  // first; the entry gets k 1.
  w.wire.signX = 200;
  w.wire.signY = 3;
  w.wire.wireAngle = 1.25;
  w.racAnswer = SignAnswer{2, 1, 4};
  w.curObjectNumber = 33;
  EXPECT_TRUE(press(43, kKeyF2));
  EXPECT_EQ(s.znMode, 44);
  ASSERT_EQ(t.l_znak1, 10);
  const SignEntry& e = t.znak1[10];
  // No height is given in this test, so 3.98 comes from the commit itself; position and angle are
  // taken over from the wire.
  EXPECT_EQ(std::vector<float>({e.x, e.y, e.z, e.a}), std::vector<float>({200, 3, 3.98f, 1.25f}));
  EXPECT_EQ(std::vector<int>({e.s, e.k, e.g1, e.n1, e.g2, e.n2, e.g3, e.n3, e.b, e.r, e.nom}),
            std::vector<int>({1, 1, 20, 4, 0, 0, 0, 0, 2, 102, 33}));
  // One entry past this count is refused: the count stays, the mode falls back to 0 and the limit
  // is named in the box.
  t.l_znak1 = 1499;
  takeBoxes();
  EXPECT_TRUE(press(43, kKeyF2));
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(t.l_znak1, 1499);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(shownWith(lastBoxText(), "l_znak1 > LZNAK1"));

  // Speed bump and its sign: the prepared entry is taken.
  for (int mode : {58, 60}) {
    // Entry 4 lies just behind the last one in use. The commit only raises the count to take it in
    // and writes its b, so the entry must be filled before the key is pressed.
    t.l_idn = 3;
    // 9 is neither of the expected results, so both the 1 of mode 58 and the 0 of mode 60 must
    // really be written.
    t.idn[4].b = 9;
    w.curObjectName = "v~IDN00004";
    EXPECT_TRUE(press(mode, kKeyF2));
    EXPECT_EQ(s.znMode, 0);
    EXPECT_EQ(t.l_idn, 4);
    EXPECT_EQ(t.idn[4].b, mode == 58 ? 1 : 0);
    EXPECT_EQ(w.curObjectName, "Nothing");
  }

  // Sign group: two or four signs only.
  for (int signs : {1, 2, 3, 4}) {
    SCOPED_TRACE(signs);
    t.l_cms = 6;
    t.cms[7] = CmsEntry{};
    // The number of signs decides alone here: 2 and 4 are taken, 1 and 3 show box 177 and keep
    // both the mode and the count, so the user can go on adding.
    t.cms[7].k = static_cast<std::uint8_t>(signs);
    t.cms[7].b = 9;
    w.curObjectNumber = 12;
    takeBoxes();
    EXPECT_TRUE(press(55, kKeyF2));
    const bool taken = signs == 2 || signs == 4;
    EXPECT_EQ(s.znMode, taken ? 0 : 55);
    EXPECT_EQ(t.l_cms, taken ? 7 : 6);
    EXPECT_EQ(takeBoxes(), taken ? std::vector<int>{} : std::vector<int>{177});
    if (taken) {
      // The commit fills in the segment and the object number and turns the 9 in b into 0.
      EXPECT_EQ(std::vector<int>({t.cms[7].s, t.cms[7].n, t.cms[7].b}), std::vector<int>({1, 12, 0}));
    }
  }
}

// ---- the crossing gate and the plain steps -------------------------------

TEST_F(StepKeys, F2InMode21AsksForTheCrossingRectangleUnlessTheLightsAreForeign) {
  // Both ways the mode goes to 2. With lights that came from a file only the request is withheld,
  // and box 100 tells the user.
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign);
    t.lightsFromFile = foreign;
    w.crossingRectRequested = false;
    takeBoxes();
    EXPECT_TRUE(press(21, kKeyF2));
    EXPECT_EQ(s.znMode, 2);
    EXPECT_EQ(w.crossingRectRequested, !foreign);
    EXPECT_EQ(takeBoxes(), foreign ? std::vector<int>{100} : std::vector<int>{});
  }
  // With this flag set the key is taken but does nothing: the step from 0 to 21, listed in the
  // table of the next test, does not happen.
  w.stepZoomWindow = true;
  EXPECT_TRUE(press(0, kKeyF2));
  EXPECT_EQ(s.znMode, 0);
  w.stepZoomWindow = false;
  // A pick waiting to be released holds the keys of these modes.
  w.stepPickShown = true;
  for (int mode : {0, 21, 2}) {
    EXPECT_TRUE(press(mode, kKeyF2));
    EXPECT_EQ(s.znMode, mode);
  }
}

// Rows whose two modes are equal, such as F2 in 1 or F3 in 21, have no step there; the key is
// still taken. A few pairs work as toggles: F3 goes from 20 to 3 and back, F2 from 2 to 21.
TEST_F(StepKeys, EachKeyTakesEachModeToItsNextStep) {
  struct Case {
    int key, mode, modeAfter;
  } cases[] = {
      {kKeyF2, 94, 95}, {kKeyF2, 93, 22}, {kKeyF2, 88, 23}, {kKeyF2, 0, 21},  {kKeyF2, 2, 21},
      {kKeyF2, 52, 51}, {kKeyF2, 97, 95}, {kKeyF2, 1, 1},   {kKeyF2, 50, 50},
      {kKeyF3, 101, 103}, {kKeyF3, 93, 94}, {kKeyF3, 88, 89}, {kKeyF3, 46, 47}, {kKeyF3, 45, 46},
      {kKeyF3, 28, 26},   {kKeyF3, 24, 23}, {kKeyF3, 0, 20},  {kKeyF3, 20, 3},  {kKeyF3, 3, 20},
      {kKeyF3, 21, 21},
      {kKeyF4, 84, 104}, {kKeyF4, 94, 78}, {kKeyF4, 101, 103}, {kKeyF4, 88, 89}, {kKeyF4, 45, 56},
      {kKeyF4, 46, 51},  {kKeyF4, 50, 48}, {kKeyF4, 44, 41},   {kKeyF4, 22, 37}, {kKeyF4, 27, 23},
      {kKeyF4, 28, 23},  {kKeyF4, 23, 27}, {kKeyF4, 0, 45},    {kKeyF4, 1, 1},   {kKeyF4, 20, 20},
  };
  for (const Case& k : cases) {
    // Builds the key's number from its distance to F1, so F2 reads as 2; this relies on the key
    // codes being consecutive.
    SCOPED_TRACE(std::to_string(k.key - kKeyF1 + 1) + " in " + std::to_string(k.mode));
    // Set again for every row, since a step may replace the name of the current object, as the
    // commits above do with "Nothing".
    w.curObjectName = "v~RAC00001";
    EXPECT_TRUE(press(k.mode, k.key));
    EXPECT_EQ(s.znMode, k.modeAfter);
    // The last mode is promised only when the mode changes, so rows that stay put do not check it.
    if (k.modeAfter != k.mode) {
      EXPECT_EQ(s.znLastMode, k.mode);
    }
  }
  // False tells the caller that the key is not a step key and was left alone.
  EXPECT_FALSE(znStepKey(c, kKeyF5));
  EXPECT_FALSE(znStepKey(c, 'a'));
}

TEST_F(StepKeys, ChoicesKeepTheirValues) {
  // The billboard's distance class.
  EXPECT_TRUE(press(101, kKeyF3));
  // F3 and F4 both lead from 101 to 103; this value is the only trace of which one was pressed.
  EXPECT_EQ(t.abbid, 0);
  EXPECT_TRUE(press(101, kKeyF4));
  EXPECT_EQ(t.abbid, 1);
  // The stop kind.
  EXPECT_TRUE(press(88, kKeyF3));
  EXPECT_EQ(s.znMode89Kind, 1);
  EXPECT_TRUE(press(88, kKeyF4));
  EXPECT_EQ(s.znMode89Kind, 2);
  // The sign kind toggles in mode 3 and the placed marks are forgotten.
  s.znSignKind = 1;
  EXPECT_TRUE(press(3, kKeyF3));
  EXPECT_EQ(s.znSignKind, 0);
  EXPECT_EQ(placed, 0);
  EXPECT_TRUE(press(3, kKeyF3));
  EXPECT_EQ(s.znSignKind, 1);
  // RAC and sign placements remember where the tables ended.
  t.l_rac = 8;
  EXPECT_TRUE(press(45, kKeyF3));
  // The commit and later steps can tell from this how long the table was when the placement began.
  EXPECT_EQ(w.fkSavedRacLast, 8);
  // One short of 200 is already too many: the placement is refused with a box and the editor
  // returns to mode 0.
  t.l_idn = 199;
  takeBoxes();
  EXPECT_TRUE(press(45, kKeyF4));
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(shownWith(lastBoxText(), "l_idn > LIM200"));
  // F4 in mode 20 needs the suspended-sign dialog in the working folder.
  EXPECT_TRUE(press(20, kKeyF4));
  EXPECT_EQ(s.znMode, 20);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_TRUE(shownWith(lastBoxText(), "kwb11.exe"));
  dialog("kwb11.exe", "");
  t.l_znak1 = 4;
  t.l_zpodv = 2;
  // A leftover variant, which entering mode 36 must put back to 0.
  w.stepVariant = 3;
  EXPECT_TRUE(press(20, kKeyF4));
  EXPECT_EQ(s.znMode, 36);
  EXPECT_EQ(w.fkSavedZn1Last, 4);
  EXPECT_EQ(w.fkSavedZpodvLast, 2);
  EXPECT_EQ(w.stepVariant, 0);
  // F3 where no step is listed: message 20 unless a sign is pending.
  takeBoxes();
  EXPECT_TRUE(press(7, kKeyF3));
  EXPECT_EQ(takeBoxes(), std::vector<int>{20});
  // The route show is switched off by F2 in 22 and 23.
  ASSERT_TRUE(folder.write("routshow.txt", "5\n"));
  s.znRouteShowOn = 1;
  EXPECT_TRUE(press(23, kKeyF2));
  EXPECT_EQ(s.znMode, 22);
  EXPECT_EQ(s.znRouteShowOn, 0);
  EXPECT_FALSE(kvo::fileExists("routshow.txt"));
}

TEST_F(StepKeys, F3InMode94ShowsTheBillboardsOnlyWhenThereAreAny) {
  // Billboards are counted by their last index from 0, so 0 would still mean one billboard and
  // only -1 means none.
  t.l_bbi = -1;
  takeBoxes();
  EXPECT_TRUE(press(94, kKeyF3));
  EXPECT_EQ(s.znMode, 94);
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1});  // a plain box
  EXPECT_TRUE(shownWith(lastBoxText(), "znman02: l_bbi < 0"));
}

}  // namespace step_keys_test

namespace step_keys_test {

// The building's bstn decides everything here: 0 means no street mark and leads F2 to drawing in
// mode 98, any other value leads to showing it in mode 97.
TEST_F(StepKeys, BuildingStreetMarkIsSetClearedOrDrawnFromTheBuilding) {
  t.l_bld = 0;
  t.bld[0] = BuildingEntry{};
  t.bld[0].bblk = 1;
  w.picks.bldSelected = 0;
  w.picks.bldMarkX = 10;
  w.picks.bldMarkY = 20;
  // Without a street mark the user draws the line from the building.
  EXPECT_TRUE(press(96, kKeyF2));
  EXPECT_EQ(s.znMode, 98);
  EXPECT_TRUE(w.line.firstPoint);
  // The anchor that the rubber band is drawn from is the building's mark, written through the
  // context's pointers.
  EXPECT_EQ(std::vector<double>({ax, ay}), std::vector<double>({10, 20}));
  EXPECT_TRUE(band);
  // F2 in 97 gives it the selected segment, and a second time clears it.
  w.line.seg = 3;
  EXPECT_TRUE(press(97, kKeyF2));
  EXPECT_EQ(s.znMode, 95);
  EXPECT_EQ(t.bld[0].bstn, 3);
  // The selection is dropped after each change, so the building has to be selected again before
  // the next press.
  EXPECT_EQ(w.picks.bldSelected, -1);
  EXPECT_FALSE(w.line.firstPoint);
  w.picks.bldSelected = 0;
  // The same segment given twice takes the mark away, so this press acts as a toggle.
  EXPECT_TRUE(press(97, kKeyF2));
  EXPECT_EQ(t.bld[0].bstn, 0);
  // With a street mark F2 in 96 shows it.
  t.bld[0].bstn = 3;
  w.picks.bldSelected = 0;
  EXPECT_TRUE(press(96, kKeyF2));
  EXPECT_EQ(s.znMode, 97);
}

TEST_F(StepKeys, NewRoutesStopAtNinetyFive) {
  addSegment(0, 0, 300, 0);
  EXPECT_TRUE(press(23, kKeyF3));
  EXPECT_EQ(s.znMode, 24);
  // With no route codes in the tables the first free number is 1, and the message shown ends with
  // it.
  EXPECT_EQ(w.handler.route.current, 1);
  EXPECT_TRUE(shownWith(s.znMessageText, "1"));
  // Route n is kept as street code 1000 + n, so codes 1001 to 1095 use up every number and the
  // next request is refused with box 140.
  for (int n = 1; n <= 95; ++n) ASSERT_TRUE(znAddStreetCode(t, 1, static_cast<std::int16_t>(1000 + n)));
  takeBoxes();
  EXPECT_TRUE(press(23, kKeyF3));
  EXPECT_EQ(s.znMode, 23);
  EXPECT_EQ(takeBoxes(), std::vector<int>{140});
}

TEST_F(StepKeys, TreeTypeDialogSetsTheCurrentTreeSettings) {
  // The three lines go into the three settings in order, and the mode does not change, so the
  // dialog can be opened again at once.
  answering("kwb17.exe", "kwb17.out", "5\n6\n7\n");
  EXPECT_TRUE(press(107, kKeyF2));
  EXPECT_EQ(s.znMode, 107);
  EXPECT_EQ(std::vector<int>({t.ftCur[0], t.ftCur[1], t.ftCur[2]}), std::vector<int>({5, 6, 7}));
}

}  // namespace step_keys_test

namespace step_keys_test {

TEST_F(StepKeys, ThePickedObjectIsListedByF2AndJudgedByF3InMode19) {
  t.l_znak1 = 4;
  t.l_rac = 2;
  w.stepPickedName = "v~ZNS00012";
  // Only a pick shown and not yet released is listed.
  takeBoxes();
  EXPECT_TRUE(press(19, kKeyF2));
  // The name alone is not enough: while stepPickShown is false the key is taken without a listing.
  EXPECT_TRUE(takeBoxes().empty());
  w.stepPickShown = true;
  EXPECT_TRUE(press(19, kKeyF2));
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1});
  // Searching backwards from position 0 can only match at the very start, so this checks the
  // beginning of the text; the rest of the listing may grow.
  EXPECT_EQ(lastBoxText().rfind("Name=<v~ZNS00012>\nl_znak1=4\nl_zpodv=", 0), 0u) << lastBoxText();
  EXPECT_NE(lastBoxText().find("\nl_rac=2\n"), std::string::npos);
  EXPECT_EQ(s.znMode, 19);
  // F3 goes on with signs and plates only.
  struct Case {
    const char* name;
    int modeAfter;
    std::vector<int> boxes;
  } cases[] = {{"v~RAC00001", 19, {273}}, {"v~ZNS00001", 112, {}}, {"v~TAP00003", 112, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w.stepPickedName = k.name;
    // Set for every row, because a row before it may have changed the flag.
    w.lamps.lampMarksShown = true;  // no lamp file is read again
    takeBoxes();
    EXPECT_TRUE(press(19, kKeyF3));
    EXPECT_EQ(s.znMode, k.modeAfter);
    EXPECT_EQ(takeBoxes(), k.boxes);
  }
}

}  // namespace step_keys_test
