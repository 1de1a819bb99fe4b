// RAC objects and suspended signs: the dialogs' answers, the flag that must
// stay the same, the end and extra lanes a RAC object goes by, its place on
// the lane, its record as the scene builder reads it back, and the lane
// check of a suspended sign.
#include <manipulators/SignRac.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/SignNames.h>
#include <params/Kvo2ParmClass.h>

#include "marks/MarkFiles.h"
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// Every offset expected below is worked out from this width: half a lane is 1.75, one and a half
// lanes are 5.25.
constexpr double kRacLaneW = 3.5;

// Adds to PlanTest what the tests here share: the path of an answer file and the parameters that
// znRacPlace takes.
class Rac : public PlanTest {
 protected:
  // folder.write takes the bare name while the readers take a full path, so both must lead to the
  // same file in the test's folder.
  std::string answerPath(const char* name) { return folder.path() + "/" + name; }
  // The same object goes into znRacPlace and gives the expected median width, so no test has to
  // fix that number.
  Kvo2ParmClass parm2;
};

// Each row is read under both answer file names, and a read that fails must change nothing in the
// caller's answer.
TEST_F(Rac, AnswerLinesGiveLaneFlagAndModelOrAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    // Counted from 1, as the message box prints it; when it is not 0 the three values after it are
    // not looked at.
    int badLine;  // 0: read
    int lane, flag, model;
  };
  // Lane and flag go by the first character of their line, so "7 lanes" gives 7 and "10" gives
  // flag 1. An empty third line is refused just like an absent one, and "-3" fails because its
  // first character is no digit.
  const std::vector<Case> cases = {
      {"2\n1\n3\n", 0, 2, 1, 3},
      {"0\r\n0\r\n9", 0, 0, 0, 9},        // no end on the last line; type 9 is kept
      {"7 lanes\n10\n1\n", 0, 7, 1, 1},   // only the first character counts
      {"2\nx\n3\n", 0, 2, 0, 3},          // any flag other than '1' is clear
      {"", 1, 0, 0, 0},
      {"A\n1\n3\n", 1, 0, 0, 0},          // a letter is no lane
      {"2\n", 2, 0, 0, 0},
      {"2\n1\n", 3, 0, 0, 0},
      {"2\n1\n\n", 3, 0, 0, 0},
      {"2\n1\n-3\n", 3, 0, 0, 0},
  };
  for (const char* name : {"kwb12.out", "kwb11.out"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.text);
      ASSERT_TRUE(folder.write(name, c.text));
      SignAnswer a;
      a.lane = 55;
      a.flag = 7;
      a.model = 66;
      // Empties the list of boxes shown so far, so that the checks below see only those of the
      // next call.
      takeBoxes();
      const SignAnswerRead r = znReadSignAnswer(answerPath(name), a);
      if (c.badLine == 0) {
        EXPECT_EQ(r, SignAnswerRead::Done);
        EXPECT_EQ(a.lane, c.lane);
        EXPECT_EQ(a.flag, c.flag);
        EXPECT_EQ(a.model, c.model);
        // An answer that was read is removed, so it cannot be taken a second time.
        EXPECT_FALSE(kvo::fileExists(answerPath(name)));
        EXPECT_TRUE(takeBoxes().empty());
      } else {
        EXPECT_EQ(r, SignAnswerRead::Refused);
        EXPECT_EQ(takeBoxes(), std::vector<int>{5});
        EXPECT_NE(lastBoxText().find(std::string(name) + " (" + std::to_string(c.badLine) + " line)"),
                  std::string::npos);
        EXPECT_EQ(a.lane, 55);
        EXPECT_EQ(a.flag, 7);
        EXPECT_EQ(a.model, 66);
      }
    }
  }
  SignAnswer a;
  // The last row written under this name was "2\n1\n-3\n". It is refused again until the file is
  // removed by hand; after that the result is Missing, and no box is shown.
  EXPECT_EQ(znReadSignAnswer(answerPath("kwb12.out"), a), SignAnswerRead::Refused);  // the bad one stays
  std::remove(answerPath("kwb12.out").c_str());
  takeBoxes();
  EXPECT_EQ(znReadSignAnswer(answerPath("kwb12.out"), a), SignAnswerRead::Missing);
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(Rac, FlagOfLaterAnswersMustMatchTheFirstUnlessConfirmed) {
  // 0 means that no flag has been taken yet. The first flag is stored as 1 when set and as 2 when
  // clear, which keeps a clear flag apart from the empty state.
  std::int16_t word = 0;
  EXPECT_TRUE(znCheckSignFlag(word, 0));
  EXPECT_EQ(word, 2);
  EXPECT_TRUE(znCheckSignFlag(word, 0));
  EXPECT_TRUE(takeBoxes().empty());
  // The reply given to question boxes: 0 declines, 1 confirms.
  answer = 0;
  EXPECT_FALSE(znCheckSignFlag(word, 1));
  EXPECT_EQ(takeBoxes(), std::vector<int>{163});
  EXPECT_EQ(word, 2);
  answer = 1;
  EXPECT_TRUE(znCheckSignFlag(word, 1));
  EXPECT_EQ(word, 2);  // never reset

  std::int16_t set = 0;
  EXPECT_TRUE(znCheckSignFlag(set, 1));
  EXPECT_EQ(set, 1);
  answer = 0;
  EXPECT_FALSE(znCheckSignFlag(set, 0));
}

