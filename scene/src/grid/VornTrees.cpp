/*
 * Stores the trees of a cell as quads without width of their own; the width travels in the texture
 * coordinates for the billboard shader. init sets up state and arrays, addTree appends through
 * appendQuad, and finishInit renews the primitive sets and attaches the geometries that hold
 * trees. VornTreesGroup keeps one geometry per kind and pair of variants, VornTreesOneTree a
 * single one with one texture.
 */
#include "grid/VornTrees.h"

#include <osg/BlendFunc>

#include <cstdio>

#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"

void VornTrees::init(bool simple) {
  setCullingActive(false);
  osg::Program* program;
  // The simple flag matters at night only; by day both settings get the same shaders.
  if (gridenv::night())
    program = scenecache::program(
        "treeShader", "_kvo_shad/night/tree_billboard.vert",
        simple ? "_kvo_shad/night/tree_simple.frag" : "_kvo_shad/night/tree.frag");
  else
    program = scenecache::program("treeShader", "_kvo_shad/day/tree_billboard.vert",
                                  "_kvo_shad/day/tree.frag");
  osg::StateSet* ss = getOrCreateStateSet();
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  ss->setAttributeAndModes(program, osg::StateAttribute::ON);
  // Must follow setRenderingHint, which selects the depth-sorted bin 10 and would overwrite this.
  // Bin 9 is drawn before that one, without sorting by depth.
  ss->setRenderBinDetails(9, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);
}

void VornTrees::appendQuad(osg::Vec3Array& v, osg::Vec2Array& tc, osg::Vec4ubArray& c,
                           osg::Vec3Array& n, float width, float height, osg::Vec4ub colour,
                           const osg::Vec3f& p, float b, float t) {
  // Foot and top are stored twice each. s carries half the width with its sign, -2 and 2 for a
  // width of 4, and the normal array carries the foot point instead of a direction.
  const osg::Vec3f top(p.x(), p.y(), p.z() + height);
  v.push_back(p);
  v.push_back(p);
  v.push_back(top);
  v.push_back(top);
  tc.push_back(osg::Vec2(-width / 2, b));
  tc.push_back(osg::Vec2(width / 2, b));
  tc.push_back(osg::Vec2(width / 2, t));
  tc.push_back(osg::Vec2(-width / 2, t));
  for (int i = 0; i < 4; ++i) {
    n.push_back(p);
    c.push_back(colour);
  }
}

namespace {

void finishTreeGeometry(osg::Geode& g, osg::Geometry* geom, osg::Vec3Array* v) {
  // Detached and stripped first, so that a repeated call does not draw the quads twice; a geometry
  // without vertices stays off the geode.
  g.removeDrawable(geom);
  geom->removePrimitiveSet(0, geom->getNumPrimitiveSets());
  if (v->empty()) return;
  // The arrays grew after they were attached, so the buffer objects and the cached bound must be
  // told to refresh.
  v->dirty();
  for (unsigned i = 0; i < geom->getNumTexCoordArrays(); ++i)
    if (geom->getTexCoordArray(i)) geom->getTexCoordArray(i)->dirty();
  geom->getColorArray()->dirty();
  geom->getNormalArray()->dirty();
  geom->dirtyBound();
  geom->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(v->size())));
  g.addDrawable(geom);
}

osg::Geometry* newTreeGeometry(osg::Vec3Array* v, osg::Vec2Array* tc, osg::Vec4ubArray* c,
                            osg::Vec3Array* n) {
  osg::Geometry* g = new osg::Geometry;
  g->setVertexArray(v);
  g->setTexCoordArray(0, tc, osg::Array::BIND_PER_VERTEX);
  g->setColorArray(c, osg::Array::BIND_PER_VERTEX);
  g->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
  g->setUseDisplayList(false);
  g->setUseVertexBufferObjects(true);
  return g;
}

}  // namespace

// ---- VornTreesGroup ---------------------------------------------------

VornTreesGroup::VornTreesGroup(const VornTreesGroup& o) : VornTrees(o) {
  // The elements are smart pointers, so the copy refers to the same geometries and arrays as the
  // original.
  for (int k = 0; k < 4; ++k) {
    pairGeometries[k] = o.pairGeometries[k];
    pairVerts[k] = o.pairVerts[k];
    pairTexCoords[k] = o.pairTexCoords[k];
    pairColors[k] = o.pairColors[k];
    pairNormals[k] = o.pairNormals[k];
  }
}

