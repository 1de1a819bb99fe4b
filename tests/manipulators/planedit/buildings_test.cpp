// Building corners, the building file with its markers, and the stop file
// with its stop codes.
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCodes.h>

#include <iterator>
#include <vector>

#include <osgText/Text>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>

#include "building_corners.h"
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

// Fixture for the building table, its file and its markers. The two kinds differ on purpose: kind
// 1 is 6 by 4, so its label height is its own width, while kind 2 is 75 wide and runs into the
// label's limit of 60.
class PlanBuildings : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    parm.bldKind[1].bld_len = 6;
    parm.bldKind[1].bld_wid = 4;
    parm.bldKind[2].bld_len = 30;
    parm.bldKind[2].bld_wid = 75;
    t.sta_len = 2;
    t.sta_wid = 1;
  }
  // l_bld is the index of the last entry, not a count, so an empty table has -1 and the first
  // building lands in slot 0. The literal 1 marks the entry as present, and seg 0 puts it beside
  // no segment. There is no check against the table's size.
  int add(std::uint16_t kind, char pov, float x1, float y1, float x2, float y2, std::uint16_t seg = 0) {
    BuildingEntry& b = t.bld[++t.l_bld];
    b = BuildingEntry{kind, seg, pov, 1, x1, y1, x2, y2};
    return t.l_bld;
  }
  // Names come in child order, so comparing the whole list also checks the order in which the
  // markers were drawn.
  std::vector<std::string> markers() const {
    std::vector<std::string> out;
    for (unsigned i = 0; i < plan->getNumChildren(); ++i) out.push_back(plan->getChild(i)->getName());
    return out;
  }
  Kvo1ParmClass parm;
  osg::ref_ptr<osg::Group> plan = new osg::Group;
};

TEST_F(PlanBuildings, CornersOfPlotAndBody) {
  std::vector<cornertest::Case> cases(std::begin(cornertest::kShared), std::end(cornertest::kShared));
  // The margin of 2 at each end uses up the line of 4, since 4 - 2 * 2 = 0, so all four corners
  // have x = 2 while the depth of 4 still spreads y from -2 to 2.
  cases.push_back({'b', 'l', 6, 4, 0, 0, 4, 0, {2, -2, 2, -2, 2, 2, 2, 2}});  // 2 m: a body of no length
  for (const cornertest::Case& k : cases) {
    double c[8];
    ASSERT_TRUE(plGetBldCorns(k.cmod, k.tpov, k.len, k.wid, 2, 1, k.x1, k.y1, k.x2, k.y2, c));
    // The eight values are four corners as x, y pairs.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], k.c[i], 1e-9) << k.cmod << k.tpov << " " << i;
  }
  double c[8];
  // An unknown mode letter and an unknown orientation each return false and raise one message,
  // which is why two are taken below.
  EXPECT_FALSE(plGetBldCorns('q', 'l', 6, 4, 2, 1, 0, 0, 10, 0, c));
  EXPECT_FALSE(plGetBldCorns('z', 'x', 6, 4, 2, 1, 0, 0, 10, 0, c));
  EXPECT_EQ(takeBoxes(), (std::vector<int>{-1, -1})) << "text messages; the editor goes on";
}

