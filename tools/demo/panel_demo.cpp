// The instrument panel's model ("vornData/vornCarData/panel_01.ive"): a
// car's instrument cluster seen from the panel camera (eye on -x, looking
// along +x, +z up, so the screen's right is -y). The panel program adds
// the two needles itself and turns them about x: the speedometer's at
// (0, 0, -0.032), up at 110 km/h and 0.011836 rad per km/h clockwise; the
// tachometer's at (0.007, 0.069, -0.029), up at 5000 rpm and 0.000216 rad
// per rpm. The dials are drawn under those pivots with scales that match
// these turns; the tachometer lies 7 mm deeper, half behind the
// speedometer, as its needle does.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/Texture2D>
#include <osgText/Font>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DemoWriter.h"
#include "GlyphText.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The needles' pivots and turns, as the panel program sets them.
const osg::Vec3 kSpeedPivot(0.0f, 0.0f, -0.032f);
const osg::Vec3 kRpmPivot(0.007f, 0.069f, -0.029f);
float speedAngle(float kmh) { return (kmh - 110.0f) * 0.011836f; }
float rpmAngle(float rpm) { return (rpm - 5000.0f) * 0.000216f; }

// Dial radii: the needles (0.05 and 0.034 long) reach into the ticks.
constexpr float kSpeedRadius = 0.053f;
constexpr float kRpmRadius = 0.038f;

// ---- a small anti-aliased painter over an RGB picture -------------------------

struct Canvas {
  explicit Canvas(int size) : n(size), px(static_cast<size_t>(size) * size) {}
  int n;
  std::vector<osg::Vec3f> px;  // row 0 at the bottom, as GL reads it

  void blend(int x, int y, const osg::Vec3f& c, float a) {
    if (x < 0 || y < 0 || x >= n || y >= n || a <= 0) return;
    a = std::min(a, 1.0f);
    osg::Vec3f& p = px[static_cast<size_t>(y) * n + x];
    p = p * (1 - a) + c * a;
  }
  // Dial coordinates: the centre at 0, the rim at 1, +y up.
  float toPx(float u) const { return (u + 1) * 0.5f * n; }
  float scale() const { return 0.5f * n; }

  // Everything within the rim, shaded from the middle outwards.
  void face(const osg::Vec3f& inner, const osg::Vec3f& outer) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float u = (x + 0.5f) / scale() - 1, v = (y + 0.5f) / scale() - 1;
        const float r = std::min(1.0f, std::sqrt(u * u + v * v));
        px[static_cast<size_t>(y) * n + x] = inner * (1 - r * r) + outer * (r * r);
      }
  }
  // A ring between radii r0 and r1 over the angles a0..a1 (clockwise from
  // up), or all round when a0 == a1.
  void ring(float r0, float r1, float a0, float a1, const osg::Vec3f& c) {
    const float s = scale();
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float u = (x + 0.5f) / s - 1, v = (y + 0.5f) / s - 1;
        const float r = std::sqrt(u * u + v * v);
        float cover = std::min(r * s - r0 * s + 0.5f, r1 * s - r * s + 0.5f);
        if (a0 != a1) {
          const float a = std::atan2(u, v);
          cover = std::min(cover, std::min((a - a0) * r * s + 0.5f, (a1 - a) * r * s + 0.5f));
        }
        blend(x, y, c, std::clamp(cover, 0.0f, 1.0f));
      }
  }
  // A tick along the ray at angle a (clockwise from up) from r0 to r1.
  void tick(float a, float r0, float r1, float width, const osg::Vec3f& c) {
    const float s = scale();
    const osg::Vec2f d(std::sin(a), std::cos(a));
    const osg::Vec2f p0 = d * r0 * s, p1 = d * r1 * s;
    const float half = width * s / 2;
    const int x0 = static_cast<int>(std::floor(std::min(p0.x(), p1.x()) + s - half - 2));
    const int x1 = static_cast<int>(std::ceil(std::max(p0.x(), p1.x()) + s + half + 2));
    const int y0 = static_cast<int>(std::floor(std::min(p0.y(), p1.y()) + s - half - 2));
    const int y1 = static_cast<int>(std::ceil(std::max(p0.y(), p1.y()) + s + half + 2));
    const float len = (p1 - p0).length();
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const osg::Vec2f q(x + 0.5f - s, y + 0.5f - s);
        const float along = (q - p0) * d;
        const osg::Vec2f r = q - p0;
        const float across = std::fabs(r.x() * d.y() - r.y() * d.x());
        const float cover = std::min({half - across + 0.5f, along + 0.5f, len - along + 0.5f});
        blend(x, y, c, std::clamp(cover, 0.0f, 1.0f));
      }
  }
  // A line of text centred at (u, v), its letters `height` high (a capital's
  // height in dial units). Without the font nothing is written.
  void text(osgText::Font* font, const std::string& utf8, float u, float v, float height, const osg::Vec3f& c) {
    if (!font) return;
    const int res = std::max(8, static_cast<int>(height * scale() / 0.72f));
    const float penX = toPx(u) - demo::glyphTextWidth(font, utf8, res) / 2;
    const float baseY = toPx(v) - height * scale() / 2;
    demo::drawGlyphText(font, utf8, res, penX, baseY, [&](int x, int y, float a) { blend(x, y, c, a); });
  }

  osg::ref_ptr<osg::Image> image() const {
    osg::ref_ptr<osg::Image> img = new osg::Image;
    img->allocateImage(n, n, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const osg::Vec3f& p = px[static_cast<size_t>(y) * n + x];
        unsigned char* d = img->data(x, y);
        for (int k = 0; k < 3; ++k) d[k] = static_cast<unsigned char>(std::lround(std::clamp(p[k], 0.0f, 1.0f) * 255));
      }
    return img;
  }
};

