// What the sign editor's clicks load that no other part writes: the mark
// of a pick (the picked object, a lamp post, the point on a wire), the
// mark beside a sign placed with a bump or a sign group, the author's
// reference mark, and the lane markings of the roadside objects. The
// markings are the scene builder's own pieces, so the editor previews
// what the simulator will paint; the lane marking of type 6 comes with the
// town's marks. The marks are a few metres across: the editor looks at
// the plan from above, from hundreds of metres away.
#include <osg/Array>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ShapeDrawable>

#include <string>

#include <scene/Kvo1MakeClass.h>
#include "DemoWriter.h"

// Its own namespace: the demo parts compile as one unit.
namespace sign_clicks_demo {
namespace {

const osg::Vec4 kPick(0.95f, 0.15f, 0.65f, 1), kSignMark(0.98f, 0.85f, 0.10f, 1), kReference(0.10f, 0.80f, 0.35f, 1),
    kStick(0.30f, 0.30f, 0.32f, 1), kPaint(0.9f, 0.9f, 0.9f, 1);

void add(osg::Geode* g, osg::Shape* shape, const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(shape);
  d->setColor(colour);
  g->addDrawable(d.get());
}

void bar(osg::Geode* g, float x, float y, float z, float sx, float sy, float sz, const osg::Vec4& colour) {
  add(g, new osg::Box(osg::Vec3(x, y, z), sx, sy, sz), colour);
}

// A cone standing on the point, its tip down: it points at what was picked
// from any side, and from above it is a disc, ringed by four short bars
// that show its place at the plan's own zoom.
osg::ref_ptr<osg::Node> pickMark() {
  constexpr float kHigh = 3.0f, kRadius = 1.5f, kBar = 2.0f, kGap = 2.2f;
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  osg::ref_ptr<osg::Cone> cone = new osg::Cone(osg::Vec3(0, 0, 0), kRadius, kHigh);
  // A cone's base lies a quarter of its height below its centre, its tip
  // three quarters above: turned over, the tip comes to the point.
  cone->setRotation(osg::Quat(osg::PI, osg::Vec3(1, 0, 0)));
  cone->setCenter(osg::Vec3(0, 0, kHigh + cone->getBaseOffset()));
  add(g.get(), cone.get(), kPick);
  for (float s : {-1.0f, 1.0f}) {
    bar(g.get(), s * (kGap + kBar / 2), 0, kHigh, kBar, 0.3f, 0.1f, kPick);
    bar(g.get(), 0, s * (kGap + kBar / 2), kHigh, 0.3f, kBar, 0.1f, kPick);
  }
  return g;
}

// A yellow ball on a stick inside a yellow square: set beside a sign placed
// with its bump or its group, the square shows from above, the ball from
// the side.
osg::ref_ptr<osg::Node> signMark() {
  constexpr float kSide = 3.0f, kBar = 0.25f, kStickHigh = 3.0f;
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  for (float s : {-1.0f, 1.0f}) {
    bar(g.get(), s * (kSide - kBar) / 2, 0, 0.05f, kBar, kSide, 0.1f, kSignMark);
    bar(g.get(), 0, s * (kSide - kBar) / 2, 0.05f, kSide, kBar, 0.1f, kSignMark);
  }
  bar(g.get(), 0, 0, kStickHigh / 2, 0.1f, 0.1f, kStickHigh, kStick);
  add(g.get(), new osg::Sphere(osg::Vec3(0, 0, kStickHigh + 0.4f), 0.5f), kSignMark);
  return g;
}

// The author's reference mark: a green cross on the ground as wide as the
// reach of the click that takes it away again (3 m each side), a cone on
// its middle.
osg::ref_ptr<osg::Node> referenceMark() {
  constexpr float kReach = 3.0f, kHigh = 1.5f;
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  bar(g.get(), 0, 0, 0.03f, 2 * kReach, 0.3f, 0.06f, kReference);
  bar(g.get(), 0, 0, 0.03f, 0.3f, 2 * kReach, 0.06f, kReference);
  osg::ref_ptr<osg::Cone> cone = new osg::Cone(osg::Vec3(0, 0, 0), 0.5f, kHigh);
  cone->setCenter(osg::Vec3(0, 0, -cone->getBaseOffset()));
  add(g.get(), cone.get(), kReference);
  return g;
}

// Lane marking `type` as the scene builder paints it, along +x (the way
// the lane leads), in the white of the town's own marking of type 6.
osg::ref_ptr<osg::Node> laneMarking(Kvo1MakeClass& builder, int type) {
  osg::ref_ptr<osg::Geode> g = builder.KVOcreateRAC(type, 0, 0, 0);
  if (!g) return nullptr;
  for (unsigned i = 0; i < g->getNumDrawables(); ++i)
    if (osg::Geometry* geom = g->getDrawable(i)->asGeometry()) {
      osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
      c->push_back(kPaint);
      geom->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    }
  return g;
}

void writeSignClickModels(demo::DemoWriter& w) {
  w.model("_kvo_data/edtmetka.ive", pickMark().get());
  w.model("_kvo_data/zn1mark1.ive", signMark().get());
  w.model("_kvo_data/zn1metka.ive", referenceMark().get());
  Kvo1MakeClass builder;
  for (int type = 1; type <= 8; ++type) {
    if (type == 6) continue;
    const std::string file = "_kvo_data/rac" + std::to_string(type) + ".ive";
    osg::ref_ptr<osg::Node> marking = laneMarking(builder, type);
    if (!marking || marking->asGeode()->getNumDrawables() == 0) {
      w.fail(file + " (no lane marking of that type)");
      continue;
    }
    w.model(file, marking.get());
  }
}

const bool signClicksRegistered = demo::registerStep("sign editor clicks", 27, &writeSignClickModels);

}  // namespace
}  // namespace sign_clicks_demo