// A RAC object goes by an end of the street and by the extra lanes there; both are derived from
// codes of the segment.
TEST_F(Rac, EndCodesAndExtraLaneCodesChooseEndAndLanes) {
  const int seg = addSegment(0, 0, 100, 0);
  struct EndCase {
    int c1, c2, end, want;
  };
  // A positive code at one end only overrides the end asked for: codes 5 and -1 with end 2 give
  // end 1. Zero and negative codes count as none, and with codes at both ends or at neither the
  // end asked for stays.
  for (const EndCase& c : std::vector<EndCase>{
           {5, 0, 2, 1}, {5, -1, 2, 1}, {0, 3, 1, 2}, {-2, 3, 1, 2}, {4, 4, 2, 2}, {0, 0, 1, 1}, {0, 0, 2, 2}}) {
    t.c1st[seg] = static_cast<std::int16_t>(c.c1);
    t.c2st[seg] = static_cast<std::int16_t>(c.c2);
    EXPECT_EQ(znRacEnd(t, seg, c.end), c.want) << c.c1 << " " << c.c2 << " " << c.end;
  }

  struct LaneCase {
    std::int16_t code;
    int atEnd1, atEnd2;
  };
  // In the rows that count, the middle digit is the number of lanes and the last digit says where:
  // 1 for end 2, 2 for end 1, 0 for both. So 931 gives 0 and 3, and -922 gives 2 and 0; the sign
  // makes no difference.
  for (const LaneCase& c : std::vector<LaneCase>{{931, 0, 3},
                                                  {930, 3, 3},
                                                  {-932, 3, 0},
                                                  {921, 0, 2},
                                                  {-922, 2, 0},
                                                  {920, 2, 2},
                                                  {-910, 1, 1},
                                                  {912, 1, 0},
                                                  {913, 0, 0},
                                                  {940, 0, 0}}) {
    // A segment can hold several codes, so each row gets its own; otherwise codes of earlier rows
    // would count too.
    const int s = addSegment(0, 10.0 * c.code, 100, 10.0 * c.code);
    ASSERT_TRUE(znAddStreetCode(t, s, c.code));
    EXPECT_EQ(znRacExtraLanes(t, s, 1), c.atEnd1) << c.code;
    EXPECT_EQ(znRacExtraLanes(t, s, 2), c.atEnd2) << c.code;
  }
  // At end 2 the code 911 gives 1 lane and -921 gives 2; the result is 2, not their sum 3.
  const int both = addSegment(0, 50, 100, 50);
  ASSERT_TRUE(znAddStreetCode(t, both, 911));
  ASSERT_TRUE(znAddStreetCode(t, both, -921));
  EXPECT_EQ(znRacExtraLanes(t, both, 2), 2);  // the most lanes win
}

