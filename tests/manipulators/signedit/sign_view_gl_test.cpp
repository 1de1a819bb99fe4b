// The sign editor over the demo installation, drawn from above: the
// automatic signs of its crossing file and their marks, put in by the
// editor's own operations, show in the picture around the first sign; the
// network layers (routes, drawn lines, lamps, tree zones, name plates)
// each add to the picture of the whole town or of its square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <osg/BoundingBox>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgDB/WriteFile>
#include <osgGA/GUIEventAdapter>
#include <osgViewer/View>

#include <kvo/files.h>
#include <manipulators/KVO_zn_MAN.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignLamps.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/SignTreeZones.h>

#include "demo_install.h"
#include "offscreen.h"
#include "sign_view_fixture.h"
#include "test_util.h"

namespace {

constexpr int kSignViewW = 800, kSignViewH = 600;

// The editor view over a light-grey ground under the whole demo town.
signviewtest::Furniture signViewFurniture() {
  return signviewtest::Furniture(signviewtest::ground(800, 600, osg::Vec4(0.94f, 0.94f, 0.94f, 1)).get());
}

// The pixels where two pictures of the same size differ.
int signViewDiffering(const osg::Image& a, const osg::Image& b) {
  int n = 0;
  for (int y = 0; y < b.t(); ++y)
    for (int x = 0; x < b.s(); ++x)
      if (kvotest::Offscreen::pixel(a, x, y) != kvotest::Offscreen::pixel(b, x, y)) ++n;
  return n;
}

bool signViewGreen(const osg::Vec4ub& c) { return c.g() > 150 && c.r() < 100 && c.b() < 100; }

class SignView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    ASSERT_TRUE(dir_.enter());
  }
  void TearDown() override { ASSERT_TRUE(dir_.leave()); }

  kvotest::WorkFolder dir_;
};

}  // namespace

TEST_F(SignView, AutomaticSignsAndTheirMarksShowFromAbove) {
  planedit::PlanTables& t = planedit::PlanTables::shared();
  ASSERT_EQ(planedit::PLreadST(t, 1, "Scene000.kvo1"), 0);
  t.l_znak1 = -1;

  signviewtest::Furniture furniture = signViewFurniture();
  osg::ref_ptr<osg::Group> root = furniture.root;
  osg::ref_ptr<osg::Switch> models = furniture.models;

  kvotest::Offscreen* screen = kvotest::Offscreen::get(kSignViewW, kSignViewH);
  if (!screen) KVO_NO_GL("no graphics context");
  osg::Camera* cam = screen->camera();
  auto* view = dynamic_cast<osgViewer::View*>(cam->getView());
  ASSERT_NE(view, nullptr);
  cam->setProjectionMatrixAsOrtho(-700, 700, -525, 525, -100, 1000);

  osg::ref_ptr<KVO_zn_MAN> editor = new KVO_zn_MAN(1);
  editor->setNode(root.get());
  osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter;
  editor->home(*event, *view);
  editor->init(*event, *view);
  ASSERT_TRUE(models->getValue(1)) << "the scene is shown";

  // The automatic signs of the crossing file, then their marks.
  const int built = editor->ZNputAllAutoZnak();
  ASSERT_GT(built, 0);
  EXPECT_EQ(t.l_znak1 + 1, built);
  editor->ZNrefreshMarks();

  // From 30 m above the first sign, 40 m across.
  const osg::Vec3d sign(t.znak1[0].x, t.znak1[0].y, 0);
  editor->computePosition(sign + osg::Vec3d(0, 0, 30), sign, osg::Vec3d(0, 1, 0));
  editor->setOrthoScreenSize(osg::Vec2f(20, 15));
  cam->setViewMatrix(editor->getInverseMatrix());
  osg::ref_ptr<osg::Image> img = screen->render(root.get());
  ASSERT_TRUE(img);
  osgDB::writeImageFile(*img, std::string(KVO_ARTIFACT_DIR) + "/sign_editor_marks.png");
  if (const char* shots = std::getenv("KVO_TEST_SHOTS"))
    osgDB::writeImageFile(*img, std::string(shots) + "/sign-editor-marks.png");

  // The mark is green; the middle of the picture is the sign's place.
  int green = 0;
  for (int y = 0; y < kSignViewH; y += 2)
    for (int x = 0; x < kSignViewW; x += 2)
      if (signViewGreen(kvotest::Offscreen::pixel(*img, x, y))) ++green;
  EXPECT_GT(green, 20) << "no mark over the sign";
  bool markAtSign = false;
  for (int dy = -12; dy <= 12 && !markAtSign; ++dy)
    for (int dx = -12; dx <= 12 && !markAtSign; ++dx)
      markAtSign = signViewGreen(kvotest::Offscreen::pixel(*img, kSignViewW / 2 + dx, kSignViewH / 2 + dy));
  EXPECT_TRUE(markAtSign);

  // The sign itself stands upright: from the editor's oblique view (along
  // either axis, as a plate seen edge-on hides), the picture with the
  // automatic signs differs from the one without them.
  cam->setProjectionMatrixAsPerspective(30, static_cast<double>(kSignViewW) / kSignViewH, 1, 1000);
  auto signRoots = [&](bool shown) {
    osg::Group* modelsChild = editor->getModelsChild();
    for (unsigned i = 0; i < modelsChild->getNumChildren(); ++i)
      if (modelsChild->getChild(i)->getName().rfind("v~ZNA", 0) == 0)
        modelsChild->getChild(i)->setNodeMask(shown ? ~0u : 0u);
  };
  int changed = 0;
  osg::ref_ptr<osg::Image> best;
  for (const osg::Vec2d dir : {osg::Vec2d(1, 0), osg::Vec2d(0, 1)}) {
    const osg::Matrixd pose = signedit::znEditViewMatrix(false, 40, 12, sign.x() - dir.x(), sign.y() - dir.y(),
                                                         sign.x() + dir.x(), sign.y() + dir.y());
    cam->setViewMatrix(osg::Matrixd::inverse(pose));
    signRoots(true);
    osg::ref_ptr<osg::Image> with = screen->render(root.get());
    signRoots(false);
    osg::ref_ptr<osg::Image> without = screen->render(root.get());
    signRoots(true);
    ASSERT_TRUE(with && without);
    int n = 0;
    for (int y = 0; y < kSignViewH; y += 2)
      for (int x = 0; x < kSignViewW; x += 2)
        if (kvotest::Offscreen::pixel(*with, x, y) != kvotest::Offscreen::pixel(*without, x, y)) ++n;
    if (n > changed) {
      changed = n;
      best = with;
    }
  }
  ASSERT_TRUE(best);
  osgDB::writeImageFile(*best, std::string(KVO_ARTIFACT_DIR) + "/sign_editor_oblique.png");
  if (const char* shots = std::getenv("KVO_TEST_SHOTS"))
    osgDB::writeImageFile(*best, std::string(shots) + "/sign-editor-oblique.png");
  EXPECT_GT(changed, 50) << "the automatic sign does not show";
}

