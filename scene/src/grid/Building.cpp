/*
 * Gathers the buildings of a grid cell into a few shared geometries. init makes empty arrays and
 * geometries and sets their render state, createBld checks one model and appends its transformed
 * vertices, colours and texture coordinates, and finishInit gives the filled geometries their
 * primitives and removes the empty ones. env has to be set before init, and its nightScene must
 * stay the same through finishInit, because wall normals and window walls get arrays only at
 * night. The atlas list is shared by all instances in the process.
 */
#include "grid/Building.h"

#include <osg/AlphaFunc>
#include <osg/BlendFunc>
#include <osg/PolygonOffset>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdio>

#include <kvo/display.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"

namespace {

void refuse(int n, const char* why) {
  std::printf("building %d refused: %s\n", n, why);
  std::fflush(stdout);
}

osg::Geometry* newGeometry(osg::Vec3Array* v, osg::Vec4ubArray* c) {
  osg::Geometry* g = new osg::Geometry;
  g->setVertexArray(v);
  g->setColorArray(c, osg::Array::BIND_PER_VERTEX);
  g->setUseDisplayList(false);
  g->setUseVertexBufferObjects(true);
  return g;
}

// A missing array counts as empty, so createBld can test presence and size together.
size_t count(const osg::Array* a) { return a ? a->getNumElements() : 0; }

// Run once per geometry, after its last vertex: a second run would add another primitive set and
// draw everything twice. dirty() makes OSG upload the arrays again, and dirtyBound() drops a bound
// computed while they were empty. An empty geometry leaves the geode but lives on through the
// Building's own reference.
void finishGeometry(osg::Geode& geode, osg::Geometry* g, osg::Vec3Array* v, GLenum mode) {
  if (!g) return;
  if (v && !v->empty()) {
    v->dirty();
    for (unsigned i = 0; i < g->getNumTexCoordArrays(); ++i)
      if (g->getTexCoordArray(i)) g->getTexCoordArray(i)->dirty();
    if (g->getColorArray()) g->getColorArray()->dirty();
    if (g->getNormalArray()) g->getNormalArray()->dirty();
    g->dirtyBound();
    g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(v->size())));
  } else {
    geode.removeDrawable(g);
  }
}

}  // namespace

std::vector<osg::ref_ptr<osg::Texture2D>>& Building::buildingTextures() {
  static std::vector<osg::ref_ptr<osg::Texture2D>> list;
  return list;
}

// Copies the references, not the arrays: the copy and its source share geometries and vertex data,
// so appending through one changes both.
Building::Building(const Building& o)
    : osg::Geode(o),
      wldGeometry(o.wldGeometry),
      wldVerts(o.wldVerts),
      wldColors(o.wldColors),
      roofGeometry(o.roofGeometry),
      roofVerts(o.roofVerts),
      roofColors(o.roofColors),
      triGeometry(o.triGeometry),
      triVerts(o.triVerts),
      triColors(o.triColors),
      env(o.env) {
  for (int a = 0; a < kAtlases; ++a) {
    sideGeometry[a] = o.sideGeometry[a];
    sideVerts[a] = o.sideVerts[a];
    sideNormals[a] = o.sideNormals[a];
    sideTexCoords[a] = o.sideTexCoords[a];
    sideColors[a] = o.sideColors[a];
    roofTexGeometry[a] = o.roofTexGeometry[a];
    roofTexVerts[a] = o.roofTexVerts[a];
    roofTexCoords[a] = o.roofTexCoords[a];
    roofTexColors[a] = o.roofTexColors[a];
    triTexGeometry[a] = o.triTexGeometry[a];
    triTexVerts[a] = o.triTexVerts[a];
    triTexCoords[a] = o.triTexCoords[a];
    triTexColors[a] = o.triTexColors[a];
  }
}