const osg::Vec3f kPanelWhite(0.94f, 0.94f, 0.92f), kGrey(0.62f, 0.64f, 0.66f), kPanelRed(0.86f, 0.12f, 0.08f);
const osg::Vec3f kFaceInner(0.11f, 0.12f, 0.14f), kFaceOuter(0.03f, 0.03f, 0.04f);

// 0 to 220 km/h: a tick every 10, a number every 20.
osg::ref_ptr<osg::Image> speedometerFace(osgText::Font* font) {
  Canvas c(512);
  c.face(kFaceInner, kFaceOuter);
  c.ring(0.955f, 1.0f, 0, 0, kGrey * 0.5f);
  for (int v = 0; v <= 220; v += 10) {
    const bool major = v % 20 == 0;
    c.tick(speedAngle(v), major ? 0.80f : 0.86f, 0.94f, major ? 0.028f : 0.014f, kPanelWhite);
    if (major) {
      const float a = speedAngle(v), r = 0.67f;
      c.text(font, std::to_string(v), r * std::sin(a), r * std::cos(a), 0.068f, kPanelWhite);
    }
  }
  for (int v = 5; v < 220; v += 10) c.tick(speedAngle(v), 0.89f, 0.94f, 0.008f, kGrey);
  c.text(font, "км/ч", 0, -0.36f, 0.09f, kGrey);
  return c.image();
}

// 0 to 8 thousand rpm: a tick every 500, a number every 1000, red from 6000.
osg::ref_ptr<osg::Image> tachometerFace(osgText::Font* font) {
  Canvas c(512);
  c.face(kFaceInner, kFaceOuter);
  c.ring(0.955f, 1.0f, 0, 0, kGrey * 0.5f);
  c.ring(0.80f, 0.94f, rpmAngle(6000), rpmAngle(8000), kPanelRed);
  for (int rpm = 0; rpm <= 8000; rpm += 250) {
    const bool major = rpm % 1000 == 0, half = rpm % 500 == 0;
    c.tick(rpmAngle(rpm), major ? 0.76f : half ? 0.84f : 0.89f, 0.94f, major ? 0.034f : half ? 0.02f : 0.01f,
           kPanelWhite);
    if (major) {
      const float a = rpmAngle(rpm), r = 0.57f;
      c.text(font, std::to_string(rpm / 1000), r * std::sin(a), r * std::cos(a), 0.11f,
             rpm >= 6000 ? kPanelRed : kPanelWhite);
    }
  }
  c.text(font, "об/мин", -0.05f, -0.34f, 0.11f, kGrey);
  c.text(font, "×1000", -0.05f, -0.56f, 0.11f, kGrey);
  return c.image();
}

// ---- the model's parts, in the panel's plane (y, z) at a depth x ---------------

osg::Vec3 onPlane(float x, const osg::Vec2f& centre, float right, float up) {
  // The screen's right is -y.
  return osg::Vec3(x, centre.x() - right, centre.y() + up);
}

osg::ref_ptr<osg::Geometry> disc(float x, const osg::Vec2f& centre, float radius, osg::Image* face,
                                 const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
  const int steps = 96;
  v->push_back(onPlane(x, centre, 0, 0));
  t->push_back(osg::Vec2(0.5f, 0.5f));
  for (int i = 0; i <= steps; ++i) {
    const float a = 2 * kPi * i / steps;
    v->push_back(onPlane(x, centre, radius * std::sin(a), radius * std::cos(a)));
    t->push_back(osg::Vec2(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)));
  }
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(colour);
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(v->size())));
  if (face) {
    g->setTexCoordArray(0, t.get());
    osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D(face);
    tex->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    tex->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    tex->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    tex->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    g->getOrCreateStateSet()->setTextureAttributeAndModes(0, tex.get());
  }
  return g;
}

