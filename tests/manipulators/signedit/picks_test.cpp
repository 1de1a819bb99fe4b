// Building and roadside-object picks of the sign editor: which entry a
// click finds, the marks of a picked one, all roadside objects with their
// labels, and the object table's dump.
#include <manipulators/SignPicks.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include <manipulators/PlanGraph.h>

#include "planedit_fixture.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// Mark models: small geodes carrying their own names.
void writeModels(const std::vector<std::string>& names) {
  // The path is relative, so the models land in the test's working folder. A folder that already
  // exists is no error here.
  std::filesystem::create_directory("_kvo_data");
  for (const std::string& name : names) {
    osg::ref_ptr<osg::Geode> model = getMouseGeode(0, 0, 1, 0);
    // The name is stored in the file, so the name of a loaded child later tells which model was
    // read.
    model->setName(name);
    // A failed ASSERT leaves only this helper; the calling test would carry on without the model.
    ASSERT_TRUE(osgDB::writeNodeFile(*model, "_kvo_data/" + name + ".ive")) << name;
  }
}

// A pick at (x, y): the entry found (-1: none) and the centre given back
// (0, 0 when none).
struct NearestCase {
  const char* what;
  double x, y;
  int found;
  double cx, cy;
};

// Takes the finder as a function pointer, so buildings and roadside objects share one check. The
// centre starts at -1, -1, which shows that a miss writes 0, 0 and does not just leave the
// arguments alone.
template <std::size_t N>
void expectNearest(const PlanTables& t, int (*find)(const PlanTables&, double, double, double*, double*),
                   const NearestCase (&cases)[N]) {
  for (const NearestCase& c : cases) {
    double cx = -1, cy = -1;
    EXPECT_EQ(find(t, c.x, c.y, &cx, &cy), c.found) << c.what;
    EXPECT_EQ(cx, c.cx) << c.what;
    EXPECT_EQ(cy, c.cy) << c.what;
  }
}

// Appends table entries by hand. The first one gets index 0, and the tests use these indices as
// the expected results, so the order of the calls matters.
class SignPicks : public PlanTest {
 protected:
  int building(float x1, float y1, float x2, float y2, std::uint16_t bstn = 0, char bpov = 'l',
               std::uint8_t bblk = 1) {
    // l_bld is the last used index and not a count, hence raised before the write.
    BuildingEntry& e = t.bld[++t.l_bld];
    e = BuildingEntry{};
    e.xb = x1;
    e.yb = y1;
    e.xe = x2;
    e.ye = y2;
    e.bstn = bstn;
    e.bpov = bpov;
    e.bblk = bblk;
    return t.l_bld;
  }
  int bbi(char c, std::int8_t g, std::int16_t n, std::uint8_t d, float x, float y, float a, float s) {
    // The entry holds d before g and n, while the helper takes it after them. With d = 2 the last
    // two values are the x and y of the second end; otherwise they are the angle in radians and
    // the scale.
    t.abbi[++t.l_bbi] = PlanTables::BbiEntry{c, d, g, n, x, y, a, s};
    return t.l_bbi;
  }
  // building() writes by index and does not grow the table, so the rows have to exist before a
  // test adds its first building.
  void SetUp() override {
    PlanTest::SetUp();
    t.bld.resize(kBuildingEntries);
  }
};

// The limit is strict, but among candidates an equal distance replaces the earlier find: (200, 10)
// lies 5 from the centres of both 2 and 3 and gives 3. A deleted entry is not found even on its
// own centre.
TEST_F(SignPicks, TheNearestBuildingCloserThanTwentyMetres) {
  building(0, 0, 20, 0);                                      // 0: centre (10, 0)
  building(95, 95, 105, 105, 0, 'l', kDeleted);               // 1: deleted, centre (100, 100)
  building(200, 0, 200, 10);                                  // 2: centre (200, 5)
  building(200, 10, 200, 20);                                 // 3: centre (200, 15), same distance from (200, 10)
  building(-100, 0, -100, 0);                                 // 4: centre (-100, 0)
  const NearestCase cases[] = {
      {"on the centre", 10, 0, 0, 10, 0},
      {"just inside", 10, 19.99, 0, 10, 0},
      {"exactly twenty away", 10, 20, -1, 0, 0},
      {"near a deleted one only", 100, 100, -1, 0, 0},
      {"equal distances: the later one", 200, 10, 3, 200, 15},
      {"the nearer of two", 200, 6, 2, 200, 5},
      {"nothing near", 500, 500, -1, 0, 0},
  };
  expectNearest(t, znFindNearestBld, cases);
}

