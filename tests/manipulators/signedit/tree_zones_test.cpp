// The saved free tree zones in the sign editor: their crosses, the pick by
// centre, and deleting a zone with its rows from the files the plan editor
// wrote, refusals included, read back by the scene builder.
#include <manipulators/SignTreeZones.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>

#include <kvo/files.h>
#include <manipulators/PlanTrees.h>
#include <params/Kvo2ParmClass.h>
#include <scene/AttachmentCodec.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>

#include "grid/Gazon.h"
#include "grid/VornTrees.h"
#include "planedit_fixture.h"
#include "roadbuild/RoadBuildState.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;
using treetest::fileBytes;

class SignTreeZones : public PlanTest {
 protected:
  // Saves one free line with two strips of rows through the plan editor and
  // answers the bytes its rows added to the row file.
  std::string saveLine(float x1, float y1, float x2, float y2, std::int16_t lawn = 1) {
    const std::size_t before = fileBytes("Scene000.t03").size();
    t.l_ft = 0;
    PlanTables::FreeTreeLine& l = t.ftTable[0];
    l = PlanTables::FreeTreeLine{};
    std::int16_t* r = l.r;
    r[0] = lawn;
    r[1] = 1;
    r[2] = 2, r[6] = 1, r[7] = r[8] = 3;
    r[12] = 1, r[16] = 2, r[17] = r[18] = 3;
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    EXPECT_TRUE(PLwriteFT(t));
    t.l_ft = -1;
    return fileBytes("Scene000.t03").substr(before);
  }
  // Three zones apart from each other; rows[k] the row bytes of zone k + 1.
  void threeZones() {
    std::remove("Scene000.g03");
    std::remove("Scene000.t03");
    rows = {saveLine(0, 0, 40, 0), saveLine(0, 100, 30, 130), saveLine(-50, -50, -50, -90)};
    zones = fileBytes("Scene000.g03");
    ASSERT_EQ(zones.size(), 3 * kvo1make::LawnZone::kSize);
    // Rows of both strips: the second strip's first row runs along the
    // zone's edge.
    for (const std::string& r : rows) ASSERT_GE(treetest::rowsOf(r).size(), 3u);
  }
  std::string zone(int k) const { return zones.substr((k - 1) * kvo1make::LawnZone::kSize, kvo1make::LawnZone::kSize); }
  bool has(const char* name) const { return kvo::fileExists(name); }
  bool noTemporaries() const { return !has("Scene000.gw3") && !has("Scene000.tw3"); }

  bool present = true;
  std::string zones;
  std::vector<std::string> rows;
};

TEST_F(SignTreeZones, DeletingAZoneTakesItsRowsAndKeepsTheRestInOrder) {
  for (int ndel = 1; ndel <= 3; ++ndel) {
    threeZones();
    std::string wantZones, wantRows;
    for (int k = 1; k <= 3; ++k)
      if (k != ndel) wantZones += zone(k), wantRows += rows[k - 1];
    takeBoxes();
    EXPECT_TRUE(ZNdelFT(present, ndel)) << ndel;
    EXPECT_EQ(fileBytes("Scene000.g03"), wantZones) << ndel;
    EXPECT_EQ(fileBytes("Scene000.t03"), wantRows) << ndel;
    EXPECT_TRUE(present);
    EXPECT_TRUE(noTemporaries());
    EXPECT_TRUE(takeBoxes().empty());
  }
}

TEST_F(SignTreeZones, TheOnlyZoneGoesWithBothFiles) {
  saveLine(0, 0, 40, 0);
  const std::string g = fileBytes("Scene000.g03"), r = fileBytes("Scene000.t03");
  // Any other number is no zone: nothing is removed.
  EXPECT_FALSE(ZNdelFT(present, 2));
  EXPECT_EQ(fileBytes("Scene000.g03"), g);
  EXPECT_EQ(fileBytes("Scene000.t03"), r);
  EXPECT_TRUE(present);
  takeBoxes();
  EXPECT_TRUE(ZNdelFT(present, 1));
  EXPECT_FALSE(has("Scene000.g03"));
  EXPECT_FALSE(has("Scene000.t03"));
  EXPECT_TRUE(noTemporaries());
  EXPECT_FALSE(present);
  // With the flag cleared nothing more happens, quietly.
  EXPECT_FALSE(ZNdelFT(present, 1));
  EXPECT_EQ(ZNmarkFT(present, nullptr, 20, 0), 0);
  EXPECT_TRUE(takeBoxes().empty());
}

