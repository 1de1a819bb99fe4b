// One straight fence panel between two ground points: into the grid's
// fence geode of its cell, or a textured quad "vertTex" of its own.
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/TexGen>

#include <cmath>

#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

// Returns null when the grid takes the panel, else a new geode that the caller must hold. The
// lower edge is at z_trot and the upper at zab_h, which is a z value and not a height above the
// lower edge.
osg::Geode* Kvo1MakeClass::prepFenceGeometry(double x1, double y1, double x2, double y2) {
  RoadBuildState& rb = *build_;
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoCreateZbRect(x1, y1, x2, y2, tuning.zab_tip);
    return nullptr;
  }
  const double a = std::atan2(y2 - y1, x2 - x1);
  const float zf = static_cast<float>(env_->z_trot), zt = static_cast<float>(env_->zab_h);
  auto* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(static_cast<float>(x1), static_cast<float>(y1), zf));
  v->push_back(osg::Vec3(static_cast<float>(x2), static_cast<float>(y2), zf));
  v->push_back(osg::Vec3(static_cast<float>(x2), static_cast<float>(y2), zt));
  v->push_back(osg::Vec3(static_cast<float>(x1), static_cast<float>(y1), zt));
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  auto* c = new osg::Vec4Array;
  c->push_back(osg::Vec4(1, 1, 1, 1));
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  osg::Vec3 n(static_cast<float>(-(y2 - y1)), static_cast<float>(x2 - x1), 0);
  n.normalize();
  auto* na = new osg::Vec3Array;
  na->push_back(n);
  g->setNormalArray(na, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));

  auto* geode = new osg::Geode;
  geode->setName("vertTex");
  geode->addDrawable(g);
  // Each panel runs its own texture direction; the texture itself and the
  // rest of the state are shared by the build's fences.
  if (!rb.fenceStateSet) {
    // Built once, with the first panel; nightScene is read only then, so later panels that share
    // the set keep the lighting chosen here.
    rb.fenceStateSet = new osg::StateSet;
    rb.fenceStateSet->setTextureAttributeAndModes(
        0, scenecache::texture2D("_kvo_texu/zabor02.tga", osg::Texture::CLAMP_TO_EDGE,
                                 osg::Texture::REPEAT),
        osg::StateAttribute::ON);
    rb.fenceStateSet->setMode(GL_LIGHTING, env_->nightScene ? osg::StateAttribute::ON
                                                            : osg::StateAttribute::OFF);
    rb.fenceStateSet->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
    rb.fenceStateSet->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  }
  auto* ss = new osg::StateSet;
  auto* tg = new osg::TexGen;
  tg->setMode(osg::TexGen::OBJECT_LINEAR);
  // Texture coordinates come from the vertex position, so no coordinate array is needed. S is z /
  // zab_texh, T the distance along the panel's direction over zab_texlen: with zab_texlen = 2 a
  // panel along x from 3 to 7 runs from 1.5 to 3.5, two repeats.
  tg->setPlane(osg::TexGen::S, osg::Plane(0, 0, 1.0 / tuning.zab_texh, 0));
  tg->setPlane(osg::TexGen::T, osg::Plane(std::cos(a) / env_->zab_texlen,
                                          std::sin(a) / env_->zab_texlen, 0, 0));
  ss->setTextureAttributeAndModes(0, tg, osg::StateAttribute::ON);
  // The direction sits on the drawable and the shared state on the geode, so both apply when
  // drawing. Planes put into the shared set would give every panel the direction of the last one.
  g->setStateSet(ss);
  geode->setStateSet(rb.fenceStateSet.get());
  return geode;
}
