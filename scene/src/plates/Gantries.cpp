// Gantries: two poles with a beam across the road, a white direction panel
// with black arrows and names, and a reverse plate for the other side.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "model/ParmLink.h"
#include "plates/Plates.h"
#include "roadbuild/RoadBuildState.h"

using kvo1make::kPiF;
using kvo1make::placedTransform;
using kvo1make::stopShift;

namespace {

// KVOprepPodvBase reports this height and KVOputPodvTS hangs its panels from it. The beam quad has
// its own 5.0 and 5.02, and the upper pillars end at 5.0, so a change here has to be made there
// too.
constexpr float kGantryBeamHeight = 5.0f;
constexpr float kGantryBeamRange = 200.0f;
constexpr float kGantryFaceY = -0.02f;  // arrows and texts, in front of the panels
constexpr float kGantryTextSize = 0.25f;

// One primitive with a single colour and a single normal towards -y, the side the panels face. The
// points must come in fours for GL_QUADS and in threes for GL_TRIANGLES. The result is released
// without an owner, so callers pass it straight to addDrawable.
osg::Geometry* gantryPiece(GLenum mode, std::initializer_list<osg::Vec3> points,
                         const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(points.begin(), points.end());
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(colour);
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  n->push_back(osg::Vec3(0, -1, 0));
  g->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(v->size())));
  return g.release();
}

// Median width of a segment, 0 without one or for a segment not in the net.
float gantryMedianWidth(const Kvo1MakeClass& m, int seg) {
  // Segments count from 1. Only a negative t2st yields a median, looked up by its negated value:
  // -3 asks for KVO2widthCP(3).
  if (seg < 1 || seg > m.l_st || m.t2st[seg] >= 0) return 0.0f;
  return kvo1make::moduleParm().KVO2widthCP(-m.t2st[seg]);
}

int gantryLanes(const Kvo1MakeClass& m, int seg) {
  return seg >= 1 && seg <= m.l_st ? m.t1st[seg] : 0;
}

}  // namespace

// The panel is a wide and b high, centred on the origin, with two black hangers rising c above its
// top edge. A caller that puts the centre at beam height - c - b / 2 makes the hangers end exactly
// at the beam.
osg::Geode* Kvo1MakeClass::KVOpodvPanel(float a, float b, float c) const {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setStateSet(sceneEnv().nightScene ? makeLitStateSet() : makeUnlitStateSet());
  const osg::Vec4 white(1, 1, 1, 1), black(0, 0, 0, 1);
  geode->addDrawable(gantryPiece(GL_QUADS,
                               {{a / 2, 0, b / 2}, {-a / 2, 0, b / 2}, {-a / 2, 0, -b / 2},
                                {a / 2, 0, -b / 2}},
                               white));
  // The hangers sit a quarter of the width from the middle and are 0.02 wide: with a = 2 they run
  // from 0.49 to 0.51 on either side.
  const float o = a / 4 + 0.01f, i = a / 4 - 0.01f;
  geode->addDrawable(gantryPiece(GL_QUADS,
                               {{-o, 0, b / 2 + c}, {-i, 0, b / 2 + c}, {-i, 0, b / 2},
                                {-o, 0, b / 2}},
                               black));
  geode->addDrawable(gantryPiece(GL_QUADS,
                               {{o, 0, b / 2 + c}, {i, 0, b / 2 + c}, {i, 0, b / 2}, {o, 0, b / 2}},
                               black));
  return geode.release();
}

// Unturned, the arrow points to -x, with its tip at -0.106 and its shaft ending at 0.106. Being
// centred on the origin, it can be turned by KVOputPodvTS without shifting.
osg::Geode* Kvo1MakeClass::KVOpodvArrow() {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setStateSet(makeUnlitStateSet());
  const osg::Vec4 black(0, 0, 0, 1);
  geode->addDrawable(gantryPiece(GL_QUADS,
                               {{0.106f, 0, 0.015f}, {0.006f, 0, 0.015f}, {0.006f, 0, -0.015f},
                                {0.106f, 0, -0.015f}},
                               black));
  geode->addDrawable(
      gantryPiece(GL_TRIANGLES, {{0.005f, 0, 0.048f}, {-0.106f, 0, 0}, {0.005f, 0, -0.048f}}, black));
  return geode.release();
}

