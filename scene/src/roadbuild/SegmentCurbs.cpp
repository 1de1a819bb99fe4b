// Phase 8 of the road builder: the curbs of a segment. The four corner
// chamfers (with the pavement and lawn sectors behind them), the four
// junction cut pieces, the two long curbs, then the segment geode goes
// under the road transform. A side coded 950 has no curb: its pieces
// become solid edge lines on the road surface.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <cmath>

#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

bool empty(const double L[4]) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; }

}  // namespace

void Kvo1MakeClass::KVOsegmentCurbs(int) {
  RoadBuildState& rb = *build_;
  const Kvo2ParmClass& p = moduleParm();
  auto no950 = [&rb](int side) { return side == 1 ? !rb.edge950side1 : !rb.edge950side2; };
  auto addGeometry = [&rb](osg::Geometry* g) {
    if (g) rb.segmentGeode->addDrawable(g);
  };
  auto curbPiece = [&](int side, double x1, double y1, double x2, double y2) {
    if (!no950(side)) {
      if (osg::Node* n = KVOoneSolidLine(1, env_->w_line, x1, y1, x2, y2))
        rb.markingTransform->addChild(n);
      return;
    }
    addGeometry(KVOprepBordSides(rb.curbSideColour, x1, y1, x2, y2));
    addGeometry(KVOprepBordTop(rb.curbTopColour, x1, y1, x2, y2));
  };
  auto lawnSector = [&](osg::Node* n) {
    if (n) addUnderLod(rb.lawnTransform, n, p.lodRoad3, p.distRoad3, lodScene, rb.sceneGrid);
  };

  // Corner table: line, side, end, fillet reference, pavement centre, lawn
  // centre, flag index (side 1 end 1, side 2 end 1, side 1 end 2, side 2 end 2).
  struct Corner {
    const double* line;
    int side, end;
    const double *ref, *trot, *lawn;
    int flag;
  };
  const Corner corners[4] = {
      {rb.br1c, 1, 1, rb.br1i + 2, rb.tr1i, rb.ga1i, 0},
      {rb.br2c, 1, 2, rb.br1i, rb.tr1i + 2, rb.ga1i + 2, 2},
      {rb.br3c, 2, 1, rb.br2i + 2, rb.tr2i, rb.ga2i, 1},
      {rb.br4c, 2, 2, rb.br2i, rb.tr2i + 2, rb.ga2i + 2, 3},
  };
  // One corner or cut piece: its fillet (c_b 3) or the straight piece, and
  // the sectors behind it.
  auto corner = [&](const Corner& c, const double* line, bool trotSector, bool withLawn) {
    if (empty(line)) return;
    const bool curb = no950(c.side);
    double arout[20][2];
    if (tuning.c_b == 3 && kvoArc01(0, c.end, c.ref[0], c.ref[1], line, arout)) {
      for (int q = 0; q < 4; ++q)
        curbPiece(c.side, arout[q][0], arout[q][1], arout[q + 1][0], arout[q + 1][1]);
      if (trotSector && curb) addGeometry(kvoPrepareTrotSec3(c.trot[0], c.trot[1], arout));
      if (withLawn && curb) lawnSector(kvoCreateGaSec3(c.lawn[0], c.lawn[1], arout));
      return;
    }
    curbPiece(c.side, line[0], line[1], line[2], line[3]);
    if (trotSector && curb)
      addGeometry(kvoPrepareTrotSec2(c.trot[0], c.trot[1], line[0], line[1], line[2], line[3]));
    if (withLawn && curb)
      lawnSector(kvoCreateGaSec2(c.lawn[0], c.lawn[1], line[0], line[1], line[2], line[3]));
  };

  if (tuning.c_b == 2 || tuning.c_b == 3) {
    // 1. Chamfers.
    for (const Corner& c : corners)
      corner(c, c.line, !rb.trotCornerDone[c.flag],
             tuning.ga_zab >= 1 && !rb.lawnCornerDone[c.flag]);
    // 2. Junction cut pieces, as the chamfer of the same side and end,
    // always with a pavement sector and never with a lawn one.
    const double* cuts[4] = {rb.u1k1, rb.u1k2, rb.u2k1, rb.u2k2};
    for (int k = 0; k < 4; ++k) corner(corners[k], cuts[k], true, false);
  }

  // 3. Long curbs; with the grid they open at a courtyard entrance.
  tuning.dvor_brd = true;
  curbPiece(1, rb.br1i[0], rb.br1i[1], rb.br1i[2], rb.br1i[3]);
  curbPiece(2, rb.br2i[0], rb.br2i[1], rb.br2i[2], rb.br2i[3]);
  tuning.dvor_brd = false;

  // 4. The segment geode.
  if (!rb.sceneGrid) {
    const double len = std::hypot(rb.br2i[2] - rb.br2i[0], rb.br2i[3] - rb.br2i[1]);
    addUnderLod(rb.roadTransform, rb.segmentGeode.get(), p.lodRoad2, 0.5 * len + p.distRoad2,
                lodScene, rb.sceneGrid);
  }
}
