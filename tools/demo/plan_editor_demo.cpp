// What the plan editor shows besides the scene: its tool-bar buttons
// ("_kvo_data/buttons/"), the model that marks the scene's corners
// ("_kvo_data/X-zero.ive") and the font of its plan labels
// ("fonts/academy.ttf"). Its dialog program "kwb10.exe" and its building
// library "bld_library.chm" lie beside the simulator.
#include <osg/Geode>
#include <osg/Group>
#include <osg/Image>
#include <osg/ShapeDrawable>
#include <osgText/Font>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <kvo/files.h>
#include "DemoWriter.h"
#include "GlyphText.h"

namespace plan_editor_demo {

constexpr int kButtonW = 128;
constexpr int kButtonH = 64;

// An RGB picture, row 0 at the bottom as the scene graph's images have it.
struct Picture {
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
  int w, h;
  std::vector<osg::Vec3f> px;

  void blend(int x, int y, const osg::Vec3f& c, float a) {
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    a = std::min(a, 1.0f);
    osg::Vec3f& p = px[static_cast<size_t>(y) * w + x];
    p = p * (1 - a) + c * a;
  }
  void rect(int x0, int y0, int x1, int y1, const osg::Vec3f& c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) blend(x, y, c, 1);
  }
  // A triangle pointing up (dir 1) or down (dir -1) in the box of its base
  // centre (cx, by), half width hw and height ht.
  void arrow(float cx, float by, float hw, float ht, int dir, const osg::Vec3f& c) {
    const float tipY = by + dir * ht;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float py = y + 0.5f, t = (py - by) / (tipY - by);
        if (t < 0 || t > 1) continue;
        const float half = hw * (1 - t);
        blend(x, y, c, std::clamp(half - std::fabs(x + 0.5f - cx) + 0.5f, 0.0f, 1.0f));
      }
  }
  // A line of text centred on x = cx with its baseline at y = baseY, made
  // smaller until it fits within maxWidth.
  void text(osgText::Font* font, const std::string& utf8, float cx, float baseY, int res, float maxWidth,
            const osg::Vec3f& c) {
    float width = demo::glyphTextWidth(font, utf8, res);
    while (res > 8 && width > maxWidth) width = demo::glyphTextWidth(font, utf8, --res);
    demo::drawGlyphText(font, utf8, res, cx - width / 2, baseY, [&](int x, int y, float a) { blend(x, y, c, a); });
  }

  osg::ref_ptr<osg::Image> image() const {
    osg::ref_ptr<osg::Image> img = new osg::Image;
    img->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const osg::Vec3f& p = px[static_cast<size_t>(y) * w + x];
        unsigned char* d = img->data(x, y);
        for (int k = 0; k < 3; ++k)
          d[k] = static_cast<unsigned char>(std::lround(std::clamp(p[k], 0.0f, 1.0f) * 255));
      }
    return img;
  }
};

const osg::Vec3f kInk(0.08f, 0.10f, 0.16f), kWhite(1, 1, 1), kShadow(0.38f, 0.40f, 0.44f);
const osg::Vec3f kAsphalt(0.30f, 0.31f, 0.34f), kLaneLine(0.97f, 0.97f, 0.92f), kGreen(0.36f, 0.62f, 0.30f);
const osg::Vec3f kArrowOn(0.98f, 0.86f, 0.20f), kClassBar(0.16f, 0.40f, 0.72f), kClassOff(0.70f, 0.72f, 0.76f);