// Entry 1 runs from x = 100 to x = 160, so its midpoint is 130; a click at 101 or 159 is 29 away
// from that and misses, although it almost touches an end. A group of -1 takes an entry out of the
// search, a group of 0 does not.
TEST_F(SignPicks, TheNearestRoadsideObjectByItsMidpoint) {
  bbi('a', 20, 1, 0, 0, 0, 0, 1);         // 0: one point at (0, 0)
  bbi('g', 30, 2, 2, 100, 0, 160, 0);     // 1: two points, midpoint (130, 0)
  bbi('t', -1, 3, 0, 300, 0, 0, 1);       // 2: removed
  bbi('t', 0, 4, 1, 400, 0, 0, 1);        // 3: not shown, still picked
  bbi('a', 40, 5, 1, 0, 30, 0, 1);        // 4: (0, 30), as far from (0, 15) as 0
  const NearestCase cases[] = {
      {"one-point object", 1, 1, 0, 0, 0},
      {"two-point object at its midpoint", 130, 10, 1, 130, 0},
      {"not at its first end", 101, 0, -1, 0, 0},
      {"not at its second end", 159, 0, -1, 0, 0},
      {"removed", 300, 0, -1, 0, 0},
      {"a group below 1", 405, 0, 3, 400, 0},
      {"equal distances: the later one", 0, 15, 4, 0, 30},
      {"exactly twenty away", 130, 20, -1, 0, 0},
  };
  expectNearest(t, znFindNearestBbi, cases);
}

// Variant 0 goes by the building: street 0 gives the nonauto mark, any other street the one for
// its letter. Variant 1 goes by the letter even when the street is 0, and variant 2 gives the
// nonauto mark even to a building with a street. Other variants are refused.
TEST_F(SignPicks, TheBuildingMarkOfItsKind) {
  writeModels({"markbld_nonauto", "markbld_auto_L", "markbld_auto_W", "markbld_auto_0"});
  const int byHand = building(0, 0, 10, 0);
  const int lengthways = building(0, 0, 10, 0, 4, 'l');
  const int widthways = building(0, 0, 10, 0, 4, 'w');
  const int other = building(0, 0, 10, 0, 4, 'x');
  const struct Case {
    int bld, variant;
    const char* model;  // null: no mark, and message 55
  } cases[] = {
      {byHand, 0, "markbld_nonauto"},  {lengthways, 0, "markbld_auto_L"}, {widthways, 0, "markbld_auto_W"},
      {other, 0, "markbld_auto_0"},    {lengthways, 2, "markbld_nonauto"}, {byHand, 1, "markbld_auto_L"},
      {widthways, 1, "markbld_auto_W"}, {byHand, 3, nullptr},              {byHand, -1, nullptr},
  };
  for (const Case& c : cases) {
    // The pick's own coordinates place the mark: these buildings have their centre at (5, 0), yet
    // the mark is expected at (12.5, -3).
    const PickState p{c.bld, 12.5f, -3.0f, -1};
    osg::ref_ptr<osg::MatrixTransform> mark = znPutBldMark(t, p, c.variant);
    const std::string what = std::to_string(c.bld) + " variant " + std::to_string(c.variant);
    if (!c.model) {
      EXPECT_FALSE(mark.valid()) << what;
      EXPECT_EQ(takeBoxes(), std::vector<int>{55}) << what;
      EXPECT_NE(lastBoxText().find("wrong mode"), std::string::npos) << what;
      continue;
    }
    ASSERT_TRUE(mark.valid()) << what;
    EXPECT_EQ(mark->getName(), "bldmark");
    EXPECT_EQ(mark->getMatrix().getTrans(), osg::Vec3d(12.5, -3, 0)) << what;
    ASSERT_EQ(mark->getNumChildren(), 1u) << what;
    EXPECT_EQ(mark->getChild(0)->getName(), c.model) << what;
  }
  EXPECT_TRUE(takeBoxes().empty());
  // Nothing selected: no mark, no message.
  EXPECT_FALSE(znPutBldMark(t, PickState{}, 0).valid());
  // An index just beyond the last building counts as nothing selected, like the default pick.
  EXPECT_FALSE(znPutBldMark(t, PickState{t.l_bld + 1, 0, 0, -1}, 0).valid());
  EXPECT_TRUE(takeBoxes().empty());
  // A missing model: message 55, no mark, the editor goes on.
  std::filesystem::remove("_kvo_data/markbld_auto_W.ive");
  // The same model was loaded in the table above, so the message also shows that this call goes
  // back to the file.
  EXPECT_FALSE(znPutBldMark(t, PickState{widthways, 0, 0, -1}, 1).valid());
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("ive-file not found"), std::string::npos);
}

