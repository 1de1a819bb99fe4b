// Signs and marks in the sign editor: automatic signs from the crossing
// records, the sign and plate marks, the two clicks of a placement, the
// oblique view, and the automatic signs as the scene builders read them.
#include <manipulators/SignMarks.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>
#include <osg/Switch>
#include <osgGA/CameraManipulator>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/VornKeySwitchMatrixManipulator.h>
#include <scene/CrossingRecord.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/TukFindNode.h>

#include "planedit_fixture.h"
#include <scene/SignCodec.h>
#include "scene_network.h"

namespace {

using namespace planedit;
using namespace signedit;
using kvo1make::CrossingRecord;
namespace zo = kvo1make::zebout;
using plantest::PlanTest;

constexpr double kPi = 3.141592653589793;

// A position and an angle in degrees; the model checks turn a into radians before they build a
// rotation.
struct Place {
  float x, y, z, a;
};

// A crossing record of segment seg: the pair (when given), the third sign
// of kind (when above 0), and the two no-sign bytes.
CrossingRecord crossing(int seg, const Place* first, const Place* second, int kind = 0, Place third = {},
                        std::uint8_t noPair = 0, std::uint8_t noThird = 0) {
  // Both places are needed for a pair; with one of them null the record has none. The third sign's
  // place is stored for a kind above 0 alone. A negative kind goes into its byte modulo 256, so -3
  // is stored as 253.
  CrossingRecord r;
  r.setI32(zo::kSegment, seg);
  r.setU8(24, noPair);
  r.setU8(25, noThird);
  // A place takes 16 bytes in the record: x, y, z and the angle, four bytes each from at on.
  const auto put = [&](std::size_t at, const Place& p) {
    r.setF32(at, p.x);
    r.setF32(at + 4, p.y);
    r.setF32(at + 8, p.z);
    r.setF32(at + 12, p.a);
  };
  if (first && second) {
    r.setU8(zo::kSigns, 1);
    put(zo::kSign1, *first);
    put(zo::kSign2, *second);
  }
  r.setU8(zo::kPriority, static_cast<std::uint8_t>(kind));
  if (kind > 0) put(zo::kPriorityPos, third);
  return r;
}

// Opening with "wb" empties an existing file, so a test can call this again for its next set of
// records. ASSERT needs a function returning void, and a failure leaves this helper alone, not the
// test.
void writeCrossings(const char* file, const std::vector<CrossingRecord>& records) {
  std::FILE* f = std::fopen(file, "wb");
  ASSERT_NE(f, nullptr);
  for (const CrossingRecord& r : records) ASSERT_TRUE(r.write(f));
  std::fclose(f);
}

std::vector<osg::ref_ptr<osg::Node>> marksNamed(osg::Node* root, const std::string& name) {
  TukFindNode finder(name);
  root->accept(finder);
  return finder.found;
}

// Receives the poses the key-switch manipulator hands on.
class PoseRecorder : public osgGA::CameraManipulator {
 public:
  // Whichever setter is used, pose ends up as the camera's own matrix and not the view matrix, so
  // its translation is the eye point that the view tests read.
  void setByMatrix(const osg::Matrixd& m) override { pose = m; }
  void setByInverseMatrix(const osg::Matrixd& m) override { pose = osg::Matrixd::inverse(m); }
  osg::Matrixd getMatrix() const override { return pose; }
  osg::Matrixd getInverseMatrix() const override { return osg::Matrixd::inverse(pose); }
  osg::Matrixd pose;
};

// The count a message's added text gives, followed by its four spaces;
// -1 when the text does not end so.
int countAtEnd(const std::string& text) {
  // Five characters are the least that can match, one digit and the four spaces. The loop then
  // walks back over the digits: a text ending in "12" and four spaces gives 12, and one without a
  // digit before the spaces gives -1.
  if (text.size() < 5 || text.compare(text.size() - 4, 4, "    ") != 0) return -1;
  const std::size_t end = text.size() - 4;
  std::size_t b = end;
  while (b > 0 && std::isdigit(static_cast<unsigned char>(text[b - 1]))) --b;
  return b == end ? -1 : std::stoi(text.substr(b, end - b));
}

// Compares the 16 elements one by one with an absolute tolerance, so rounding in sines and cosines
// does not count as a difference.
bool near(const osg::Matrixd& a, const osg::Matrixd& b, double eps = 1e-6) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(a(i, j) - b(i, j)) > eps) return false;
  return true;
}

