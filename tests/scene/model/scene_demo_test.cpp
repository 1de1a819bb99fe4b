// The demo installation's town reads with its companion files.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <kvo/files.h>
#include <kvo/process.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "demo_install.h"
#include "scene_fixture.h"

namespace {

class DemoTown : public SceneTest {};

// Each segment's ends and attribute codes in chain order: what a network
// file says, whatever order its writer gave the code pool.
struct SegmentView {
  float x1, y1, x2, y2;
  std::vector<int> codes;
  bool operator==(const SegmentView& o) const {
    return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && codes == o.codes;
  }
};

std::vector<SegmentView> segmentsOf(const Kvo1MakeClass& m) {
  std::vector<SegmentView> out;
  for (int i = 1; i <= m.l_st; ++i) {
    SegmentView v{m.x1st[i], m.y1st[i], m.x2st[i], m.y2st[i], {}};
    for (int k = m.t4st[i], n = 0; k >= 0 && k <= m.l_stip && n <= m.l_stip; ++n) {
      v.codes.push_back(m.stip[k]);
      if (m.wtip[k] <= 0) break;
      k = m.wtip[k];
    }
    out.push_back(v);
  }
  return out;
}

TEST_F(DemoTown, ReadsWithItsCompanions) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  ASSERT_TRUE(kvo::fileExists(path("Scene000.kvo1")));
  scenegen::Network town = scenegen::town();
  std::vector<scenegen::TasRecord> stops;
  std::vector<scenegen::CmsLine> crossings;
  scenegen::townStops(town, stops, crossings);
  for (const char* f : {"Scene000.cms", "Scene000.tas", "Scene000.kvo4"})
    EXPECT_TRUE(kvo::fileExists(path(f))) << f;

  Kvo1MakeClass m;
  ASSERT_EQ(readScene(m), 0);
  EXPECT_EQ(m.l_st, scenegen::town().count());
  // The plan editor's writer made the file: the generator's town, segment
  // for segment and code for code.
  {
    ASSERT_TRUE(kvo::writeFileAtomic(path("Town.kvo1"), town.bytes()));
    Kvo1MakeClass generated;
    ASSERT_EQ(kvotest::readNetwork(generated, path("Town.kvo1")), 0);
    EXPECT_TRUE(segmentsOf(m) == segmentsOf(generated));
    generated.KVOfreeSt();
  }
  // One crossing line; the avenue's bus stop and tram stops, two bus stops
  // on cross streets and a courtyard entrance.
  EXPECT_EQ(m.l_mms, 0);
  ASSERT_EQ(m.l_tas, 4);
  const int kinds[] = {3, 1, 3, 4, 20};
  for (int k = 0; k <= m.l_tas; ++k) EXPECT_EQ(m.tas_tip[k], kinds[k]) << k;
  for (int k = 0; k <= m.l_tas; ++k) EXPECT_NE(m.tas_nst[k], m.mms_s[0]) << k;
  int t1, zr;
  // The town's signs, without a sign-type table.
  EXPECT_EQ(m.KVOreadLenZ1(&t1, &zr), static_cast<int>(scenegen::townSigns(town).signs.size()) - 1);
  EXPECT_EQ(t1, -1);
  // About 1.2 km by 0.8 km inside the scene extents.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int i = 1; i <= m.l_st; ++i)
    for (float x : {m.x1st[i], m.x2st[i]}) minX = std::min(minX, x), maxX = std::max(maxX, x);
  for (int i = 1; i <= m.l_st; ++i)
    for (float y : {m.y1st[i], m.y2st[i]}) minY = std::min(minY, y), maxY = std::max(maxY, y);
  EXPECT_NEAR(maxX - minX, 1220, 30);
  EXPECT_NEAR(maxY - minY, 800, 10);
  EXPECT_LE(maxX, m.hdr_sx);
  EXPECT_LE(maxY, m.hdr_sy);
  m.KVOfreeSt();
}

}  // namespace