TEST_F(Rac, PlaceOnTheLaneWhereThePickLineCrossesAndRecordReadsBack) {
  const int seg = addSegment(0, 0, 100, 0, 2);
  struct Case {
    int end, lane;
    std::int8_t t2;
    double wantY;  // the lane line's offset from the axis
    float wantA;
  };
  // Taken from the parameters, so the rows with a median hold for whatever width they give. The
  // width is asked for with 1 while the table holds -1.
  const double cp = parm2.KVO2widthCP(1);
  // Without a median the offsets follow (2 - lane + 0.5) * width, positive for end 1 and negative
  // for end 2: lane 1 gives 1.5 * 3.5 = 5.25. A median adds its width cp. Lane 3 of end 1 lies
  // across it, yet keeps the heading of end 1.
  const std::vector<Case> cases = {
      {1, 2, 0, 0.5 * kRacLaneW, 3.141592653f},  // the kerb lane is lane count 0
      {1, 1, 0, 1.5 * kRacLaneW, 3.141592653f},
      {2, 1, 0, -1.5 * kRacLaneW, 0.0f},
      {1, 2, -1, cp + 0.5 * kRacLaneW, 3.141592653f},
      {1, 3, -1, -(cp + 0.5 * kRacLaneW), 3.141592653f},  // beyond the median: the other side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.end) + "/" + std::to_string(c.lane) + "/" + std::to_string(c.t2));
    t.t2st[seg] = c.t2;
    RacPlace p;
    // The pick line runs square across the street at x = 30, so x is the same in every row and
    // only y tells the lanes apart.
    ASSERT_TRUE(znRacPlace(t, parm2, seg, c.end, c.lane, kRacLaneW, 30, -20, 30, 20, p));
    EXPECT_NEAR(p.x, 30, 1e-4);
    EXPECT_NEAR(p.y, c.wantY, 1e-4);
    // The street lies along the x axis, so the lane line has the same y at its start as at the
    // crossing.
    EXPECT_NEAR(p.ly1, c.wantY, 1e-4);
    EXPECT_FLOAT_EQ(p.a, c.wantA);
  }
  // The last row left a median on the segment; the place taken next must be without one.
  t.t2st[seg] = 0;

  RacPlace p;
  ASSERT_TRUE(znRacPlace(t, parm2, seg, 1, 2, kRacLaneW, 30, -20, 30, 20, p));
  SignAnswer a;
  a.lane = 2;
  a.flag = 1;
  a.model = 3;
  // findMaxNom gives the next number to use, the highest one plus 1, and 0 for an empty table.
  EXPECT_EQ(findMaxNom(t, "RAC"), 0);
  ASSERT_TRUE(znAppendRac(t, seg, 1, findMaxNom(t, "RAC"), p, a));
  a.flag = 0;
  a.model = 9;
  ASSERT_TRUE(znAppendRac(t, seg, 2, findMaxNom(t, "RAC"), p, a));
  // l_rac is the index of the last entry, not a count: -1 when empty, 1 after two entries.
  ASSERT_EQ(t.l_rac, 1);
  // A set flag adds 100 to the lane: 2 becomes 102. With the flag clear the second entry keeps
  // plain 2.
  EXPECT_EQ(t.rac[0].b, 102);
  // Type 9 has no model file, but it is still stored and read back as 9.
  EXPECT_EQ(znRacModelFile(3), "_kvo_data/rac3.ive");
  EXPECT_EQ(znRacModelFile(9), "");

  kvo1make::FileFault fault;
  std::vector<kvo1make::RacRecord> back;
  ASSERT_TRUE(kvo1make::parseRac(makeRacFile(t), back, fault));
  ASSERT_EQ(back.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].seg, seg);
    EXPECT_EQ(back[i].dir, i + 1);
    EXPECT_EQ(back[i].nom, i);
    // Exact comparison on purpose: the text of the record must keep enough digits to give back the
    // same numbers.
    EXPECT_EQ(back[i].x, p.x);
    EXPECT_EQ(back[i].y, p.y);
    EXPECT_EQ(back[i].heading, p.a);
  }
  EXPECT_EQ(back[0].type, 3);
  EXPECT_EQ(back[0].lane, 102);
  EXPECT_EQ(back[1].type, 9);
  EXPECT_EQ(back[1].lane, 2);

  t.rac[1].b = 13;  // deleted entries give no number
  t.rac[0].n = 4;
  EXPECT_EQ(findMaxNom(t, "RAC"), 5);
}