class SignMarks : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    // These become segments 1 and 2, from (0, 0) to (200, 0) and from (0, 100) to (0, 300). The
    // tests rely on these ends and on there being two segments.
    addSegment(0, 0, 200, 0);
    addSegment(0, 100, 0, 300);
    // The folder has to exist before the models are written into it. Each catalogue entry gets a
    // model, so a sign fails to build only where a test removes its file. Groups and indexes both
    // count from 1.
    std::filesystem::create_directory("_kvo_data");
    for (const char* stem : {"zn_stolb", "zn_5_191", "zn_5_192"}) plantest::writeMarkModel(stem);
    for (int g = 1; g <= kCatalogueGroups; ++g)
      for (int i = 1; i <= znCatalogueCount(g); ++i) plantest::writeMarkModel(znCatalogueEntry(g, i)->name);
    znResetState(s, 0);
    // With the recorder behind the key switch, a pose given to keys can be read back from
    // recorder->pose.
    keys->addMatrixManipulator('1', "pose", recorder.get());
  }

  SignEditorState s;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  int placedMarks = 0;
  double anchorX = 0, anchorY = 0;
  bool band = false;
  // The context holds raw pointers taken from models, root and hud, so those have to be declared
  // above it to exist when it is built. It also points at the counters and flags here, which is
  // how the tests see what a call changed.
  SignMarkContext c{s, t, models.get(), root.get(), hud.get(), &placedMarks, &anchorX, &anchorY, &band};
  osg::ref_ptr<PoseRecorder> recorder = new PoseRecorder;
  osg::ref_ptr<VornKeySwitchMatrixManipulator> keys = new VornKeySwitchMatrixManipulator;
};

// One expected row of t.znak1. The field end is compared with b, the end of the segment: p1 lies
// near (0, 0) on segment 1 and gives 1, p2 near (200, 0) gives 2.
struct Row {
  int group, index;
  float x, y, z, a;
  int seg, end;
};

