/*
 * Builds the saloon's parts from coloured boxes, panes and cylinders and saves its wheel and lamps
 * through a DemoWriter. The body, wheel and lamp functions each fill a new Geode by way of addBox,
 * addPane and addCylinder, which append one drawable a call. Body and lamps take their places from
 * the measures in CarShapes.h, so changing one moves the parts that meet there together.
 */
#include "CarShapes.h"

#include <osg/Geometry>
#include <osg/Group>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <utility>

#include "DemoWriter.h"

namespace demo {

// lo must hold the smaller value on each axis: the differences become the box's full side lengths,
// and swapped corners would make them negative.
void addBox(osg::Geode* g, const osg::Vec3& lo, const osg::Vec3& hi, const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d =
      new osg::ShapeDrawable(new osg::Box((lo + hi) * 0.5f, hi.x() - lo.x(), hi.y() - lo.y(), hi.z() - lo.z()));
  d->setColor(colour);
  g->addDrawable(d.get());
}

void addPane(osg::Geode* g, const osg::Vec3& corner, const osg::Vec3& along, const osg::Vec3& up,
             const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geometry> q = osg::createTexturedQuadGeometry(corner, along, up);
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(colour);
  // One colour serves the four corners, so the array has a single entry and must be bound overall,
  // not per vertex.
  q->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addDrawable(q.get());
}

void addCylinder(osg::Geode* g, const osg::Vec3& centre, float radius, float length, const osg::Vec3& axis,
                 const osg::Vec4& colour) {
  osg::ref_ptr<osg::Cylinder> c = new osg::Cylinder(centre, radius, length);
  osg::Quat turn;
  // OSG builds a cylinder along z, so the rotation carries z onto the wanted axis; for {0, 1, 0}
  // that is a quarter turn about x.
  turn.makeRotate(osg::Vec3d(0, 0, 1), osg::Vec3d(axis));
  c->setRotation(turn);
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(c.get());
  d->setColor(colour);
  g->addDrawable(d.get());
}

osg::ref_ptr<osg::Node> saloonBody(const osg::Vec4& paint) {
  const osg::Vec4 glass(0.08f, 0.12f, 0.16f, 1.f), trim(0.1f, 0.1f, 0.1f, 1.f);
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  // Lower body with bonnet and boot, open over the wheels (arches), the
  // cabin narrower on top.
  const float archTop = 0.2f, inner = 0.36f;
  const float arches[2][2] = {{-1.12f, -0.52f}, {0.85f, 1.45f}};
  addBox(g.get(), {kRear, -kHalfWidth, archTop}, {kFront, kHalfWidth, kBelt}, paint);
  addBox(g.get(), {kRear, -kHalfWidth, kSill}, {arches[0][0], kHalfWidth, archTop}, paint);
  addBox(g.get(), {arches[0][1], -kHalfWidth, kSill}, {arches[1][0], kHalfWidth, archTop}, paint);
  addBox(g.get(), {arches[1][1], -kHalfWidth, kSill}, {kFront, kHalfWidth, archTop}, paint);
  // Inside the arches the body narrows to 0.36 a side, a recess 0.24 deep for a wheel 0.14 wide.
  for (const auto& a : arches) addBox(g.get(), {a[0], -inner, kSill}, {a[1], inner, archTop}, paint);
  addBox(g.get(), {kCabinRear, -kHalfWidth + 0.05f, kBelt}, {kCabinFront, kHalfWidth - 0.05f, kRoof}, paint);
  // Windows: panes a hair outside the cabin's faces, each facing out, so a
  // body that hides faces turned away from the eye is clear from inside.
  const float e = 0.01f, w = kHalfWidth - 0.05f, low = kBelt + 0.04f, high = kRoof - 0.05f;
  // The offset keeps glass and paint out of one plane, where they would flicker: the windscreen
  // lies at 0.73, the cabin ends at 0.72.
  const float x0 = kCabinFront + e, x1 = kCabinRear - e;
  addPane(g.get(), {x0, -w + 0.05f, low}, {0, 2 * w - 0.1f, 0}, {0, 0, high - low}, glass);   // windscreen
  addPane(g.get(), {x1, w - 0.05f, low}, {0, -(2 * w - 0.1f), 0}, {0, 0, high - low}, glass);  // rear window
  for (float side : {-1.f, 1.f}) {
    const float y = side * (w + e);
    // The gap from -0.06 to 0.02 is the pillar between the side windows. On the left the rear pane
    // starts at -0.06 with length -0.66; on the right it starts at -0.72 with length 0.66.
    for (const auto& span : {std::pair<float, float>{kCabinRear + 0.08f, -0.06f},
                             std::pair<float, float>{0.02f, kCabinFront - 0.08f}}) {
      // Counter-clockwise seen from outside: along -x on the left (y > 0).
      const float from = side > 0 ? span.second : span.first, length = (span.second - span.first) * -side;
      addPane(g.get(), {from, y, low}, {length, 0, 0}, {0, 0, high - low}, glass);
    }
  }
  // Bumpers.
  addBox(g.get(), {kFront, -kHalfWidth, kSill}, {kFront + 0.04f, kHalfWidth, kSill + 0.12f}, trim);
  addBox(g.get(), {kRear - 0.04f, -kHalfWidth, kSill}, {kRear, kHalfWidth, kSill + 0.12f}, trim);
  return g;
}

// The shell places each copy where the car's wheel lies.
osg::ref_ptr<osg::Node> carWheel() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  addCylinder(g.get(), {}, 0.26f, 0.14f, {0, 1, 0}, {0.08f, 0.08f, 0.08f, 1.f});
  // The hub is 0.01 longer than the tyre, so it stands out 0.005 on both faces instead of
  // vanishing inside.
  addCylinder(g.get(), {}, 0.14f, 0.15f, {0, 1, 0}, {0.7f, 0.7f, 0.72f, 1.f});
  return g;
}