TEST_F(Rac, RefusalsLeaveTheTableAsItWas) {
  const int seg = addSegment(0, 0, 100, 0, 2);
  takeBoxes();
  RacPlace p;
  EXPECT_FALSE(znRacPlace(t, parm2, seg, 1, 2, kRacLaneW, 10, 5, 90, 5, p));  // parallel
  EXPECT_NE(lastBoxText().find("BAD KVOperesLines()"), std::string::npos);

  SignAnswer a;
  a.lane = 1;
  struct Case {
    int lastRac, seg, end;
    const char* text;
  };
  // Segments count from 1, so 0 is refused, and seg + 1 is one past the last segment added. With
  // l_rac at 1499 the table is full.
  for (const Case& c : std::vector<Case>{{1499, seg, 1, "l_rac > LZNAK1"},
                                        {-1, seg, 3, "k_rac!=1 && !=2"},
                                        {-1, seg, 0, "k_rac!=1 && !=2"},
                                        {-1, 0, 1, "n_street<=0"},
                                        {-1, seg + 1, 2, "n_street>l_st"}}) {
    t.l_rac = c.lastRac;
    takeBoxes();
    EXPECT_FALSE(znAppendRac(t, c.seg, c.end, 0, p, a)) << c.text;
    EXPECT_EQ(takeBoxes(), std::vector<int>{55});
    EXPECT_NE(lastBoxText().find(c.text), std::string::npos) << lastBoxText();
    EXPECT_EQ(t.l_rac, c.lastRac);
  }
}

// Lists the direct children in order, so one comparison checks names, order and count.
std::vector<std::string> racChildNames(const osg::Group& g) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < g.getNumChildren(); ++i) out.push_back(g.getChild(i)->getName());
  return out;
}

TEST_F(Rac, PreviewNamesTheNewObjectAndPlacementsGoIntoTheGroup) {
  const int seg = addSegment(0, 0, 100, 0, 2);
  t.rac[0].n = 6;
  t.l_rac = 0;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group, group = new osg::Group;
  const RacScene scene{root.get(), models.get(), group.get()};

  SignAnswer a;
  a.lane = 2;
  a.model = 9;  // no such model: the empty node is placed
  RacPut put;
  // The third argument picks the target: 0 puts a preview into root and models, 1 puts the object
  // into the group, 2 makes a lane marker. The highest number in the table is 6, so the new object
  // gets 7, padded to five digits in its name.
  ASSERT_TRUE(znPutOneRac(t, parm2, 0, seg, 1, a, kRacLaneW, 30, -20, 30, 20, scene, put));
  EXPECT_EQ(put.number, 7);
  EXPECT_EQ(put.name, "v~RAC00007");
  EXPECT_EQ(racChildNames(*root), (std::vector<std::string>{"tmp_polosa", "v~RAC00007"}));
  EXPECT_EQ(racChildNames(*models), std::vector<std::string>{"v~RAC00007"});
  EXPECT_EQ(group->getNumChildren(), 0u);
  const osg::Vec3d at = put.node->asTransform()->asMatrixTransform()->getMatrix().getTrans();
  EXPECT_NEAR(at.x(), 30, 1e-4);
  EXPECT_NEAR(at.y(), 0.5 * kRacLaneW, 1e-4);
  EXPECT_NEAR(at.z(), 0.01, 1e-6);

  ASSERT_TRUE(znPutOneRac(t, parm2, 1, seg, 2, a, kRacLaneW, 30, -20, 30, 20, scene, put));
  EXPECT_EQ(group->getNumChildren(), 1u);
  EXPECT_EQ(root->getNumChildren(), 2u);

  // A lane marker takes model 6, which this folder lacks; a parallel line
  // leaves nothing either.
  takeBoxes();
  // The marker's lane 0 and model 6 are written into the answer before the model is looked for, so
  // they stay there although the call fails.
  EXPECT_FALSE(znPutOneRac(t, parm2, 2, seg, 1, a, kRacLaneW, 30, -20, 30, 20, scene, put));
  EXPECT_EQ(a.lane, 0);
  EXPECT_EQ(a.model, 6);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("bad zpdv_node for RAC"), std::string::npos);
  a.model = 0;
  EXPECT_FALSE(znPutOneRac(t, parm2, 0, seg, 1, a, kRacLaneW, 10, 5, 90, 5, scene, put));
  EXPECT_EQ(root->getNumChildren(), 2u);
  EXPECT_EQ(group->getNumChildren(), 1u);
}

