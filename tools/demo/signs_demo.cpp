// The sign models of the demo installation: the post, the temporary post,
// every plate the signs builder knows, the back of the crossing pair and
// the five hanging signs. Plates are centred on their origin and face -y;
// faces are layers of coloured polygons just in front of a grey back, both
// in front of the post.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>

#include <cmath>
#include <string>
#include <vector>

#include "DemoWriter.h"
#include "signs/Signs.h"

namespace {

const osg::Vec4 kRed(0.80f, 0.08f, 0.08f, 1), kWhite(0.95f, 0.95f, 0.95f, 1);
const osg::Vec4 kBlue(0.10f, 0.30f, 0.75f, 1), kBlack(0.05f, 0.05f, 0.05f, 1);
const osg::Vec4 kYellow(0.95f, 0.80f, 0.10f, 1), kGrey(0.55f, 0.55f, 0.57f, 1);

using Outline = std::vector<osg::Vec2>;  // (x, z) around the plate's centre

// A convex polygon in the plane y, facing -y (or +y for a back).
osg::Geometry* polygon(const Outline& pts, const osg::Vec4& colour, float y, bool back = false) {
  auto* g = new osg::Geometry;
  auto* v = new osg::Vec3Array;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const osg::Vec2& p = back ? pts[pts.size() - 1 - i] : pts[i];
    v->push_back(osg::Vec3(p.x(), y, p.y()));
  }
  g->setVertexArray(v);
  auto* n = new osg::Vec3Array;
  n->push_back(osg::Vec3(0, back ? 1.0f : -1.0f, 0));
  g->setNormalArray(n, osg::Array::BIND_OVERALL);
  auto* c = new osg::Vec4Array;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_POLYGON, 0, static_cast<GLsizei>(pts.size())));
  return g;
}

Outline circle(float r, float cx = 0, float cz = 0, int n = 32) {
  Outline o;
  for (int i = 0; i < n; ++i) {
    const double t = -2 * osg::PI * i / n;  // clockwise seen from -y is counter-clockwise in x-z
    o.push_back(osg::Vec2(cx + r * std::cos(t), cz + r * std::sin(t)));
  }
  return o;
}
Outline rect(float x1, float z1, float x2, float z2) {
  return {{x1, z1}, {x1, z2}, {x2, z2}, {x2, z1}};
}
Outline triangle(float r, bool pointDown) {
  const float s = pointDown ? -1.0f : 1.0f;
  return {{0, s * r}, {r * 0.866f, -s * r * 0.5f}, {-r * 0.866f, -s * r * 0.5f}};
}
Outline octagon(float r) { return circle(r, 0, 0, 8); }

// A plate: its outline as grey back and coloured face, then the layers.
class Plate {
 public:
  explicit Plate(const Outline& outline, const osg::Vec4& face) : geode_(new osg::Geode) {
    geode_->addDrawable(polygon(outline, kGrey, -0.045f, true));
    layer(outline, face);
  }
  Plate& layer(const Outline& o, const osg::Vec4& c) {
    geode_->addDrawable(polygon(o, c, -0.05f - 0.004f * layers_++));
    return *this;
  }
  osg::ref_ptr<osg::Node> node() const { return geode_; }

 private:
  osg::ref_ptr<osg::Geode> geode_;
  int layers_ = 0;
};

// Digits as bars of a seven-segment display, h high, centred at (cx, cz).
void digit(Plate& p, int d, float cx, float cz, float h, const osg::Vec4& c) {
  static const char* const kSegs[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc",
                                        "afgcd",  "afgedc", "abc", "abcdefg", "abcdfg"};
  const float w = h * 0.5f, t = h * 0.12f;
  for (const char* s = kSegs[d]; *s; ++s) {
    const float x0 = cx - w / 2, x1 = cx + w / 2, top = cz + h / 2, mid = cz, bot = cz - h / 2;
    switch (*s) {
      case 'a': p.layer(rect(x0, top - t, x1, top), c); break;
      case 'g': p.layer(rect(x0, mid - t / 2, x1, mid + t / 2), c); break;
      case 'd': p.layer(rect(x0, bot, x1, bot + t), c); break;
      case 'f': p.layer(rect(x0, mid, x0 + t, top), c); break;
      case 'b': p.layer(rect(x1 - t, mid, x1, top), c); break;
      case 'e': p.layer(rect(x0, bot, x0 + t, mid), c); break;
      case 'c': p.layer(rect(x1 - t, bot, x1, mid), c); break;
    }
  }
}

osg::ref_ptr<osg::Node> giveWay() {
  Plate p(triangle(0.45f, true), kRed);
  p.layer(triangle(0.30f, true), kWhite);
  return p.node();
}

osg::ref_ptr<osg::Node> stopSign() {
  Plate p(octagon(0.38f), kWhite);
  p.layer(octagon(0.35f), kRed);
  p.layer(rect(-0.22f, -0.05f, 0.22f, 0.05f), kWhite);
  return p.node();
}

osg::ref_ptr<osg::Node> noEntry() {
  Plate p(circle(0.35f), kRed);
  p.layer(rect(-0.24f, -0.06f, 0.24f, 0.06f), kWhite);
  return p.node();
}

osg::ref_ptr<osg::Node> prohibitory(int speed) {
  Plate p(circle(0.35f), kRed);
  p.layer(circle(0.27f), kWhite);
  if (speed > 0) {
    digit(p, speed / 10 % 10, -0.09f, 0, 0.24f, kBlack);
    digit(p, speed % 10, 0.09f, 0, 0.24f, kBlack);
  }
  return p.node();
}