// A row belongs to the first zone its first tree lies in; a row of no zone
// (or of no tree) stays whatever is deleted, byte for byte, and a row file
// left empty goes.
TEST_F(SignTreeZones, RowsGoWithTheFirstZoneTheyLieIn) {
  const std::string lineRows = saveLine(0, 0, 40, 0);
  saveLine(0, 0, 40, 0);  // the same line again: its rows lie in both zones
  // A row far from both zones, added by hand.
  std::string stray = lineRows.substr(0, kvo1make::TreeRow::kHeadSize);
  kvo::ByteWriter w(stray);
  w.seek(0);
  w.i32(1);  // one tree
  w.seek(kvo1make::TreeRow::kHeadSize);
  w.f32(500);
  w.f32(500);
  // A row counting trees below 0 holds none and lies in no zone.
  std::string treeless = lineRows.substr(0, kvo1make::TreeRow::kHeadSize);
  kvo::ByteWriter(&treeless[0], 4).i32(-1);
  const std::string allRows = fileBytes("Scene000.t03") + stray + treeless;
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.t03", allRows));
  const std::string g = fileBytes("Scene000.g03");

  ASSERT_TRUE(ZNdelFT(present, 2));
  EXPECT_EQ(fileBytes("Scene000.t03"), allRows) << "every row lies in zone 1 first";
  EXPECT_EQ(fileBytes("Scene000.g03"), g.substr(0, kvo1make::LawnZone::kSize));

  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.g03", g));
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.t03", lineRows + lineRows));
  ASSERT_TRUE(ZNdelFT(present, 1));
  EXPECT_FALSE(has("Scene000.t03")) << "no rows left";
  EXPECT_EQ(fileBytes("Scene000.g03"), g.substr(kvo1make::LawnZone::kSize));
  // A missing row file holds no rows.
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.g03", g));
  EXPECT_TRUE(ZNdelFT(present, 2));
  EXPECT_EQ(fileBytes("Scene000.g03"), g.substr(0, kvo1make::LawnZone::kSize));
  EXPECT_FALSE(has("Scene000.t03"));
}

TEST_F(SignTreeZones, RefusalsLeaveBothFilesAsTheyWere) {
  struct Case {
    const char* what;
    int ndel;
    std::function<void()> spoil;
    const char* message;
    std::vector<int> boxes;  // the message, then the question to write over a cut file
  };
  auto put = [](const char* name, const std::string& bytes) { ASSERT_TRUE(kvo::writeFileAtomic(name, bytes)); };
  auto block = [](const char* name) {
    ASSERT_TRUE(kvo::makeDirs(std::string(name) + "/inside"));
  };
  const std::vector<int> said{-1}, asked{-1, 320};
  const Case cases[] = {
      {"zone 0", 0, nullptr, "znman01(ZNdelFT): ERROR ndel=0", said},
      {"past the zones", 4, nullptr, "znman01(ZNdelFT): ERROR ndel=4 (3 zones)", said},
      {"below 1", -1, nullptr, "znman01(ZNdelFT): ERROR ndel=-1 (3 zones)", said},
      {"no zone file", 1, [] { std::remove("Scene000.g03"); },
       "znman01(ZNdelFT): ERROR fopen-r on <Scene000.g03>", said},
      {"empty zone file", 1, [&] { put("Scene000.g03", ""); }, "znman01(ZNdelFT): ERROR read <Scene000.g03>", said},
      {"a zone past the whole ones of a cut file", 3,
       [&] { put("Scene000.g03", zones.substr(0, 2 * kvo1make::LawnZone::kSize + 10)); },
       "znman01(ZNdelFT): ERROR read <Scene000.g03>", {-1, -1}},
      {"zone record cut, kept", 1, [&] { put("Scene000.g03", zones.substr(0, 2 * kvo1make::LawnZone::kSize + 10)); },
       "znman01(ZNdelFT): ERROR read <Scene000.g03>", asked},
      {"last row cut, kept", 1,
       [&] { put("Scene000.t03", rows[0] + rows[1] + rows[2].substr(0, rows[2].size() - 4)); },
       "znman01(ZNdelFT): ERROR read <Scene000.t03>", asked},
      {"row header cut, kept", 1, [&] { put("Scene000.t03", rows[0] + std::string(60, '\0')); },
       "znman01(ZNdelFT): ERROR read <Scene000.t03>", asked},
      {"row file unwritable", 1, [&] { block("Scene000.tw3"); },
       "znman01(ZNdelFT): ERROR fopen-w on <Scene000.tw3>", said},
      {"zone file unwritable", 1, [&] { block("Scene000.gw3"); },
       "znman01(ZNdelFT): ERROR fopen-w on <Scene000.gw3>", said},
  };
  answer = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("Scene000.gw3");
    std::filesystem::remove_all("Scene000.tw3");
    threeZones();
    if (c.spoil) c.spoil();
    const bool hadZones = has("Scene000.g03");
    const std::string g = fileBytes("Scene000.g03"), r = fileBytes("Scene000.t03");
    takeBoxes();
    boxTexts.clear();
    EXPECT_FALSE(ZNdelFT(present, c.ndel));
    EXPECT_EQ(takeBoxes(), c.boxes);
    ASSERT_FALSE(boxTexts.empty());
    EXPECT_EQ(boxTexts.front(), c.message);
    EXPECT_EQ(has("Scene000.g03"), hadZones);
    EXPECT_EQ(fileBytes("Scene000.g03"), g);
    EXPECT_EQ(fileBytes("Scene000.t03"), r);
    EXPECT_TRUE(present);
    // No half-made file is left (a blocking folder stays).
    EXPECT_FALSE(kvo::isRegularFile("Scene000.gw3") || kvo::isRegularFile("Scene000.tw3"));
  }
  std::filesystem::remove_all("Scene000.gw3");
  std::filesystem::remove_all("Scene000.tw3");
  // Without saved zones nothing is tried and nothing said.
  present = false;
  EXPECT_FALSE(ZNdelFT(present, 1));
  EXPECT_TRUE(takeBoxes().empty());
}