// The network layers of the editor over the demo town, each put in by the
// editor's own call: bus routes, the ".ld2" lines of the square at the
// north end of the main street, the lamp file's markers, a tree zone (the
// demo saves none, so one is saved here through the plan editor) and the
// name-plate marks. Each layer, hidden, takes pixels out of the whole
// town from above or out of the closer picture of the square.
TEST_F(SignView, NetworkLayersShowOverTheTown) {
  planedit::PlanTables& t = planedit::PlanTables::shared();
  ASSERT_EQ(planedit::PLreadST(t, 1, "Scene000.kvo1"), 0);
  ASSERT_GT(t.l_st, 1);
  t.l_znak1 = -1;
  planedit::PLreadStnm(t, 1, "Scene000.kvo5");

  signviewtest::Furniture furniture = signViewFurniture();
  kvotest::Offscreen* screen = kvotest::Offscreen::get(kSignViewW, kSignViewH);
  if (!screen) KVO_NO_GL("no graphics context");
  osg::Camera* cam = screen->camera();
  auto* view = dynamic_cast<osgViewer::View*>(cam->getView());
  ASSERT_NE(view, nullptr);

  osg::ref_ptr<KVO_zn_MAN> editor = new KVO_zn_MAN(1);
  editor->setNode(furniture.root.get());
  osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter;
  editor->home(*event, *view);
  editor->init(*event, *view);
  osg::Group* modelsChild = editor->getModelsChild();
  ASSERT_NE(modelsChild, nullptr);

  // A layer's nodes: what its call added at the top of the editor's groups.
  struct Layer {
    std::string name;
    std::vector<osg::ref_ptr<osg::Node>> nodes;
    int changed = 0;
  };
  std::vector<Layer> layers;
  auto addLayer = [&](const std::string& name, const std::function<void()>& call) {
    std::set<osg::Node*> before;
    for (osg::Group* g : {furniture.root.get(), modelsChild})
      for (unsigned i = 0; i < g->getNumChildren(); ++i) before.insert(g->getChild(i));
    call();
    Layer l{name, {}, 0};
    for (osg::Group* g : {furniture.root.get(), modelsChild})
      for (unsigned i = 0; i < g->getNumChildren(); ++i)
        if (!before.count(g->getChild(i))) l.nodes.push_back(g->getChild(i));
    EXPECT_FALSE(l.nodes.empty()) << name << " added nothing to the view";
    layers.push_back(l);
  };

  // Routes: the demo's own bus routes, and a new one along the street
  // past the square, made as the editor makes one.
  std::set<int> demoRoutes;
  for (int s = 1; s <= t.l_st; ++s) {
    const int r = signedit::znGetSegmentRoutes(t, false, s);
    if (r > 0) demoRoutes.insert(r);
  }
  EXPECT_FALSE(demoRoutes.empty()) << "the demo has no bus route";
  signedit::RouteState rs;
  ASSERT_TRUE(signedit::znStartNewRoute(t, rs));
  EXPECT_EQ(demoRoutes.count(rs.current), 0u);
  const int street = signedit::znFindNearestSegment(t, 0, 350);
  ASSERT_GT(street, 0);
  ASSERT_TRUE(signedit::ZN_add_route_segment(t, rs, nullptr, street));
  EXPECT_TRUE(signedit::znSegmentHasRoute(t, false, street, rs.current));
  addLayer("routes", [&] { signedit::ZN_show_all_routes(t, false, modelsChild); });

  addLayer("drawn lines", [&] { EXPECT_GT(signedit::ZNshowLD2(modelsChild, 1, 0, 0, 0), 0); });

  signedit::LampState lamps;
  ASSERT_TRUE(signedit::readFinari(lamps));
  EXPECT_GT(lamps.l_fnr, 0);
  addLayer("lamps", [&] {
    osg::ref_ptr<osg::MatrixTransform> marks = signedit::znShowFnrMarks(lamps);
    ASSERT_TRUE(marks);
    modelsChild->addChild(marks.get());
  });

  EXPECT_FALSE(kvo::fileExists("Scene000.g03"));
  t.l_ft = 0;
  planedit::PlanTables::FreeTreeLine& zone = t.ftTable[0];
  zone = planedit::PlanTables::FreeTreeLine{};
  zone.r[0] = 1, zone.r[1] = 1;
  zone.r[2] = 2, zone.r[6] = 1, zone.r[7] = zone.r[8] = 3;
  zone.r[12] = 1, zone.r[16] = 2, zone.r[17] = zone.r[18] = 3;
  zone.x1 = -60, zone.y1 = 345, zone.x2 = -60, zone.y2 = 395;
  ASSERT_TRUE(planedit::PLwriteFT(t));
  t.l_ft = -1;
  addLayer("tree zones", [&] { signedit::ZNshowFT(true, modelsChild); });

  addLayer("name plates", [&] {
    editor->ZNputAllNtsMarks();
    editor->ZNputAllPtsMarks();
  });

  // The town's extent, from its segments.
  osg::BoundingBox town;
  for (int s = 1; s <= t.l_st; ++s) {
    town.expandBy(osg::Vec3(t.x1st[s], t.y1st[s], 0));
    town.expandBy(osg::Vec3(t.x2st[s], t.y2st[s], 0));
  }
  struct Shot {
    const char* name;
    osg::Vec3d centre;
    double halfWidth;
    osg::ref_ptr<osg::Image> picture;
  };
  // The whole town, and the square by the main street's north end.
  std::vector<Shot> shots = {{"layers", town.center(), 700, nullptr},
                             {"layers-close", osg::Vec3d(-30, 370, 0), 45, nullptr}};
  for (Shot& shot : shots) {
    const double hw = shot.halfWidth, hh = hw * kSignViewH / kSignViewW;
    cam->setProjectionMatrixAsOrtho(-hw, hw, -hh, hh, 1, 1000);
    cam->setViewMatrixAsLookAt(shot.centre + osg::Vec3d(0, 0, 500), shot.centre, osg::Vec3d(0, 1, 0));
    shot.picture = screen->render(furniture.root.get());
    ASSERT_TRUE(shot.picture);
    for (Layer& l : layers) {
      for (auto& n : l.nodes) n->setNodeMask(0);
      osg::ref_ptr<osg::Image> without = screen->render(furniture.root.get());
      for (auto& n : l.nodes) n->setNodeMask(~0u);
      ASSERT_TRUE(without);
      const int n = signViewDiffering(*shot.picture, *without);
      std::printf("%s: %s adds %d pixels\n", shot.name, l.name.c_str(), n);
      l.changed = std::max(l.changed, n);
    }
    std::string file = std::string("sign_editor_") + shot.name + ".png";
    std::replace(file.begin(), file.end(), '-', '_');
    osgDB::writeImageFile(*shot.picture, std::string(KVO_ARTIFACT_DIR) + "/" + file);
    if (const char* dir = std::getenv("KVO_TEST_SHOTS"))
      osgDB::writeImageFile(*shot.picture, std::string(dir) + "/sign-editor-" + shot.name + ".png");
  }
  for (const Layer& l : layers) EXPECT_GT(l.changed, 20) << l.name << " does not show";
}
