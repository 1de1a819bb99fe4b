// The sign editor's road arrows and speed bump of the demo town (its
// crossing-line object comes with the town's stops), and the models the
// signs builder places for them: the lane marking before a crossing line,
// the crossing-line sign, the bump sign and the bumps for one and for more
// lanes a side.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osg/Texture2D>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "DemoWriter.h"
#include "EditorFiles.h"
#include "SceneGen.h"

namespace {

const osg::Vec4 kPost(0.55f, 0.55f, 0.57f, 1), kBack(0.45f, 0.45f, 0.47f, 1);
const osg::Vec4 kPaint(0.9f, 0.9f, 0.9f, 1);

// An image of size n x n whose pixel (u, v in 0..1, v up) f colours.
osg::ref_ptr<osg::Image> paint(int n, const std::function<osg::Vec4(float, float)>& f) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(n, n, 1, GL_RGB, GL_UNSIGNED_BYTE);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const osg::Vec4 c = f((x + 0.5f) / n, (y + 0.5f) / n);
      unsigned char* p = img->data(x, y);
      for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(255 * c[k]);
    }
  return img;
}

// A flat face in the x-z plane facing -y: its corners (x, z) with texture
// coordinates, the image on it.
osg::ref_ptr<osg::Geode> face(const std::vector<osg::Vec2>& corners,
                              const std::vector<osg::Vec2>& tex, osg::Image* image, float y) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    v->push_back(osg::Vec3(corners[i].x(), y, corners[i].y()));
    t->push_back(tex[i]);
  }
  g->setVertexArray(v.get());
  g->setTexCoordArray(0, t.get());
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  n->push_back(osg::Vec3(0, -1, 0));
  g->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(osg::Vec4(1, 1, 1, 1));
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(corners.size() == 3 ? GL_TRIANGLES : GL_QUADS, 0,
                                         static_cast<GLsizei>(corners.size())));
  osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
  g->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture.get());
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  return geode;
}

osg::Node* at(osg::Node* child, float x, float y, float z) {
  auto* t = new osg::MatrixTransform(osg::Matrix::translate(x, y, z));
  t->addChild(child);
  return t;
}

// A post with a plate of height h whose face (toward -y) is given, the
// plate's centre at 2.5 m, with a grey back when it is square.
osg::ref_ptr<osg::Node> signOnPost(osg::Geode* plateFace, float w, float h, bool back) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->addChild(demo::boxModel(0.07f, 0.07f, 2.5f + h / 2 - 0.05f, kPost).get());
  // The plate hangs in front of the post.
  if (back) g->addChild(at(demo::boxModel(w, 0.02f, h, kBack).get(), 0, -0.045f, 2.5f - h / 2));
  g->addChild(at(plateFace, 0, -0.06f, 2.5f - h / 2));
  return g;
}

// Crossing-line sign: a blue square plate with a white frame and the white
// line across the lane, a car's outline before it.
osg::ref_ptr<osg::Node> crossingSign() {
  osg::ref_ptr<osg::Image> img = paint(64, [](float u, float v) {
    const osg::Vec4 blue(0.08f, 0.3f, 0.75f, 1), white(0.97f, 0.97f, 0.97f, 1);
    if (u < 0.07f || u > 0.93f || v < 0.07f || v > 0.93f) return white;
    if (v > 0.62f && v < 0.72f && u > 0.15f && u < 0.85f) return white;  // the line
    const bool body = u > 0.36f && u < 0.64f && v > 0.18f && v < 0.52f;
    const bool inside = u > 0.41f && u < 0.59f && v > 0.26f && v < 0.46f;
    return body && !inside ? white : blue;
  });
  const float s = 0.7f;
  return signOnPost(face({{-s / 2, 0}, {s / 2, 0}, {s / 2, s}, {-s / 2, s}},
                         {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, img.get(), 0)
                        .get(),
                    s, s, true);
}

// Bump sign: a warning triangle, red rim and white field with the black
// hump over the road line.
osg::ref_ptr<osg::Node> bumpSign() {
  osg::ref_ptr<osg::Image> img = paint(64, [](float u, float v) {
    const osg::Vec4 red(0.85f, 0.08f, 0.08f, 1), white(0.97f, 0.97f, 0.97f, 1), black(0.05f, 0.05f, 0.05f, 1);
    // Distance inside the triangle (0,0), (1,0), (0.5,1), in plate units.
    const float toBase = v, toLeft = (2 * u - v) / std::sqrt(5.0f),
                toRight = (2 * (1 - u) - v) / std::sqrt(5.0f);
    const float inside = std::min(toBase, std::min(toLeft, toRight));
    if (inside < 0.1f) return red;
    const float dx = (u - 0.5f) / 0.22f, dy = (v - 0.2f) / 0.16f;
    if (v > 0.2f && dx * dx + dy * dy < 1) return black;          // the hump
    if (v > 0.17f && v < 0.2f && u > 0.22f && u < 0.78f) return black;  // the road
    return white;
  });
  const float s = 0.9f, h = 0.78f;
  return signOnPost(
      face({{-s / 2, 0}, {s / 2, 0}, {0, h}}, {{0, 0}, {1, 0}, {0.5f, 1}}, img.get(), 0).get(),
      s, h, false);
}

// A bump across the road along local x, yellow and black stripes of 0.5 m.
osg::ref_ptr<osg::Node> bumpBody(float length) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  const int n = static_cast<int>(std::lround(length / 0.5f));
  const float step = length / n;
  for (int i = 0; i < n; ++i) {
    const osg::Vec4 c = i % 2 ? osg::Vec4(0.08f, 0.08f, 0.08f, 1) : osg::Vec4(0.95f, 0.78f, 0.1f, 1);
    g->addChild(at(demo::boxModel(step, 0.6f, 0.06f, c).get(), -length / 2 + (i + 0.5f) * step, 0, 0));
  }
  return g;
}

// The lane marking before a crossing line: three bars 6 m long along the
// lane, the middle one 0.5 wide, the outer ones 0.5 wide at 1.2 m.
osg::ref_ptr<osg::Node> laneMarking() {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  for (float y : {-1.2f, 0.0f, 1.2f}) g->addChild(at(demo::boxModel(6, 0.5f, 0.005f, kPaint).get(), 0, y, 0));
  return g;
}

void writeMarks(demo::DemoWriter& w) {
  const scenegen::Network town = scenegen::town();
  std::vector<scenegen::RacRecord> arrows;
  std::vector<scenegen::IdnRecord> bumps;
  scenegen::townMarks(town, arrows, bumps);
  if (arrows.empty() || bumps.empty()) return w.fail("Scene000.rac (the town has no avenue)");
  w.binary("Scene000.rac", demo::editorRacFile(arrows));
  w.binary("Scene000.idn", demo::editorIdnFile(bumps));
  w.model("_kvo_data/rac6.ive", laneMarking().get());
  w.model("_kvo_data/cms_znak.ive", crossingSign().get());
  w.model("_kvo_data/idn_znak.ive", bumpSign().get());
  w.model("_kvo_data/idn_tip1.ive", bumpBody(3.5f).get());
  w.model("_kvo_data/idn_tip2.ive", bumpBody(7.6f).get());
}

const bool marksRegistered = demo::registerStep("marks", 21, &writeMarks);

}  // namespace
