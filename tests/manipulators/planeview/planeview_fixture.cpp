/*
 * Builds views, input events and small scenes in memory for tests that need no real drawing.
 * Events carry the time the caller passes in, not a clock reading, so time-dependent behaviour can
 * be repeated exactly. Results are reference counted and handed out through ref_ptr, so they live
 * as long as the caller holds them.
 */
#include "planeview_fixture.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/Switch>

namespace planeviewtest {

osg::ref_ptr<osgViewer::View> makeView(int width, int height, double hw, double hh) {
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  osg::Camera* cam = view->getCamera();
  cam->setGraphicsContext(new WindowOnly(width, height));
  cam->setViewport(0, 0, width, height);
  // The negative near distance keeps geometry level with the eye, or up to 100 behind it, inside
  // the view volume. With width 200 and hw 100, one pixel spans one unit.
  cam->setProjectionMatrixAsOrtho(-hw, hw, -hh, hh, -100, 1000);
  // Mouse positions are window pixels, as the viewer gives them.
  view->getEventQueue()->getCurrentEventState()->setInputRange(0, 0, width, height);
  return view;
}

Event frame(double t, float x, float y) {
  Event e = new osgGA::GUIEventAdapter;
  e->setEventType(osgGA::GUIEventAdapter::FRAME);
  e->setTime(t);
  e->setX(x);
  e->setY(y);
  return e;
}

Event key(osgGA::GUIEventAdapter::EventType type, int k, double t) {
  Event e = new osgGA::GUIEventAdapter;
  e->setEventType(type);
  e->setKey(k);
  e->setTime(t);
  return e;
}

Event mouse(osgGA::GUIEventAdapter::EventType type, float x, float y, double t) {
  Event e = new osgGA::GUIEventAdapter;
  e->setEventType(type);
  e->setX(x);
  e->setY(y);
  e->setTime(t);
  return e;
}

osg::ref_ptr<osg::Group> makeScene(double cx, double cy, double r, bool withHuds, bool hudsIsSwitch) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  auto* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(cx - r, cy - r, 0));
  v->push_back(osg::Vec3(cx + r, cy - r, 0));
  v->push_back(osg::Vec3(cx + r, cy + r, 0));
  v->push_back(osg::Vec3(cx - r, cy + r, 0));
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  auto* geode = new osg::Geode;
  geode->addDrawable(g);
  root->addChild(geode);
  if (withHuds) {
    osg::ref_ptr<osg::Group> huds = hudsIsSwitch ? new osg::Switch : new osg::Group;
    huds->setName("huds");
    root->addChild(huds.get());
  }
  return root;
}

int countNamed(osg::Node* root, const std::string& name) {
  struct Counter : osg::NodeVisitor {
    std::string name;
    int n = 0;
    // Traversing all children, not just the active ones, also counts nodes under a switch that is
    // turned off. A node reached through two parents counts twice.
    Counter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override {
      if (node.getName() == name) ++n;
      traverse(node);
    }
  } c;
  c.name = name;
  // A null root skips the traversal and gives 0.
  if (root) root->accept(c);
  return c.n;
}

}  // namespace planeviewtest
