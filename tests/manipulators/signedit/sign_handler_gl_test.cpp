// The sign editor driven as an author drives it, over the demo town: the
// viewer's own event queue carries the keys and clicks to the editor
// between frames. The first frame builds the automatic signs and marks;
// arrows pan, Page keys zoom, 'z' and a dragged rectangle zoom to it, 'd'
// and two clicks measure a distance, and in mode 56 a line across a street
// and a click beside it place a speed bump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgDB/WriteFile>
#include <osgGA/EventQueue>
#include <osgGA/GUIEventAdapter>
#include <osgViewer/View>

#include <hud/VornHUD.h>
#include <manipulators/KVO_zn_MAN.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>

#include "demo_install.h"
#include "offscreen.h"
#include "sign_view_fixture.h"
#include "test_util.h"

namespace {

constexpr int kDriveW = 800, kDriveH = 600;
using DriveGA = osgGA::GUIEventAdapter;

// The streets of the plan as dark strips, two lanes of 3.5 m per lane
// each way, so that the pictures show where the clicks went.
osg::ref_ptr<osg::Geode> driveStreets(const planedit::PlanTables& t) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  for (int s = 1; s <= t.l_st; ++s) {
    const osg::Vec3 a(t.x1st[s], t.y1st[s], 0), b(t.x2st[s], t.y2st[s], 0);
    osg::Vec3 d = b - a;
    if (d.length() < 0.01f) continue;
    d.normalize();
    const osg::Vec3 n = osg::Vec3(-d.y(), d.x(), 0) * (3.5f * std::max<int>(1, t.t1st[s]));
    for (const osg::Vec3& p : {a - n, b - n, b + n, a + n}) v->push_back(p);
  }
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(osg::Vec4(0.35f, 0.35f, 0.37f, 1));
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<int>(v->size())));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return geode;
}

class SignDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    ASSERT_TRUE(dir_.enter());
  }
  void TearDown() override {
    if (view_) view_->setCameraManipulator(nullptr, false);
    ASSERT_TRUE(dir_.leave());
  }

  // The editor as the viewer's manipulator over the demo town.
  bool start() {
    screen_ = kvotest::Offscreen::get(kDriveW, kDriveH);
    if (!screen_) return false;
    view_ = dynamic_cast<osgViewer::View*>(screen_->camera()->getView());
    if (!view_) return false;
    view_->getCamera()->setProjectionMatrixAsOrtho(-700, 700, -525, 525, -100, 1000);
    editor_ = new KVO_zn_MAN(1);
    furniture_.models->getChild(1)->asGroup()->addChild(driveStreets(planedit::PlanTables::shared()).get());
    editor_->setNode(furniture_.root.get());
    view_->setCameraManipulator(editor_.get(), true);
    editor_->init(*event(DriveGA::FRAME), *view_);
    osgGA::GUIEventAdapter* es = view_->getEventQueue()->getCurrentEventState();
    es->setInputRange(0, 0, kDriveW, kDriveH);
    es->setMouseYOrientation(DriveGA::Y_INCREASING_UPWARDS);
    return true;
  }

  // A few frames: the events queued so far reach the editor.
  osg::ref_ptr<osg::Image> frames(int n = 1) {
    osg::ref_ptr<osg::Image> img;
    for (int i = 0; i < n; ++i) img = screen_->render(furniture_.root.get());
    return img;
  }
  // An event as the window system gives it, straight to the editor: the
  // frames between come from the viewer itself.
  osg::ref_ptr<DriveGA> event(DriveGA::EventType type) {
    osg::ref_ptr<DriveGA> ea = view_->getEventQueue()->createEvent();
    ea->setEventType(type);
    ea->setTime(view_->getFrameStamp()->getReferenceTime());
    return ea;
  }
  bool send(DriveGA::EventType type, int keyOrButton = 0, double x = 0, double y = 0) {
    osg::ref_ptr<DriveGA> ea = event(type);
    if (type == DriveGA::KEYDOWN || type == DriveGA::KEYUP) ea->setKey(keyOrButton);
    if (type == DriveGA::PUSH || type == DriveGA::RELEASE) {
      ea->setButton(keyOrButton);
      ea->setButtonMask(type == DriveGA::PUSH ? keyOrButton : 0);
    }
    ea->setX(x);
    ea->setY(y);
    return editor_->handle(*ea, *view_);
  }
  void key(int k) {
    send(DriveGA::KEYDOWN, k);
    frames();
    send(DriveGA::KEYUP, k);
    frames();
  }
  // Holds k down for some frames.
  void hold(int k, int n) {
    send(DriveGA::KEYDOWN, k);
    frames(n);
    send(DriveGA::KEYUP, k);
    frames();
  }
  // Window point of plan point (x, y) in the view as it is now.
  osg::Vec2d windowOf(double x, double y) {
    const osg::Vec3d ndc =
        osg::Vec3d(x, y, 0) * view_->getCamera()->getViewMatrix() * view_->getCamera()->getProjectionMatrix();
    return osg::Vec2d((ndc.x() + 1) * 0.5 * kDriveW, (ndc.y() + 1) * 0.5 * kDriveH);
  }
  void click(const osg::Vec2d& w, int button = DriveGA::LEFT_MOUSE_BUTTON) {
    send(DriveGA::MOVE, 0, w.x(), w.y());
    send(DriveGA::PUSH, button, w.x(), w.y());
    frames();
    send(DriveGA::RELEASE, button, w.x(), w.y());
    frames(2);
  }
  void clickAt(double x, double y) { click(windowOf(x, y)); }
  std::string hudText(const std::string& name) {
    osgText::Text* text = editor_->getHUD()->getText(name);
    return text ? text->getText().createUTF8EncodedString() : std::string();
  }
  osg::Vec3d eye() { return editor_->getMatrix().getTrans(); }
  void shot(const osg::Image& img, const std::string& name) {
    osgDB::writeImageFile(img, std::string(KVO_ARTIFACT_DIR) + "/" + name + ".png");
    if (const char* dir = std::getenv("KVO_TEST_SHOTS")) osgDB::writeImageFile(img, std::string(dir) + "/" + name + ".png");
  }

  kvotest::WorkFolder dir_;
  // A light ground under the demo town.
  signviewtest::Furniture furniture_{signviewtest::ground(900, 700, osg::Vec4(0.9f, 0.9f, 0.88f, 1)).get()};
  kvotest::Offscreen* screen_ = nullptr;
  osgViewer::View* view_ = nullptr;
  osg::ref_ptr<KVO_zn_MAN> editor_;
};

}  // namespace

