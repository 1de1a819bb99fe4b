#pragma once
// The sign editor's view as the program's editor view builds it, for the
// GL tests: the edited scene under child 1 of "models" over a flat unlit
// ground, the display under "huds".
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Switch>

namespace signviewtest {

// An unlit quad of the given half extents just below the plan's level, so
// that picks hit something everywhere.
inline osg::ref_ptr<osg::Geode> ground(float halfX, float halfY, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  for (const osg::Vec3& p : {osg::Vec3(-halfX, -halfY, -0.1f), osg::Vec3(halfX, -halfY, -0.1f),
                             osg::Vec3(halfX, halfY, -0.1f), osg::Vec3(-halfX, halfY, -0.1f)})
    v->push_back(p);
  quad->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(colour);
  quad->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(quad.get());
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

struct Furniture {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Switch> models = new osg::Switch;
  osg::ref_ptr<osg::Switch> huds = new osg::Switch;
  explicit Furniture(osg::Node* groundNode) {
    models->setName("models");
    models->addChild(new osg::Group, false);
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(groundNode);
    models->addChild(scene.get(), false);
    root->addChild(models.get());
    huds->setName("huds");
    root->addChild(huds.get());
  }
};

}  // namespace signviewtest