osg::ref_ptr<osg::Node> mandatory() {
  Plate p(circle(0.35f), kBlue);
  p.layer(rect(-0.04f, -0.22f, 0.04f, 0.12f), kWhite);
  p.layer(triangle(0.13f, false), kWhite);
  return p.node();
}

osg::ref_ptr<osg::Node> warning() {
  Plate p(triangle(0.45f, false), kRed);
  p.layer(triangle(0.30f, false), kWhite);
  p.layer(rect(-0.025f, -0.08f, 0.025f, 0.08f), kBlack);
  return p.node();
}

osg::ref_ptr<osg::Node> pedestrianCrossing() {
  Plate p(rect(-0.35f, -0.35f, 0.35f, 0.35f), kBlue);
  p.layer(triangle(0.30f, false), kWhite);
  // A walking figure and the stripes under it.
  p.layer(circle(0.03f, 0.0f, 0.1f, 12), kBlack);
  p.layer(rect(-0.02f, -0.07f, 0.02f, 0.07f), kBlack);
  for (int i = 0; i < 3; ++i) p.layer(rect(-0.15f + 0.11f * i, -0.14f, -0.09f + 0.11f * i, -0.10f), kBlack);
  return p.node();
}

osg::ref_ptr<osg::Node> information(const osg::Vec4& face) {
  Plate p(rect(-0.35f, -0.35f, 0.35f, 0.35f), face);
  p.layer(rect(-0.04f, -0.25f, 0.04f, 0.2f), kWhite);
  return p.node();
}

osg::ref_ptr<osg::Node> tablet() {
  Plate p(rect(-0.35f, -0.15f, 0.35f, 0.15f), kWhite);
  p.layer(rect(-0.3f, -0.03f, 0.3f, 0.03f), kBlack);
  return p.node();
}

// A lane sign hung from a beam: a blue board below its origin with a white
// arrow, straight (type 1), turning left (2) or right (3), or both (4, 5).
osg::ref_ptr<osg::Node> hangingSign(int type) {
  Plate p(rect(-0.6f, -1.3f, 0.6f, -0.1f), kBlue);
  p.layer(rect(-0.05f, -1.15f, 0.05f, -0.5f), kWhite);
  const float side = type == 2 ? -1.0f : type == 3 ? 1.0f : 0.0f;
  if (side != 0) {
    p.layer(rect(side < 0 ? -0.35f : 0.0f, -0.6f, side < 0 ? 0.0f : 0.35f, -0.5f), kWhite);
  } else {
    p.layer({{0, -0.25f}, {0.15f, -0.5f}, {-0.15f, -0.5f}}, kWhite);
  }
  if (type >= 4) p.layer(rect(-0.35f, -0.9f, 0.35f, -0.8f), kWhite);
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->addChild(p.node().get());
  // Two rods up to the beam.
  for (float x : {-0.45f, 0.45f}) {
    auto* rod = new osg::MatrixTransform(osg::Matrix::translate(x, 0, -0.1f));
    rod->addChild(demo::boxModel(0.03f, 0.03f, 0.1f, kGrey).get());
    g->addChild(rod);
  }
  return g;
}

// A post of the given height standing on its origin; the temporary one on
// a cross-shaped foot.
osg::ref_ptr<osg::Node> post(float height, bool temporary) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->addChild(demo::boxModel(0.07f, 0.07f, height, kGrey).get());
  if (temporary) {
    g->addChild(demo::boxModel(0.9f, 0.12f, 0.08f, kYellow).get());
    g->addChild(demo::boxModel(0.12f, 0.9f, 0.08f, kYellow).get());
  }
  return g;
}

// The plate of one model name from the builder's table.
osg::ref_ptr<osg::Node> plateFor(int group, const std::string& name) {
  if (name == "zn_2_4") return giveWay();
  if (name == "zn_2_5") return stopSign();
  if (name == "zn_3_1") return noEntry();
  if (name == "zn_3_242") return prohibitory(40);
  if (name == "zn_3_243") return prohibitory(60);
  if (name == "zn_3_244") return prohibitory(20);
  if (name == "zn_3_245") return prohibitory(50);
  if (name == "zn_5_191") return pedestrianCrossing();
  switch (group) {
    case 1: return warning();
    case 2: return information(kYellow);
    case 3: return prohibitory(0);
    case 4: return mandatory();
    case 5: return information(kBlue);
    default: return tablet();
  }
}

void writeSignModels(demo::DemoWriter& w) {
  // The post reaches the top plate 3.5 above the ground however it is sunk.
  w.model("_kvo_data/zn_stolb.ive", post(4.0f, false).get());
  w.model("_kvo_data/tmpstolb.ive", post(2.5f, true).get());
  for (int g = 1; g <= 8; ++g)
    for (int n = 1; n <= 21; ++n) {
      const char* name;
      float h;
      if (!kvo1make::signModel(g, n, &name, &h)) continue;
      if (g == 6) continue;  // shares group 8's models
      w.model(std::string("_kvo_data/") + name + ".ive", plateFor(g, name).get());
    }
  w.model("_kvo_data/zn_5_192.ive", pedestrianCrossing().get());
  for (int t = 1; t <= 5; ++t)
    w.model("_kvo_data/zn_5_82" + std::to_string(t) + ".ive", hangingSign(t).get());
}

// Before the road and sign builders run over the town.
const bool signsRegistered = demo::registerStep("signs", 22, &writeSignModels);

}  // namespace
