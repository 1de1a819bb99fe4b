// Solid, double solid and dashed marking lines: handed to the scene grid
// when there is one, else built as geodes of their own. The dashed line
// also picks its texture mode by the segment's rules and ends in warning
// dashes where it touches a solid piece.
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/TexGen>
#include <osg/Texture2D>

#include <cmath>

#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace kvo1make {

// Lays road marking lines into the scene grid when the build has one, and otherwise builds OSG
// geodes from a quad, a flat colour and a state set. The drawing calls return a node only when the
// caller has something to attach; nullptr usually means the grid took the line. Solid and double
// lines first try to open themselves at courtyard entrances, then go to their grid or geode
// variant. The segment is not an argument: it is read from tuning.iotr, which must be set
// beforehand. The shared i_dash2 tells the dashed line which of its ends meets a solid piece.
static osg::Vec3 markVertex(double x, double y, double z) {
  return osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// Flat quad of width w around P1 P2 at height z, as every marking lays it.
osg::Vec3Array* markQuad(double x1, double y1, double x2, double y2, double w, double z) {
  // (ux, uy) points half a width to the right of P1 P2, so the corners run left, right, right,
  // left, counter-clockwise from above. For (0,0) to (10,0) with w 0.2 they are (0,0.1), (0,-0.1),
  // (10,-0.1), (10,0.1).
  const double a = std::atan2(y2 - y1, x2 - x1);
  const double ux = std::sin(a) * w / 2, uy = -std::cos(a) * w / 2;
  auto* v = new osg::Vec3Array;
  v->push_back(markVertex(x1 - ux, y1 - uy, z));
  v->push_back(markVertex(x1 + ux, y1 + uy, z));
  v->push_back(markVertex(x2 + ux, y2 + uy, z));
  v->push_back(markVertex(x2 - ux, y2 - uy, z));
  return v;
}

// Expects exactly four vertices, since the draw call is fixed to one quad. Colour and normal hold
// one entry each, bound to the whole geometry; the normal points up even if the quad stands
// upright.
osg::Geode* markGeode(osg::Vec3Array* v, const osg::Vec4ub& colour) {
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  auto* c = new osg::Vec4ubArray;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  auto* n = new osg::Vec3Array;
  n->push_back(osg::Vec3(0, 0, 1));
  g->setNormalArray(n, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  auto* geode = new osg::Geode;
  geode->setName("geodeGr005");
  geode->setDataVariance(osg::Object::STATIC);
  geode->addDrawable(g);
  return geode;
}

}  // namespace kvo1make

namespace {


// A mode outside 0 to 4 has no image; KVOdashLine then sets a texture without one, with the same
// wrapping.
const char* dashImage(int mode) {
  switch (mode) {
    case 0: return "_kvo_texu/separ.bmp";
    case 1: return "_kvo_texu/dash01.tga";
    case 2: return "_kvo_texu/dash02.bmp";
    case 3: return "_kvo_texu/dash03.bmp";
    case 4: return "_kvo_texu/zebra.bmp";
    default: return nullptr;
  }
}

// The range test comes first, so segment numbers outside 1 to l_st give false without a lookup.
bool hasCode(const Kvo1MakeClass& m, int seg, std::int16_t code) {
  return seg >= 1 && seg <= m.l_st && m.KVOchkW4(seg, code, -1) != -1;
}

}  // namespace

// The rules are tried in order and the first that matches decides, so moving one changes which
// lines it sees. Only the last step, reached without a grid, returns a node.
osg::Node* Kvo1MakeClass::KVOdashLine(int mode, double x1, double y1, double x2, double y2) {
  RoadBuildState& rb = *build_;
  SceneGrid* grid = rb.sceneGrid;
  const int seg = tuning.iotr;
  // 1.
  if (seg < 1) TukSysClass::fatal(55, "KVOMAKE01(KVOdashLine): i_st_nom_make<=0");
  // 2. The divider beside a bus lane is solid.
  if (rb.curbLaneDivider && grid && hasCode(*this, seg, 1101)) {
    grid->KVOoneSolidLine(1, env_->w_line, x1, y1, x2, y2);
    rb.i_dash2 = 0;
    return nullptr;
  }
  // 3. Tram rails.
  if (env_->tmv_rail == '1') {
    if (grid) grid->KVOdashLine(mode, x1, y1, x2, y2);
    return nullptr;
  }
  // Segments past l_st get class 0, which fails the one-way test below without reading beyond the
  // table.
  const int cls = seg <= l_st ? t3st[seg] : 0;
  if (mode == 1 && grid) {
    // 4.-6. One-way roads, solid and warning dividers.
    if (cls >= 'Z' && cls <= 'b') {
      grid->KVOdashLine(3, x1, y1, x2, y2);
      return nullptr;
    }
    if (tuning.is999) {
      grid->KVOoneSolidLine(1, env_->w_line, x1, y1, x2, y2);
      return nullptr;
    }
    if (tuning.is998) {
      grid->KVOdashLine(2, x1, y1, x2, y2);
      return nullptr;
    }
  }
  // 7. Warning dashes, except right of the axis leading away from the one
  // end that continues into a solid-divider segment.
  if (mode == 1 && grid && tuning.is997 && seg <= l_st) {
    // A negative link is the negated number of the neighbouring segment, so -c is the segment this
    // end runs into.
    auto into999 = [&](int c) { return c < 0 && -c <= l_st && hasCode(*this, -c, 999); };
    const bool a = into999(c1st[seg]), b = into999(c2st[seg]);
    // With both ends or neither running into a solid-divider segment there is no single direction
    // to judge sides by, so the whole line gets warning dashes.
    if (a == b) {
      grid->KVOdashLine(2, x1, y1, x2, y2);
      return nullptr;
    }
    // o is the axis end at the solid-divider segment, e the other end.
    const double ox = a ? x1st[seg] : x2st[seg], oy = a ? y1st[seg] : y2st[seg];
    const double ex = a ? x2st[seg] : x1st[seg], ey = a ? y2st[seg] : y1st[seg];
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    // Cross product of the axis o to e with the line's midpoint: positive on the left, negative on
    // the right. With o (0,0) and e (100,0), midpoint (50,3) gives 300 and warning dashes, while
    // (50,-3) gives -300 and falls through to step 8.
    const double otkl = (ex - ox) * (my - oy) - (ey - oy) * (mx - ox);
    // A line on the axis (the centre line) has no side: warning dashes.
    if (otkl > 0 || std::fabs(otkl) < 0.1) {
      grid->KVOdashLine(2, x1, y1, x2, y2);
      return nullptr;
    }
  }
  // 8.
  if (grid) {
    if (rb.i_dash2 == 0) {
      grid->KVOdashLine(mode, x1, y1, x2, y2);
      return nullptr;
    }
    // s becomes the end that touches the solid piece and f the far end, so the split below is
    // written once for both cases.
    const bool at2 = rb.i_dash2 == 2;
    const double sx = at2 ? x2 : x1, sy = at2 ? y2 : y1, fx = at2 ? x1 : x2, fy = at2 ? y1 : y2;
    const double L = std::hypot(fx - sx, fy - sy);
    const double d = parm().KVO2distDashSolid();
    // A split must leave at least 10 of ordinary dashes. If d were 20, a line of 25 would be all
    // warning dashes, and one of 50 would get 20 of warning and 30 of its own mode.
    if (L < d + 10) {
      grid->KVOdashLine(2, sx, sy, fx, fy);
    } else {
      const double ex = sx + d * (fx - sx) / L, ey = sy + d * (fy - sy) / L;
      grid->KVOdashLine(mode, ex, ey, fx, fy);
      grid->KVOdashLine(2, sx, sy, ex, ey);
    }
    // The mark serves one line; left set, it would put warning dashes on the next one too.
    rb.i_dash2 = 0;
    return nullptr;
  }

  // 9. A geode of its own, the texture laid across and along the line.
  const double w = mode == 0 ? env_->w_line0 : mode == 4 ? tuning.w_zebra : env_->w_line;
  const double h = mode == 0 ? env_->z_line0 : mode == 4 ? tuning.z_zebra : env_->z_line;
  osg::Geode* geode = markGeode(markQuad(x1, y1, x2, y2, w, h), osg::Vec4ub(255, 255, 255, 255));
  const double a = std::atan2(y2 - y1, x2 - x1), s = std::sin(a), c = std::cos(a);
  osg::StateSet* ss = geode->getOrCreateStateSet();
  if (const char* image = dashImage(mode)) {
    ss->setTextureAttributeAndModes(
        0, scenecache::texture2D(image, osg::Texture::CLAMP_TO_EDGE, osg::Texture::REPEAT),
        osg::StateAttribute::ON);
  } else {
    auto* empty = new osg::Texture2D;
    empty->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    empty->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    ss->setTextureAttributeAndModes(0, empty, osg::StateAttribute::ON);
  }
  auto* gen = new osg::TexGen;
  gen->setMode(osg::TexGen::OBJECT_LINEAR);
  // S is 0.5 on the centre line and reaches 0 and 1 at the right and left edges, so the image
  // spans the width once. T is the distance along the line's direction measured from the origin,
  // not from P1, so collinear pieces drawn the same way continue one dash pattern.
  gen->setPlane(osg::TexGen::S, osg::Plane(-s / w, c / w, 0, (x1 * s - y1 * c) / w + 0.5));
  gen->setPlane(osg::TexGen::T, osg::Plane(c, s, 0, 0));
  ss->setTextureAttributeAndModes(0, gen, osg::StateAttribute::ON);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  setOnRoadState(ss, env_->nightScene, -1.0f, "gazonShader", "gazon");
  return geode;
}

osg::Node* Kvo1MakeClass::KVOoneSolidLine1(int type, double width, double x1, double y1,
                                           double x2, double y2) {
  // Types 3 and 7 become geodes even when a grid exists; any other type must not arrive here with
  // one.
  if (build_->sceneGrid && type != 3 && type != 7)
    TukSysClass::fatal(55, "kvomake01(KVOoneSolidLine1): sceneGrid");
  double h = env_->z_line;
  if (type == 2) h = env_->z_line0;
  if (type == 4) h = 2 * env_->z_line;
  if (type == 7) h = gridenv::tmvK3() + 0.001;
  osg::Vec3Array* v;
  // Type 7 is an upright strip dz_tmv high standing on the line; width is not used.
  if (type == 7) {
    v = new osg::Vec3Array;
    v->push_back(markVertex(x1, y1, h));
    v->push_back(markVertex(x2, y2, h));
    v->push_back(markVertex(x2, y2, h + tuning.dz_tmv));
    v->push_back(markVertex(x1, y1, h + tuning.dz_tmv));
  } else {
    v = markQuad(x1, y1, x2, y2, width, h);
  }
  const bool dark = type == 2 || type == 7;
  osg::Geode* geode =
      markGeode(v, dark ? osg::Vec4ub(60, 60, 60, 255) : osg::Vec4ub(150, 150, 150, 255));
  osg::StateSet* ss = geode->getOrCreateStateSet();
  setOnRoadState(ss, env_->nightScene, -0.5f, "trotuarShader", "trotuar");
  return geode;
}

osg::Node* Kvo1MakeClass::KVOoneSolidLine2(int type, double width, double x1, double y1,
                                           double x2, double y2) {
  SceneGrid* grid = build_->sceneGrid;
  if (!grid) TukSysClass::fatal(55, "kvomake01(KVOoneSolidLine2): !sceneGrid");
  grid->KVOoneSolidLine(type, width, x1, y1, x2, y2);
  return nullptr;
}

namespace {

// The courtyard-entrance cut of a centre line: the pieces through solid,
// the gaps between them as mode-3 dashes. False: no cut.
template <class Solid>
bool cutAtEntrances(Kvo1MakeClass& m, int centreType, const double line[4], Solid solid) {
  const int seg = m.tuning.iotr;
  if (!m.tuning.lod_line || seg < 1 || seg > m.l_st) return false;
  // centreType keeps single and double lines apart: the cut applies only where t2st equals the
  // caller's own type.
  if (m.t1st[seg] >= 3 || m.t2st[seg] != centreType || !hasCode(m, seg, 896)) return false;
  double p[6][2];
  const int n = m.KVOdvorSplitCent(line, p);
  // Four points make solid, gap, solid; six make three solid pieces with two gaps. Any other count
  // leaves the line whole.
  if (n != 4 && n != 6) return false;
  // Used without a test: both callers come here only after finding a grid.
  SceneGrid* grid = m.roadBuild().sceneGrid;
  for (int k = 0; k + 1 < n; ++k) {
    if (k % 2 == 0)
      solid(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]);
    else
      grid->KVOdashLine(3, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]);
  }
  return true;
}

}  // namespace