osg::Node* Kvo1MakeClass::KVOprepPodvBase(int seg, char lanes, float* beamHeight, float* poles) {
  kvo1make::roadParm().KVOflagParm();
  const float w = kvo1make::roadParm().laneWidth();
  // X is half the span, since the poles stand at -X and X: two lanes of 3.5 without a median give
  // X = 10.
  const float X = static_cast<float>(lanes) * w + gantryMedianWidth(*this, seg) + 3.0f;

  osg::ref_ptr<osg::MatrixTransform> base = new osg::MatrixTransform;
  const osg::Vec4 grey(120 / 255.0f, 120 / 255.0f, 120 / 255.0f, 1);

  osg::ref_ptr<osg::Geode> beam = new osg::Geode;
  beam->setStateSet(makeLitStateSet());
  beam->addDrawable(gantryPiece(GL_QUADS,
                              {{-X, 0.002f, 5.0f}, {X, 0.002f, 5.0f}, {X, 0.002f, 5.02f},
                               {-X, 0.002f, 5.02f}},
                              grey));
  // Only the beam is hidden beyond its range; the pillars are added to the base directly.
  osg::ref_ptr<osg::LOD> lod = new osg::LOD;
  lod->addChild(beam.get(), 0.0f, kGantryBeamRange);
  base->addChild(lod.get());

  osg::ref_ptr<osg::Geode> pillars = new osg::Geode;
  pillars->setStateSet(makeLitStateSet());
  osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
  hints->setDetailRatio(0.0f);
  auto cylinder = [&](float x, float z, float radius, float height) {
    osg::ref_ptr<osg::ShapeDrawable> d =
        new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(x, 0.002f, z), radius, height), hints.get());
    d->setColor(grey);
    pillars->addDrawable(d.get());
  };
  // A cylinder is placed by its centre, so the thick foot covers heights 0 to 1.2 and the thin
  // shaft 1.2 to 5.0, where the beam starts.
  cylinder(-X, 0.6f, 0.12f, 1.2f);
  cylinder(X, 0.6f, 0.12f, 1.2f);
  cylinder(-X, 3.1f, 0.08f, 3.8f);
  cylinder(X, 3.1f, 0.08f, 3.8f);
  base->addChild(pillars.get());

  if (beamHeight) *beamHeight = kGantryBeamHeight;
  // Two x, y pairs in the gantry's own frame, before the heading and position are applied.
  if (poles) {
    poles[0] = -X;
    poles[1] = 0.002f;
    poles[2] = X;
    poles[3] = 0.002f;
  }
  return base.release();
}