// A file cut short gives its whole records before the cut: with the
// author's yes the delete writes them and leaves the cut tail out.
TEST_F(SignTreeZones, ACutFileIsWrittenOverAfterTheAuthorsYes) {
  const std::size_t zoneSize = kvo1make::LawnZone::kSize;
  threeZones();
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.g03", zones.substr(0, 2 * zoneSize + 10)));
  takeBoxes();
  EXPECT_TRUE(ZNdelFT(present, 1));
  EXPECT_EQ(takeBoxes(), (std::vector<int>{-1, 320}));
  EXPECT_EQ(fileBytes("Scene000.g03"), zone(2));
  EXPECT_EQ(fileBytes("Scene000.t03"), rows[1] + rows[2]) << "zone 3 is gone: its rows lie in no zone now";

  threeZones();
  const std::string cutRows = rows[0] + rows[1] + rows[2].substr(0, rows[2].size() - 4);
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.t03", cutRows));
  kvo1make::TreeRowFile third = kvo1make::parseTreeRows(rows[2], false).file;
  third.rows.pop_back();
  EXPECT_TRUE(ZNdelFT(present, 1));
  EXPECT_EQ(takeBoxes(), (std::vector<int>{-1, 320}));
  EXPECT_EQ(fileBytes("Scene000.g03"), zone(2) + zone(3));
  EXPECT_EQ(fileBytes("Scene000.t03"), rows[1] + kvo1make::encodeTreeRows(third, false));
  EXPECT_TRUE(noTemporaries());
}

// Named bars under modelsChild, each with the centre of its bounds.
struct Bar {
  std::string name;
  float x, y;
};
std::vector<Bar> bars(const osg::Group& g) {
  std::vector<Bar> out;
  for (unsigned k = 0; k < g.getNumChildren(); ++k) {
    const osg::Node* n = g.getChild(k);
    out.push_back({n->getName(), n->getBound().center().x(), n->getBound().center().y()});
  }
  return out;
}

TEST_F(SignTreeZones, EveryZoneShowsAsACrossOfItsKind) {
  std::string bytes;
  const double a[4] = {0, 10, 10, 0}, b[4] = {0, 0, 4, 4};
  const double c[4] = {100, 120, 120, 100}, d[4] = {50, 50, 60, 60};
  appendZoneRecord(bytes, 1, 0, 0, 0, a, b);
  appendZoneRecord(bytes, 0, 0, 0, 0, c, d);
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.g03", bytes + "cut"));
  osg::ref_ptr<osg::Group> models = new osg::Group;
  takeBoxes();
  ZNshowFT(present, models.get());
  EXPECT_EQ(takeBoxes(), std::vector<int>{5}) << "the whole zones before the cut are shown";
  const std::vector<Bar> got = bars(*models);
  const char* names[] = {"2^", "4^", "6^", "7^"};
  const float centres[][2] = {{5, 2}, {5, 2}, {110, 55}, {110, 55}};
  ASSERT_EQ(got.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(got[k].name, names[k]);
    EXPECT_NEAR(got[k].x, centres[k][0], 1e-3);
    EXPECT_NEAR(got[k].y, centres[k][1], 1e-3);
  }
  models->removeChildren(0, models->getNumChildren());
  ZNshowFT(false, models.get());
  EXPECT_EQ(models->getNumChildren(), 0u);
  std::remove("Scene000.g03");
  takeBoxes();
  ZNshowFT(present, models.get());
  EXPECT_EQ(models->getNumChildren(), 0u);
  EXPECT_EQ(lastBoxText(), "znman01(ZNshowFT): ERROR fopen-r on <Scene000.g03>");
}