TEST_F(SignMarks, AutomaticSignsComeFromTheCrossingRecords) {
  const Place p1{10, -5, 1, 90}, p2{190, 5, 2, 30}, p3{3, 120, 0.5f, 45};
  // The expected heights are the record's less 0.5, so p1's 1 becomes 0.5 and p3's 0.5 becomes 0.
  // The pair's second angle is 30 - 180 = -150. Third signs of kinds 1 to 3 take group 4, index 4
  // to 6; kinds 4 to 6 take group 2 with the same indexes, and kind 7 breaks the run with index 3.
  const struct Case {
    const char* what;
    std::vector<CrossingRecord> records;
    std::vector<Row> rows;
  } cases[] = {
      {"a pair: its second sign turned back by 180 degrees",
       {crossing(1, &p1, &p2)},
       {{5, 1, 10, -5, 0.5f, 90, 1, 1}, {5, 1, 190, 5, 1.5f, -150, 1, 2}}},
      {"a pair and a third sign of every kind",
       {crossing(1, &p1, &p2, 1, p3), crossing(2, nullptr, nullptr, 2, p3), crossing(2, nullptr, nullptr, 3, p3),
        crossing(2, nullptr, nullptr, 4, p3), crossing(2, nullptr, nullptr, 5, p3),
        crossing(2, nullptr, nullptr, 6, p3), crossing(2, nullptr, nullptr, 7, p3)},
       {{5, 1, 10, -5, 0.5f, 90, 1, 1},
        {5, 1, 190, 5, 1.5f, -150, 1, 2},
        {4, 4, 3, 120, 0, 45, 1, 1},
        {4, 5, 3, 120, 0, 45, 2, 1},
        {4, 6, 3, 120, 0, 45, 2, 1},
        {2, 4, 3, 120, 0, 45, 2, 1},
        {2, 5, 3, 120, 0, 45, 2, 1},
        {2, 6, 3, 120, 0, 45, 2, 1},
        {2, 3, 3, 120, 0, 45, 2, 1}}},
      {"bytes 24 and 25 set: nothing", {crossing(1, &p1, &p2, 4, p3, 1, 1)}, {}},
      {"byte 24 set: the third sign only", {crossing(1, &p1, &p2, 4, p3, 1, 0)}, {{2, 4, 3, 120, 0, 45, 1, 1}}},
      {"byte 25 set, no pair, kind 0 or negative: nothing",
       {crossing(1, nullptr, nullptr, 4, p3, 0, 1), crossing(1, nullptr, nullptr, 0, p3),
        crossing(1, nullptr, nullptr, -3, p3)},
       {}},
  };
  for (const Case& k : cases) {
    // A fresh table and scene for each case.
    t.l_znak1 = -1;
    models->removeChildren(0, models->getNumChildren());
    takeBoxes();
    writeCrossings("Scene000.x02", k.records);
    const int built = ZNputAllAutoZnak(c);
    ASSERT_EQ(built, static_cast<int>(k.rows.size())) << k.what;
    // l_znak1 is the index of the last used row, so the number of rows is one more and -1 stands
    // for an empty table.
    ASSERT_EQ(t.l_znak1 + 1, built) << k.what;
    ASSERT_EQ(models->getNumChildren(), static_cast<unsigned>(built)) << k.what;
    for (int i = 0; i < built; ++i) {
      const Row& want = k.rows[i];
      const SignEntry& got = t.znak1[i];
      EXPECT_EQ(got.x, want.x) << k.what << " " << i;
      EXPECT_EQ(got.y, want.y) << k.what << " " << i;
      EXPECT_FLOAT_EQ(got.z, want.z) << k.what << " " << i;
      EXPECT_FLOAT_EQ(got.a, want.a) << k.what << " " << i;
      EXPECT_EQ(got.s, want.seg) << k.what << " " << i;
      EXPECT_EQ(got.b, want.end) << k.what << " " << i;
      EXPECT_EQ(got.k, 1) << k.what;
      EXPECT_EQ(got.g1, want.group) << k.what << " " << i;
      EXPECT_EQ(got.n1, want.index) << k.what << " " << i;
      // A row has places for three signs; an automatic one fills the first alone, so the other
      // groups and indexes add up to 0.
      EXPECT_EQ(got.g2 + got.n2 + got.g3 + got.n3, 0) << k.what;
      EXPECT_EQ(got.r, 254) << k.what;
      // Each sign asks for the next number after the row before it.
      EXPECT_EQ(got.nom, i) << k.what;
      char name[16];
      std::snprintf(name, sizeof name, "v~ZNA%05d", i);
      EXPECT_EQ(models->getChild(i)->getName(), name) << k.what;
    }
    // The closing message 105 comes only when something was built. The last number equals built -
    // 1 because each case starts with an empty table: nine signs are numbered 0 to 8.
    if (built > 0) {
      EXPECT_EQ(takeBoxes(), std::vector<int>{105}) << k.what;
      EXPECT_EQ(countAtEnd(lastBoxText()), built) << k.what;
      EXPECT_EQ(s.znLastAutoNumber, built - 1) << k.what;
    } else {
      EXPECT_TRUE(takeBoxes().empty()) << k.what;
    }
    EXPECT_EQ(s.znPostBaseZ, -0.5) << k.what << ": the base height is restored";
  }
}

TEST_F(SignMarks, ThePairsBackFaceIsTurnedHalfAroundAndTheModelsStandAtTheirHeights) {
  const Place p1{10, -5, 1, 90}, p2{190, 5, 2, 30};
  writeCrossings("Scene000.x02", {crossing(1, &p1, &p2)});
  ASSERT_EQ(ZNputAllAutoZnak(c), 2);
  // The height is the second record's z of 2 plus 3.5; unlike the base height it is not put back
  // after the run.
  EXPECT_DOUBLE_EQ(s.znSignZ, 2 + 3.5) << "the sign height of the last sign stays";
  const double angles[2] = {90, -150};
  const Place places[2] = {p1, p2};
  for (int k = 0; k < 2; ++k) {
    const auto* sign = dynamic_cast<osg::MatrixTransform*>(models->getChild(k));
    // Each sign is one transform with three children, the post and two faces, each under a matrix
    // of its own, so that they can be placed apart.
    ASSERT_TRUE(sign && sign->getNumChildren() == 3);
    std::vector<std::string> stems;
    std::vector<osg::Matrixd> at;
    for (unsigned i = 0; i < 3; ++i) {
      const auto* m = dynamic_cast<const osg::MatrixTransform*>(sign->getChild(i));
      ASSERT_TRUE(m && m->getNumChildren() == 1);
      stems.push_back(m->getChild(0)->getName());
      at.push_back(m->getMatrix());
    }
    EXPECT_EQ(stems, (std::vector<std::string>{"zn_stolb", "zn_5_191", "zn_5_192"}));
    const Place& p = places[k];
    // The post stands at z - 0.5 and is not turned, the faces hang at z + 3.5: for p1 that is 0.5
    // and 4.5.
    EXPECT_TRUE(near(at[0], osg::Matrixd::translate(p.x, p.y, p.z - 0.5)));
    const osg::Matrixd up = osg::Matrixd::translate(p.x, p.y, p.z + 3.5);
    const double a = angles[k] * kPi / 180;
    // OSG multiplies row vectors, so the left matrix acts first: the face turns about its own axis
    // and is then moved. In the other order it would swing around the origin.
    EXPECT_TRUE(near(at[1], osg::Matrixd::rotate(a, osg::Vec3d(0, 0, 1)) * up)) << k;
    EXPECT_TRUE(near(at[2], osg::Matrixd::rotate(a + kPi, osg::Vec3d(0, 0, 1)) * up)) << k;
  }
}

