// The demo town's street names and buildings read into its street network.
#include <gtest/gtest.h>

#include <cstdio>

#include "demo_install.h"
#include "Kvo1MakeClass.h"
#include "VornStreetManager.h"
#include "kvo/process.h"
#include "streets_fixture.h"

namespace {

class DemoStreets : public RoadnetTest {};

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

}  // namespace