TEST_F(PlanBuildings, TheFileHoldsPresentEntriesAndReadsBackWithoutGaps) {
  add(1, 'l', 0, 0, 10, 0, 3);
  add(1, 'w', 20, 0, 30, 0);
  add(2, 'l', 40, 0, 50, 0);
  t.bld[1].bblk = kDeleted;
  ASSERT_TRUE(PLwriteBld(t, "Scene000.kvo2"));
  EXPECT_EQ(takeActionIds(), std::vector<int>{9});
  EXPECT_FALSE(folder.has("Scene000.sta")) << "no parameter file to copy";
  const std::string first = folder.read("Scene000.kvo2");
  ASSERT_EQ(first.size(), 24u + 2 * 24);
  // The header's number is the index of the last written record: two of the three entries are
  // present, so it is 1.
  EXPECT_EQ(kvo::ByteReader(first).i32At(20), 1);
  // Emptying the table first makes sure that what follows comes from the file and not from the
  // entries added above.
  t.l_bld = -1;
  ASSERT_EQ(PLreadBld(t, parm, plan.get(), "Scene000.kvo2"), 0);
  EXPECT_EQ(t.l_bld, 1);
  // Entry 2 has moved into slot 1, because the deleted entry was not written. Building indices
  // therefore do not survive a save and a read.
  EXPECT_EQ(t.bld[1].bldt, 2);
  EXPECT_EQ(markers(), (std::vector<std::string>{"<>0", "<>1"}));
  ASSERT_EQ(PLreadBld(t, parm, plan.get(), "Scene000.kvo2"), 0);
  EXPECT_EQ(markers(), (std::vector<std::string>{"<>0", "<>1"})) << "a second read replaces the markers";
  // With the old files gone, the same bytes can only come from the table just read back, and the
  // parameter file now present must be copied beside the scene.
  folder.clear();
  ASSERT_TRUE(folder.write("kvo03parm.bin", std::string(32, 'p')));
  ASSERT_TRUE(PLwriteBld(t, "Scene000.kvo2"));
  EXPECT_EQ(folder.read("Scene000.kvo2"), first);
  EXPECT_EQ(folder.read("Scene000.sta"), std::string(32, 'p'));
}

TEST_F(PlanBuildings, TheFilesMarginsBecomeTheWorkingOnes) {
  add(1, 'l', 0, 0, 10, 0);
  t.sta_len = 7;
  t.sta_wid = 3;
  ASSERT_TRUE(PLwriteBld(t, "Scene000.kvo2"));
  const std::string first = folder.read("Scene000.kvo2");
  // Working margins other than the file's, so the read has to replace them. If 30 and 10 stayed,
  // the second save would differ from the first.
  t.sta_len = 30;
  t.sta_wid = 10;
  ASSERT_EQ(PLreadBld(t, parm, plan.get(), "Scene000.kvo2"), 0);
  EXPECT_EQ(t.sta_len, 7);
  EXPECT_EQ(t.sta_wid, 3);
  ASSERT_TRUE(PLwriteBld(t, "Scene000.kvo2"));
  EXPECT_EQ(folder.read("Scene000.kvo2"), first) << "saving does not move the buildings";
}

TEST_F(PlanBuildings, RefusedAndCutFiles) {
  add(1, 'l', 0, 0, 10, 0);
  add(1, 'l', 20, 0, 30, 0);
  add(1, 'l', 40, 0, 50, 0);
  ASSERT_TRUE(PLwriteBld(t, "Scene000.kvo2"));
  const std::string good = folder.read("Scene000.kvo2");
  // Replaces only the first four bytes of a good file, so a refusal can come from nothing but the
  // tag.
  const auto tagged = [&](std::int32_t tag) {
    std::string b = good;
    kvo::ByteWriter(&b[0], b.size()).i32(tag);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> boxes;
    int last;
    std::vector<std::string> markers;
  } cases[] = {
      {"another scene file", tagged(3516034), {112}, -1, {}},
      {"no scene file", tagged(42), {7}, -1, {}},
      {"no tag", "ab", {5}, -1, {}},
      // A file cut short keeps the buildings before the cut, with their
      // markers; message 5 once one record was whole, none before.
      {"third record cut", good.substr(0, 24 + 2 * 24 + 10), {5}, 1, {"<>0", "<>1"}},
      {"first record cut", good.substr(0, 24 + 10), {}, -1, {}},
  };
  for (const Case& c : cases) {
    // Clears the previous case's markers, so the expected list shows what this read drew.
    plan->removeChildren(0, plan->getNumChildren());
    ASSERT_TRUE(folder.write("x.kvo2", c.bytes));
    // The result is 1 even when a cut file left usable buildings behind, so a caller cannot take
    // it to mean that the table is empty.
    EXPECT_EQ(PLreadBld(t, parm, plan.get(), "x.kvo2"), 1) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
    // A refused file also empties the table: the three buildings added above are gone after the
    // first case. The third record cut keeps two whole records, hence last index 1.
    EXPECT_EQ(t.l_bld, c.last) << c.what;
    EXPECT_EQ(markers(), c.markers) << c.what;
  }
  t.l_bld = -1;
  ASSERT_TRUE(PLwriteBld(t, "empty.kvo2"));
  EXPECT_EQ(folder.read("empty.kvo2").size(), 24u);
  // A header without records is written without complaint, yet reading it gives the same result as
  // a refused file.
  EXPECT_EQ(PLreadBld(t, parm, plan.get(), "empty.kvo2"), 1);
}