osg::Node* Kvo1MakeClass::KVOoneSolidLine(int type, double width, double x1, double y1, double x2,
                                          double y2) {
  if (!build_->sceneGrid || type == 3 || type == 7)
    return KVOoneSolidLine1(type, width, x1, y1, x2, y2);
  const double line[4] = {x1, y1, x2, y2};
  if (cutAtEntrances(*this, 1, line, [&](double a, double b, double c, double d) {
        // Pieces go straight to the grid variant; through KVOoneSolidLine each would be tested for
        // entrances again.
        KVOoneSolidLine2(type, width, a, b, c, d);
      }))
    return nullptr;
  return KVOoneSolidLine2(type, width, x1, y1, x2, y2);
}

osg::Node* Kvo1MakeClass::KVOtwoSolidLine(double x1, double y1, double x2, double y2) {
  if (!build_->sceneGrid) return KVOtwoSolidLine1(x1, y1, x2, y2);
  const double line[4] = {x1, y1, x2, y2};
  if (!cutAtEntrances(*this, 2, line, [&](double a, double b, double c, double d) {
        KVOtwoSolidLine2(a, b, c, d);
      }))
    KVOtwoSolidLine2(x1, y1, x2, y2);
  return nullptr;
}

osg::Node* Kvo1MakeClass::KVOtwoSolidLine1(double x1, double y1, double x2, double y2) {
  if (build_->sceneGrid) TukSysClass::fatal(55, "kvomake01(KVOtwoSolidLine1): sceneGrid");
  auto* t = new osg::MatrixTransform;
  t->addChild(KVOoneSolidLine(1, tuning.w_wide, x1, y1, x2, y2));
  // A double line is one wide solid line with the mode 0 divider laid along its middle.
  t->addChild(KVOdashLine(0, x1, y1, x2, y2));
  return t;
}

void Kvo1MakeClass::KVOtwoSolidLine2(double x1, double y1, double x2, double y2) {
  if (!build_->sceneGrid) TukSysClass::fatal(55, "kvomake01(KVOtwoSolidLine2): !sceneGrid");
  // On a segment whose t2st is 2 this call makes no second cut, because KVOoneSolidLine asks for
  // centre type 1.
  KVOoneSolidLine(1, tuning.w_wide, x1, y1, x2, y2);
  // Mode 0 passes by rules 4 to 7, which apply to mode 1 only.
  KVOdashLine(0, x1, y1, x2, y2);
}