TEST_F(Rac, AnswerStepGivesTheNextModeAndTheRecordOfTheAnswer) {
  const int seg = addSegment(0, 0, 100, 0, 2);
  t.c1st[seg] = 3;  // an end code at end 1 only
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  const RacScene scene{root.get(), models.get(), nullptr};
  const std::string file = answerPath("kwb12.out");
  std::int16_t word = 2;
  SignAnswer a;
  RacPut put;
  struct Case {
    const char* text;  // null: no answer file
    int answerNo, px1, wantMode, wantBoxes;
  };
  // Mode -1 means no usable answer, 0 that the object could not be placed, 49 that it was. The row
  // without a file stands first because a refused answer stays in the folder. A wantBoxes of 0
  // leaves the boxes unchecked.
  for (const Case& c : std::vector<Case>{{nullptr, 1, 30, -1, 0},
                                        {"2\n1\n", 1, 30, -1, 5},
                                        {"2\n1\n3\n", 0, 30, -1, 163},
                                        {"2\n0\n9\n", 1, 10, 0, 0},
                                        {"2\n1\n9\n", 1, 30, 49, 163}}) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    if (c.text) { ASSERT_TRUE(folder.write("kwb12.out", c.text)); }
    answer = c.answerNo;
    // The step writes the end back. It must become 1 in every row, even without an answer file, so
    // the end is settled before the answer is read.
    int end = 2;
    takeBoxes();
    // The parallel pick line (10, 5)-(90, 5) has no crossing.
    const int mode = znRacAnswerStep(t, parm2, seg, end, word, file, kRacLaneW, c.px1, c.px1 == 10 ? 5 : -20, 90,
                                     c.px1 == 10 ? 5 : 20, scene, a, put);
    EXPECT_EQ(mode, c.wantMode);
    EXPECT_EQ(end, 1);
    const std::vector<int> boxes = takeBoxes();
    if (c.wantBoxes) {
      EXPECT_EQ(boxes, std::vector<int>{c.wantBoxes});
    }
    // The answer is shared by all rows, so this holds only while the rows that give -1 stand
    // before the first one that reads model 9.
    if (mode == -1) {
      EXPECT_EQ(a.model, 0);  // untouched
    }
  }
  ASSERT_EQ(a.model, 9);
  EXPECT_EQ(word, 2);
  ASSERT_TRUE(znAppendRac(t, seg, 1, put.number, put.place, a));
  EXPECT_EQ(t.rac[t.l_rac].b, 102);
  EXPECT_EQ(t.rac[t.l_rac].t, 9);
  EXPECT_NEAR(t.rac[t.l_rac].y, 0.5 * kRacLaneW, 1e-4);
}

