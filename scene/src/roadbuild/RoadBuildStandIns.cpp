// Makers the axis-line and transition phases call whose full work is not
// built yet. Each keeps its final signature and does the least a build
// needs: lines go to the grid unchanged (a plain geode without one), a
// dashed line is never split, no crossing is placed, the type-940 middle
// lines draw nothing.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <cmath>

#include "GridEnv.h"
#include "Kvo1MakeClass.h"
#include "RoadBuildState.h"
#include "SceneGrid.h"
#include "SceneStateSets.h"

using namespace kvo1make;

namespace {

// A flat quad of width w around P1 P2 at height z, in geode "geodeGr005".
osg::Geode* plainLine(double x1, double y1, double x2, double y2, double w, double z,
                      const osg::Vec4ub& colour) {
  const double a = std::atan2(y2 - y1, x2 - x1);
  const double ux = std::sin(a) * w / 2, uy = -std::cos(a) * w / 2;
  auto* v = new osg::Vec3Array;
  auto at = [](double x, double y, double h) {
    return osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(h));
  };
  v->push_back(at(x1 - ux, y1 - uy, z));
  v->push_back(at(x1 + ux, y1 + uy, z));
  v->push_back(at(x2 + ux, y2 + uy, z));
  v->push_back(at(x2 - ux, y2 - uy, z));
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  auto* c = new osg::Vec4ubArray;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  auto* geode = new osg::Geode;
  geode->setName("geodeGr005");
  geode->setDataVariance(osg::Object::STATIC);
  geode->addDrawable(g);
  geode->setStateSet(makeUnlitStateSet());
  return geode;
}

}  // namespace

osg::Node* Kvo1MakeClass::KVOdashLine(int mode, double x1, double y1, double x2, double y2) {
  if (SceneGrid* grid = build_->sceneGrid) {
    grid->KVOdashLine(mode, x1, y1, x2, y2);
    return nullptr;
  }
  return plainLine(x1, y1, x2, y2, mode == 0 ? env_->w_line0 : env_->w_line,
                   mode == 0 ? env_->z_line0 : env_->z_line, osg::Vec4ub(255, 255, 255, 255));
}

osg::Node* Kvo1MakeClass::KVOoneSolidLine(int type, double width, double x1, double y1, double x2,
                                          double y2) {
  if (SceneGrid* grid = build_->sceneGrid) {
    grid->KVOoneSolidLine(type, width, x1, y1, x2, y2);
    return nullptr;
  }
  return plainLine(x1, y1, x2, y2, width, env_->z_line, osg::Vec4ub(150, 150, 150, 255));
}

osg::Node* Kvo1MakeClass::KVOtwoSolidLine(double x1, double y1, double x2, double y2) {
  if (SceneGrid* grid = build_->sceneGrid) {
    grid->KVOoneSolidLine(1, tuning.w_wide, x1, y1, x2, y2);
    grid->KVOdashLine(0, x1, y1, x2, y2);
    return nullptr;
  }
  return plainLine(x1, y1, x2, y2, tuning.w_wide, env_->z_line, osg::Vec4ub(150, 150, 150, 255));
}

bool Kvo1MakeClass::KVOsplitDash(int, int, const double arrd[4], double dash[4], double solid[4]) {
  for (int k = 0; k < 4; ++k) {
    dash[k] = arrd[k];
    solid[k] = 0;
  }
  return true;
}

void Kvo1MakeClass::KVOdraw940midOTR(int, double, double, double, double, osg::MatrixTransform*) {}

void Kvo1MakeClass::KVOdraw940midARC(int, short, const double[][2], osg::MatrixTransform*) {}
