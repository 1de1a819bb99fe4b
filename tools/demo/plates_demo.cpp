// Models of the street-name and direction plates: white faces with a blue
// frame on grey posts, in two widths (size classes 17 and 25), and the
// black arrows drawn over their sides. Texts are added by the builder in
// front of the face (y = 0), so faces lie just behind it and arrows between.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ShapeDrawable>
#include <osg/StateSet>

#include <cmath>
#include <string>

#include "DemoWriter.h"

namespace {

const osg::Vec4 kFace(0.96f, 0.96f, 0.92f, 1), kFrame(0.10f, 0.25f, 0.60f, 1),
    kPost(0.45f, 0.45f, 0.47f, 1), kInk(0, 0, 0, 1);
constexpr float kUp = 1.22f, kMid = 1.1f, kLow = 0.98f;

void box(osg::Geode* g, float x, float y, float z, float sx, float sy, float sz,
         const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d =
      new osg::ShapeDrawable(new osg::Box(osg::Vec3(x, y, z), sx, sy, sz));
  d->setColor(colour);
  g->addDrawable(d.get());
}

// A plate body half wide, its face from z0 to z1, on posts at postXs.
osg::ref_ptr<osg::Node> body(float half, float z0, float z1, std::initializer_list<float> postXs,
                             bool divider) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const float zc = (z0 + z1) / 2, h = z1 - z0;
  box(g.get(), 0, 0.02f, zc, 2 * half, 0.01f, h, kFace);
  box(g.get(), 0, 0.035f, zc, 2 * half + 0.05f, 0.02f, h + 0.05f, kFrame);
  for (float x : postXs) box(g.get(), x, 0.07f, z0 / 2, 0.06f, 0.06f, z0, kPost);
  if (divider) box(g.get(), 0, 0.012f, kMid, 2 * half - 0.06f, 0.004f, 0.012f, kFrame);
  return g;
}

// Black arrows in the plane y = 0.005, each from (x0, z0) to its tip (x1, z1).
struct Arrow {
  float x0, z0, x1, z1;
};
osg::ref_ptr<osg::Node> arrows(std::initializer_list<Arrow> list) {
  osg::ref_ptr<osg::Geometry> geom = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  constexpr float y = 0.005f, w = 0.014f, head = 0.05f, headW = 0.04f;
  for (const Arrow& a : list) {
    const float dx = a.x1 - a.x0, dz = a.z1 - a.z0, len = std::sqrt(dx * dx + dz * dz);
    const float ux = dx / len, uz = dz / len, nx = -uz, nz = ux;
    const float bx = a.x1 - ux * head, bz = a.z1 - uz * head;  // base of the head
    // Shaft as two triangles, then the head.
    const osg::Vec3 p0(a.x0 + nx * w, y, a.z0 + nz * w), p1(a.x0 - nx * w, y, a.z0 - nz * w),
        p2(bx - nx * w, y, bz - nz * w), p3(bx + nx * w, y, bz + nz * w);
    for (const osg::Vec3& p : {p0, p1, p2, p0, p2, p3}) v->push_back(p);
    v->push_back(osg::Vec3(bx + nx * headW, y, bz + nz * headW));
    v->push_back(osg::Vec3(bx - nx * headW, y, bz - nz * headW));
    v->push_back(osg::Vec3(a.x1, y, a.z1));
  }
  geom->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(kInk);
  geom->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  geom->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v->size())));
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(geom.get());
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

void writeArrows(demo::DemoWriter& w, const std::string& cls, float xl) {
  const float xr = -xl, d = 0.06f;
  auto put = [&](const char* kind, std::initializer_list<Arrow> list) {
    w.model("_kvo_data/_ar_" + std::string(kind) + cls + ".ive", arrows(list).get());
  };
  put("ft", {{xl, 0.9f, xl, 1.3f}});  // joined with the lower arrows
  put("fl", {{xl, 1.02f, xl, 1.18f}});
  put("tl", {{xl + d, kUp - d, xl - d, kUp + d}});
  put("tr", {{xr - d, kUp - d, xr + d, kUp + d}});
  put("ml", {{xl + 0.08f, kMid, xl - 0.08f, kMid}});
  put("mr", {{xr - 0.08f, kMid, xr + 0.08f, kMid}});
  put("bl", {{xl + d, kLow + d, xl - d, kLow - d}});
  put("br", {{xr - d, kLow + d, xr + d, kLow - d}});
  w.model("_kvo_data/_armid" + cls + ".ive",
          arrows({{xl + 0.08f, kMid, xl - 0.08f, kMid}, {xr - 0.08f, kMid, xr + 0.08f, kMid}}).get());
}

void writePlateModels(demo::DemoWriter& w) {
  // Size class 17: 1.5 m faces; the one-name face is lower.
  w.model("_kvo_data/_snt1707.ive", body(0.75f, 0.85f, 1.35f, {0}, true).get());
  w.model("_kvo_data/_snt1704.ive", body(0.75f, 0.95f, 1.25f, {0}, false).get());
  writeArrows(w, "17", -0.66f);
  // Size class 25: 2.3 m faces on two posts.
  w.model("_kvo_data/_snt2507.ive", body(1.15f, 0.85f, 1.35f, {-0.9f, 0.9f}, true).get());
  writeArrows(w, "25", -1.06f);
}

const bool platesRegistered = demo::registerStep("plates", 26, &writePlateModels);

}  // namespace
