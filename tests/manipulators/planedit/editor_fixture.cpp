/*
 * Builds a small scene and drives the editor with made-up window events. SetUp writes the model
 * files into the working folder, and open() then makes the scene, the view and the editor, so
 * open() must come before an event helper. Those helpers turn plan coordinates into pixels of the
 * editor's current view, wrap them in an event and pass it to the editor's handle(). A shared
 * clock, time, moves on by 0.01 with a push, release or key, while frame() sets it.
 */
#include "editor_fixture.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <hud/VornHUD.h>
#include <kvo/files.h>

#include "planeview_fixture.h"

namespace plantest {

using GA = osgGA::GUIEventAdapter;

namespace {

// The rectangle is centred on the origin at z 0, and hx and hy are half extents: plane(2000, 1000)
// spans 4000 by 2000.
osg::ref_ptr<osg::Group> plane(float hx, float hy) {
  auto* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(-hx, -hy, 0));
  v->push_back(osg::Vec3(hx, -hy, 0));
  v->push_back(osg::Vec3(hx, hy, 0));
  v->push_back(osg::Vec3(-hx, hy, 0));
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  auto* geode = new osg::Geode;
  geode->addDrawable(g);
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->addChild(geode);
  return group;
}

// Input range and window rectangle are both the window's size, so x and y are plain pixels.
osg::ref_ptr<GA> event(GA::EventType type, float x, float y, double t) {
  osg::ref_ptr<GA> e = new GA;
  e->setEventType(type);
  e->setX(x);
  e->setY(y);
  e->setTime(t);
  e->setWindowRectangle(0, 0, EditorTest::kWidth, EditorTest::kHeight);
  e->setInputRange(0, 0, EditorTest::kWidth, EditorTest::kHeight);
  return e;
}

}  // namespace

void EditorTest::SetUp() {
  PlanTest::SetUp();
  // The corner model the editor marks the scene's corners with.
  ASSERT_TRUE(kvo::makeDirs("_kvo_data"));
  // The box is centred at z 0.5 and 1 high, so it stands on the ground plane. The same geode
  // serves for the stop markers below.
  osg::ref_ptr<osg::Geode> corner = new osg::Geode;
  corner->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 0.5f), 20, 2, 1)));
  ASSERT_TRUE(osgDB::writeNodeFile(*corner, "_kvo_data/X-zero.ive"));
  // The stop markers.
  for (const char* name : {"_kvo_data/tastop_t.ive", "_kvo_data/tastop_a.ive", "_kvo_data/tadvor.ive"})
    ASSERT_TRUE(osgDB::writeNodeFile(*corner, name));
}

void EditorTest::TearDown() {
  editor = nullptr;
  view = nullptr;
  PlanTest::TearDown();
}

// May be called again within one test: it replaces scene, view and editor but lets time run on.
void EditorTest::open(int loadScene) {
  root = new osg::Group;
  models = new osg::Switch;
  models->setName("models");
  models->addChild(plane(2000, 1000).get(), true);
  root->addChild(models.get());
  huds = new osg::Switch;
  huds->setName("huds");
  root->addChild(huds.get());
  view = new RecordingView;
  osg::Camera* cam = view->getCamera();
  cam->setGraphicsContext(new planeviewtest::WindowOnly(kWidth, kHeight));
  cam->setViewport(0, 0, kWidth, kHeight);
  // 800 by 600 units on 1280 by 960 pixels keeps the 4:3 shape, at 0.625 units a pixel.
  cam->setProjectionMatrixAsOrtho(-400, 400, -300, 300, -100, 1000);
  view->setSceneData(root.get());
  editor = new KVO_pl_MAN(false, loadScene);
  editor->setNode(root.get());
  osg::ref_ptr<GA> e = event(GA::FRAME, 0, 0, time);
  editor->home(*e, *view);
  editor->init(*e, *view);
}

// With the eye over the origin and half extents 400 and 300, the point (100, 0) gives (500 * 1280
// / 800, 300 * 960 / 600) = (800, 480). After a zoom or a move the same point gives another pixel.
osg::Vec2f EditorTest::pixel(double x, double y) const {
  const osg::Vec3d eye = editor->getEye();
  const double hw = editor->getHalfWidth(), hh = editor->getHalfHeight();
  return osg::Vec2f(static_cast<float>((x - eye.x() + hw) * kWidth / (2 * hw)),
                    static_cast<float>((y - eye.y() + hh) * kHeight / (2 * hh)));
}

bool EditorTest::push(double x, double y, int button) {
  const osg::Vec2f p = pixel(x, y);
  osg::ref_ptr<GA> e = event(GA::PUSH, p.x(), p.y(), time += 0.01);
  e->setButton(button);
  return editor->handle(*e, *view);
}

bool EditorTest::release(double x, double y, int button) {
  const osg::Vec2f p = pixel(x, y);
  return releaseAtPixel(p.x(), p.y(), button);
}

bool EditorTest::releaseAtPixel(float px, float py, int button) {
  osg::ref_ptr<GA> e = event(GA::RELEASE, px, py, time += 0.01);
  e->setButton(button);
  return editor->handle(*e, *view);
}

bool EditorTest::click(double x, double y, int button) {
  // The push's result is dropped; callers get the release's.
  push(x, y, button);
  return release(x, y, button);
}

bool EditorTest::key(int k) {
  osg::ref_ptr<GA> e = event(GA::KEYDOWN, 0, 0, time += 0.01);
  e->setKey(k);
  return editor->handle(*e, *view);
}

bool EditorTest::keyUp(int k) {
  osg::ref_ptr<GA> e = event(GA::KEYUP, 0, 0, time += 0.01);
  e->setKey(k);
  return editor->handle(*e, *view);
}

bool EditorTest::frame(double t, double x, double y) {
  // Assigned, not added to, so a test can step back in time; later events count on from t.
  time = t;
  const osg::Vec2f p = pixel(x, y);
  osg::ref_ptr<GA> e = event(GA::FRAME, p.x(), p.y(), t);
  return editor->handle(*e, *view);
}

std::string EditorTest::hudText(const std::string& name) const {
  osgText::Text* text = editor->getHUD() ? editor->getHUD()->getText(name) : nullptr;
  return text ? text->getText().createUTF8EncodedString() : "";
}

int EditorTest::childrenNamed(const osg::Group* group, const std::string& name) const {
  int n = 0;
  // Looks at direct children, not deeper ones. A null group ends the loop at once and gives 0.
  for (unsigned i = 0; group && i < group->getNumChildren(); ++i)
    if (group->getChild(i)->getName() == name) ++n;
  return n;
}

}  // namespace plantest
