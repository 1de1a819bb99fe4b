// Return in the sign editor, a table per mode: the pending values and the
// dialog's scripted answer in, the next mode, the table rows, the codes,
// the files and the messages out; then what the scene builders read back
// of a sign and a street name given by Return.
#include <manipulators/SignReturnKey.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <osg/Group>
#include <osg/MatrixTransform>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignLamps.h>
#include <manipulators/SignNames.h>
#include <manipulators/SignPointClicks.h>

#include <manipulators/SignFunctionKeys.h>
#include <scene/TaggedFile.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "sign_context_fixture.h"
#include <scene/SignCodec.h>
#include "streets/PlanFiles.h"
#include "things/ThingFiles.h"
#include "three_signs.h"

namespace {

using namespace signedit;

// The size test comes first because the subtraction is unsigned: with a text shorter than the
// ending it would wrap round to a huge start position, and compare would throw instead of
// returning false.
bool rkEndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Only the direct children of the group are looked at, so a node nested deeper does not count.
// Each comparison adds 0 or 1.
int rkCountNamed(osg::Group* g, const std::string& name) {
  int n = 0;
  for (unsigned i = 0; i < g->getNumChildren(); ++i) n += g->getChild(i)->getName() == name;
  return n;
}

class ReturnKey : public signtest::SignContextTest {
 protected:
  // Puts the models group under root, so a search from root also reaches the placed models. The
  // tables that later remove root's children from index 1 on rely on the first child staying.
  void SetUp() override {
    PlanTest::SetUp();
    root->addChild(models.get());
  }
  // A dialog program that copies the answer file given (when there is
  // one) to the dialog's answer file.
  void dialog(const std::string& program, const std::string& answerFile, const std::string* answer) {
    // A null answer deletes the answer.txt that an earlier call may have left; otherwise the
    // script would copy the old answer again. The bare file names here and in the script need the
    // test to run with the folder as its working directory.
    if (answer) ASSERT_TRUE(folder.write("answer.txt", *answer));
    else std::remove("answer.txt");
    // The script exits with 0 whether or not it copied anything, so a missing answer looks like a
    // dialog closed normally without a result. It does not touch an answer file that is already
    // there.
    ASSERT_TRUE(folder.write(program, "#!/bin/sh\n[ -f answer.txt ] && cp answer.txt " + answerFile + "\nexit 0\n"));
    ::chmod((folder / program).c_str(), 0755);
  }
  bool press() { return znReturnKey(c); }
  // stn2 holds the index of a name's last byte in the shared pool stnm, so a name starts one past
  // the end of the name before it. With "Lenina" and "Mira" the ends are 5 and 9: name 1 starts at
  // 6 and has 9 - 6 + 1 = 4 bytes.
  std::string name(int n) const {
    const int first = n == 0 ? 0 : t.stn2[n - 1] + 1;
    return t.stnm.substr(first, t.stn2[n] - first + 1);
  }
  // The bounds reach far beyond the codes the tables expect, from -950 to 999, so an unwanted code
  // of either sign shows up in the comparison too.
  std::vector<std::int16_t> codes(int seg) const {
    std::vector<std::int16_t> out;
    planedit::znCollectStreetCodes(t, seg, -32000, 32000, 100, out);
    return out;
  }
};

TEST_F(ReturnKey, AModeWithoutAConfirmationIsHandledAndChangesNothing) {
  struct Case {
    const char* what;
    int mode, after;
  } cases[] = {
      {"idle", 0, 0},
      {"a placement step", 3, 3},
      {"a tree zone without a mark goes back to picking", 111, 110},
      {"a drawn line not chosen", 105, 105},
      {"a sign place without a pending sign", 6, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    s.znMode = k.mode;
    s.znFreePlacement = 0;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    // Both counters hold the index of the last used row, so -1 is an empty table. They are not
    // reset between the cases, so a row stored by one case would fail the later ones as well.
    EXPECT_EQ(t.l_znak1, -1);
    EXPECT_EQ(t.l_nob, -1);
    EXPECT_TRUE(takeBoxes().empty());
  }
}

// --- trees, drawn lines, object groups, wires, kiosks -----------------------

TEST_F(ReturnKey, TheOtherModesCommitWhatTheyPrepared) {
  // Tree rows: appended with the current tree set, full at 200.
  w.line.x1 = 1, w.line.y1 = 2, w.line.x2 = 3, w.line.y2 = 4;
  // The current tree set must be copied into the new row: position 5 is given a value here and
  // looked for in r[5] below.
  t.ftCur[5] = 7;
  s.znMode = 109;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 107);
  ASSERT_EQ(t.l_ft, 0);
  EXPECT_EQ(t.ftTable[0].x2, 3.0f);
  EXPECT_EQ(t.ftTable[0].r[5], 7);
  // The counter is the index of the last row, so 199 means that all 200 rows are taken. Return
  // then leaves the mode for 0 with box 55 and the counter stays as it is.
  t.l_ft = 199;
  s.znMode = 109;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(t.l_ft, 199);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});

  // Drawn lines: the polyline's pieces appended to ".ld1", the list emptied.
  w.drawn.drwKind = 2;
  // Two pieces need three points, kept at indices 1 to 3. Return writes (0, 0)-(10, 0) and (10,
  // 0)-(10, 10), so the second record ends at (10, 10). An emptied list has the count -1.
  w.drawn.drwCount = 2;
  w.drawn.drwX[1] = 0, w.drawn.drwY[1] = 0;
  w.drawn.drwX[2] = 10, w.drawn.drwY[2] = 0;
  w.drawn.drwX[3] = 10, w.drawn.drwY[3] = 10;
  w.line.firstPoint = true;
  s.znMode = 87;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(w.drawn.drwCount, -1);
  EXPECT_FALSE(w.line.firstPoint);
  std::string ld1;
  ASSERT_TRUE(kvo::readFile("Scene000.ld1", ld1));
  const std::vector<DrawnLineRecord> lines = decodeDrawnLines(false, ld1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].x2, 10.0f);
  EXPECT_EQ(lines[1].y2, 10.0f);
  EXPECT_EQ(lines[1].kind, 2);

  // The drawn line picked for deletion goes from its file.
  w.drawnFile = 1;
  // This step works on the file the previous step wrote: of its two records one remains. The
  // choice goes back to 0, the value for nothing chosen, so a second Return would not delete
  // another line.
  w.drawnDelChoice = 1;
  s.znMode = 105;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(w.drawnDelChoice, 0);
  ASSERT_TRUE(kvo::readFile("Scene000.ld1", ld1));
  EXPECT_EQ(decodeDrawnLines(false, ld1).size(), 1u);

  // The object group left: the chosen object forgotten.
  w.curObjectName = "v~CMS00003";
  s.znMode = 50;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 47);
  EXPECT_EQ(w.curObjectName, "Nothing");

  // A suspended sign's wire: a node named after the object on the root.
  w.curObjectName = "v~ZNP00002";
  // The object name had to be set again above because leaving mode 50 reset it to "Nothing", and
  // the wire's node takes its name from it.
  w.wire.post1X = 0, w.wire.post2X = 20;
  s.znMode = 44;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 20);
  EXPECT_EQ(rkCountNamed(root.get(), "v~ZNP00002"), 1);

  // Kiosks: the marked area's placed footprints go, the rest stay.
  for (float x : {5.0f, 50.0f}) {
    // Both footprints lie at y = 5, one at x = 5 and one at x = 50. The area marked below is the
    // square from (0, 0) to (10, 10), so only the first falls inside it and one node must be left.
    osg::ref_ptr<osg::MatrixTransform> put = new osg::MatrixTransform(osg::Matrixd::translate(x, 5, 0));
    put->setName("^put^kioafs");
    put->addChild(znMakeMarkGeode(1, 1, 1).get());
    models->addChild(put.get());
  }
  SignHandlerWork& h = w.handler;
  h.delA[0] = 0, h.delA[1] = 0, h.delB[0] = 10, h.delB[1] = 0;
  h.delC[0] = 10, h.delC[1] = 10, h.delD[0] = 0, h.delD[1] = 10;
  h.delClicks = 4;
  s.znMode = 35;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 30);
  EXPECT_EQ(rkCountNamed(models.get(), "^put^kioafs"), 1);
  // The click count and the corners are cleared with the deletion, so the next area starts from
  // its first corner.
  EXPECT_EQ(h.delClicks, 0);
  EXPECT_EQ(h.delC[0], 0.0f);
  s.znMode = 33;
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 0);
  EXPECT_TRUE(takeBoxes().empty());
}