TEST_F(SignMarks, TheSignBuildersFileComesBeforeTheRoadBuildersAndNeitherBuildsNothing) {
  const Place p3{3, 120, 0, 45};
  // With neither file there is nothing to do, which is no error: the result is 0 and no box is
  // shown.
  EXPECT_EQ(ZNputAllAutoZnak(c), 0);
  EXPECT_TRUE(takeBoxes().empty());
  writeCrossings("aux_file.x02", {crossing(2, nullptr, nullptr, 1, p3)});
  EXPECT_EQ(ZNputAllAutoZnak(c), 1);
  EXPECT_EQ(t.znak1[0].g1, 4);
  // The older aux_file.x02 stays in the folder. It holds one record of kind 1, so two signs of
  // kind 7 show that Scene000.x02 was the file read.
  writeCrossings("Scene000.x02", {crossing(2, nullptr, nullptr, 7, p3), crossing(2, nullptr, nullptr, 7, p3)});
  EXPECT_EQ(ZNputAllAutoZnak(c), 2);
  // The table was not emptied between the runs, so row 0 is still the sign from aux_file.x02 and
  // the new ones start at row 1.
  EXPECT_EQ(t.znak1[1].g1, 2);
  EXPECT_EQ(t.znak1[1].n1, 3);
}

