// The demo town's houses line their streets, and its trees and roadside
// objects are the plan editor's own layout on them: F8 in an editing run
// lays the same trees, the objects come out the same on every run, and
// nothing stands inside a house.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanAutoBuildings.h>
#include <manipulators/PlanBuildingEditor.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include <params/Kvo2ParmClass.h>
#include <scene/AttachmentCodec.h>

#include "EditorFiles.h"
#include "demo_install.h"
#include "test_util.h"

using kvotest::WorkFolder;

namespace {

namespace fs = std::filesystem;

// A folder holding the named files of the demo installation (and the
// roadside models the layout counts), entered.
class DemoCopy : public testing::Test {
 protected:
  void SetUp() override {
    demo = kvotest::demoInstallation();
    ASSERT_FALSE(demo.empty());
    ASSERT_TRUE(dir.enter());
  }
  void copy(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      std::string bytes;
      ASSERT_TRUE(kvo::readFile(demo + "/" + n, bytes)) << n;
      ASSERT_TRUE(dir.write(n, bytes)) << n;
    }
  }
  void copyRoadsideModels() {
    std::error_code ec;
    fs::create_directories(dir / "_kvo_data/bbi", ec);
    fs::copy(demo + "/_kvo_data/bbi/d", dir / "_kvo_data/bbi/d", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  // The network and the houses as the editor reads them when it opens.
  void readTown() {
    ASSERT_EQ(planedit::PLreadST(*t, 1, "Scene000.kvo1"), 0);
    ASSERT_TRUE(planedit::plSplitST(*t));
    ASSERT_TRUE(planedit::plMakeUref(*t));
    ASSERT_EQ(planedit::PLreadBld(*t, parm, nullptr, "Scene000.kvo2"), 0);
    ASSERT_GT(t->l_bld, 100);
  }
  // The body corners of house i.
  std::vector<double> body(int i) const {
    std::vector<double> c(8);
    EXPECT_TRUE(planedit::plGetBldCorns(*t, parm, 'b', i, c.data()));
    return c;
  }
  // The house whose body holds (x, y) more than 0.1 inside; -1 none.
  int houseAt(double x, double y) const {
    for (int i = 0; i <= t->l_bld; ++i) {
      const std::vector<double> c = body(i);
      bool inside = true;
      double turn = 0;  // the corners' winding, so that either order counts
      for (int k = 0; k < 4 && inside; ++k) {
        const double ax = c[2 * k], ay = c[2 * k + 1], bx = c[(2 * k + 2) % 8], by = c[(2 * k + 3) % 8];
        const double len = std::hypot(bx - ax, by - ay);
        const double side = ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / len;
        if (k == 0) turn = side >= 0 ? 1 : -1;
        inside = side * turn > 0.1;
      }
      if (inside) return i;
    }
    return -1;
  }

  std::string demo;
  WorkFolder dir;
  std::unique_ptr<planedit::PlanTables> t = std::make_unique<planedit::PlanTables>();
  Kvo1ParmClass parm;
};

// The trees of a tree file: every row's points.
std::vector<std::pair<float, float>> treesOf(const std::string& bytes, int& rows) {
  std::vector<std::pair<float, float>> out;
  kvo::ByteReader in(bytes);
  EXPECT_EQ(in.i32(), planedit::kTreeFileTag);
  rows = 0;
  while (in.ok() && in.remaining() >= kvo1make::TreeRow::kHeadSize) {
    const std::int32_t n = in.i32();
    in.skip(kvo1make::TreeRow::kHeadSize - 4);
    for (std::int32_t k = 0; k < n && in.ok(); ++k) {
      const float x = in.f32(), y = in.f32();
      out.emplace_back(x, y);
    }
    ++rows;
  }
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.remaining(), 0u);
  return out;
}

double distToSegment(const planedit::PlanTables& t, int s, double x, double y, double* along = nullptr) {
  const double dx = t.x2st[s] - t.x1st[s], dy = t.y2st[s] - t.y1st[s];
  const double u = ((x - t.x1st[s]) * dx + (y - t.y1st[s]) * dy) / (dx * dx + dy * dy);
  if (along) *along = u;
  const double c = std::fmax(0.0, std::fmin(1.0, u));
  return std::hypot(x - (t.x1st[s] + c * dx), y - (t.y1st[s] + c * dy));
}

TEST_F(DemoCopy, EveryHouseLinesTheSegmentOfTheStreetItFaces) {
  copy({"Scene000.kvo1", "Scene000.kvo2"});
  readTown();
  for (int i = 0; i <= t->l_bld; ++i) {
    const planedit::BuildingEntry& b = t->bld[i];
    const int s = b.bstn;
    ASSERT_TRUE(s >= 1 && s <= t->l_st) << "house " << i << " segment " << s;
    const std::vector<double> c = body(i);
    const double cx = (c[0] + c[2] + c[4] + c[6]) / 4, cy = (c[1] + c[3] + c[5] + c[7]) / 4;
    // Along its street, its middle within the segment's span, in front of
    // no other segment.
    const double sx = t->x2st[s] - t->x1st[s], sy = t->y2st[s] - t->y1st[s];
    const double hx = b.xe - b.xb, hy = b.ye - b.yb;
    EXPECT_LT(std::fabs(sx * hy - sy * hx) / std::hypot(sx, sy) / std::hypot(hx, hy), 0.26) << "house " << i;
    double along = 0;
    const double d = distToSegment(*t, s, cx, cy, &along);
    EXPECT_TRUE(along > 0 && along < 1) << "house " << i << " at " << along << " of segment " << s;
    EXPECT_LT(d, 45) << "house " << i;
    for (int j = 1; j <= t->l_st; ++j) {
      if (j == s) continue;
      EXPECT_GT(distToSegment(*t, j, cx, cy), d) << "house " << i << " is nearer to segment " << j;
    }
  }
}

TEST_F(DemoCopy, F8LaysTheTreesTheTownHas) {
  copy({"Scene000.kvo1", "Scene000.kvo2"});
  readTown();
  ASSERT_TRUE(planedit::PLbldTrees(*t, parm, nullptr));
  for (const char* name : {"Scene000.g01", "Scene000.t01"}) {
    std::string made;
    ASSERT_TRUE(kvo::readFile(demo + "/" + name, made)) << name;
    EXPECT_EQ(dir.read(name), made) << name;
  }
  // Every house has its lawn and its row of trees.
  const std::string lawns = dir.read("Scene000.g01");
  EXPECT_GE(static_cast<int>((lawns.size() - 4) / kvo1make::LawnZone::kSize), t->l_bld + 1);
  int rows = 0;
  const auto trees = treesOf(dir.read("Scene000.t01"), rows);
  EXPECT_GE(rows, t->l_bld + 1);
  EXPECT_GT(trees.size(), 4u * static_cast<std::size_t>(t->l_bld + 1));
}

TEST_F(DemoCopy, NoTreeAndNoRoadsideObjectStandsInAHouse) {
  copy({"Scene000.kvo1", "Scene000.kvo2", "Scene000.bbi", "Scene000.t01", "Scene000.t02"});
  readTown();
  for (const char* name : {"Scene000.t01", "Scene000.t02"}) {
    int rows = 0;
    const auto trees = treesOf(dir.read(name), rows);
    EXPECT_GT(rows, 0) << name;
    for (const auto& p : trees) EXPECT_EQ(houseAt(p.first, p.second), -1) << name << " " << p.first << ", " << p.second;
  }
  ASSERT_EQ(planedit::PLreadBBI(*t), 0);
  int pieces = 0, strips = 0;
  for (int k = 0; k <= t->l_bbi; ++k) {
    const planedit::PlanTables::BbiEntry& e = t->abbi[k];
    EXPECT_NE(std::string("atg").find(e.c), std::string::npos) << k;
    EXPECT_TRUE(e.g == 20 || e.g == 30 || e.g == 40) << k << " group " << int(e.g);
    ASSERT_LE(e.d, 2) << k;
    if (e.d == 2) {
      ++strips;
      continue;
    }
    ++pieces;
    // The piece's ends and middle: its group's length stretched by its scale.
    const double half = e.g * e.s / 2;
    for (double f : {-1.0, 0.0, 1.0})
      EXPECT_EQ(houseAt(e.x + f * half * std::cos(e.a), e.y + f * half * std::sin(e.a)), -1)
          << "piece " << k << " at " << e.x << ", " << e.y;
  }
  EXPECT_GT(pieces, 0);
  EXPECT_GT(strips, 0);
}

// An author's street north of the town, lined with houses (F10 in a zone
// round it) and trees (F8) with the margins the town's file gives the
// editor: the houses stand behind the street's pavement, their trees
// between its kerb and the houses.
TEST_F(DemoCopy, AStreetAddedToTheTownIsLinedBehindItsPavement) {
  copy({"Scene000.kvo1", "Scene000.kvo2", "__-_abld.txt"});
  readTown();
  // The town's kinds, as the editor takes them when it opens the scene.
  planedit::plInitBuildingKinds(*t, parm, 1);
  Kvo2ParmClass parm2;
  // From (-300, 460) to (300, 460), one lane each way, joined to the north
  // rim's corners at both ends.
  const auto add = [&](float x1, float y1, float x2, float y2) {
    const int s = ++t->l_st;
    t->x1st[s] = x1, t->y1st[s] = y1, t->x2st[s] = x2, t->y2st[s] = y2;
    t->t1st[s] = 1, t->t2st[s] = 3, t->t3st[s] = 0;
    t->c1st[s] = t->c2st[s] = 0;
    t->t4st[s] = -1;
    return s;
  };
  const int street = add(-300, 460, 300, 460);
  add(-300, 400, -300, 460);
  add(300, 400, 300, 460);
  ASSERT_TRUE(planedit::plSplitST(*t));
  ASSERT_TRUE(planedit::plMakeUref(*t));
  t->networkReady = true;
  std::string zone;
  kvo::ByteWriter z(zone);
  for (double v : {-320.0, 435.0, 320.0, 485.0}) z.f64(v);
  ASSERT_TRUE(dir.write("Scene000.x04", zone));
  const int before = t->l_bld;
  ASSERT_TRUE(planedit::PLautoMakeBld(*t, parm, parm2, nullptr));
  ASSERT_GT(t->l_bld, before + 4);
  const double kerb = t->t1st[street] * parm.laneWidth() + parm.edgeWidth;
  for (int i = before + 1; i <= t->l_bld; ++i) {
    const std::vector<double> c = body(i);
    double front = 1e9;
    for (int k = 0; k < 4; ++k) front = std::min(front, std::fabs(c[2 * k + 1] - 460));
    EXPECT_GE(front, kerb + parm.r_cut1 - 1e-3) << "house " << i << " stands on the pavement";
  }
  ASSERT_TRUE(planedit::PLbldTrees(*t, parm, nullptr));
  int rows = 0, near = 0;
  for (const auto& p : treesOf(dir.read("Scene000.t01"), rows)) {
    // No tree of the town stands nearer than 3.5 to a kerb.
    for (int s = 1; s <= t->l_st; ++s) {
      double half = t->t1st[s] * parm.laneWidth() + parm.edgeWidth;
      if (t->t2st[s] < 0) half += parm2.KVO2widthCP(-t->t2st[s]);
      ASSERT_GE(distToSegment(*t, s, p.first, p.second) - half, 3.5 - 1e-3)
          << p.first << ", " << p.second << " by segment " << s;
    }
    if (p.first < -320 || p.first > 320 || p.second < 435 || p.second > 485) continue;
    ++near;
    EXPECT_GE(std::fabs(p.second - 460), kerb + 3.5 - 1e-3) << p.first << ", " << p.second;
  }
  EXPECT_GT(near, 20);
}

TEST_F(DemoCopy, TheObjectsAreTheSameWhateverTheClockSays) {
  copy({"Scene000.kvo1", "Scene000.kvo2"});
  copyRoadsideModels();
  std::string first;
  for (std::time_t now : {std::time_t{86400}, std::time_t{1900000000}}) {
    kvo::setClockForTest(now);
    std::vector<std::string> messages;
    EXPECT_TRUE(demo::editorTreesAndObjects(messages));
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::string bbi = dir.read("Scene000.bbi");
    if (first.empty()) first = bbi;
    EXPECT_EQ(bbi, first);
  }
  kvo::setClockForTest(std::nullopt);
  std::string made;
  ASSERT_TRUE(kvo::readFile(demo + "/Scene000.bbi", made));
  EXPECT_EQ(first, made);
  for (const char* name : {"Scene000.g01", "Scene000.t01", "Scene000.g02", "Scene000.t02"}) {
    ASSERT_TRUE(kvo::readFile(demo + "/" + name, made)) << name;
    EXPECT_EQ(dir.read(name), made) << name;
  }
}

}  // namespace