// A raised button face: light from the top left, a dark rim.
Picture buttonFace() {
  Picture p(kButtonW, kButtonH);
  for (int y = 0; y < kButtonH; ++y) {
    const float t = static_cast<float>(y) / (kButtonH - 1);
    const osg::Vec3f c = osg::Vec3f(0.70f, 0.72f, 0.76f) * (1 - t) + osg::Vec3f(0.90f, 0.91f, 0.93f) * t;
    for (int x = 0; x < kButtonW; ++x) p.px[static_cast<size_t>(y) * kButtonW + x] = c;
  }
  p.rect(1, kButtonH - 3, kButtonW - 1, kButtonH - 1, kWhite);
  p.rect(1, 1, 3, kButtonH - 1, kWhite);
  p.rect(1, 1, kButtonW - 1, 3, kShadow);
  p.rect(kButtonW - 3, 1, kButtonW - 1, kButtonH - 1, kShadow);
  p.rect(0, 0, kButtonW, 1, kInk);
  p.rect(0, kButtonH - 1, kButtonW, kButtonH, kInk);
  p.rect(0, 0, 1, kButtonH, kInk);
  p.rect(kButtonW - 1, 0, kButtonW, kButtonH, kInk);
  return p;
}

// A piece of street from above in the box x0..x1, y0..y1: `lanes` lanes
// with arrows in their direction (1 up, -1 down) and dashed lines between
// them; without lanes a strip of lawn.
void streetPictogram(Picture& p, int x0, int y0, int x1, int y1, int lanes, int dir) {
  if (lanes == 0) {
    p.rect(x0 + 10, y0, x1 - 10, y1, kGreen);
    return;
  }
  p.rect(x0, y0, x1, y1, kAsphalt);
  const float laneW = static_cast<float>(x1 - x0) / lanes;
  for (int k = 1; k < lanes; ++k) {
    const int lx = x0 + static_cast<int>(std::lround(k * laneW));
    for (int y = y0 + 2; y < y1 - 2; y += 8) p.rect(lx - 1, y, lx + 1, std::min(y + 5, y1 - 2), kLaneLine);
  }
  const float mid = 0.5f * (y0 + y1);
  for (int k = 0; k < lanes; ++k) {
    const float cx = x0 + (k + 0.5f) * laneW;
    const float hw = std::min(0.32f * laneW, 7.0f);
    p.arrow(cx, mid - dir * 9.0f, hw, 18.0f, dir, kArrowOn);
  }
}

// The street's rank: `cls` + 1 of five rising bars.
void classPictogram(Picture& p, int x0, int y0, int cls) {
  for (int k = 0; k < 5; ++k) {
    const int bx = x0 + k * 9;
    p.rect(bx, y0, bx + 6, y0 + 7 + k * 7, k <= cls ? kClassBar : kClassOff);
  }
}

// Pictogram on the left, the value in large figures on the right, the
// label across the foot.
osg::ref_ptr<osg::Image> valueButton(osgText::Font* font, int value, const std::string& label, int kind) {
  Picture p = buttonFace();
  const int top = kButtonH - 7, bottom = 20;
  if (kind == 0) streetPictogram(p, 8, bottom, 58, top, value, -1);
  if (kind == 1) streetPictogram(p, 8, bottom, 58, top, value, 1);
  if (kind == 2) classPictogram(p, 10, bottom, value);
  p.text(font, std::to_string(value), 93, 25, 38, 56, kInk);
  p.text(font, label, kButtonW / 2.0f, 6, 13, kButtonW - 10, kInk);
  return p.image();
}

// What the three tool bars set, on a pale note.
osg::ref_ptr<osg::Image> descriptionImage(osgText::Font* font) {
  Picture p(kButtonW, kButtonH);
  std::fill(p.px.begin(), p.px.end(), osg::Vec3f(1.0f, 0.98f, 0.82f));
  p.rect(0, 0, kButtonW, 1, kInk);
  p.rect(0, kButtonH - 1, kButtonW, kButtonH, kInk);
  p.rect(0, 0, 1, kButtonH, kInk);
  p.rect(kButtonW - 1, 0, kButtonW, kButtonH, kInk);
  const char* lines[] = {"Новый участок:", "слева — полосы", "справа — полосы", "внизу — класс"};
  for (int i = 0; i < 4; ++i) p.text(font, lines[i], kButtonW / 2.0f, 50 - i * 14.0f, 13, kButtonW - 8, kInk);
  return p.image();
}