// What the tests compare of a text label; an empty text means that no label was found.
struct Label {
  std::string text;
  osg::Vec3d at;
  osg::Vec4 colour;
  float size = 0;
};

// The label inside a transform made by the label maker, or an empty one.
Label labelOf(const osg::Node* node) {
  // Each step down, from transform to geode to text, is checked, so a node of another shape or a
  // null one gives the empty label and the comparison fails without a crash.
  Label out;
  const auto* at = dynamic_cast<const osg::MatrixTransform*>(node);
  const auto* geode = at && at->getNumChildren() == 1 ? at->getChild(0)->asGeode() : nullptr;
  const auto* text =
      geode && geode->getNumDrawables() == 1 ? dynamic_cast<const osgText::Text*>(geode->getDrawable(0)) : nullptr;
  if (!text) return out;
  out.text = text->getText().createUTF8EncodedString();
  out.at = at->getMatrix().getTrans();
  out.colour = text->getColor();
  out.size = text->getCharacterHeight();
  return out;
}

// Each shown object adds two children in table order, first its line or model and then its label,
// so object i has children 2i and 2i + 1. The removed and the hidden entry add none, which leaves
// 3 x 2 = 6.
TEST_F(SignPicks, RoadsideObjectsWithTheirLabels) {
  writeModels({"mark20bbi", "mark30bbi", "mark40bbi"});
  const float quarter = static_cast<float>(osg::PI_2);
  bbi('g', 30, 7, 2, 0, 0, 40, 20);          // a line and a cyan label at (20, 10, 5)
  bbi('a', 20, 12, 1, 100, 50, quarter, 2);  // a model, label in (0.87, 0.67, 0.63)
  bbi('t', 40, 3, 0, -10, -10, 0, 1);        // a model, yellow label
  bbi('t', -1, 4, 0, 5, 5, 0, 1);            // removed
  bbi('t', 0, 5, 0, 5, 5, 0, 1);             // not shown
  osg::ref_ptr<osg::Group> group = znShowBbi(t);
  ASSERT_TRUE(group.valid());
  EXPECT_TRUE(takeBoxes().empty());
  EXPECT_EQ(group->getName(), "bbimark");
  ASSERT_EQ(group->getNumChildren(), 6u);

  // The two-point object: its line and the label at its midpoint.
  EXPECT_EQ(group->getChild(0)->getName(), "2^");
  // The line from (0, 0) to (40, 20) has its bound centred on the midpoint, where the label stands
  // too.
  const osg::BoundingSphere line = group->getChild(0)->getBound();
  EXPECT_NEAR(line.center().x(), 20, 1e-4);
  EXPECT_NEAR(line.center().y(), 10, 1e-4);
  const Label l0 = labelOf(group->getChild(1));
  EXPECT_EQ(group->getChild(1)->getName(), "bbimark");
  EXPECT_EQ(l0.text, "g7");
  EXPECT_EQ(l0.at, osg::Vec3d(20, 10, 5));
  EXPECT_EQ(l0.colour, osg::Vec4(0, 1, 1, 1));
  EXPECT_EQ(l0.size, 14.0f);

  // The one-point object: stretched along x by its scale, turned, placed.
  const auto* at = dynamic_cast<const osg::MatrixTransform*>(group->getChild(2));
  ASSERT_NE(at, nullptr);
  ASSERT_EQ(at->getNumChildren(), 1u);
  EXPECT_EQ(at->getChild(0)->getName(), "mark20bbi");
  // The scale has to act before the turn: (1, 0, 0) becomes (2, 0, 0), a quarter turn makes it (0,
  // 2, 0), and the shift by (100, 50) ends at (100, 52).
  const osg::Vec3d tip = osg::Vec3d(1, 0, 0) * at->getMatrix();
  EXPECT_NEAR(tip.x(), 100, 1e-4);
  EXPECT_NEAR(tip.y(), 52, 1e-4);
  const Label l1 = labelOf(group->getChild(3));
  EXPECT_EQ(l1.text, "a12");
  EXPECT_EQ(l1.at, osg::Vec3d(100, 50, 5));
  EXPECT_EQ(l1.colour, osg::Vec4(0.87f, 0.67f, 0.63f, 1));

  const auto* at2 = dynamic_cast<const osg::MatrixTransform*>(group->getChild(4));
  ASSERT_NE(at2, nullptr);
  EXPECT_EQ(at2->getChild(0)->getName(), "mark40bbi");
  const Label l2 = labelOf(group->getChild(5));
  EXPECT_EQ(l2.text, "t3");
  EXPECT_EQ(l2.colour, osg::Vec4(1, 1, 0, 1));

  // The click mark over the picked two-point object.
  osg::ref_ptr<osg::MatrixTransform> click = znMakeBbiClickMark(t, PickState{-1, 0, 0, 0});
  ASSERT_TRUE(click.valid());
  EXPECT_EQ(click->getName(), "bbiclick");
  ASSERT_EQ(click->getNumChildren(), 1u);
  const Label x = labelOf(click->getChild(0));
  EXPECT_EQ(x.text, "X");
  EXPECT_EQ(x.at, osg::Vec3d(20, 10, 50));
  EXPECT_EQ(x.colour, osg::Vec4(1, 1, 1, 1));
  EXPECT_FALSE(znMakeBbiClickMark(t, PickState{}).valid());
}

