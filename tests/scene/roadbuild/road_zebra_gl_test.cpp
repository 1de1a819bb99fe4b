// Crossings seen from above: the stripes and the stop line of one crossing
// drawn on its own, and a crossing of the demo town built into the scene
// grid. The pictures stay in the build folder for a person to look at.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/MatrixTransform>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kvo/files.h>
#include <kvo/process.h>
#include <scene/CrossingFile.h>
#include <scene/SceneGrid.h>
#include "demo_install.h"
#include "grid/SceneStateSets.h"
#include "offscreen.h"
#include "road_fixture.h"
#include "road_picture.h"

using namespace kvo1make;

namespace {

// The program's one picture size.
constexpr int kZebraW = 700, kZebraH = 500;

class ZebraRender : public RoadTest {
 protected:
  // Renders root from above over [x0, x0 + 14] x [y0, y0 + 10] (2 cm a
  // pixel); null without a graphics context.
  osg::ref_ptr<osg::Image> render(osg::Node* root, double x0, double y0, const char* keep) {
    x0_ = x0, y0_ = y0;
    return roadpicture::fromAbove(root, kZebraW, kZebraH, x0 + 7, y0 + 5, 7, 5, keep);
  }
  osg::Vec4ub at(const osg::Image& img, double x, double y) const {
    return kvotest::Offscreen::pixel(img, static_cast<int>((x - x0_) / 14 * kZebraW),
                                     static_cast<int>((y - y0_) / 10 * kZebraH));
  }
  static bool grey(const osg::Vec4ub& c) {
    return std::abs(c.r() - 150) < 8 && std::abs(c.g() - 150) < 8 && std::abs(c.b() - 150) < 8;
  }
  static bool asphalt(const osg::Vec4ub& c) { return roadpicture::isAsphalt(c); }
  static std::string show(const osg::Vec4ub& c) { return roadpicture::show(c); }
  double x0_ = 0, y0_ = 0;
};

}  // namespace

TEST_F(ZebraRender, StripesAndStopLineOfOneCrossing) {
  // A 7 m road from the west into a T at x = 100.
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 3}, {100, -100, 100, 0, 1, 3},
                                            {100, 0, 100, 100, 1, 3}});
  load(net);
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  std::FILE* f = std::fopen(path("aux_file.x02").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  double px = 0, py = 0;
  ASSERT_TRUE(model_.KVOaddZebra(1, f, t.get(), 2, 1, 0, 0, 0, 100, 0, 0, 3.5, 0, 0, &px, &py));
  std::fclose(f);
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(roadpicture::asphalt(80, 110, -10, 10));
  root->addChild(t.get());
  osg::ref_ptr<osg::Image> img = render(root.get(), 88, -5, "road_zebra_stripes.png");
  if (!img) KVO_NO_GL("no graphics context");

  // Across the middle of the zebra (x = 97): 15 steps of 7/15 m from
  // edge 1 (y = 3.5); stripes on steps 2, 4, ..., 14, asphalt between.
  const double v = 7.0 / 15;
  for (int step = 1; step <= 15; ++step) {
    const double y = 3.5 - (step - 0.5) * v;
    const osg::Vec4ub c = at(*img, 97, y);
    if (step % 2 == 0)
      EXPECT_TRUE(grey(c)) << step << ": " << show(c);
    else
      EXPECT_TRUE(asphalt(c)) << step << ": " << show(c);
  }
  // Beyond the zebra's inner line (x = 94) the road is bare.
  EXPECT_TRUE(asphalt(at(*img, 93, 2.8))) << show(at(*img, 93, 2.8));
  // The stop line, 0.4 m wide 9 m back from the end, across the lane of
  // the approaching traffic (y from -3.5 to 0) and not the other one.
  EXPECT_TRUE(grey(at(*img, 90.8, -2))) << show(at(*img, 90.8, -2));
  EXPECT_TRUE(grey(at(*img, 90.8, -0.2))) << show(at(*img, 90.8, -0.2));
  EXPECT_TRUE(asphalt(at(*img, 90.8, 2))) << show(at(*img, 90.8, 2));
  EXPECT_TRUE(asphalt(at(*img, 91.3, -2))) << show(at(*img, 91.3, -2));
  EXPECT_TRUE(asphalt(at(*img, 90.3, -2))) << show(at(*img, 90.3, -2));
}

TEST_F(ZebraRender, DemoTownCrossingInTheSceneGrid) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  Kvo1MakeClass m;
  ASSERT_NO_FATAL_FAILURE(roadpicture::readTown(m, path("Scene000.kvo1")));
  osg::ref_ptr<osg::Group> root;
  // The town's one-way pair turns the crossing switch on: the road builder
  // hands the crossings over and the sign builder draws them.
  ASSERT_NO_FATAL_FAILURE(roadpicture::buildPicture(m, root, true));

  // The crossing of the cross street north of the avenue at x = -300, at
  // its first end: its corners from its record in the crossing file the
  // simulator reads. The yellow base is drawn within half the scene's
  // extent, as there.
  std::string rec;
  ASSERT_EQ(kvo1make::crossingFile(), "Scene000.x02");
  ASSERT_TRUE(kvo::readFile(kvo1make::crossingFile(), rec));
  float c[8] = {};
  bool found = false;
  for (std::size_t k = 0; k + 260 <= rec.size(); k += 260) {
    std::int32_t seg, end;
    std::memcpy(&seg, rec.data() + k, 4);
    std::memcpy(&end, rec.data() + k + 4, 4);
    if (m.x1st[seg] != -300 || m.x2st[seg] != -300 || m.y1st[seg] != 0 || end != 1) continue;
    std::memcpy(c, rec.data() + k + 28, sizeof c);
    found = true;
  }
  ASSERT_TRUE(found);
  // Outer corners E1, E2, inner corners C1, C2; the middle line of the
  // zebra runs from (E1 + C1) / 2 to (E2 + C2) / 2.
  const double ax = (c[0] + c[4]) / 2, ay = (c[1] + c[5]) / 2;
  const double bx = (c[2] + c[6]) / 2, by = (c[3] + c[7]) / 2;
  osg::ref_ptr<osg::Image> img =
      render(root.get(), (ax + bx) / 2 - 7, (ay + by) / 2 - 5, "road_zebra_town.png");
  if (!img) KVO_NO_GL("no graphics context");
  // Across the zebra: grey stripes, the yellow base between them.
  int stripes = 0, base = 0;
  for (int k = 0; k <= 400; ++k) {
    const osg::Vec4ub p = at(*img, ax + (bx - ax) * k / 400, ay + (by - ay) * k / 400);
    if (grey(p)) ++stripes;
    if (p.r() > 150 && p.g() > 150 && p.b() < 60) ++base;
  }
  EXPECT_GT(stripes, 100);
  EXPECT_GT(base, 100);
}