TEST_F(SignTreeZones, APickTakesTheNearestCentreWithinFive) {
  std::string bytes;
  const double y[4] = {-1, -1, 1, 1};
  const double a[4] = {8, 12, 12, 8}, b[4] = {18, 22, 22, 18};  // centres (10, 0) and (20, 0)
  appendZoneRecord(bytes, 1, 0, 0, 0, a, y);
  appendZoneRecord(bytes, 1, 0, 0, 0, b, y);
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.g03", bytes));
  const struct {
    float x, y;
    int picked;
  } cases[] = {
      {10, 0, 1}, {19, 0, 2}, {15, 0, 1},  // equally near both: the first
      {25, 0, 2}, {20, 5, 2},              // 5.0 from the centre
      {25.01f, 0, 0}, {20, -5.01f, 0}, {-100, 0, 0},
  };
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Group> models = new osg::Group;
    EXPECT_EQ(ZNmarkFT(present, models.get(), c.x, c.y), c.picked) << c.x << "," << c.y;
    const std::vector<Bar> got = bars(*models);
    ASSERT_EQ(got.size(), c.picked ? 2u : 0u) << c.x << "," << c.y;
    for (const Bar& bar : got) {
      EXPECT_EQ(bar.name, "1^");
      EXPECT_NEAR(bar.x, c.picked * 10.0, 1e-3);
    }
  }
  std::remove("Scene000.g03");
  takeBoxes();
  EXPECT_EQ(ZNmarkFT(present, nullptr, 10, 0), 0);
  EXPECT_EQ(lastBoxText(), "znman01(ZNmarkFT): ERROR fopen-r on <Scene000.g03>");
}

// After a delete the scene builder lays the lawns and trees of the zones
// that are left and no others.
TEST_F(SignTreeZones, TheSceneBuilderReadsWhatIsLeft) {
  using namespace kvo1make;
  threeZones();
  ASSERT_TRUE(ZNdelFT(present, 2));
  bool none[4] = {};
  moduleParm().KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, none, none, none);
  Kvo1MakeClass model;
  model.setTuningDefaults();
  osg::ref_ptr<SceneGrid> grid = new SceneGrid;
  grid->init(-1000, -1000, 1000, 1000, 2, 2);
  model.roadBuild().gridHolder = grid;
  model.roadBuild().sceneGrid = grid.get();
  model.KVOattachG00(3);
  model.KVOattachT00(3);

  // Lawns as their corners in the record's order (the reader lays corner 4
  // first), sorted: the grid keeps them by cell.
  std::vector<std::vector<float>> lawns, want;
  for (auto& c : grid->gazonCells) {
    const osg::Vec3Array& v = *c->gazonGaRect.verts;
    for (std::size_t k = 0; k + 3 < v.size(); k += 4) {
      lawns.emplace_back();
      for (int j : {1, 2, 3, 0}) lawns.back().insert(lawns.back().end(), {v[k + j].x(), v[k + j].y()});
    }
  }
  for (const auto& z : treetest::zonesOf(zone(1) + zone(3))) {
    want.emplace_back();
    for (int j = 0; j < 4; ++j) want.back().insert(want.back().end(), {z.x[j], z.y[j]});
  }
  std::sort(lawns.begin(), lawns.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(lawns, want);

  int planted = 0, kept = 0;
  for (auto& c : grid->treeCells) {
    auto* trees = static_cast<VornTreesGroup*>(c.get());
    for (int k = 0; k < 4; ++k)
      for (auto& v : trees->pairVerts[k]) planted += static_cast<int>(v->size() / 4);
  }
  for (const auto& r : treetest::rowsOf(rows[0] + rows[2])) kept += r.n;
  EXPECT_GT(kept, 20);
  EXPECT_EQ(planted, kept);
  moduleParm().KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, none, none, none);
}

}  // namespace