// Everything is placed in the gantry's own frame, which placedTransform turns and moves as a
// whole: the main panel at +W, the reverse plate at -W. Null names count as empty. Apart from the
// optional poles output, the result depends on the centre flags in plateState(), so the caller has
// to set them before each call.
osg::MatrixTransform* Kvo1MakeClass::KVOputPodvTS(bool reversePlate, short kind, int seg, float x,
                                                  float y, float heading, bool straight,
                                                  bool upLeft, bool upRight, bool midLeft,
                                                  bool midRight, bool lowLeft, bool lowRight,
                                                  int index, const char* name1, const char* name2,
                                                  const char* name3, float* poles) {
  const char* n1 = name1 ? name1 : "";
  const char* n2 = name2 ? name2 : "";
  const char* n3 = name3 ? name3 : "";
  kvo1make::roadParm().KVOflagParm();
  const float w = kvo1make::roadParm().laneWidth();
  const int lanes = gantryLanes(*this, seg);
  float W = static_cast<float>(lanes) * 0.5f * w + gantryMedianWidth(*this, seg);
  float E = 0.02f;
  const float L1 = static_cast<float>(std::strlen(n1));
  const float L2 = static_cast<float>(std::strlen(n2));
  const float L3 = static_cast<float>(std::strlen(n3));
  // Kind 1 shows only the first name; otherwise the longer of the two sets the width. Names hold
  // one byte per character, so strlen counts characters.
  const float Lmax = kind == 1 ? L1 : std::max(L1, L2);

  osg::ref_ptr<osg::MatrixTransform> gantry = placedTransform(x, y, heading, "v~TAP%05d", index);
  float H = kGantryBeamHeight;
  float pole[4];
  gantry->addChild(KVOprepPodvBase(seg, static_cast<char>(lanes), &H, pole));
  auto finish = [&]() {
    if (poles) std::copy(pole, pole + 4, poles);
    return gantry.release();
  };

  const bool crossing = roadBuild().lawnCodes90;
  const PlateState& ps = plateState();
  const bool centreReverse = crossing && ps.centreReverseFlag;
  if (reversePlate || centreReverse) {
    const float A3 = L3 * 0.16f + 0.3f + 0.2f;
    if (centreReverse) W = E = 0;
    osg::ref_ptr<osg::MatrixTransform> back = new osg::MatrixTransform;
    // The turn comes first in the product, so the plate spins on its own centre and then moves to
    // -W. With H = 5 the centre lies at 4.395, the top edge at 4.7, and the 0.3 hangers reach the
    // beam.
    back->setMatrix(osg::Matrixd::rotate(osg::PI, 0, 0, 1) *
                    osg::Matrixd::translate(-W, E, H - 0.3f - 0.305f));
    back->addChild(KVOpodvPanel(A3, 0.61f, 0.3f));
    back->addChild(KVOtext3D(kGantryTextSize, -stopShift(n3), kGantryFaceY, 0, n3));
    gantry->addChild(back.get());
    // A centred reverse plate stands alone: the main panel, its arrows and the first two names are
    // left out.
    if (centreReverse) return finish();
  }

  const float TW = Lmax * 0.16f;
  // The width is the text, a 0.15 gap on both sides, an arrow of 0.212 at both ends and a 0.1
  // margin. Ten characters give TW = 1.6 and PW = 2.524; the arrow centres lie 1.056 from the
  // middle.
  const float PW = TW + 0.3f + 0.424f + 0.2f;
  const float PH = kind == 2 ? 0.71f : 0.61f;
  const float Zc = H - 0.3f - PH / 2;
  const float Zup = Zc + 0.125f + 0.05f, Zdn = Zc - 0.125f - 0.05f;
  if (crossing && ps.centreMainFlag) W = E = 0;
  osg::ref_ptr<osg::MatrixTransform> panel = new osg::MatrixTransform;
  panel->setMatrix(osg::Matrixd::translate(W, E, Zc));
  panel->addChild(KVOpodvPanel(PW, PH, 0.3f));
  gantry->addChild(panel.get());

  const float Xl = W - TW / 2 - 0.15f - 0.106f, Xr = W + TW / 2 + 0.15f + 0.106f;
  auto arrow = [&](const osg::Matrixd& turn, float ax, float az) {
    osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
    t->setMatrix(turn * osg::Matrixd::translate(ax, kGantryFaceY, az));
    t->addChild(KVOpodvArrow());
    gantry->addChild(t.get());
  };
  // Half a turn about z makes the arrow point to +x, and a quarter turn about y makes it point up.
  const osg::Matrixd asBuilt, up = osg::Matrixd::rotate(osg::PI_2, 0, 1, 0),
                              right = osg::Matrixd::rotate(osg::PI, 0, 0, 1);
  // The straight arrow uses the left column. On a kind 2 panel with a low arrow it moves to the
  // upper row, which keeps the lower row free.
  if (straight) arrow(up, Xl, kind == 2 && (lowLeft || lowRight) ? Zup : Zc);
  if (midLeft) arrow(asBuilt, Xl, Zc);
  if (upLeft) arrow(asBuilt, Xl, Zup);
  if (lowLeft) arrow(asBuilt, Xl, Zdn);
  if (midRight) arrow(right, Xr, Zc);
  if (upRight) arrow(right, Xr, Zup);
  if (lowRight) arrow(right, Xr, Zdn);

  // A single name sits at the panel's centre height; two names use the same rows as the upper and
  // lower arrows.
  if (kind == 1) {
    gantry->addChild(KVOtext3D(kGantryTextSize, W + stopShift(n1), kGantryFaceY, Zc, n1));
  } else {
    gantry->addChild(KVOtext3D(kGantryTextSize, W + stopShift(n1), kGantryFaceY, Zup, n1));
    gantry->addChild(KVOtext3D(kGantryTextSize, W + stopShift(n2), kGantryFaceY, Zdn, n2));
  }
  return finish();
}
