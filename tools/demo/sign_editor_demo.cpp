// What the sign editor loads beyond the sign models: the striped texture
// of its placement poles, the two street-name plates it shows at every
// crossing when it places them all at once, one for each plate width, and
// the marks of its picks: a flag on the chosen building, coloured by how
// the building was placed, and a frame around each roadside group, one
// for each group length. Plates face -y like the scene's own plates, posts
// behind the face.
#include <osg/Geode>
#include <osg/Image>
#include <osg/ShapeDrawable>

#include "DemoWriter.h"

// Its own namespace: the demo parts compile as one unit.
namespace sign_editor_demo {
namespace {

const osg::Vec4 kFace(0.96f, 0.96f, 0.92f, 1), kFrame(0.10f, 0.25f, 0.60f, 1), kPost(0.45f, 0.45f, 0.47f, 1),
    kInk(0.08f, 0.08f, 0.10f, 1);

// Red and white bands across the height of a range pole: the texture runs
// once over the pole's height and repeats, eight bands a run.
osg::ref_ptr<osg::Image> poleStripes() {
  constexpr int kW = 8, kH = 64, kBand = kH / 8;
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(kW, kH, 1, GL_RGB, GL_UNSIGNED_BYTE);
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x) {
      unsigned char* p = img->data(x, row);
      const bool red = (row / kBand) % 2 == 0;
      p[0] = red ? 220 : 245;
      p[1] = red ? 30 : 245;
      p[2] = red ? 30 : 240;
    }
  return img;
}

void box(osg::Geode* g, float x, float y, float z, float sx, float sy, float sz, const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(new osg::Box(osg::Vec3(x, y, z), sx, sy, sz));
  d->setColor(colour);
  g->addDrawable(d.get());
}

// A street-name plate half wide on its posts: a white face in a blue frame
// with a dark bar where the name stands, its top edge a blue band that
// shows the plate from above.
osg::ref_ptr<osg::Node> namePlate(float half, std::initializer_list<float> postXs) {
  constexpr float z0 = 2.0f, z1 = 2.4f, zc = (z0 + z1) / 2;
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  box(g.get(), 0, 0.02f, zc, 2 * half, 0.01f, z1 - z0, kFace);
  box(g.get(), 0, 0.035f, zc, 2 * half + 0.05f, 0.02f, z1 - z0 + 0.05f, kFrame);
  box(g.get(), 0, 0.012f, zc, 2 * half - 0.3f, 0.004f, 0.08f, kInk);
  box(g.get(), 0, 0.04f, z1 + 0.04f, 2 * half + 0.05f, 0.12f, 0.03f, kFrame);
  for (float x : postXs) box(g.get(), x, 0.07f, z0 / 2, 0.06f, 0.06f, z0, kPost);
  return g;
}

// A flag on a pole standing on a square of its colour: the square shows
// the mark in the editor's view from above, the flag in any other.
osg::ref_ptr<osg::Node> buildingFlag(const osg::Vec4& colour) {
  constexpr float kPole = 8.0f, kCloth = 2.0f;
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  box(g.get(), 0, 0, 0.05f, 4.0f, 4.0f, 0.1f, colour);
  box(g.get(), 0, 0, kPole / 2, 0.15f, 0.15f, kPole, kPost);
  box(g.get(), 1.6f, 0, kPole - kCloth / 2, 3.0f, 0.05f, kCloth, colour);
  return g;
}

// A frame as long as a roadside group (centred on its midpoint, along x,
// as the group's models lie) with a tick on its street side (-y).
osg::ref_ptr<osg::Node> groupFrame(float length, const osg::Vec4& colour) {
  constexpr float kDepth = 2.0f, kBar = 0.3f, kHigh = 0.4f;
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  for (float y : {-kDepth / 2, kDepth / 2}) box(g.get(), 0, y, kHigh / 2, length, kBar, kHigh, colour);
  for (float x : {-length / 2 + kBar / 2, length / 2 - kBar / 2})
    box(g.get(), x, 0, kHigh / 2, kBar, kDepth, kHigh, colour);
  box(g.get(), 0, -kDepth / 2 - 0.6f, kHigh / 2, kBar, 1.2f, kHigh, colour);
  return g;
}

void writeSignEditorModels(demo::DemoWriter& w) {
  w.image("_kvo_texu/znakmarker.bmp", *poleStripes());
  // The two widths of the scene's plates: 1.5 m on one post, 2.3 m on two.
  w.model("_kvo_data/tsmark17.ive", namePlate(0.75f, {0}).get());
  w.model("_kvo_data/tsmark25.ive", namePlate(1.15f, {-0.9f, 0.9f}).get());
  // A building placed by hand, and the automatic ones by the way they lie
  // along their street: length along it, width along it, neither.
  w.model("_kvo_data/markbld_nonauto.ive", buildingFlag({0.85f, 0.12f, 0.10f, 1}).get());
  w.model("_kvo_data/markbld_auto_L.ive", buildingFlag({0.12f, 0.35f, 0.85f, 1}).get());
  w.model("_kvo_data/markbld_auto_W.ive", buildingFlag({0.15f, 0.65f, 0.20f, 1}).get());
  w.model("_kvo_data/markbld_auto_0.ive", buildingFlag({0.95f, 0.80f, 0.10f, 1}).get());
  w.model("_kvo_data/mark20bbi.ive", groupFrame(20, {0.10f, 0.80f, 0.85f, 1}).get());
  w.model("_kvo_data/mark30bbi.ive", groupFrame(30, {0.85f, 0.20f, 0.75f, 1}).get());
  w.model("_kvo_data/mark40bbi.ive", groupFrame(40, {0.95f, 0.50f, 0.10f, 1}).get());
}

const bool signEditorRegistered = demo::registerStep("sign editor", 27, &writeSignEditorModels);

}  // namespace
}  // namespace sign_editor_demo