TEST_F(SignMarks, AFullTableOrAMissingModelAddsNoNodeAndStopsTheRun) {
  const Place p1{10, -5, 1, 90}, p2{190, 5, 2, 30}, p3{3, 120, 0, 45};
  writeCrossings("Scene000.x02", {crossing(1, &p1, &p2, 4, p3), crossing(2, nullptr, nullptr, 1, p3)});
  // Rows 0 to kZn1Rows - 2 are filled, which leaves a single free row. The two records would
  // otherwise give four signs.
  for (int i = 0; i < kZn1Rows - 1; ++i) t.znak1[i] = SignEntry{0, 0, 0, 0, 1, 1, 3, 1, 0, 0, 0, 0, 1, 0, 7};
  t.l_znak1 = kZn1Rows - 2;
  takeBoxes();
  // Room for one: the pair's first sign is built, the second refused, the
  // rest of the file is left.
  EXPECT_EQ(ZNputAllAutoZnak(c), 1);
  EXPECT_EQ(takeBoxes(), (std::vector<int>{20, 105}));
  EXPECT_EQ(countAtEnd(lastBoxText()), 1);
  EXPECT_EQ(t.l_znak1, kZn1Rows - 1);
  EXPECT_EQ(models->getNumChildren(), 1u);

  t.l_znak1 = -1;
  models->removeChildren(0, models->getNumChildren());
  // This model is the back face of the pair's signs, so the first sign of the file already fails.
  // The kind 1 sign in the second record is not tried after it, and neither the table nor the
  // scene keeps a half-built sign.
  std::filesystem::remove("_kvo_data/zn_5_192.ive");
  EXPECT_EQ(ZNputAllAutoZnak(c), 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_NE(lastBoxText().find("_kvo_data/zn_5_192.ive"), std::string::npos) << lastBoxText();
  EXPECT_EQ(t.l_znak1, -1);
  EXPECT_EQ(models->getNumChildren(), 0u);

  // A record naming a segment off the network is refused as well.
  writeCrossings("Scene000.x02", {crossing(9, nullptr, nullptr, 1, p3)});
  // The network has two segments, so 9 names none, and the sign is refused with box 55 before any
  // node is added.
  EXPECT_EQ(ZNputAllAutoZnak(c), 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_EQ(models->getNumChildren(), 0u);
}

// The colour of the cylinder a mark holds, as its marker type 1..7; 0 when
// the mark is not a cylinder marker.
int markType(const osg::Node* mark) {
  // A mark is a transform around a marker, which is itself a transform around one geode. Each step
  // is checked before the next, so a sign model or a null node gives 0 instead of a crash.
  const auto* m = dynamic_cast<const osg::MatrixTransform*>(mark);
  if (!m || m->getNumChildren() != 1) return 0;
  const auto* marker = dynamic_cast<const osg::MatrixTransform*>(m->getChild(0));
  const auto* g = marker && marker->getNumChildren() == 1 ? marker->getChild(0)->asGeode() : nullptr;
  const auto* d = g ? dynamic_cast<const osg::ShapeDrawable*>(g->getDrawable(0)) : nullptr;
  if (!d) return 0;
  const osg::Vec4 colours[7] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 1, 1},
                                {0, 0, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
  // The components are exactly 0 or 1, so comparing floats for equality is sound here. A colour
  // outside the table gives 0 as well.
  for (int k = 0; k < 7; ++k)
    if (d->getColor() == colours[k]) return k + 1;
  return 0;
}

TEST_F(SignMarks, SignsAreMarkedByTheirKindByteAndPlatesByTheirAngle) {
  const struct {
    std::uint8_t kind, state;
    int type;  // 0: no mark
  } rows[] = {{253, 1, 5}, {254, 2, 3}, {255, 1, 2}, {0, 1, 6}, {1, 1, 0}, {254, kDeleted, 0}};
  t.l_znak1 = -1;
  for (const auto& r : rows) {
    SignEntry e;
    // The x tells the marks apart: l_znak1 is -1 for the first row, giving 10 * 1 = 10, and the
    // six rows stand at 10 to 60. The last two, an unmarked kind byte and a deleted sign, must be
    // missing from the marks.
    e.x = static_cast<float>(10 * (t.l_znak1 + 2));
    e.y = 7;
    e.s = 1;
    e.k = 1;
    e.b = r.state;
    e.r = r.kind;
    t.znak1[++t.l_znak1] = e;
  }
  t.l_nts = -1;
  // Two plates go into nts, the second deleted, and one into pts, so two plate marks are expected,
  // the nts one first.
  t.nts[++t.l_nts] = PlateEntry{};
  t.nts[t.l_nts].x = 5;
  t.nts[t.l_nts].a = 90;
  t.nts[++t.l_nts] = PlateEntry{};
  t.nts[t.l_nts].b = kDeleted;
  t.l_pts = -1;
  t.pts[++t.l_pts] = PlateEntry{};
  t.pts[t.l_pts].ist = 1;
  t.pts[t.l_pts].y = 9;
  t.zpodv[0] = {1, 0, 0, 10, 0};
  t.l_zpodv = 0;

  // Refreshing twice leaves one set, the wire bars too.
  for (int pass = 0; pass < 2; ++pass) {
    ZNrefreshMarks(c);
    std::vector<std::pair<float, int>> marks;
    for (const auto& n : marksNamed(root.get(), "^~"))
      marks.push_back({static_cast<float>(n->asTransform()->asMatrixTransform()->getMatrix().getTrans().x()),
                       markType(n.get())});
    EXPECT_EQ(marks, (std::vector<std::pair<float, int>>{{10, 5}, {20, 3}, {30, 2}, {40, 6}})) << pass;
    const auto plates = marksNamed(root.get(), "<~");
    ASSERT_EQ(plates.size(), 2u) << pass;
    const osg::Matrixd nts = plates[0]->asTransform()->asMatrixTransform()->getMatrix();
    // The unit x vector is sent through the matrix and the plate's place taken off again; what is
    // left is the direction, which a turn of 90 degrees brings to (0, 1, 0).
    EXPECT_NEAR((osg::Vec3d(1, 0, 0) * nts - osg::Vec3d(5, 0, 0)).y(), 1.0, 1e-6) << "turned by 90 degrees";
    EXPECT_EQ(plates[1]->asTransform()->asMatrixTransform()->getMatrix().getTrans(), osg::Vec3d(0, 9, 0));
    EXPECT_EQ(marksNamed(root.get(), ">~").size(), 1u) << pass;
  }
}

TEST_F(SignMarks, ARefreshLeavesTheScenesOwnNodesInOrder) {
  const auto node = [](const char* name) {
    osg::ref_ptr<osg::Group> g = new osg::Group;
    g->setName(name);
    return g;
  };
  // Old marks stand both under the root and inside a switch. The switch is unnamed, which is why
  // the names expected below end with an empty one.
  osg::ref_ptr<osg::Switch> sw = new osg::Switch;
  sw->addChild(node("^~"), true);
  sw->addChild(node("c"), false);
  sw->addChild(node("<~"), true);
  sw->addChild(node("d"), true);
  for (osg::ref_ptr<osg::Group> child : {node("a"), node("^~"), node("b"), node("<~")}) root->addChild(child.get());
  root->addChild(sw.get());
  root->addChild(node("^~"));
  // With all four tables empty the refresh has no marks to add, so what is left shows the removal
  // alone.
  t.l_znak1 = t.l_nts = t.l_pts = t.l_zpodv = -1;
  ZNrefreshMarks(c);
  std::vector<std::string> names;
  for (unsigned i = 0; i < root->getNumChildren(); ++i) names.push_back(root->getChild(i)->getName());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", ""}));
  ASSERT_EQ(sw->getNumChildren(), 2u);
  EXPECT_EQ(sw->getChild(0)->getName(), "c");
  // c was off at index 1, behind a mark that was on at index 0. If values stayed with their
  // indexes, c would be switched on as it moves up.
  EXPECT_FALSE(sw->getValue(0)) << "a switch's children keep their values";
  EXPECT_TRUE(sw->getValue(1));
}

TEST_F(SignMarks, TwoClicksPlaceASignAndPoseTheView) {
  const struct Case {
    const char* what;
    int kind, mode, free;
    bool placed;       // the second click placed it
    unsigned clicks;   // clicks that place
  } cases[] = {
      {"one-point sign in mode 3", 1, 3, 0, true, 2},
      {"two-point sign", 2, 0, 0, true, 2},
      {"one-point sign in another mode", 1, 4, 0, false, 2},
      {"no sign", 0, 3, 0, false, 2},
      {"free placement: one click", 1, 3, 1, true, 1},
  };
  for (const Case& k : cases) {
    // The reset comes before the case's own settings, as a placement changes the state: a
    // one-point sign moves znMode from 3 to 5.
    znResetState(s, 0);
    s.znSignKind = k.kind;
    s.znMode = k.mode;
    s.znFreePlacement = k.free;
    band = false;
    placedMarks = 0;
    models->removeChildren(0, models->getNumChildren());
    recorder->pose = osg::Matrixd::identity();
    const double first[2] = {10, 20}, second[2] = {40, 60};
    // Each element points at a whole click of two doubles, hence the extra dereference where the
    // clicks are passed on.
    const double(*clicks[2])[2] = {&first, &second};
    for (unsigned i = 0; i < k.clicks; ++i) {
      setZnak(c, (*clicks[i])[0], (*clicks[i])[1], keys.get());
      // After the first of two clicks nothing is built yet: the click is kept as the anchor and
      // the rubber band is drawn until the second one comes.
      if (i == 0 && k.clicks == 2 && k.placed) {
        EXPECT_TRUE(band && hud->isRubberBand()) << k.what;
        EXPECT_EQ(anchorX, 10) << k.what;
        EXPECT_EQ(models->getNumChildren(), 0u) << k.what;
      }
    }
    // A refused placement must leave no trace: no rubber band, no model and an unmoved camera.
    if (!k.placed) {
      EXPECT_FALSE(band) << k.what;
      EXPECT_EQ(models->getNumChildren(), 0u) << k.what;
      EXPECT_TRUE(recorder->pose.isIdentity()) << k.what;
      continue;
    }
    // One click in free placement is both the place and the direction.
    const double* at = first;
    const double* last = k.clicks == 2 ? second : first;
    EXPECT_FALSE(band || hud->isRubberBand()) << k.what;
    EXPECT_EQ(placedMarks, 1) << k.what;
    ASSERT_EQ(models->getNumChildren(), 1u) << k.what;
    EXPECT_TRUE(near(recorder->pose, znEditViewMatrix(false, 50, 20, last[0], last[1], at[0], at[1]))) << k.what;
    if (k.kind == 1) {
      EXPECT_EQ(s.znSignPlaced, 1) << k.what;
      EXPECT_EQ(s.znSignX, at[0]) << k.what;
      EXPECT_EQ(s.znSignY, at[1]) << k.what;
      EXPECT_EQ(s.znSignDirX, last[0]) << k.what;
      EXPECT_EQ(s.znSignDirY, last[1]) << k.what;
      EXPECT_EQ(s.znMode, 5) << k.what;
      EXPECT_EQ(s.znLastMode, 3) << k.what;
      EXPECT_NEAR(models->getChild(0)->getBound().center().x(), at[0], 1e-6) << k.what;
    } else {
      const auto* gate = dynamic_cast<osg::PositionAttitudeTransform*>(models->getChild(0));
      ASSERT_NE(gate, nullptr) << k.what;
      // A two-point sign is placed by its middle: (10 + 40) / 2 = 25 and (20 + 60) / 2 = 40.
      EXPECT_EQ(gate->getPosition(), osg::Vec3d(25, 40, 0)) << k.what;
      // Its posts stand on the two clicks.
      const osg::Vec3d post = osg::Vec3d(25, 0, 0) * osg::Matrixd::rotate(gate->getAttitude());
      // The clicks are 30 apart in x and 40 in y, so 50 in all, and a post stands 25 from the
      // middle. Turned, the post is at (-15, -20), and adding (25, 40) gives the first click, (10,
      // 20).
      EXPECT_NEAR(post.x() + 25, 10, 1e-6) << k.what;
      EXPECT_NEAR(post.y() + 40, 20, 1e-6) << k.what;
    }
  }
}

TEST_F(SignMarks, TheObliqueViewLooksAcrossTheSegmentFromEitherSide) {
  const osg::Vec3d mid(50, 50, 0);
  // The first flag picks the side; then come the distance from the segment, the height of the eye
  // and the two ends of the segment.
  ASSERT_TRUE(setEditView(false, 30, 12, 0, 0, 100, 100, keys.get()));
  const osg::Matrixd front = recorder->pose;
  ASSERT_TRUE(setEditView(true, 30, 12, 0, 0, 100, 100, keys.get()));
  const osg::Matrixd back = recorder->pose;
  const osg::Vec3d eyeFront = front.getTrans(), eyeBack = back.getTrans();
  EXPECT_NEAR(eyeFront.z(), 12, 1e-9);
  EXPECT_NEAR(eyeBack.z(), 12, 1e-9);
  // 30 m off the midpoint, square to the segment, on opposite sides.
  const osg::Vec3d f = eyeFront - mid - osg::Vec3d(0, 0, 12), b = eyeBack - mid - osg::Vec3d(0, 0, 12);
  EXPECT_NEAR(f.length(), 30, 1e-9);
  EXPECT_NEAR(f * osg::Vec3d(1, 1, 0), 0, 1e-9);
  EXPECT_NEAR((f + b).length(), 0, 1e-9);
  // The far side's view is the near side's turned by half a turn.
  EXPECT_TRUE(near(osg::Matrixd(back.getRotate()),
                   osg::Matrixd(front.getRotate()) * osg::Matrixd::rotate(kPi, osg::Vec3d(0, 0, 1))));
  // Both look down at 18 degrees, towards the segment.
  for (const osg::Matrixd& m : {front, back}) {
    // An OSG camera looks along its own negative z axis, so that vector turned by the pose is the
    // line of sight. The eye is 12 up and 30 away, which would need about 21.8 degrees to hit the
    // midpoint; at 18 the view goes a little beyond it.
    const osg::Vec3d look = osg::Vec3d(0, 0, -1) * osg::Matrixd(m.getRotate());
    EXPECT_NEAR(std::asin(-look.z()), 18 * kPi / 180, 1e-9);
    EXPECT_LT(look * (m.getTrans() - mid), 0);
  }
  // Only the key-switch manipulator is posed.
  osg::ref_ptr<PoseRecorder> plain = new PoseRecorder;
  // Any other manipulator makes the call return false and keeps its pose.
  EXPECT_FALSE(setEditView(false, 30, 12, 0, 0, 100, 100, plain.get()));
  EXPECT_TRUE(plain->pose.isIdentity());
}

TEST_F(SignMarks, AHighlightLiesOnItsSegment) {
  ZN_highlight_st(c, 2, 4);
  ASSERT_EQ(models->getNumChildren(), 1u);
  const osg::BoundingSphere b = models->getChild(0)->getBound();
  // Segment 2 runs from (0, 100) to (0, 300), so its middle is (0, 200). The last argument goes
  // into the node's name.
  EXPECT_NEAR(b.center().x(), 0, 1e-3);
  EXPECT_NEAR(b.center().y(), 200, 1e-3);
  EXPECT_EQ(models->getChild(0)->getName(), "4^");
  // Segments count from 1 and there are two, so 3 and 0 both lie off the network and add nothing.
  ZN_highlight_st(c, 3, 4);
  ZN_highlight_st(c, 0, 4);
  EXPECT_EQ(models->getNumChildren(), 1u);
}

// Automatic signs saved with the network read back by the scene builders.
TEST_F(SignMarks, TheSceneBuildersReadTheAutomaticSigns) {
  plantest::generatedScene(t);
  t.l_znak1 = -1;
  ASSERT_GE(t.l_st, 2);
  // Gives a place one unit in x and y from the chosen end of a segment, close enough to belong to
  // that end.
  const auto endOf = [&](int seg, int end) {
    return end == 1 ? Place{t.x1st[seg] + 1, t.y1st[seg] + 1, 0.25f, 10}
                    : Place{t.x2st[seg] - 1, t.y2st[seg] - 1, 0.5f, 200};
  };
  const Place a = endOf(1, 1), b = endOf(1, 2), d = endOf(2, 2);
  writeCrossings("Scene000.x02", {crossing(1, &a, &b), crossing(2, nullptr, nullptr, 3, d)});
  ASSERT_EQ(ZNputAllAutoZnak(c), 3);
  // The lists of signs per segment are filled before the files are written; what is read back is
  // compared with t.zbeg and t.zend.
  ASSERT_TRUE(plFillZref(t));
  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  ASSERT_TRUE(PLwriteZnaki(t, "Scene000.kvo4"));

  Kvo1MakeClass model;
  // The network is read first because parseSignFile needs its number of segments.
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  std::string bytes;
  ASSERT_TRUE(kvo::readFile("Scene000.kvo4", bytes));
  const kvo1make::Parsed<kvo1make::SignFile> parsed = kvo1make::parseSignFile(bytes, model.l_st);
  ASSERT_TRUE(parsed.ok());
  const kvo1make::SignFile& signs = parsed.file;
  ASSERT_EQ(signs.posts.size(), 3u);
  // The third sign stands near the second end of segment 2 and so is expected at end 2, where p3
  // in the first test, near a first end, gives 1.
  const int ends[3] = {1, 2, 2};
  for (int k = 0; k < 3; ++k) {
    const SignEntry& e = t.znak1[k];
    const kvo1make::SignPostRecord& p = signs.posts[k];
    EXPECT_EQ(p.x, e.x) << k;
    EXPECT_EQ(p.y, e.y) << k;
    EXPECT_EQ(p.a, e.a) << k;
    EXPECT_EQ(p.segment, e.s) << k;
    EXPECT_EQ(p.count, 1) << k;
    EXPECT_EQ(p.g1, static_cast<std::int8_t>(e.g1)) << k;
    EXPECT_EQ(p.n1, static_cast<std::int8_t>(e.n1)) << k;
    EXPECT_EQ(p.end, ends[k]) << k;
    // The file's byte is read as signed, so 254 comes back as -2; the cast brings the expected
    // value to the same form.
    EXPECT_EQ(p.place, static_cast<std::int8_t>(254)) << k;
    EXPECT_EQ(p.number, k) << k;
  }
  // Each segment lists its own signs.
  for (int j = 1; j <= t.l_st; ++j) {
    // The table's segments count from 1, the file's ranges from 0.
    EXPECT_EQ(signs.ranges[j - 1].first, t.zbeg[j]) << j;
    EXPECT_EQ(signs.ranges[j - 1].last, t.zend[j]) << j;
  }
  ASSERT_EQ(signs.refs.size(), 3u);
  // ranges[1] belongs to segment 2, whose one sign is the third post, number 2.
  EXPECT_EQ(signs.refs[signs.ranges[1].first], 2);
}

}  // namespace
