// The sign editor over the demo installation, drawn from above: the
// automatic signs of its crossing file and their marks, put in by the
// editor's own operations, show in the picture around the first sign.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <osg/Geometry>
#include <osg/Switch>
#include <osgDB/WriteFile>
#include <osgGA/GUIEventAdapter>
#include <osgViewer/View>

#include <kvo/files.h>
#include <manipulators/KVO_zn_MAN.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanTables.h>

#include "demo_install.h"
#include "offscreen.h"
#include "test_util.h"

namespace {

constexpr int kSignViewW = 800, kSignViewH = 600;

// A light-grey ground under the whole demo town.
osg::ref_ptr<osg::Geode> signViewGround() {
  osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  for (const osg::Vec3& p : {osg::Vec3(-800, -600, -0.1f), osg::Vec3(800, -600, -0.1f), osg::Vec3(800, 600, -0.1f),
                             osg::Vec3(-800, 600, -0.1f)})
    v->push_back(p);
  quad->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(osg::Vec4(0.94f, 0.94f, 0.94f, 1));
  quad->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(quad.get());
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

bool signViewGreen(const osg::Vec4ub& c) { return c.g() > 150 && c.r() < 100 && c.b() < 100; }

class SignView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(::getcwd(here_, sizeof here_), nullptr);
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(here_), 0); }

  kvotest::WorkFolder dir_;
  char here_[4096] = {};
};

}  // namespace

TEST_F(SignView, AutomaticSignsAndTheirMarksShowFromAbove) {
  planedit::PlanTables& t = planedit::PlanTables::shared();
  ASSERT_EQ(planedit::PLreadST(t, 1, "Scene000.kvo1"), 0);
  t.l_znak1 = -1;

  // The editor view's furniture: the scene under child 1 of "models", the
  // display under "huds".
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Switch> models = new osg::Switch;
  models->setName("models");
  models->addChild(new osg::Group, false);
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  scene->addChild(signViewGround().get());
  models->addChild(scene.get(), false);
  root->addChild(models.get());
  osg::ref_ptr<osg::Switch> huds = new osg::Switch;
  huds->setName("huds");
  root->addChild(huds.get());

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