// Indicator: a front and a rear corner of one side.
osg::ref_ptr<osg::Node> indicatorLamps(float side, bool lit) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 amber = lit ? osg::Vec4(1.f, 0.65f, 0.f, 1.f) : osg::Vec4(0.45f, 0.3f, 0.05f, 1.f);
  // Side -1 gives y0 = -0.48 and y1 = -0.605, the larger first, so the boxes below need min and
  // max.
  const float y0 = side * (kHalfWidth - 0.12f), y1 = side * (kHalfWidth + 0.005f);
  addBox(g.get(), {kFront - 0.01f, std::min(y0, y1), 0.12f}, {kFront + 0.01f, std::max(y0, y1), 0.2f}, amber);
  addBox(g.get(), {kRear - 0.01f, std::min(y0, y1), 0.12f}, {kRear + 0.01f, std::max(y0, y1), 0.2f}, amber);
  return g;
}

osg::ref_ptr<osg::Node> rearLamps(bool lit) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 red = lit ? osg::Vec4(1.f, 0.05f, 0.05f, 1.f) : osg::Vec4(0.35f, 0.02f, 0.02f, 1.f);
  for (float side : {-1.f, 1.f}) {
    // From 0.28 to 0.48 a side, ending where the indicators begin.
    const float y0 = side * (kHalfWidth - 0.32f), y1 = side * (kHalfWidth - 0.12f);
    addBox(g.get(), {kRear - 0.01f, std::min(y0, y1), 0.1f}, {kRear + 0.01f, std::max(y0, y1), 0.22f}, red);
  }
  if (!lit) return g;
  // Lit lamps glow whatever the scene's light.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

// folder is joined to the names as it stands, so it must end in a slash. In the lamp names _0 is
// off and _1 is lit.
void writeWheelAndLamps(DemoWriter& w, const std::string& folder) {
  w.model(folder + "00carkol.ive", carWheel().get());
  w.model(folder + "00migl_0.ive", indicatorLamps(1.f, false).get());
  w.model(folder + "00migl_1.ive", indicatorLamps(1.f, true).get());
  w.model(folder + "00migr_0.ive", indicatorLamps(-1.f, false).get());
  w.model(folder + "00migr_1.ive", indicatorLamps(-1.f, true).get());
  w.model(folder + "00back_0.ive", rearLamps(false).get());
  w.model(folder + "00back_1.ive", rearLamps(true).get());
}

}  // namespace demo