TEST_F(PlanBuildings, DeletedAndUnknownRecordsGetNoMarkerAndLeaveTheNextSave) {
  add(1, 'l', 0, 0, 10, 0);
  add(1, 'x', 20, 0, 30, 0);   // no orientation
  add(300, 'l', 40, 0, 50, 0); // beyond the kinds
  add(1, 'w', 60, 0, 70, 0);
  std::string b = makeBldFile(t);
  // Saving leaves deleted entries out, so the mark is set in the finished bytes: 24 for the
  // header, three records of 24, then byte 5 of record 3, which is its bblk.
  b[24 + 3 * 24 + 5] = static_cast<char>(kDeleted);
  ASSERT_TRUE(folder.write("Scene000.kvo2", b));
  ASSERT_EQ(PLreadBld(t, parm, plan.get(), "Scene000.kvo2"), 0);
  EXPECT_EQ(takeBoxes(), (std::vector<int>{7, 7}));
  EXPECT_EQ(markers(), std::vector<std::string>{"<>0"});
  // Reading keeps all four records in their slots, so indices match the file. The unusable ones go
  // only at the next save, which leaves one record of 24 bytes.
  EXPECT_EQ(t.l_bld, 3);
  ASSERT_TRUE(PLwriteBld(t, "Scene000.kvo2"));
  EXPECT_EQ(folder.read("Scene000.kvo2").size(), 24u + 24);
}

TEST_F(PlanBuildings, MarkersAreFoundByWholeNamesAndRedrawnForPresentEntriesOnly) {
  // Eighteen entries take the names up to "<>17", so "<>1" is also the beginning of "<>10" to
  // "<>17". Only the last entry is of kind 2, and odd entries stand beside segment 1.
  for (int k = 0; k < 18; ++k) add(k == 17 ? 2 : 1, 'l', 20.0f * k, 0, 20.0f * k + 10, 0, k % 2);
  PLredrawAllBldHud(t, parm, plan.get());
  ASSERT_EQ(plan->getNumChildren(), 18u);
  EXPECT_TRUE(PLdelOneBldHud(plan.get(), 1));
  // The second call must find nothing. A search by the beginning of the name would take one of the
  // markers from "<>10" on instead.
  EXPECT_FALSE(PLdelOneBldHud(plan.get(), 1));
  EXPECT_EQ(markers().back(), "<>17");
  t.bld[5].bblk = kDeleted;
  // The redraw starts from the table, so it brings back marker 1, deleted above, and leaves out
  // entry 5: 18 - 1 = 17.
  PLredrawAllBldHud(t, parm, plan.get());
  EXPECT_EQ(plan->getNumChildren(), 17u);
  const std::vector<std::string> m = markers();
  EXPECT_EQ(std::count(m.begin(), m.end(), "<>5"), 0);
  EXPECT_EQ(std::count(m.begin(), m.end(), "<>1"), 1);

  auto* geode = dynamic_cast<osg::Geode*>(plan->getChild(plan->getNumChildren() - 1));
  ASSERT_NE(geode, nullptr);
  ASSERT_EQ(geode->getNumDrawables(), 9u) << "eight lines and the label";
  auto* label = dynamic_cast<osgText::Text*>(geode->getDrawable(8));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getCharacterHeight(), 60.0f) << "a width of 75 is limited";
  EXPECT_EQ(label->getText().createUTF8EncodedString(), "2");
  EXPECT_EQ(label->getColor(), osg::Vec4(0, 0, 1, 1)) << "entry 17 stands beside a segment";
  auto* first = dynamic_cast<osg::Geode*>(plan->getChild(0));
  auto* firstLabel = dynamic_cast<osgText::Text*>(first->getDrawable(8));
  EXPECT_EQ(firstLabel->getCharacterHeight(), 4.0f);
  EXPECT_EQ(firstLabel->getColor(), osg::Vec4(0, 1, 1, 1)) << "entry 0 stands beside none";
}