// Two kinds of failure with different reach: an entry with an unknown group such as 25 is reported
// and skipped, whereas a missing model file gives up the whole display.
TEST_F(SignPicks, ABadRoadsideObjectIsNamedAndTheOthersShown) {
  writeModels({"mark20bbi", "mark30bbi", "mark40bbi"});
  bbi('a', 25, 1, 0, 0, 0, 0, 1);
  bbi('a', 20, 2, 0, 50, 0, 0, 1);
  osg::ref_ptr<osg::Group> group = znShowBbi(t);
  ASSERT_TRUE(group.valid());
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("wrong abbi_g[] value"), std::string::npos);
  // The model and the label of a2; the bad entry leaves no empty child behind.
  ASSERT_EQ(group->getNumChildren(), 2u);
  EXPECT_EQ(labelOf(group->getChild(1)).text, "a2");

  std::filesystem::remove("_kvo_data/mark30bbi.ive");
  // No entry here uses group 30, so all three models are needed whatever the table holds. The
  // single message shows that the load fails before the entry with group 25 is reached.
  EXPECT_FALSE(znShowBbi(t).valid());
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("mark30bbi.ive file not found"), std::string::npos);
}

TEST_F(SignPicks, TheObjectTableDump) {
  t.nob.resize(kObjectEntries);
  t.l_nob = 1;
  // The entry's last two values are the number and then the name index, while the dump prints them
  // the other way round: nobname_ind=42, then nom=7.
  t.nob[0] = ObjectEntry{1, 3, 12.25f, -4.0f, 0.5f, 90.0f, 1.5f, 200.0f, 7, 42};
  t.nob[1] = ObjectEntry{13, 12, 1000.0f, 2000.0f, 0.0f, -45.5f, 1.0f, 0.0f, -1, -1};
  ASSERT_TRUE(znDumpNobArrays(t));
  // 12.25 is an exact half in binary, and printing to one decimal rounds it to the even digit,
  // hence 12.2. Each row starts with its own line breaks, so the file ends without one.
  EXPECT_EQ(kvotest::readText("-_-nob.txt"),
            "NOB arrays (l_nob=1):\n"
            "\n\n  0) blk=1 X=  12.2 Y=  -4.0 Z=   0.5 Angle= 90.0 Scale= 1.5 LOD=200.0 folder_ind= 3 "
            "nobname_ind=   42 nom=7"
            "\n\n  1) blk=13 X=1000.0 Y=2000.0 Z=   0.0 Angle=-45.5 Scale= 1.0 LOD= 0.0 folder_ind=12 "
            "nobname_ind=   -1 nom=-1");
  // An empty table writes the first line only; a folder in the file's
  // place is refused with message 3.
  t.l_nob = -1;
  // The rows of the first dump are gone afterwards: the file is written anew and not appended to.
  ASSERT_TRUE(znDumpNobArrays(t));
  EXPECT_EQ(kvotest::readText("-_-nob.txt"), "NOB arrays (l_nob=-1):\n");
  std::filesystem::remove("-_-nob.txt");
  // A folder of that name cannot be opened for writing, which makes the dump fail whatever rights
  // the test runs with.
  std::filesystem::create_directory("-_-nob.txt");
  EXPECT_FALSE(znDumpNobArrays(t));
  EXPECT_EQ(takeBoxes(), std::vector<int>{3});
}

}  // namespace