// --- lane and centre-line codes --------------------------------------------

TEST_F(ReturnKey, LaneModesPutTheLettersCodesOrRefuseThem) {
  struct Case {
    const char* what;
    int mode;
    int letter;
    int endA, endB;     // c1st, c2st of the segment
    // The segment runs from (0, 0) to (100, 0), so a point at y = 10 is on its left and gives a
    // positive code, and one at y = -10 is on its right and gives a negative one: 'l' becomes 950
    // or -950. At y = 0 there is no side to choose, and Return refuses with box 55.
    double px, py;      // the first picked point
    bool has999;
    int after;
    std::vector<std::int16_t> codes;
    std::vector<int> boxes;
    // Rows that leave this out expect 0. Only the '|' row sets it: that letter changes the
    // segment's kind to 3 besides adding code 998.
    int t2st = 0;
  } cases[] = {
      {"d needs end 2 to meet a junction", 80, 'd', 1, 0, 50, 10, false, 80, {}, {219}},
      {"d with the junction at end 2", 80, 'd', 0, 1, 50, 10, false, 0, {902}, {}},
      {"e needs end 1", 80, 'e', 0, 1, 50, 10, false, 80, {}, {219}},
      {"k at end 1", 80, 'k', 1, 0, 50, 10, false, 0, {909}, {}},
      {"l left of the segment", 80, 'l', 0, 0, 50, 10, false, 0, {950}, {}},
      {"l right of the segment", 80, 'l', 0, 0, 50, -10, false, 0, {-950}, {}},
      {"} is refused in the lane mode", 80, '}', 0, 0, 50, 10, false, 80, {}, {217}},
      {"z: a plain extra lane on the picked side", 80, 'z', 0, 0, 50, 10, false, 0, {910}, {}},
      {"z on the other side", 80, 'z', 0, 0, 50, -10, false, 0, {-910}, {}},
      {"a point on the segment's line has no side", 80, 'z', 0, 0, 50, 0, false, 80, {}, {55}},
      {"| marks the segment", 64, '|', 0, 0, 50, 10, false, 0, {998}, {}, 3},
      {"{ puts 997", 77, '{', 0, 0, 50, 10, false, 0, {997}, {}},
      {"{ beside 999 is refused but leaves the mode", 83, '{', 0, 0, 50, 10, true, 0, {999}, {216}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    const int seg = addSegment(0, 0, 100, 0);
    // A value other than 0 stands for a junction at that end. Letter 'd' looks at end 2 and 'e' at
    // end 1, so the rows with the junction at the opposite end are refused with box 219 and the
    // mode stays.
    t.c1st[seg] = static_cast<std::int16_t>(k.endA);
    t.c2st[seg] = static_cast<std::int16_t>(k.endB);
    if (k.has999) {
      ASSERT_TRUE(planedit::znAddStreetCode(t, seg, 999));
    }
    w.line = LinePick{};
    w.line.seg = seg;
    w.line.x1 = k.px;
    w.line.y1 = k.py;
    w.line.firstPoint = true;
    // The letter, the lawn code and the lawn byte are separate pending values with -1 for none.
    // They are all cleared first, so that only the letter of this case is waiting when Return is
    // pressed.
    w.laneCodeLetter = -1, w.laneLawnCode = -1, w.laneLawnByte = -1;
    w.laneCodeLetter = k.letter;
    s.znMode = k.mode;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(codes(seg), k.codes);
    EXPECT_EQ(takeBoxes(), k.boxes);
    EXPECT_EQ(t.t2st[seg], k.t2st);
    // The picked point survives exactly when the mode does, so that the user can go on from it
    // after a refusal. The '{' beside 999 is the exception among the refusals: box 216 appears,
    // but the mode goes to 0 and the point is dropped.
    EXPECT_EQ(w.line.firstPoint, k.after == k.mode);
  }
}

TEST_F(ReturnKey, TheLawnGoesOnTheSegmentExceptItsCodeBesideACut) {
  struct Case {
    const char* what;
    int mode;
    // The code and the byte are independent, and -1 in either means leave it alone. In mode 64 the
    // code 955 takes the place of 960, while in mode 83 the old 960 stays and only the byte is
    // written.
    std::int16_t oldLawn, lawnCode;
    std::int8_t lawnByte;
    std::vector<std::int16_t> codes;
    std::uint8_t t3;
  } cases[] = {
      {"a new lawn code", 80, -1, 955, 4, {955}, 4},
      {"a lawn code replaces the old one, the byte stays", 64, 960, 955, -1, {955}, 0},
      {"beside a cut only the byte", 83, 960, 955, 7, {960}, 7},
      {"no lawn: code and byte stay", 77, -1, -1, -1, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    const int seg = addSegment(0, 0, 100, 0);
    if (k.oldLawn > 0) {
      ASSERT_TRUE(planedit::znAddStreetCode(t, seg, k.oldLawn));
    }
    const std::uint8_t t3Before = t.t3st[seg];
    w.line = LinePick{};
    w.line.seg = seg;
    w.laneCodeLetter = -1, w.laneLawnCode = -1, w.laneLawnByte = -1;
    w.laneLawnCode = k.lawnCode;
    w.laneLawnByte = k.lawnByte;
    s.znMode = k.mode;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, 0);
    EXPECT_EQ(codes(seg), k.codes);
    // With a pending byte of -1 the segment must keep the byte it had before Return, so the value
    // saved above is compared and the t3 column of that row is not read.
    EXPECT_EQ(t.t3st[seg], k.lawnByte >= 0 ? k.t3 : t3Before);
    EXPECT_TRUE(takeBoxes().empty());
  }
}

TEST_F(ReturnKey, TheCentreLineChangeAnswerChoosesTheNextMode) {
  struct Case {
    const char* what;
    int mode;
    // The picks are x positions on a segment 100 long. 30 and 70 cut it into 0-30, 30-70 and
    // 70-100, hence three segments; 30 and 35 leave a piece of only 5, which is refused with mode
    // 72 and the network unchanged.
    double ax, bx;  // picks along the one segment
    int after, segments, t2st;
  } cases[] = {
      {"a piece cut out", 64, 30, 70, 0, 3, 0},
      {"a piece too short", 64, 30, 35, 72, 1, 0},
      {"the kind of the whole segment", 80, 30, 70, 0, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    const int seg = addSegment(0, 0, 100, 0);
    ASSERT_TRUE(planedit::plMakeUref(t));
    w.line = LinePick{};
    w.line.seg = w.line.seg2 = seg;
    w.line.end = 1;
    w.line.end2 = 2;
    w.line.cx = k.ax;
    w.line.refX = k.bx;
    w.laneCodeLetter = -1, w.laneLawnCode = -1, w.laneLawnByte = -1;
    // In this dialog answer the field carries the number of a line kind, not a character. In mode
    // 80 the whole segment takes kind 1; after a cut the original segment number still has kind 0.
    w.laneCodeLetter = 1;
    auto preview = new osg::MatrixTransform;
    preview->setName("tmp_cenlin");
    root->addChild(preview);
    s.znMode = k.mode;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(t.l_st, k.segments);
    EXPECT_EQ(t.t2st[seg], k.t2st);
    // The preview goes only when the change is finished. In mode 72 it has to stay on the root,
    // because the picks are still being worked on.
    EXPECT_EQ(rkCountNamed(root.get(), "tmp_cenlin"), k.after == 0 ? 0 : 1);
    // Empties the recorded messages without checking them, so that they are not counted against
    // the next case.
    takeBoxes();
    root->removeChild(preview);
  }
}

// --- routes ------------------------------------------------------------------

TEST_F(ReturnKey, TramRoutesCheckTheSegmentBeforeItJoins) {
  struct Case {
    const char* what;
    bool tram;
    int mode, selected;
    // -1 is a segment without a marking, so 0 already blocks a tram.
    std::int8_t marking;
    // The rows stand on both sides of the limit: 59 lets a tram through and 60 is refused with box
    // 225. A bus is accepted even with 99.
    std::uint8_t lawn;
    int after;
    std::vector<int> boxes;
  } cases[] = {
      {"tram over a marked segment", true, 25, 1, 0, 0, 25, {224}},
      {"tram over a lawn", true, 26, 1, -1, 60, 26, {225}},
      {"tram over a free segment", true, 25, 1, -1, 59, 26, {}},
      {"bus: no check", false, 25, 1, 0, 99, 26, {}},
      {"nothing chosen", true, 25, 0, 0, 0, 26, {}},
      {"mode 26 stays", false, 26, 0, 0, 0, 26, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    const int seg = addSegment(0, 0, 100, 0);
    ASSERT_TRUE(planedit::plMakeUref(t));
    t.t2st[seg] = k.marking;
    t.t3st[seg] = k.lawn;
    s.znRouteShowOn = k.tram ? 1 : 0;
    w.handler.route = RouteState{};
    w.handler.route.tram = k.tram;
    w.handler.route.current = 3;
    w.handler.route.selected = k.selected;
    s.znMode = k.mode;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(takeBoxes(), k.boxes);
    // The route joins only when a segment was chosen and no message came. With nothing chosen the
    // mode still moves from 25 to 26, so the mode alone does not show whether the segment joined.
    const bool joined = k.selected > 0 && k.boxes.empty();
    EXPECT_EQ(znSegmentHasRoute(t, k.tram, seg, 3), joined);
  }
}

// --- free objects ------------------------------------------------------------

TEST_F(ReturnKey, AFreeObjectIsStoredWithTheNumberOfItsModelFile) {
  struct Case {
    const char* what;
    std::string file;
    // These are indices of the last row, not counts. From 1498 and 1499 a row is still added, but
    // reaching index 1500 also ends the mode and switches free placement off with box 92. From
    // 1502 nothing is added.
    int lastBefore;
    int lastAfter, after;
    std::vector<int> boxes;
    unsigned char allowedAfter;
  } cases[] = {
      {"the first object", "00012_tree.ive", -1, 0, 3, {}, 1},
      {"the 1500th", "00012.ive", 1498, 1499, 3, {}, 1},
      {"index 1500: stored, free placement off", "00007.ive", 1499, 1500, 0, {92}, 0},
      {"beyond the table: not stored", "00007.ive", 1502, 1502, 0, {92}, 0},
      {"a file name without five digits is refused", "0012a.ive", -1, -1, 6, {55}, 1},
      {"a short number is refused", "1234.ive", -1, -1, 6, {55}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearObjects();
    t.l_nob = k.lastBefore;
    s.znFreePlacementAllowed = 1;
    s.znFreePlacement = 1;
    // F8 at the mark with the dialog's answer: library 4, angle 92, scale
    // 1.5, height 1, visibility 250, also on the plan.
    {
      // The pending object is made by the real F8 path rather than set field by field, so the test
      // also covers what F8 hands over to Return. Mode 6 without a message is the state Return
      // needs.
      objecttest::ObjectLibrary library(folder, 4, k.file);
      library.dialog(objecttest::objectAnswer(4, k.file, 92, 1.5, 1, "", 0, 0, false, 250, true));
      s.znSignX = 10.5;
      s.znSignY = 19;
      s.znMode = 5;
      ASSERT_TRUE(znFunctionKey(c, kKeyF8));
      ASSERT_EQ(s.znMode, 6);
      ASSERT_TRUE(takeBoxes().empty());
    }
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(t.l_nob, k.lastAfter);
    EXPECT_EQ(takeBoxes(), k.boxes);
    // Other refusals use box 55 too, such as a full tree table, so the text is compared to be sure
    // that the file name was the reason. In "0012a.ive" the fifth character is a letter and in
    // "1234.ive" it is the dot.
    if (k.boxes == std::vector<int>{55}) {
      EXPECT_TRUE(rkEndsWith(lastBoxText(), "ZNMAN02: c_nob_file (first 5)"));
    }
    EXPECT_EQ(s.znFreePlacementAllowed, k.allowedAfter);
    if (k.lastAfter > k.lastBefore) {
      const planedit::ObjectEntry& e = t.nob[k.lastAfter];
      EXPECT_EQ(e.nameInd, std::stoi(k.file.substr(0, 5)));
      EXPECT_EQ(e.b, 1);
      EXPECT_EQ(e.d, 4);
      EXPECT_FLOAT_EQ(e.x, 10.5f);
      EXPECT_FLOAT_EQ(e.y, 19.0f);
      EXPECT_FLOAT_EQ(e.z, 1.0f);
      EXPECT_FLOAT_EQ(e.a, 92.0f);
      EXPECT_FLOAT_EQ(e.s, 1.5f);
      EXPECT_FLOAT_EQ(e.l, 250.0f);
    }
  }
}

// --- ordinary signs ----------------------------------------------------------

TEST_F(ReturnKey, AnOrdinarySignTakesItsRowAndItsPoleMarker) {
  struct Case {
    const char* what;
    bool barred;  // free placement on but barred
    signed char pole;
    // The segment is 100 long, so 20 is nearer end 1 and 80 nearer end 2; the stored row must name
    // that end.
    double y;  // along the segment from (0, 0) to (0, 100)
    int lastBefore, lastAfter, after;
    std::vector<int> boxes;
    std::uint8_t end;
  } cases[] = {
      {"near end 1 on a standard pole", false, 0, 20, -1, 0, 3, {}, 1},
      {"near end 2 on a temporary pole", false, -1, 80, -1, 0, 3, {}, 2},
      {"free placement barred: still a sign", true, 0, 20, -1, 0, 3, {}, 1},
      {"the next to last row", false, 0, 20, 1497, 1498, 3, {}, 1},
      {"the last row: stored, the table full", false, 0, 20, 1498, 1499, 0, {20}, 1},
      {"a full table stores nothing", false, 0, 20, 1499, 1499, 0, {20}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    t.clearFamilies();
    const int seg = addSegment(0, 0, 0, 100);
    // The rows already present are numbered 0 to lastBefore, so the new sign must get lastBefore +
    // 1. With 1497 as the last row the new one has index 1498 and number 1498.
    for (int i = 0; i <= k.lastBefore; ++i) t.znak1[i].nom = static_cast<std::int16_t>(i);
    t.l_znak1 = k.lastBefore;
    // Clears the pole markers of the earlier cases but keeps the root's first child. Without this
    // the count of "^~" nodes below would grow from case to case.
    root->removeChildren(1, root->getNumChildren() - 1);
    s.znFreePlacementAllowed = k.barred ? 0 : 1;
    s.znFreePlacement = k.barred ? 1 : 0;
    s.znSignPlaced = 1;
    s.znSignX = 5;
    s.znSignY = k.y;
    s.znSignAngle = 270;
    s.znSignSegment = seg;
    s.znPostBaseZ = -0.5;
    s.znPendingPoleKind = k.pole;
    s.znCurSignGroup = 2;
    s.znCurSignIndex = 1;
    s.znMode = 6;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(t.l_znak1, k.lastAfter);
    EXPECT_EQ(takeBoxes(), k.boxes);
    // The pending sign is dropped only when the table is full and the mode goes to 0. In mode 3 it
    // stays placed.
    EXPECT_EQ(s.znSignPlaced, k.after == 0 ? 0 : 1);
    EXPECT_EQ(t.l_nob, -1);
    // The full table has no new row to look at; the end column of that case is not read.
    if (k.lastAfter == k.lastBefore) continue;
    EXPECT_EQ(rkCountNamed(root.get(), "^~"), 1);
    const planedit::SignEntry& e = t.znak1[k.lastAfter];
    EXPECT_EQ(e.x, 5.0f);
    EXPECT_EQ(e.y, static_cast<float>(k.y));
    EXPECT_EQ(e.z, -0.5f);
    EXPECT_EQ(e.a, 270.0f);
    EXPECT_EQ(e.s, seg);
    EXPECT_EQ(e.k, 1);
    EXPECT_EQ(e.g1, 2);
    EXPECT_EQ(e.n1, 1);
    EXPECT_EQ(e.b, k.end);
    // The cast makes a temporary pole compare as -1 even if the field's own type is unsigned,
    // where it would read as 255.
    EXPECT_EQ(static_cast<signed char>(e.r), k.pole);
    EXPECT_EQ(e.nom, k.lastBefore + 1);
  }
}

TEST_F(ReturnKey, ASignConfirmedByReturnIsReadBackByTheSceneBuilder) {
  const int seg = addSegment(0, 0, 0, 100);
  ASSERT_TRUE(planedit::plMakeUref(t));
  // The choice dialog's answer for the pending sign: three signs.
  ASSERT_TRUE(folder.write("zntemp00.txt", "3\n"));
  // The first file gives the number of signs and this one their rows. Return reads them when it
  // stores the sign, so both must be there before the key is pressed.
  ASSERT_TRUE(folder.write("zntemp01.txt", signtest::kThreeSigns));
  s.znSignPlaced = 1;
  s.znSignX = 5;
  s.znSignY = 80;
  s.znSignAngle = 90;
  s.znSignSegment = seg;
  s.znCurSignGroup = 4;
  s.znCurSignIndex = 17;
  s.znMode = 6;
  ASSERT_TRUE(press());
  ASSERT_EQ(t.l_znak1, 0);
  ASSERT_TRUE(planedit::plFillZref(t));

  // The table goes through the plan's writer and the scene builder's own parser, so a layout on
  // which the two disagree fails here. The parser also needs the number of segments. The sign at y
  // = 80 must come back with end 2.
  const kvo1make::Parsed<kvo1make::SignFile> parsed = kvo1make::parseSignFile(planedit::makeSignFile(t), t.l_st);
  ASSERT_TRUE(parsed.ok());
  const kvo1make::SignFile& signs = parsed.file;
  ASSERT_EQ(signs.posts.size(), 1u);
  const kvo1make::SignPostRecord& p = signs.posts[0];
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, 80.0f);
  EXPECT_EQ(p.a, 90.0f);
  EXPECT_EQ(p.segment, seg);
  signtest::expectThreeSigns(p);
  EXPECT_EQ(p.end, 2);
  EXPECT_EQ(p.number, t.znak1[0].nom);
}

// --- lamps -------------------------------------------------------------------

std::string rkLampFile() {
  // The head is 8 bytes, tag and count. Each record has 4 + 4 + 4 + 2 + 2 + 4 = 20 bytes and
  // starts with x and y, so the second one begins at byte 28 and the file is 48 bytes long.
  std::string out;
  kvo::ByteWriter b(out);
  b.i32(kvo1make::kSceneFileTag);
  b.i32(2);
  for (int k = 0; k < 2; ++k) {
    b.f32(10.0f * k);
    b.f32(5.0f);
    b.i32(7);
    b.i16(static_cast<std::int16_t>(k + 1));
    b.i16(3);
    b.i32(9);
  }
  return out;
}

TEST_F(ReturnKey, AMovedLampIsWrittenToTheLampFile) {
  struct Case {
    const char* what;
    bool file;
    // Counted from 0: 1 is the second lamp, and 5 lies beyond the two records in the file.
    int lamp;
    int after;
    bool moved;
  } cases[] = {
      {"the second lamp moved", true, 1, 37, true},
      {"no lamp file: the lamp stays", false, 1, 39, false},
      {"a lamp past the file's count", true, 5, 39, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string before = rkLampFile();
    if (k.file)
      ASSERT_TRUE(folder.write("Scene000.fnr", before));
    else
      std::remove("Scene000.fnr");
    // A fresh state keeps lamps loaded in an earlier case from standing in for the file of this
    // one.
    w.lamps = LampState{};
    w.wire.selectedPost = k.lamp;
    osg::ref_ptr<osg::Group> holder = new osg::Group;
    w.curMarker = new osg::MatrixTransform(osg::Matrixd::translate(40, 60, 0));
    holder->addChild(w.curMarker.get());
    models->addChild(holder.get());
    s.znMode = 39;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(takeBoxes().empty(), k.moved);
    std::string after;
    if (k.file) {
      ASSERT_TRUE(kvo::readFile("Scene000.fnr", after));
    }
    if (k.moved) {
      ASSERT_EQ(after.size(), before.size());
      // Bytes 28 to 35 are x and y of the second lamp and take the marker's position (40, 60).
      // Everything before and after them must be the same as before, so the other fields and the
      // first lamp are not rewritten with new values.
      kvo::ByteReader r(std::string_view(after).substr(28));
      EXPECT_EQ(r.f32(), 40.0f);
      EXPECT_EQ(r.f32(), 60.0f);
      EXPECT_EQ(after.substr(0, 28), before.substr(0, 28));
      EXPECT_EQ(after.substr(36), before.substr(36));
      // getChildIndex returns the number of children when the node is not among them, so equality
      // means that the holder is gone. In the refused cases below the index must be smaller.
      EXPECT_EQ(models->getChildIndex(holder.get()), models->getNumChildren()) << "the preview left";
      EXPECT_EQ(rkCountNamed(root.get(), "^fnr"), 1);
    } else {
      if (k.file) {
        EXPECT_EQ(after, before);
      }
      EXPECT_LT(models->getChildIndex(holder.get()), models->getNumChildren());
      models->removeChild(holder.get());
    }
    root->removeChildren(1, root->getNumChildren() - 1);
  }
}

// --- street names ------------------------------------------------------------

class ReturnKeyNames : public ReturnKey {
 protected:
  void SetUp() override {
    ReturnKey::SetUp();
    // Two streets: a, b along y = 0 and c, d along y = 200.
    a = addSegment(0, 0, 100, 0);
    b = addSegment(100, 0, 200, 0);
    cc = addSegment(0, 200, 100, 200);
    d = addSegment(100, 200, 200, 200);
    ASSERT_TRUE(planedit::plMakeUref(t));
    t.l_stn = 0;
    // -2 marks the segments of the street now waiting for a name, and l_stn is the index that name
    // will get. A segment with neither a name nor a mark has -1.
    t.stid[a] = t.stid[b] = -2;
    s.znMode = 8;
  }
  int a = 0, b = 0, cc = 0, d = 0;
};

TEST_F(ReturnKeyNames, TheNameGoesToTheMarkedStreetAndTheNextStreetIsMarked) {
  struct Case {
    const char* what;
    std::string answer;
    bool kwm;
    std::string stored;
  } cases[] = {
      {"a name with its line end", "Lenina\n", true, "Lenina"},
      {"a CRLF line end", "Lenina\r\n", true, "Lenina"},
      {"no line end: nothing dropped", "Mira", true, "Mira"},
      {"Windows-1251 bytes as they are", "\xcb\xe5\xed\xe8\xed\xe0\r\n", false, "\xcb\xe5\xed\xe8\xed\xe0"},
      {"only the first line, 59 bytes at most", std::string(70, 'x') + "\nsecond\n", true, std::string(59, 'x')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNames();
    t.l_stn = 0;
    t.stid[a] = t.stid[b] = -2;
    s.znMode = 8;
    s.znUseKwm06 = k.kwm ? 1 : 0;
    dialog(k.kwm ? "kwm06.exe" : "kwb06.exe", "kwb06.txt", &k.answer);
    // Only the program the flag selects is left on disk, so starting the wrong one cannot succeed.
    // Both programs answer in kwb06.txt.
    std::remove(k.kwm ? "kwb06.exe" : "kwm06.exe");
    models->removeChildren(0, models->getNumChildren());
    EXPECT_TRUE(press());
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(s.znMode, 8);
    EXPECT_EQ(t.stid[a], 0);
    EXPECT_EQ(t.stid[b], 0);
    EXPECT_EQ(name(0), k.stored);
    // max_stnm is the index of the last used byte in the pool, so "Lenina" gives 5 and an empty
    // pool is -1.
    EXPECT_EQ(t.max_stnm, static_cast<int>(k.stored.size()) - 1);
    EXPECT_EQ(t.l_stn, 1);
    EXPECT_EQ(t.stid[cc], -2);
    EXPECT_EQ(t.stid[d], -2);
    // The group was emptied before the key was pressed, so these nodes come from this press: two
    // for each name, as many as there are segments in either street.
    EXPECT_EQ(rkCountNamed(models.get(), "2^"), 2);
    EXPECT_EQ(rkCountNamed(models.get(), "1^"), 2);
    EXPECT_TRUE(w.streetsNamed);
  }
}

TEST_F(ReturnKeyNames, TheLastStreetNamedEndsNaming) {
  std::string first = "Lenina\n", second = "Mira\n";
  dialog("kwm06.exe", "kwb06.txt", &first);
  ASSERT_TRUE(press());
  ASSERT_EQ(s.znMode, 8);
  dialog("kwm06.exe", "kwb06.txt", &second);
  ASSERT_TRUE(press());
  EXPECT_EQ(s.znMode, 9);
  EXPECT_EQ(s.znStreetNameSel, 1);
  EXPECT_EQ(t.stid[cc], 1);
  EXPECT_EQ(t.stid[d], 1);
  EXPECT_EQ(name(0), "Lenina");
  EXPECT_EQ(name(1), "Mira");
  // No unnamed street is left, so the counter stays on the last name instead of moving on to index
  // 2.
  EXPECT_EQ(t.l_stn, 1);
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(ReturnKeyNames, ACancelOrAFullTableLeavesTheNamesAsTheyWere) {
  struct Case {
    const char* what;
    const char* answer;  // null: the dialog writes nothing
    bool program;
    // Index of the last used byte, with 25000 as the highest allowed. "Lenina" has 6 bytes: from
    // 24994 it ends at exactly 25000 and fits, from 24995 it would end at 25001 and is refused
    // with box 34.
    int poolBefore;
    int lastName;
    bool marked;
    int after;
    std::vector<int> boxes;
    bool named;  // the marked street took the name
  } cases[] = {
      {"an empty answer is a cancel", "", true, -1, 0, true, 8, {}, false},
      {"an empty line is a cancel", "\r\n", true, -1, 0, true, 8, {}, false},
      {"no answer file", nullptr, true, -1, 0, true, 8, {}, false},
      {"no dialog program", "Lenina\n", false, -1, 0, true, 8, {1}, false},
      {"the name does not fit the pool", "Lenina\n", true, 24995, 0, true, 0, {34}, false},
      {"the name fills the pool exactly", "Lenina\n", true, 24994, 0, true, 8, {}, true},
      {"nothing marked: nothing appended", "Lenina\n", true, -1, 0, false, 8, {}, false},
      {"the name table full for the next street", "Lenina\n", true, -1, 1000, true, 0, {29}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNames();
    t.l_stn = k.lastName;
    t.max_stnm = k.poolBefore;
    // The new name starts right after the end of the name before it, so that end has to agree with
    // the pool. Without this line, the case with index 1000 would have a previous end that does
    // not match.
    if (k.lastName > 0) t.stn2[k.lastName - 1] = static_cast<std::int16_t>(k.poolBefore);
    if (k.marked) t.stid[a] = t.stid[b] = -2;
    s.znMode = 8;
    s.znUseKwm06 = 1;
    if (k.program) {
      std::string answer = k.answer ? k.answer : "";
      dialog("kwm06.exe", "kwb06.txt", k.answer ? &answer : nullptr);
    } else {
      std::remove("kwm06.exe");
    }
    EXPECT_TRUE(press());
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(takeBoxes(), k.boxes);
    if (k.boxes == std::vector<int>{1}) {
      EXPECT_TRUE(rkEndsWith(lastBoxText(), "kwm06.exe"));
    }
    // A named segment holds the index of its name. After a cancel the mark -2 stays, so Return can
    // be pressed again for the same street.
    const std::int16_t expectA = k.named ? static_cast<std::int16_t>(k.lastName) : (k.marked ? -2 : -1);
    EXPECT_EQ(t.stid[a], expectA);
    EXPECT_EQ(t.stid[b], expectA);
    EXPECT_EQ(t.max_stnm, k.named ? k.poolBefore + 6 : k.poolBefore);
    // The counter moves on only when another street was marked. With index 1000 the name itself is
    // stored, but there is no room for a following one: box 29, mode 0 and the counter unchanged.
    EXPECT_EQ(t.l_stn, k.named && k.after == 8 ? k.lastName + 1 : k.lastName);
  }
}

TEST_F(ReturnKeyNames, ANameGivenByReturnIsReadBackFromTheNameFile) {
  std::string first = "\xcb\xe5\xed\xe8\xed\xe0\n", second = "Mira\r\n";
  dialog("kwm06.exe", "kwb06.txt", &first);
  ASSERT_TRUE(press());
  dialog("kwm06.exe", "kwb06.txt", &second);
  ASSERT_TRUE(press());
  ASSERT_EQ(s.znMode, 9);

  PlSnameTables names;
  int box = 0;
  ASSERT_EQ(plParseSname(planedit::makeStnmFile(t), t.l_st, names, box), 0) << box;
  EXPECT_EQ(names.l_stn, 1);
  for (int seg : {a, b, cc, d}) EXPECT_EQ(names.stid[seg], t.stid[seg]) << seg;
  EXPECT_EQ(names.stn2[0], 5);
  EXPECT_EQ(names.stn2[1], 9);
  // The hex escape of the last byte ends at 'M' because that is not a hex digit. A name starting
  // with a letter from A to F would be taken into the escape and would need a separate literal.
  EXPECT_EQ(names.stnm.substr(0, 10), std::string("\xcb\xe5\xed\xe8\xed\xe0Mira"));
}

TEST(ReturnKeyParse, TheNameFileKeepsItsFirstLineWithoutItsLineEnd) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string name;
  } cases[] = {
      {"", false, ""},
      {"\n", false, ""},
      {"\r\n", false, ""},
      {"A", true, "A"},
      {"Ab\n", true, "Ab"},
      {"Ab\r", true, "Ab"},
      {"Ab\r\nCd\n", true, "Ab"},
      {std::string("A\0b\n", 4), true, "A"},
      {std::string(60, 'z'), true, std::string(59, 'z')},
  };
  for (const Case& k : cases) {
    // A refused answer must not touch the caller's string, so it starts with a value that no case
    // produces.
    std::string name = "old";
    EXPECT_EQ(znParseStreetName(k.bytes, name), k.ok) << k.bytes;
    EXPECT_EQ(name, k.ok ? k.name : "old") << k.bytes;
  }
  EXPECT_EQ(znNobFileNumber("01500x.ive"), 1500);
  EXPECT_EQ(znNobFileNumber("1500"), -1);
  // The first five characters must all be digits. "-1500" is a valid number for ordinary
  // conversion functions, but the minus sign makes it a refusal here.
  EXPECT_EQ(znNobFileNumber("-1500.ive"), -1);
}

}  // namespace

// A line clicked out point by point in modes 85 and 86 and stored by
// Return in mode 87: its pieces, read by the scene builder's reader, are
// the clicked points in order.
TEST_F(ReturnKey, AClickedDrawnLineIsWrittenAsItsPiecesAndReadBack) {
  w.drawn.drwKind = 5;
  w.drawn.drwToLd2 = 0;
  s.znMode = 85;
  // The pairs are the points in click order. Three clicks give two pieces that share the middle
  // point (30, 40), and the mode stays 86, ready for more points, until it is set to 87.
  for (const auto& p : {std::pair<double, double>{-3, 4}, {30, 40}, {30, 80}}) znClickDrawnPoint(c, p.first, p.second);
  EXPECT_EQ(s.znMode, 86);
  znSetMode(s, 87);
  EXPECT_TRUE(press());
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(w.drawn.drwCount, -1);
  const auto pieces = kvo1make::parseDrawnLines(folder.read("Scene000.ld1"), false);
  ASSERT_EQ(pieces.size(), 2u);
  // Each row is x1, y1, x2, y2. The second piece starts where the first ends, which would fail if
  // points were skipped, swapped or written out of order.
  const float expected[2][4] = {{-3, 4, 30, 40}, {30, 40, 30, 80}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pieces[i].type, 5);
    EXPECT_EQ(pieces[i].x1, expected[i][0]);
    EXPECT_EQ(pieces[i].y1, expected[i][1]);
    EXPECT_EQ(pieces[i].x2, expected[i][2]);
    EXPECT_EQ(pieces[i].y2, expected[i][3]);
  }
}