// Two thin red boxes crossing at the origin, 20 units across, standing on
// the ground up to height 1.
osg::ref_ptr<osg::Node> cornerMarker() {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  const osg::Vec4 red(0.9f, 0.05f, 0.05f, 1);
  for (const osg::Vec2& size : {osg::Vec2(20, 0.6f), osg::Vec2(0.6f, 20)}) {
    osg::ref_ptr<osg::ShapeDrawable> box =
        new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 0.5f), size.x(), size.y(), 1));
    box->setColor(red);
    geode->addDrawable(box);
  }
  geode->setName("X-zero");
  return geode;
}

// A stop's marker in the plan: a post with a flat sign on top, in the
// colour of its kind, seen from above as a coloured square on a ring.
osg::ref_ptr<osg::Node> stopMarker(const osg::Vec4& colour, const char* name) {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  osg::ref_ptr<osg::ShapeDrawable> post = new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(0, 0, 1.5f), 0.15f, 3));
  post->setColor(osg::Vec4(0.3f, 0.3f, 0.3f, 1));
  geode->addDrawable(post);
  osg::ref_ptr<osg::ShapeDrawable> ring = new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(0, 0, 0.05f), 4, 0.1f));
  ring->setColor(osg::Vec4(1, 1, 1, 1));
  geode->addDrawable(ring);
  osg::ref_ptr<osg::ShapeDrawable> sign = new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 3.2f), 5, 5, 0.4f));
  sign->setColor(colour);
  geode->addDrawable(sign);
  geode->setName(name);
  return geode;
}

void writePlanEditorData(demo::DemoWriter& w) {
  const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  if (!kvo::fileExists(sans) || !kvo::fileExists(bold)) {
    w.fail("the DejaVu fonts (fonts-dejavu-core) for the plan editor's buttons and labels");
    return;
  }
  w.copy("fonts/academy.ttf", sans);
  osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile(bold);
  if (!font.valid()) {
    w.fail(bold);
    return;
  }
  const std::string dir = "_kvo_data/buttons/";
  // Left bar: the left value of new pieces, its buttons 1 to 4 setting 1,
  // 2, 3 and 0; right bar: 1 to 4 lanes; bottom bar: street classes 0 to 4.
  const int leftValues[] = {1, 2, 3, 0};
  for (int b = 1; b <= 4; ++b) {
    const std::string n = "0" + std::to_string(b);
    w.image(dir + "butts" + n + "a.bmp", *valueButton(font.get(), leftValues[b - 1], "слева", 0));
    w.image(dir + "butts" + n + "b.bmp", *valueButton(font.get(), b, "справа", 1));
  }
  for (int b = 1; b <= 5; ++b)
    w.image(dir + "butts0" + std::to_string(b) + "c.bmp", *valueButton(font.get(), b - 1, "класс", 2));
  w.image(dir + "but1descr.bmp", *descriptionImage(font.get()));
  w.model("_kvo_data/X-zero.ive", cornerMarker().get());
  // The stops' markers: tram, bus, courtyard entrance, and the one that
  // shows a stop chosen for deleting.
  w.model("_kvo_data/tastop_t.ive", stopMarker(osg::Vec4(0.85f, 0.1f, 0.1f, 1), "tastop_t").get());
  w.model("_kvo_data/tastop_a.ive", stopMarker(osg::Vec4(0.1f, 0.3f, 0.85f, 1), "tastop_a").get());
  w.model("_kvo_data/tadvor.ive", stopMarker(osg::Vec4(0.95f, 0.6f, 0.1f, 1), "tadvor").get());
  w.model("_kvo_data/tastop_d.ive", stopMarker(osg::Vec4(0.1f, 0.1f, 0.1f, 1), "tastop_d").get());
  w.executable("kwb10.exe", demo::programDir() + "/kwb10");
  w.executable("bld_library.chm", demo::programDir() + "/bld_library");
  // The automatic buildings' preferred kinds, one triple (classes 1, 2, 3)
  // a line: the town's own drawn houses, so new streets look like the rest.
  w.text("__-_abld.txt", "57 65 73\n58 66 70\n60 64 74\n62 68 71\n");
}

const bool planEditorRegistered = demo::registerStep("plan editor", 80, &writePlanEditorData);

}  // namespace plan_editor_demo