void Building::init() {
  setCullingActive(false);
  // Two night settings apply here: gridenv::night() decides the lighting of the plain roofs and
  // triangles, env->nightScene that of the textured surfaces.
  const bool nightLight = gridenv::night();
  const osg::StateAttribute::Values lightScene =
      env->nightScene ? osg::StateAttribute::ON : osg::StateAttribute::OFF;

  roofVerts = new osg::Vec3Array;
  roofColors = new osg::Vec4ubArray;
  roofGeometry = newGeometry(roofVerts.get(), roofColors.get());
  triVerts = new osg::Vec3Array;
  triColors = new osg::Vec4ubArray;
  triGeometry = newGeometry(triVerts.get(), triColors.get());
  for (osg::Geometry* g : {roofGeometry.get(), triGeometry.get()}) {
    addDrawable(g);
    osg::StateSet* ss = g->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, nightLight ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
    // OSG draws bins in rising order, so bin 6 comes after the window walls in bin 5.
    if (env->nightScene) ss->setRenderBinDetails(6, "DepthSortedBin");
  }

  if (env->nightScene) {
    wldVerts = new osg::Vec3Array;
    wldColors = new osg::Vec4ubArray;
    wldGeometry = newGeometry(wldVerts.get(), wldColors.get());
    addDrawable(wldGeometry.get());
    osg::StateSet* ss = wldGeometry->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // A positive offset pushes the window walls back in depth, so that surfaces lying in the same
    // plane win the depth test.
    ss->setAttributeAndModes(new osg::PolygonOffset(5.0f, 5.0f), osg::StateAttribute::ON);
    ss->setRenderBinDetails(5, "DepthSortedBin");
  }

  std::vector<osg::ref_ptr<osg::Texture2D>>& atlases = buildingTextures();
  // Only the first init of the process loads, and its nightScene picks the file for later
  // buildings too. The texture is kept even when no image could be read, so no later init tries
  // again, and createBld then refuses every model.
  if (atlases.empty()) {
    osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D;
    tex->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    tex->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    // Atlases are rarely a power of two; scaling one on the CPU at first
    // draw stalls the start for seconds, and the places would blur.
    tex->setResizeNonPowerOfTwoHint(false);
    char name[600];
    std::snprintf(name, sizeof name, env->nightScene ? "%s2\\_2btm%02u.dnz" : "%s1\\_1btm%02u.dnz",
                  gridenv::buildingFolder().c_str(), 0u);
    std::printf("%s\n", name);
    std::fflush(stdout);
    kvo::registerImageAliases();
    osg::ref_ptr<osg::Image> img = kvo::readImageFile(kvo::nativePath(name));
    if (!img) img = kvo::readImageFile(kvo::nativePath("_kvo_texu/outland1.bmp"));
    if (img) {
      // A private copy: the flip must not reach other users of the file.
      img = new osg::Image(*img, osg::CopyOp::DEEP_COPY_ALL);
      // The flip turns the rows over, so t = 0 now names the row that was last. createBld relies
      // on this when it divides a place's y by the height as it stands.
      img->flipVertical();
      tex->setImage(img.get());
    }
    atlases.push_back(tex);
  }
  osg::Texture2D* atlas = atlases.empty() ? nullptr : atlases[0].get();

  for (int a = 0; a < kAtlases; ++a) {
    sideVerts[a] = new osg::Vec3Array;
    sideColors[a] = new osg::Vec4ubArray;
    sideTexCoords[a] = new osg::Vec2Array;
    sideGeometry[a] = newGeometry(sideVerts[a].get(), sideColors[a].get());
    if (env->nightScene) {
      sideNormals[a] = new osg::Vec3Array;
      sideGeometry[a]->setNormalArray(sideNormals[a].get(), osg::Array::BIND_PER_VERTEX);
    }
    sideGeometry[a]->setTexCoordArray(0, sideTexCoords[a].get(), osg::Array::BIND_PER_VERTEX);
    addDrawable(sideGeometry[a].get());
    osg::StateSet* ss = sideGeometry[a]->getOrCreateStateSet();
    if (atlas) ss->setTextureAttributeAndModes(0, atlas, osg::StateAttribute::ON);
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    ss->setMode(GL_LIGHTING, lightScene);
    if (env->nightScene) {
      ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
      // Fragments with an alpha of 0.1 or less are dropped, so they write no depth that would hide
      // what lies behind.
      ss->setAttributeAndModes(new osg::AlphaFunc(osg::AlphaFunc::GREATER, 0.1f),
                               osg::StateAttribute::ON);
      ss->setRenderBinDetails(6, "DepthSortedBin");
    }

    roofTexVerts[a] = new osg::Vec3Array;
    roofTexColors[a] = new osg::Vec4ubArray;
    roofTexCoords[a] = new osg::Vec2Array;
    roofTexGeometry[a] = newGeometry(roofTexVerts[a].get(), roofTexColors[a].get());
    roofTexGeometry[a]->setTexCoordArray(0, roofTexCoords[a].get(), osg::Array::BIND_PER_VERTEX);
    triTexVerts[a] = new osg::Vec3Array;
    triTexColors[a] = new osg::Vec4ubArray;
    triTexCoords[a] = new osg::Vec2Array;
    triTexGeometry[a] = newGeometry(triTexVerts[a].get(), triTexColors[a].get());
    triTexGeometry[a]->setTexCoordArray(0, triTexCoords[a].get(), osg::Array::BIND_PER_VERTEX);
    for (osg::Geometry* g : {roofTexGeometry[a].get(), triTexGeometry[a].get()}) {
      addDrawable(g);
      osg::StateSet* ts = g->getOrCreateStateSet();
      if (atlas) ts->setTextureAttributeAndModes(0, atlas, osg::StateAttribute::ON);
      ts->setMode(GL_LIGHTING, lightScene);
      if (env->nightScene) ts->setRenderBinDetails(6, "DepthSortedBin");
    }
  }
}