void VornTreesGroup::init(bool simple) {
  VornTrees::init(simple);
  for (int k = 0; k < 4; ++k) {
    // addTree finds a pair by its position in these lists, which initTree fills by push_back, so
    // they must start empty.
    pairGeometries[k].clear();
    pairVerts[k].clear();
    pairTexCoords[k].clear();
    pairColors[k].clear();
    pairNormals[k].clear();
  }
  const gridenv::TreeSettings& ts = gridenv::trees();
  for (int k = 0; k < 4; ++k) {
    const int pairs = (ts.varMax[k] + 1) / 2;
    for (int j = 0; j < pairs; ++j) initTree(k, j);
  }
}

void VornTreesGroup::initTree(int k, int j) {
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
  osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  osg::ref_ptr<osg::Geometry> g = newTreeGeometry(v.get(), tc.get(), c.get(), n.get());
  pairGeometries[k].push_back(g);
  pairVerts[k].push_back(v);
  pairTexCoords[k].push_back(tc);
  pairColors[k].push_back(c);
  pairNormals[k].push_back(n);
  char name[64];
  // Folders count kinds from 1, and the file is that of the even variant: k = 0, j = 3 gives G01
  // and tree006.
  std::snprintf(name, sizeof name,
                gridenv::winter() ? "_kvo_trez/G%02d/-tree%03d.tga" : "_kvo_tree/G%02d/-tree%03d.tga",
                k + 1, 2 * j);
  // One texture per image file, shared by the pair geometries of all cells.
  g->getOrCreateStateSet()->setTextureAttributeAndModes(
      0, scenecache::texture2D(name, osg::Texture::CLAMP, osg::Texture::CLAMP),
      osg::StateAttribute::ON);
}

void VornTreesGroup::addTree(int kind, int variant, float width, float height, osg::Vec4ub colour,
                             osg::Vec3f position) {
  // kind counts from 0 here. A variant for which init made no pair is dropped without a message.
  if (kind < 0 || kind > 3 || variant < 0) return;
  const size_t pair = static_cast<size_t>(variant / 2);
  if (pair >= pairVerts[kind].size()) return;
  // Variants 2j and 2j + 1 share a geometry, and the t range tells them apart: variant 4 goes to
  // pair 2 with t from 2 to 3, variant 5 to the same pair with -2 to -1.
  const bool even = (variant % 2) == 0;
  appendQuad(*pairVerts[kind][pair], *pairTexCoords[kind][pair], *pairColors[kind][pair],
             *pairNormals[kind][pair], width, height, colour, position, even ? 2.0f : -2.0f,
             even ? 3.0f : -1.0f);
}

void VornTreesGroup::finishInit() {
  for (int k = 0; k < 4; ++k)
    for (size_t j = 0; j < pairGeometries[k].size(); ++j)
      finishTreeGeometry(*this, pairGeometries[k][j].get(), pairVerts[k][j].get());
}

// ---- VornTreesOneTree -------------------------------------------------

VornTreesOneTree::VornTreesOneTree(const VornTreesOneTree& o)
    : VornTrees(o),
      treeGeometry(o.treeGeometry),
      treeVerts(o.treeVerts),
      treeTexCoords(o.treeTexCoords),
      treeColors(o.treeColors),
      treeNormals(o.treeNormals) {}

void VornTreesOneTree::init(bool simple) {
  VornTrees::init(simple);
  // addTree writes through these pointers, so init has to come first.
  treeVerts = new osg::Vec3Array;
  treeTexCoords = new osg::Vec2Array;
  treeColors = new osg::Vec4ubArray;
  treeNormals = new osg::Vec3Array;
  treeGeometry = newTreeGeometry(treeVerts.get(), treeTexCoords.get(), treeColors.get(),
                                treeNormals.get());
  treeGeometry->getOrCreateStateSet()->setTextureAttributeAndModes(
      0, scenecache::texture2D("_kvo_texu/tree1.rgb", osg::Texture::CLAMP, osg::Texture::CLAMP),
      osg::StateAttribute::ON);
}

void VornTreesOneTree::addTree(int, int, float width, float height, osg::Vec4ub colour,
                               osg::Vec3f position) {
  // Kind and variant are ignored; the t range is the one VornTreesGroup gives to even variants.
  appendQuad(*treeVerts, *treeTexCoords, *treeColors, *treeNormals, width, height, colour,
             position, 2.0f, 3.0f);
}

void VornTreesOneTree::finishInit() {
  finishTreeGeometry(*this, treeGeometry.get(), treeVerts.get());
}