TEST_F(Rac, SuspendedSignOffTheLaneAsksAndModelsByType) {
  takeBoxes();
  // Lane 2 is expected at 2 * 3.5 = 7.0 and half a lane either way is allowed, the limit included:
  // 8.75 passes silently, 9.0 asks.
  EXPECT_TRUE(znCheckSuspendedLane(7.0, 2, kRacLaneW));
  EXPECT_TRUE(znCheckSuspendedLane(7.0 + 0.5 * kRacLaneW, 2, kRacLaneW));
  EXPECT_TRUE(takeBoxes().empty());
  answer = 0;
  EXPECT_FALSE(znCheckSuspendedLane(9.0, 2, kRacLaneW));
  EXPECT_EQ(takeBoxes(), std::vector<int>{162});
  answer = 1;
  EXPECT_TRUE(znCheckSuspendedLane(0.0, 2, kRacLaneW));
  EXPECT_EQ(znSuspendedModelFile(1), "_kvo_data/zn_5_821.ive");
  EXPECT_EQ(znSuspendedModelFile(5), "_kvo_data/zn_5_825.ive");
  EXPECT_EQ(znSuspendedModelFile(6), "");

  osg::ref_ptr<osg::Group> group = new osg::Group;
  // The sign is hung 0.02 below the height passed in: 4.0 gives 3.98.
  osg::ref_ptr<osg::Node> hung = znPutSuspendedModel(0, 0.5, 12, 34, 4.0, group.get());
  ASSERT_TRUE(hung);
  ASSERT_EQ(group->getNumChildren(), 1u);
  const osg::Matrixd m = hung->asTransform()->asMatrixTransform()->getMatrix();
  EXPECT_NEAR(m.getTrans().z(), 3.98, 1e-6);
  EXPECT_NEAR(m.getTrans().x(), 12, 1e-6);
  // Taking the translation off the transformed point leaves the turned x axis, whose angle is the
  // heading.
  const osg::Vec3d xAxis = osg::Vec3d(1, 0, 0) * m - m.getTrans();
  EXPECT_NEAR(std::atan2(xAxis.y(), xAxis.x()), 0.5, 1e-6);
  takeBoxes();
  EXPECT_FALSE(znPutSuspendedModel(3, 0, 0, 0, 4.0, group.get()));  // not in this folder
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_EQ(group->getNumChildren(), 1u);
}

TEST_F(Rac, SuspendedAnswerStepChecksLaneAndFlagBeforeHanging) {
  osg::ref_ptr<osg::Group> group = new osg::Group;
  const std::string file = answerPath("kwb11.out");
  std::int16_t word = 1;
  struct Case {
    const char* text;  // null: no answer file
    double d;
    int answerNo, wantMode;
    std::vector<int> wantBoxes;
  };
  // The flag word is 1, so a clear flag asks. The lane question comes before the flag question, as
  // the last row shows; declining either gives 41, a model that cannot be loaded gives 0, and a
  // hung sign gives 43.
  const std::vector<Case> cases = {
      {nullptr, 7.0, 1, -1, {}},
      {"x\n1\n0\n", 7.0, 1, -1, {5}},
      {"2\n1\n0\n", 10.0, 0, 41, {162}},       // off the lane, not confirmed
      {"2\n0\n0\n", 7.0, 0, 41, {163}},        // the other flag, not confirmed
      {"2\n1\n4\n", 7.0, 1, 0, {55}},          // no such model here
      {"2\n0\n0\n", 10.0, 1, 43, {162, 163}},  // both confirmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    if (c.text) { ASSERT_TRUE(folder.write("kwb11.out", c.text)); }
    answer = c.answerNo;
    takeBoxes();
    SignAnswer a;
    osg::ref_ptr<osg::Node> hung;
    EXPECT_EQ(znSuspendedAnswerStep(c.d, kRacLaneW, word, file, 0.0, 1, 2, 4.0, group.get(), a, hung), c.wantMode);
    EXPECT_EQ(takeBoxes(), c.wantBoxes);
    // The group is kept across the rows, so the row that hangs a sign has to be the last.
    EXPECT_EQ(group->getNumChildren(), c.wantMode == 43 ? 1u : 0u);
  }
  // Confirming the other flag lets that one sign through but does not change the stored flag.
  EXPECT_EQ(word, 1);
}

}  // namespace