namespace {

// Size of atlas a's image; false when there is none.
bool atlasSize(int a, float& W, float& H) {
  auto& list = Building::buildingTextures();
  // The index is tested against both the loaded list and kAtlases, because createBld goes on to
  // use it on the member arrays as well.
  if (a < 0 || a >= static_cast<int>(list.size()) || a >= Building::kAtlases) return false;
  const osg::Image* img = list[a]->getImage();
  if (!img || img->s() <= 0 || img->t() <= 0) return false;
  W = static_cast<float>(img->s());
  H = static_cast<float>(img->t());
  return true;
}

}  // namespace

void Building::createBld(int n, const osg::Matrixd& M, const osg::Vec3Array* sideV,
                         const osg::Vec4ubArray* sideC, const osg::Vec3Array* roofV,
                         const osg::Vec4ubArray* roofC, const osg::Vec3Array* triV,
                         const osg::Vec4ubArray* triC, const osg::Vec3Array* roofTexV,
                         const osg::Vec4ubArray* roofTexC, const osg::Vec3Array* triTexV,
                         const osg::Vec4ubArray* triTexC, const osg::Vec3Array* wldV,
                         const osg::Vec4ubArray* wldC) {
  // Everything placement reads is checked before anything is appended.
  if (n < 0) return refuse(n, "negative model index");
  // Sixteen vertices are four walls of four; more are ignored, and only the first colour of an
  // array is read.
  if (count(sideV) < 16 || count(sideC) < 1) return refuse(n, "fewer than four walls");
  if (count(roofV) > 0 && count(roofC) < 1) return refuse(n, "roof without colour");
  if (count(triV) > 0 && count(triC) < 1) return refuse(n, "triangles without colour");
  if (count(roofTexV) > 0 && (count(roofTexV) < 8 || count(roofTexC) < 1))
    return refuse(n, "textured roof incomplete");
  if (count(triTexV) > 0 && (count(triTexV) < 6 || count(triTexC) < 1))
    return refuse(n, "textured gables incomplete");
  if (env->nightScene && (count(wldV) < 16 || count(wldC) < 1))
    return refuse(n, "fewer than four window walls");

  // The place tables are asked by a number one above the model index: model 0 asks for 1.
  const int k = n + 1;
  int x1, w1, y1, h1, x2, w2, y2, h2;
  const int a = gridenv::bldTmap(k, 1, x1, w1, y1, h1);
  gridenv::bldTmap(k, 2, x2, w2, y2, h2);
  float W = 0, H = 0;
  if (!atlasSize(a, W, H)) return refuse(n, "no atlas image");
  int rx = 0, rw = 0, ry = 0, rh = 0, gx = 0, gw = 0, gy = 0, gh = 0, b = 0, c = 0;
  float Wb = 0, Hb = 0, Wc = 0, Hc = 0;
  if (count(roofTexV) > 0) {
    b = gridenv::topTmap(k, 2, rx, rw, ry, rh);
    if (!atlasSize(b, Wb, Hb)) return refuse(n, "no atlas image");
  }
  if (count(triTexV) > 0) {
    c = gridenv::topTmap(k, 1, gx, gw, gy, gh);
    if (!atlasSize(c, Wc, Hc)) return refuse(n, "no atlas image");
  }

  // Each place shrinks by one pixel on every side so that filtering does not pull in its
  // neighbours. With W = 1024, x1 = 100 and w1 = 52, s runs from 101/1024 to 151/1024, inside the
  // place's 100 to 152.
  const float s01 = (x1 + 1) / W, ds1 = (w1 - 2) / W, t01 = (y1 + 1) / H, dt1 = (h1 - 2) / H;
  const float s02 = (x2 + 1) / W, ds2 = (w2 - 2) / W, t02 = (y2 + 1) / H, dt2 = (h2 - 2) / H;

  osg::Vec3Array& sv = *sideVerts[a];
  const size_t first = sv.size();
  for (int i = 0; i < 16; ++i) {
    sv.push_back((*sideV)[i] * M);
    sideColors[a]->push_back((*sideC)[0]);
  }
  if (env->nightScene) {
    for (int w = 0; w < 4; ++w) {
      // The normal comes from the transformed edge between the wall's first two corners, turned a
      // quarter in the ground plane. For p = (0, 0, 0) and q = (10, 0, 0), d becomes (-1, 0, 0)
      // and the normal (0, -1, 0). The len test avoids a division by zero; a wall with both
      // corners in one point gets a zero normal.
      const osg::Vec3 p = sv[first + 4 * w], q = sv[first + 4 * w + 1];
      osg::Vec3 d = p - q;
      const float len = d.length();
      if (len > 0) {
        d.x() /= len;
        d.y() /= len;
      }
      // Normals are bound per vertex, so each corner needs its own copy to keep pace with
      // sideVerts.
      for (int j = 0; j < 4; ++j) sideNormals[a]->push_back(osg::Vec3(-d.y(), d.x(), 0.0f));
    }
  }
  for (int w = 0; w < 4; ++w) {
    // Walls 0 and 2 show view 1, walls 1 and 3 view 2.
    const bool view1 = (w % 2) == 0;
    const float s0 = view1 ? s01 : s02, ds = view1 ? ds1 : ds2;
    const float t0 = view1 ? t01 : t02, dt = view1 ? dt1 : dt2;
    // The first two corners of a wall get the larger t and the last two the smaller, so the
    // model's vertex order decides which way up the picture stands.
    sideTexCoords[a]->push_back(osg::Vec2(s0, t0 + dt));
    sideTexCoords[a]->push_back(osg::Vec2(s0 + ds, t0 + dt));
    sideTexCoords[a]->push_back(osg::Vec2(s0 + ds, t0));
    sideTexCoords[a]->push_back(osg::Vec2(s0, t0));
  }
  // The checks above let roofC be missing only when roofV has no vertices, so the loop can read
  // its first colour.
  if (roofV)
    for (const osg::Vec3& p : *roofV) {
      roofVerts->push_back(p * M);
      roofColors->push_back((*roofC)[0]);
    }
  if (triV)
    for (const osg::Vec3& p : *triV) {
      triVerts->push_back(p * M);
      triColors->push_back((*triC)[0]);
    }
  if (env->nightScene)
    for (int i = 0; i < 16; ++i) {
      wldVerts->push_back((*wldV)[i] * M);
      wldColors->push_back((*wldC)[0]);
    }
  if (count(roofTexV) > 0) {
    // Roof places shrink by two pixels a side, not one: rx = 10 and rw = 60 give pixels 12 to 68.
    const float s0 = (rx + 2) / Wb, ds = (rw - 4) / Wb, t0 = (ry + 2) / Hb, dt = (rh - 4) / Hb;
    for (int i = 0; i < 8; ++i) {
      roofTexVerts[b]->push_back((*roofTexV)[i] * M);
      roofTexColors[b]->push_back((*roofTexC)[0]);
    }
    for (int q = 0; q < 2; ++q) {
      roofTexCoords[b]->push_back(osg::Vec2(s0, t0 + dt));
      roofTexCoords[b]->push_back(osg::Vec2(s0 + ds, t0 + dt));
      roofTexCoords[b]->push_back(osg::Vec2(s0 + ds, t0));
      roofTexCoords[b]->push_back(osg::Vec2(s0, t0));
    }
  }
  if (count(triTexV) > 0) {
    const float s0 = (gx + 2) / Wc, ds = (gw - 4) / Wc, t0 = (gy + 2) / Hc, dt = (gh - 4) / Hc;
    for (int i = 0; i < 6; ++i) {
      triTexVerts[c]->push_back((*triTexV)[i] * M);
      triTexColors[c]->push_back((*triTexC)[0]);
    }
    for (int t = 0; t < 2; ++t) {
      triTexCoords[c]->push_back(osg::Vec2(s0, t0 + dt));
      triTexCoords[c]->push_back(osg::Vec2(s0 + ds, t0 + dt));
      // The third corner takes the middle of the place's edge at t0, so the triangle cuts a gable
      // out of the rectangle.
      triTexCoords[c]->push_back(osg::Vec2(s0 + ds / 2, t0));
    }
  }
}

// Call once, after the last createBld: a primitive set covers the vertex count of this moment, so
// later vertices would not be drawn. The modes must match how createBld groups vertices: fours for
// walls and roofs, threes for triangles.
void Building::finishInit() {
  finishGeometry(*this, roofGeometry.get(), roofVerts.get(), GL_QUADS);
  finishGeometry(*this, triGeometry.get(), triVerts.get(), GL_TRIANGLES);
  for (int a = 0; a < kAtlases; ++a)
    finishGeometry(*this, sideGeometry[a].get(), sideVerts[a].get(), GL_QUADS);
  for (int a = 0; a < kAtlases; ++a)
    finishGeometry(*this, roofTexGeometry[a].get(), roofTexVerts[a].get(), GL_QUADS);
  for (int a = 0; a < kAtlases; ++a)
    finishGeometry(*this, triTexGeometry[a].get(), triTexVerts[a].get(), GL_TRIANGLES);
  if (env->nightScene) finishGeometry(*this, wldGeometry.get(), wldVerts.get(), GL_QUADS);
}