// A flat ring, lighter on its upper edge like a chrome bezel under a roof
// light.
osg::ref_ptr<osg::Geometry> bezel(float x, const osg::Vec2f& centre, float r0, float r1) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  const int steps = 96;
  for (int i = 0; i <= steps; ++i) {
    const float a = 2 * kPi * i / steps;
    const float light = 0.45f + 0.35f * std::cos(a);
    v->push_back(onPlane(x, centre, r0 * std::sin(a), r0 * std::cos(a)));
    v->push_back(onPlane(x, centre, r1 * std::sin(a), r1 * std::cos(a)));
    c->push_back(osg::Vec4(light, light, light * 1.04f, 1));
    c->push_back(osg::Vec4(light * 0.7f, light * 0.7f, light * 0.72f, 1));
  }
  g->setVertexArray(v.get());
  g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
  g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(v->size())));
  return g;
}

// The housing behind both dials: the outline round the two circles, a
// little larger, darker towards its lower edge.
osg::ref_ptr<osg::Geometry> housing(float x, const osg::Vec2f& a, float ra, const osg::Vec2f& b, float rb,
                                    float margin) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  // The outline as seen from the front, in (right, up) about the first
  // centre: the farther of the two circles in each direction.
  const osg::Vec2f mid = (a + b) * 0.5f;
  const int steps = 180;
  auto colourAt = [&](float up) {
    const float k = std::clamp(0.5f + up / 0.16f, 0.0f, 1.0f);
    return osg::Vec4(0.05f + 0.07f * k, 0.05f + 0.07f * k, 0.06f + 0.08f * k, 1);
  };
  v->push_back(onPlane(x, mid, 0, 0));
  c->push_back(colourAt(0));
  for (int i = 0; i <= steps; ++i) {
    const float t = 2 * kPi * i / steps;
    const osg::Vec2f dir(std::sin(t), std::cos(t));  // (right, up) on the screen
    // How far along dir from mid each enlarged circle reaches.
    float reach = 0;
    for (const auto& [centre, radius] : {std::make_pair(a, ra + margin), std::make_pair(b, rb + margin)}) {
      const osg::Vec2f o(-(centre.x() - mid.x()), centre.y() - mid.y());  // centre in (right, up)
      const float p = o * dir, q = o.length2() - radius * radius;
      const float disc2 = p * p - q;
      if (disc2 >= 0) reach = std::max(reach, p + std::sqrt(disc2));
    }
    v->push_back(onPlane(x, mid, reach * dir.x(), reach * dir.y()));
    c->push_back(colourAt(reach * dir.y()));
  }
  g->setVertexArray(v.get());
  g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
  g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(v->size())));
  return g;
}

osg::ref_ptr<osg::Node> panelModel(osgText::Font* font) {
  const osg::Vec2f speed(kSpeedPivot.y(), kSpeedPivot.z()), rpm(kRpmPivot.y(), kRpmPivot.z());
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setName("panel_01");
  const osg::Vec4 white(1, 1, 1, 1);
  // Back to front: housing, tachometer (deeper, as its needle), then the
  // speedometer over its right half; the needles pass just in front of
  // their faces, and a cap covers each pivot.
  g->addDrawable(housing(0.02f, speed, kSpeedRadius, rpm, kRpmRadius, 0.012f).get());
  g->addDrawable(bezel(0.0105f, rpm, kRpmRadius, kRpmRadius + 0.0035f).get());
  g->addDrawable(disc(0.0095f, rpm, kRpmRadius, tachometerFace(font).get(), white).get());
  g->addDrawable(bezel(0.0022f, speed, kSpeedRadius, kSpeedRadius + 0.004f).get());
  g->addDrawable(disc(0.0018f, speed, kSpeedRadius, speedometerFace(font).get(), white).get());
  g->addDrawable(disc(-0.0016f, speed, 0.0045f, nullptr, osg::Vec4(0.16f, 0.16f, 0.17f, 1)).get());
  g->addDrawable(disc(kRpmPivot.x() - 0.0016f, rpm, 0.0035f, nullptr, osg::Vec4(0.16f, 0.16f, 0.17f, 1)).get());
  // Its own colours: the panel glows, the lamp of the view does not shade it.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(g.get());
  return root;
}

void writePanel(demo::DemoWriter& w) {
  // The numbers in a bold face where the system has one, else the
  // installation's own font.
  osg::ref_ptr<osgText::Font>
      font = osgText::readRefFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  if (!font.valid()) font = osgText::readRefFontFile(w.path("_kvo_font/arialcyr.ttf"));
  w.model("vornData/vornCarData/panel_01.ive", panelModel(font.get()).get());
}

const bool panelRegistered = demo::registerStep("instrument panel", 75, &writePanel);

}  // namespace