// The label font is read once for the markers of a working folder, and
// looked up again in another one.
TEST_F(PlanBuildings, MarkersShareTheLabelFontOfTheirWorkingFolder) {
  add(1, 'l', 0, 0, 10, 0);
  add(1, 'l', 20, 0, 30, 0);
  // Redraws the markers in the current working folder and returns the font of each label, or null
  // where a child has no such label.
  const auto fonts = [&] {
    PLredrawAllBldHud(t, parm, plan.get());
    std::vector<const osgText::Font*> out;
    for (unsigned i = 0; i < plan->getNumChildren(); ++i) {
      auto* geode = dynamic_cast<osg::Geode*>(plan->getChild(i));
      auto* label = geode ? dynamic_cast<osgText::Text*>(geode->getDrawable(8)) : nullptr;
      out.push_back(label ? label->getFont() : nullptr);
    }
    return out;
  };
  const auto fromFolder = [](const osgText::Font* f) {
    const std::string suffix = "fonts/academy.ttf";
    const std::string name = f ? f->getFileName() : "";
    // The length is compared first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix. A null font counts as an empty name and gives false.
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  EXPECT_FALSE(fromFolder(fonts()[0])) << "no font file yet: the default";
  const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!kvo::fileExists(system)) GTEST_SKIP() << "no font file to copy";
  // Another folder, holding the file, is looked up again.
  kvotest::WorkFolder other;
  ASSERT_TRUE(kvo::makeDirs(other / "fonts"));
  ASSERT_TRUE(kvo::copyFile(system, other / "fonts/academy.ttf"));
  ASSERT_TRUE(other.enter());
  const std::vector<const osgText::Font*> shared = fonts();
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_TRUE(fromFolder(shared[0]));
  // Compares pointers, not names: two fonts loaded from the same file would fail here.
  EXPECT_EQ(shared[1], shared[0]) << "one font for every marker";
  kvotest::WorkFolder bare;
  ASSERT_TRUE(bare.enter());
  EXPECT_FALSE(fromFolder(fonts()[0])) << "a folder without the file: the default again";
  ASSERT_TRUE(bare.leave());
  ASSERT_TRUE(other.leave());
}

// Fixture for the stop table: segments 1 to 4 run along x from 0 to 100, at y = 0, 100, 200 and
// 300.
class PlanStops : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    for (int i = 0; i < 4; ++i) addSegment(0, 100.0 * i, 100, 100.0 * i);
  }
  // Puts the stop at the middle of its segment and 5 below it, so segment 3 at y = 200 gets its
  // stop at (50, 195). Like l_bld, l_tas is the index of the last entry.
  void stop(std::int8_t tip, int seg) {
    StopEntry& s = t.tas[++t.l_tas];
    s = StopEntry{tip, 0, static_cast<std::int16_t>(seg), 50, 100.0f * (seg - 1) - 5, 0, 0};
  }
  std::vector<std::int16_t> codes(int seg) const {
    std::vector<std::int16_t> out;
    znCollectStreetCodes(t, seg, 896, 899, 10, out);
    return out;
  }
};

