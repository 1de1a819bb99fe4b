// Lines the sign editor draws by hand: extra markings, lawn strips, fences
// and rows of lamps or benches.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdio>
#include <string>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "things/ThingFiles.h"

using namespace kvo1make;

namespace {

// The lamp and bench models of one build, each loaded at its first use.
class RowModels {
 public:
  // Kind 1 is the lamp and any other kind the bench, so callers must filter kinds first, as row
  // does. The returned node is shared by all places of a row and owned by this object until they
  // attach it.
  osg::Node* get(int kind) {
    const bool lamp = kind == 1;
    osg::ref_ptr<osg::Node>& slot = lamp ? lamp_ : bench_;
    if (!slot) {
      slot = kvo::readNodeFile(
          kvo::nativePath(lamp ? "_kvo_data/fi_lamp1.ive" : "_kvo_data/fibench1.ive"));
      if (!slot) TukSysClass::fatal(55, "kvomake05(KVOdrawLD12): !finode");
    }
    return slot.get();
  }

 private:
  osg::ref_ptr<osg::Node> lamp_, bench_;
};

void addDrawnLine(osg::Group* group, osg::Node* node) {
  // A line maker that yields null adds nothing, which keeps null children out of the group.
  if (node) group->addChild(node);
}

}  // namespace

// Reads the two line files in turn and sends each line to the lambda for its type. Types 1 to 6
// are markings and may come from either file; 7 to 9 are acted on only from the second. Strips go
// into the scene grid, while markings, fences and rows go into the returned group.
osg::Node* Kvo1MakeClass::KVOdrawLD12() {
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  SceneGrid* grid = getSceneGrid();
  RowModels models;

  auto markings = [&](const DrawnLine& l) {
    switch (l.type) {
      case 1:
      case 2:
      case 3:
        addDrawnLine(group.get(), KVOdashLine(l.type, l.x1, l.y1, l.x2, l.y2));
        break;
      case 4:
        addDrawnLine(group.get(), KVOoneSolidLine(1, env_->w_line, l.x1, l.y1, l.x2, l.y2));
        break;
      case 5:
        addDrawnLine(group.get(), KVOtwoSolidLine(l.x1, l.y1, l.x2, l.y2));
        break;
      case 6:
        addDrawnLine(group.get(), KVOoneSolidLine(8, env_->w_line, l.x1, l.y1, l.x2, l.y2));
        break;
      default:
        break;
    }
  };

  auto lawnStrip = [&](const DrawnLine& l) {
    const double W = joinedDecimal(l.a, l.b), v = fractionDigits(l.c, l.d);
    char texture[64];
    std::snprintf(texture, sizeof texture, "_kvo_texu/freegz/freegz%02d.jpg", l.e);
    const double a = std::atan2(l.y2 - l.y1, l.x2 - l.x1);
    // Half the width, at right angles to the line and to its left. A line from (0, 0) to (10, 0)
    // with W = 4 gives an offset of (0, 2), so the strip covers y from -2 to 2.
    const double nx = -std::sin(a) * W / 2, ny = std::cos(a) * W / 2;
    // Start-left, end-left, start-right, end-right.
    grid->kvoPrepareFlatRectTextured(texture, 1.0, 1.0, l.x1 + nx, l.y1 + ny, l.x2 + nx, l.y2 + ny,
                                     l.x1 - nx, l.y1 - ny, l.x2 - nx, l.y2 - ny, v);
  };

  auto fence = [&](const DrawnLine& l) {
    const double height = env_->zab_h;
    const std::int16_t kind = tuning.zab_tip;
    // prepFenceGeometry takes just the end points, so height and kind go through shared settings.
    // Both are put back afterwards, or this line's values would stay in force for later fences.
    env_->zab_h = joinedDecimal(l.a, l.b);
    tuning.zab_tip = l.c;
    addDrawnLine(group.get(), prepFenceGeometry(l.x1, l.y1, l.x2, l.y2));
    env_->zab_h = height;
    tuning.zab_tip = kind;
  };

  auto row = [&](const DrawnLine& l) {
    if (l.c != 1 && l.c != 2 && l.c != 4) return;  // 3 is a fountain; others have no model
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, L = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length is caught too. It also protects the divisions by
    // L below.
    if (!(L >= 1.0)) TukSysClass::fatal(55, "kvomake05(KVOdrawLD12): len0<1.0 for FI");
    const double S = joinedDecimal(l.a, l.b);
    // A step of 0 or less would never advance.
    if (!(S > 0)) {
      TukSysClass::tukBox(55, 0, 1, "kvomake05(KVOdrawLD12): row step <= 0, row skipped");
      return;
    }
    const std::vector<double> stations = rowStations(L, S);
    if (stations.empty()) {
      TukSysClass::tukBox(55, 0, 1, "kvomake05(KVOdrawLD12): row too long for its step, skipped");
      return;
    }
    osg::Node* model = models.get(l.c);
    const float range = static_cast<float>(l.d);
    const double heading = std::atan2(dy, dx), z = l.c == 4 ? 0.4 : 0.0;
    for (double t : stations) {
      osg::LOD* lod = new osg::LOD;
      lod->addChild(model, 0.0f, range);
      // Turned along the line first, then moved t units from its start. From (0, 0) to (30, 40), L
      // is 50 and t = 10 gives (6, 8).
      osg::MatrixTransform* place = new osg::MatrixTransform(
          osg::Matrixd::rotate(heading, osg::Vec3d(0, 0, 1)) *
          osg::Matrixd::translate(l.x1 + dx / L * t, l.y1 + dy / L * t, z));
      place->addChild(lod);
      group->addChild(place);
    }
  };

  std::string bytes;
  if (readCompanionFile("Scene000.ld1", bytes))
    for (const DrawnLine& l : parseDrawnLines(bytes, false)) markings(l);
  if (readCompanionFile("Scene000.ld2", bytes)) {
    for (const DrawnLine& l : parseDrawnLines(bytes, true)) {
      markings(l);
      // Without a grid, lawn strips and fences are left out, but markings and rows are still
      // built.
      if (l.type == 7 && grid) lawnStrip(l);
      if (l.type == 8 && grid) fence(l);
      if (l.type == 9) row(l);
    }
  }
  // Gives up the local reference without deleting the group, so the caller becomes responsible for
  // it.
  return group.release();
}
