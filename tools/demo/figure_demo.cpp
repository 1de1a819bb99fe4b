// The figure ground of the demo town: at the end of the dead end off the
// south rim (x = -450), inside the block, clear of the buildings along the
// block's sides. The scene model places the cones and arc posts itself;
// this writes what it reads: the position file, the ground plate with the
// board, the gate leaves and the apparatus sounds. The landscape, made
// later from the streets and buildings alone, is then opened over the
// plate.
//
// No arc models ("_kvo_data/duga/"): a town run draws those where their
// own coordinates put them, while the apparatus checks take the same
// coordinates as relative to the ground. Made for a ground at the scene's
// origin, they stood across the avenue; away from it they would be drawn
// in one place and knocked over in another. Without them the arcs are the
// scene model's, drawn and checked on the ground.
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ShapeDrawable>
#include <osg/Texture>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdint>
#include <string>

#include <scene/TrainingAreaLayout.h>

#include "DemoWriter.h"

namespace {

// The ground's origin: the slalom runs west from here, the arcs and gates
// lie further west, and the plate reaches south over the dead end's end
// (y = -250).
constexpr int kOriginX = -440, kOriginY = -200;

// Positions in the ground's own frame, as the scene model keeps them.
using kvo1make::training::kBackGate;
using kvo1make::training::kFrontGate;

constexpr float kLeaf = 0.466f;

osg::Geode* boxAt(osg::Vec3 centre, osg::Vec3 size, osg::Vec4 colour) {
  osg::ref_ptr<osg::Box> b = new osg::Box(centre, size.x(), size.y(), size.z());
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(b.get());
  d->setColor(colour);
  osg::Geode* g = new osg::Geode;
  g->addDrawable(d.get());
  return g;
}

// The plate's extent in the ground's frame.
constexpr float kPlateX0 = -80, kPlateX1 = 8, kPlateY0 = -56, kPlateY1 = 16;

// The asphalt plate (a little above the town's ground) with the board.
osg::ref_ptr<osg::Node> plate() {
  osg::ref_ptr<osg::Geometry> q = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  const float x0 = kPlateX0, x1 = kPlateX1, y0 = kPlateY0, y1 = kPlateY1, z = 0.02f;
  v->push_back({x0, y0, z});
  v->push_back({x1, y0, z});
  v->push_back({x1, y1, z});
  v->push_back({x0, y1, z});
  q->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  n->push_back({0, 0, 1});
  q->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back({0.32f, 0.32f, 0.34f, 1});
  q->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  q->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(q.get());
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(g.get());
  // The board: 8 m long, 0.3 m wide, 0.15 m high.
  root->addChild(boxAt({-43.127f, 5.383f, 0.075f}, {8.0f, 0.3f, 0.15f}, {0.6f, 0.45f, 0.3f, 1}));
  return root;
}

// A gate leaf from its hinge to its closed tip (the way the collision
// check finds the tip), a metre high.
osg::ref_ptr<osg::Node> leaf(const float (&gate)[4][2], int i) {
  float dx = gate[2][0] - gate[0][0], dy = gate[2][1] - gate[0][1];
  const float len = std::sqrt(dx * dx + dy * dy);
  dx /= len;
  dy /= len;
  const float s = i < 2 ? kLeaf : -kLeaf;
  const osg::Vec3 hinge(gate[i][0], gate[i][1], 0.5f), tip = hinge + osg::Vec3(dx * s, dy * s, 0);
  const osg::Vec3 mid = (hinge + tip) * 0.5f;
  const bool alongX = std::fabs(dx) > std::fabs(dy);
  return boxAt(mid, alongX ? osg::Vec3(kLeaf, 0.04f, 1.0f) : osg::Vec3(0.04f, kLeaf, 1.0f), {0.9f, 0.1f, 0.1f, 1});
}

// A 16-bit tone burst with its own noise, so the town's other sounds keep
// the numbers they draw.
void writeKnock(demo::DemoWriter& w) {
  demo::OwnNoise noise(77u);
  w.wav("vornData/carSounds/sbit_flag.wav", 0.35, [&](double t) {
    const double fade = t < 0.002 ? t / 0.002 : 1.0;
    return 0.7 * (0.6 * noise() + 0.4 * std::sin(2 * M_PI * 180 * t)) * std::exp(-12 * t) * fade;
  });
}

void writeFigureGround(demo::DemoWriter& w) {
  // Off (first line 0) until the instructor picks a figure exercise: a
  // town with its figure ground on has no traffic.
  w.text("_figdrxy.txt", "0\n" + std::to_string(kOriginX) + "\n" + std::to_string(kOriginY) + "\n");
  w.model("_kvo_data/fd01base.ive", plate().get());
  for (int i = 0; i < 4; ++i) {
    w.model("_kvo_data/fd01_fg" + std::to_string(i) + ".ive", leaf(kFrontGate, i).get());
    w.model("_kvo_data/fd01_bg" + std::to_string(i) + ".ive", leaf(kBackGate, i).get());
  }
  // Five of the apparatus sounds come with the car sounds; the sixth is
  // the ground's own.
  writeKnock(w);
}

// The landscape lies 0.1 above the town's ground wherever its map (unit 3
// of its root, over the square its tiles span) is not red; a cone knocked
// over on the plate would lie under it. The plate is marked red like a
// building plot, so the landscape gives way there.
void openLandscape(demo::DemoWriter& w) {
  osg::ref_ptr<osg::Node> land = osgDB::readRefNodeFile(w.path("Scene000.ive"));
  osg::Group* root = land ? land->asGroup() : nullptr;
  // A town without main streets has an empty landscape.
  if (!root || root->getNumChildren() == 0) return;
  osg::StateSet* ss = root->getStateSet();
  osg::Texture* map =
      ss ? dynamic_cast<osg::Texture*>(ss->getTextureAttribute(3, osg::StateAttribute::TEXTURE)) : nullptr;
  osg::Image* img = map ? map->getImage(0) : nullptr;
  if (!img || img->getPixelFormat() != GL_RGBA || img->getDataType() != GL_UNSIGNED_BYTE) {
    w.fail("Scene000.ive (the landscape has no map)");
    return;
  }
  osg::ComputeBoundsVisitor bounds;
  root->getChild(0)->accept(bounds);
  const osg::BoundingBox& sq = bounds.getBoundingBox();
  const int n = img->s(), m = img->t();
  for (int py = 0; py < m; ++py)
    for (int px = 0; px < n; ++px) {
      const float x = sq.xMin() + px * (sq.xMax() - sq.xMin()) / (n - 1) - kOriginX;
      const float y = sq.yMin() + py * (sq.yMax() - sq.yMin()) / (m - 1) - kOriginY;
      if (x < kPlateX0 || x > kPlateX1 || y < kPlateY0 || y > kPlateY1) continue;
      unsigned char* p = img->data(px, py);
      p[0] = p[3] = 255;
      p[1] = p[2] = 0;
    }
  img->dirty();
  w.model("Scene000.ive", land.get());
}

const bool figureRegistered = demo::registerStep("figure ground", 33, &writeFigureGround);
const bool landRegistered = demo::registerStep("figure ground's landscape", 41, &openLandscape);

}  // namespace