TEST_F(SignDrive, KeysAndClicksOverTheDemoTown) {
  planedit::PlanTables& t = planedit::PlanTables::shared();
  ASSERT_EQ(planedit::PLreadST(t, 1, "Scene000.kvo1"), 0);
  ASSERT_GT(t.l_st, 1);
  t.l_znak1 = -1;
  if (!start()) KVO_NO_GL("no graphics context");

  // The first frame builds the automatic signs of the crossing file and
  // shows the idle prompt.
  frames(3);
  EXPECT_GE(t.l_znak1, 0) << "no automatic sign on the first frame";
  EXPECT_EQ(editor_->state().znMode, 0);
  EXPECT_EQ(editor_->state().znLastMode, 0);

  // Arrows pan, Page keys zoom.
  const osg::Vec3d e0 = eye();
  hold(DriveGA::KEY_Up, 6);
  EXPECT_GT(eye().y(), e0.y()) << "Up did not pan north";
  const osg::Vec3d e1 = eye();
  hold(DriveGA::KEY_Right, 6);
  EXPECT_GT(eye().x(), e1.x()) << "Right did not pan east";
  EXPECT_FALSE(editor_->getMoveFlag(KVO_zn_MAN::PanNorth));
  const float w0 = editor_->getHalfSize().x();
  hold(DriveGA::KEY_Page_Up, 6);
  const float w1 = editor_->getHalfSize().x();
  EXPECT_LT(w1, w0) << "Page Up did not zoom in";
  hold(DriveGA::KEY_Page_Down, 3);
  EXPECT_GT(editor_->getHalfSize().x(), w1) << "Page Down did not zoom out";

  // 'z' and a dragged rectangle: the window becomes the rectangle, wider
  // than tall, so its width decides and the aspect stays.
  key('z');
  const osg::Vec2f before = editor_->getHalfSize();
  send(DriveGA::MOVE, 0, 200, 200);
  send(DriveGA::PUSH, DriveGA::LEFT_MOUSE_BUTTON, 200, 200);
  frames();
  send(DriveGA::DRAG, 0, 400, 280);
  frames();
  send(DriveGA::RELEASE, DriveGA::LEFT_MOUSE_BUTTON, 400, 280);
  frames(2);
  const osg::Vec2f after = editor_->getHalfSize();
  EXPECT_NEAR(after.x(), before.x() * 200.0 / kDriveW, before.x() * 0.02) << "the rectangle set no window";
  EXPECT_NEAR(after.x() / after.y(), before.x() / before.y(), 0.01);
  osg::ref_ptr<osg::Image> zoomed = frames(2);
  ASSERT_TRUE(zoomed);
  key(DriveGA::KEY_Home);

  // 'd' and two clicks: the distance between them, on the prompt.
  key('d');
  EXPECT_EQ(editor_->state().znMode, 99);
  const double cx = (t.x1st[1] + t.x2st[1]) / 2, cy = (t.y1st[1] + t.y2st[1]) / 2;
  clickAt(cx, cy);
  clickAt(cx + 30, cy + 40);
  EXPECT_EQ(editor_->state().znMode, 100);
  // The prompt shows the distance, once.
  const std::string prompt = hudText("znakmode");
  const std::size_t at = prompt.find_last_of(' ');
  ASSERT_NE(at, std::string::npos) << prompt;
  EXPECT_NEAR(std::atof(prompt.c_str() + at + 1), 50.0, 2.0) << prompt;

  // Mode 56: a line across the first street, then a click beside it puts
  // a speed bump there.
  editor_->state().znMode = 56;
  frames(2);
  const double dx = t.x2st[1] - t.x1st[1], dy = t.y2st[1] - t.y1st[1];
  const double len = std::hypot(dx, dy);
  ASSERT_GT(len, 1.0);
  const double nx = -dy / len, ny = dx / len;
  // Close in on the street ('g' twice: 100 m each way) so that the clicks
  // land within a metre.
  key('g');
  key('g');
  ASSERT_EQ(editor_->getZoomLevel(), 2);
  editor_->computePosition(osg::Vec3d(cx, cy, 100), osg::Vec3d(cx, cy, 0), osg::Vec3d(0, 1, 0));
  frames(2);
  clickAt(cx + nx * 15, cy + ny * 15);
  clickAt(cx - nx * 15, cy - ny * 15);
  EXPECT_EQ(editor_->state().znMode, 57) << "the line crossed no street";
  clickAt(cx + nx * 3, cy + ny * 3);
  EXPECT_EQ(editor_->state().znMode, 58) << "no speed bump";
  EXPECT_EQ(editor_->work().curObjectName.rfind("v~IDN", 0), 0u) << editor_->work().curObjectName;
  osg::ref_ptr<osg::Image> bump = frames(2);
  ASSERT_TRUE(bump);
  shot(*bump, "sign-editor-bump");
}
