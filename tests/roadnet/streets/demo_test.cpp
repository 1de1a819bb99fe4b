// The demo town's street names and buildings read into its street network.
#include <gtest/gtest.h>

#include <cstdio>

#include <osg/Group>

#include <kvo/process.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include "demo_install.h"
#include "streets_fixture.h"

namespace {

class DemoStreets : public RoadnetTest {
 protected:
  // The demo town built on a copy of the demo installation, its roads made
  // with lawns (as a run makes them), then read into the street network.
  void buildRoads() {
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    build(scenegen::town());
    model_.lawnsOn = true;
    osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
    bool done = false;
    osg::ref_ptr<osg::Node> road = model_.KVOmakeGr002(&done, marking.get(), lawn.get());
    ASSERT_TRUE(done);
  }
};

TEST_F(DemoStreets, NamesAndBuildings) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  build(scenegen::town());
  m().initStreetNames(&model_);
  m().initBuildings(&model_);
  // "Проспект Мира" in Windows-1251.
  EXPECT_EQ(seg(1)->getName(), "\xcf\xf0\xee\xf1\xef\xe5\xea\xf2 \xcc\xe8\xf0\xe0");
  EXPECT_EQ(seg(25)->getName().size(), std::string("Тупиковый переулок").size() / 2 + 1);
  // Houses along every block of the town.
  EXPECT_GT(m().getBuildings().size(), 200u);
  // No building stands on a carriageway.
  for (const zelvutils::BuildingRect& b : m().getBuildings())
    for (const zelvutils::VornStreetSegment* s : m().getSegments())
      for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(s->checkPointSimple(osg::Vec2f(b.corners[k].x(), b.corners[k].y())));
}

// After the road build the avenue's islands reach its segments: both ends
// of every avenue segment meet a junction.
TEST_F(DemoStreets, IslandsOfTheRoadBuild) {
  buildRoads();
  if (HasFatalFailure()) return;
  ASSERT_EQ(model_.l_isla, 7);
  m().init(&model_);
  for (int k = 0; k <= model_.l_isla; ++k) {
    const int n = model_.isla_n[k], id = n < 0 ? -n : n;
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 4) << k;  // the avenue
    // An island nearer end 2 (negative number) is kept under order true.
    const bool order = n < 0;
    ASSERT_TRUE(seg(id)->hasIsland(order)) << k;
    const std::vector<osg::Vec2f>& pts = seg(id)->getIslandCoords(order);
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_EQ(pts[0], osg::Vec2f(model_.isla1x[k], model_.isla1y[k]));
    EXPECT_EQ(pts[5], osg::Vec2f(model_.isla6x[k], model_.isla6y[k]));
    // 12 m of partition: the marker on the nose corner.
    EXPECT_EQ(seg(id)->getIslandSignCoords(order), osg::Vec2f(model_.isla3x[k], model_.isla3y[k]));
  }
  EXPECT_FALSE(seg(5)->hasIsland(true));
}

// The solid pieces the road build split from the avenue's dashed lines
// before its junctions reach the street network's solid-line step.
TEST_F(DemoStreets, SolidLinesOfTheRoadBuild) {
  buildRoads();
  if (HasFatalFailure()) return;
  ASSERT_GE(model_.l_asol, 0);
  m().init(&model_);
  int lines = 0;
  for (int g = 0; g <= model_.l_asol; ++g) {
    const int id = model_.asol[g];
    ASSERT_GE(id, 1);
    ASSERT_LE(id, model_.l_st);
    const VornStreetSegment* s = seg(id);
    ASSERT_EQ(s->getLineStarts().size(), s->getLineEnds().size());
    EXPECT_FALSE(s->getLineStarts().empty()) << id;
    // In street coordinates each piece runs forwards along its segment.
    for (std::size_t j = 0; j < s->getLineStartInStreetCoord().size(); ++j)
      EXPECT_LE(s->getLineStartInStreetCoord()[j].x(), s->getLineEndInStreetCoord()[j].x()) << id;
    lines += model_.lsol[g] - model_.fsol[g] + 1;
  }
  // The avenue's four segments have two lanes each way: solid pieces
  // before every junction end.
  for (int id = 1; id <= 4; ++id) EXPECT_FALSE(seg(id)->getLineStarts().empty()) << id;
  EXPECT_EQ(lines, model_.l_xsol + 1);
}

}  // namespace