TEST_F(PlanStops, StopCodesFollowTheKindsAndAreGivenOnce) {
  // A code outside 896 to 899 is already on segment 2. It must not turn up among the stop codes
  // collected there.
  ASSERT_TRUE(znAddStreetCode(t, 2, -916));
  stop(1, 1);
  stop(3, 2);
  stop(4, 3);
  stop(20, 4);
  ASSERT_TRUE(znWriteTAS(t));
  // The second save must replace the codes of the first. If it added to them, each segment would
  // show its code twice.
  ASSERT_TRUE(znWriteTAS(t));
  EXPECT_EQ(codes(1), std::vector<std::int16_t>{899});
  EXPECT_EQ(codes(2), std::vector<std::int16_t>{898}) << "a stop bay";
  EXPECT_EQ(codes(3), std::vector<std::int16_t>{897});
  EXPECT_EQ(codes(4), std::vector<std::int16_t>{896});
  const std::string first = folder.read("Scene000.tas");
  EXPECT_EQ(first.size(), 8u + 4 * 20);
  t.l_tas = -1;
  znReadTAS(t);
  EXPECT_EQ(t.l_tas, 3);
  folder.clear();
  ASSERT_TRUE(znWriteTAS(t));
  EXPECT_EQ(folder.read("Scene000.tas"), first);

  // For stops the deleted mark goes into the kind itself. The save then has to take the earlier
  // codes off the segments, and the file's last index becomes -1.
  for (int k = 0; k <= t.l_tas; ++k) t.tas[k].tip = kDeleted;
  ASSERT_TRUE(znWriteTAS(t));
  for (int s = 1; s <= 4; ++s) EXPECT_TRUE(codes(s).empty()) << s;
  EXPECT_EQ(kvo::ByteReader(folder.read("Scene000.tas")).i32At(4), -1);
}

TEST_F(PlanStops, AnUnknownKindOrAFullPoolFailsTheSaveAndChangesNothing) {
  stop(1, 1);
  // Kind 7 has no code, and it comes second on purpose: by then the first stop has been given its
  // code, which the failed save has to undo.
  stop(7, 2);
  EXPECT_FALSE(znWriteTAS(t));
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(codes(1).empty()) << "the first stop's code was taken back";
  EXPECT_FALSE(folder.has("Scene000.tas"));
  t.tas[1].tip = 2;
  // No index is left for a new code, so the save fails as before, writes no file and leaves l_stip
  // where it was.
  t.l_stip = kMaxCodeIndex;
  EXPECT_FALSE(znWriteTAS(t));
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_FALSE(folder.has("Scene000.tas"));
  EXPECT_EQ(t.l_stip, kMaxCodeIndex);
}

TEST_F(PlanStops, TheReaderRefusesWhatTheWriterCouldNotGiveACode) {
  stop(1, 1);
  stop(3, 2);
  ASSERT_TRUE(znWriteTAS(t));
  const std::string good = folder.read("Scene000.tas");
  // Overwrites one byte or four at the given offset of a good file. Offset 4 is the last index,
  // and 28 = 8 + 20 is the first byte of the second record, its kind.
  const auto patched = [&](std::size_t at, std::int32_t v, int bytes) {
    std::string b = good;
    kvo::ByteWriter w(&b[0], b.size());
    w.seek(at);
    if (bytes == 1)
      w.i8(static_cast<std::int8_t>(v));
    else
      w.i32(v);
    return b;
  };
  // In "count beyond" the last index 100 asks for 101 stops, and the two good ones plus 99 blank
  // ones supply them, so the refusal comes from the count and not from a short file.
  struct Case {
    const char* what;
    std::string bytes;
    int box;
    int last;
  } cases[] = {
      {"other tag", patched(0, 3516035, 4), 7, 5},
      {"count beyond", patched(4, 100, 4) + std::string(99 * 20, '\0'), 7, 5},
      {"unknown kind", patched(28, 5, 1), 7, 5},
      {"cut", good.substr(0, good.size() - 1), 5, 0},  // the stop before the cut
  };
  for (const Case& c : cases) {
    // A refused file must leave this 5 alone, whereas a cut one replaces the table with the stops
    // read whole. This differs from the building reader, which empties its table on a refusal.
    t.l_tas = 5;  // what the table held before
    ASSERT_TRUE(folder.write("Scene000.tas", c.bytes));
    znReadTAS(t);
    EXPECT_EQ(takeBoxes(), std::vector<int>{c.box}) << c.what;
    EXPECT_EQ(t.l_tas, c.last) << c.what;
  }
  // A header alone with last index -1 is a valid empty file, and reading it clears the table.
  ASSERT_TRUE(folder.write("Scene000.tas", patched(4, -1, 4).substr(0, 8)));
  znReadTAS(t);
  EXPECT_EQ(t.l_tas, -1);
}

}  // namespace
