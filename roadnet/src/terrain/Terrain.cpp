// The generated landscape: tiles of the height field under level-of-detail
// nodes, the terrain shader with its textures, and the billboard trees.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/Notify>
#include <osg/Program>
#include <osg/Shader>
#include <osg/Texture2D>
#include <osgDB/FileUtils>
#include <osgDB/ReadFile>

#include <kvo/rand15.h>
#include <kvo/scenefiles.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/Terrain.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include "terrain/TerrainBuild.h"

namespace terrain {

namespace {

// With these values the quadtree goes from depth 0 to depth 4, and a tile at any depth has 65
// vertices a side.
constexpr int kLevels = 10, kBase = 6;

// A file that is not found gives only a warning: the shader stays without source and the caller
// carries on with it.
void loadShaderSource(osg::Shader* shader, const std::string& name) {
  const std::string found = osgDB::findDataFile(name);
  if (!found.empty())
    shader->loadShaderSourceFromFile(found);
  else
    osg::notify(osg::WARN) << "File \"" << name << "\" not found." << std::endl;
}

// The program comes back as a raw pointer with no reference held yet, so the caller has to attach
// it to a state set, which then owns it.
osg::Program* program(const char* name, const std::string& vert, const std::string& frag) {
  osg::Program* p = new osg::Program;
  p->setName(name);
  osg::Shader* v = new osg::Shader(osg::Shader::VERTEX);
  loadShaderSource(v, vert);
  osg::Shader* f = new osg::Shader(osg::Shader::FRAGMENT);
  loadShaderSource(f, frag);
  p->addShader(v);
  p->addShader(f);
  return p;
}

// A repeating image texture; a missing image leaves it without one.
osg::Texture2D* imageTexture(const std::string& name) {
  osg::Texture2D* t = new osg::Texture2D;
  t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
  t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  osg::ref_ptr<osg::Image> img = kvo::readImageFile(name);
  if (img) t->setImage(img.get());
  return t;
}

// Normal of the field at a sample from its neighbours, spacing apart.
osg::Vec3f fieldNormal(const HeightField& f, int c, int r, float spacing) {
  // At the border the missing neighbour is replaced by the sample itself, which turns the central
  // difference into a one-sided one.
  const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, f.n - 1);
  const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, f.n - 1);
  // The divisor is the distance really spanned: heights 3 and 5 two samples apart at spacing 2
  // give 2 / 4 = 0.5, while at a border the span is one sample. The max keeps a field of one
  // sample from dividing by zero.
  const float dx = (f.at(c1, r) - f.at(c0, r)) / (spacing * std::max(1, c1 - c0));
  const float dy = (f.at(c, r1) - f.at(c, r0)) / (spacing * std::max(1, r1 - r0));
  osg::Vec3f nrm(-dx, -dy, 1.0f);
  nrm.normalize();
  return nrm;
}

}  // namespace

// Copies one tile out of the whole field into its own vertex arrays, so the field may be freed
// afterwards. The field must have 2^a + 1 samples a side, or the sample indices and the spacing no
// longer fit the tile.
osg::Geode* buildTerrainTile(int a, int b, int depth, int tx, int ty, const HeightField& f, const Square& sq,
                             bool night) {
  const int m = ipow(2, a - depth) + 1;
  // The tile spans m samples but takes only each s-th one. For a = 10 and b = 6, depth 0 has m =
  // 1025 and s = 1025 / 64 = 16, and depth 4 has m = 65 and s = 1; both give 65 vertices a side.
  const int s = ipow(2, b) < m ? m / ipow(2, b) : 1;
  const double t = sq.width() / ipow(2, depth);
  const double x0 = sq.xmin + t * tx, y0 = sq.ymin + t * ty;
  const float spacing = static_cast<float>(sq.width() / (f.n - 1));
  const double cell = t / (m - 1);
  // Tiles advance by m - 1 samples, not m, so neighbours share the samples on their common edge.
  auto sample = [&](int i, int j) { return f.at(tx * (m - 1) + i, ty * (m - 1) + j); };

  osg::Geode* geode = new osg::Geode;

  // Surface.
  osg::Geometry* surf = new osg::Geometry;
  osg::Vec3Array* verts = new osg::Vec3Array;
  osg::Vec3Array* normals = new osg::Vec3Array;
  osg::Vec2Array* tc0 = new osg::Vec2Array;
  osg::Vec2Array* tc1 = new osg::Vec2Array;
  const float full = static_cast<float>(ipow(2, a));
  const double rep = t / 10;
  int perRow = 0;
  for (int j = 0; j < m; j += s) {
    perRow = 0;
    for (int i = 0; i < m; i += s, ++perRow) {
      verts->push_back(osg::Vec3f(static_cast<float>(x0 + i * cell), static_cast<float>(y0 + j * cell), sample(i, j)));
      const int gc = tx * (m - 1) + i, gr = ty * (m - 1) + j;
      // The first set runs from 0 to 1 over the whole field; the second repeats once per 10 world
      // units, with its second coordinate falling as y grows.
      tc0->push_back(osg::Vec2f(gc / full, gr / full));
      tc1->push_back(osg::Vec2f(static_cast<float>(i * rep / (m - 1)), static_cast<float>(rep - j * rep / (m - 1))));
      // The normal is taken from the full field at full spacing, not from the thinned tile, so
      // shared edge points get the same normal in both tiles at every level of detail.
      normals->push_back(fieldNormal(f, gc, gr, spacing));
    }
  }
  const int rows = static_cast<int>(verts->size()) / std::max(perRow, 1);
  surf->setVertexArray(verts);
  surf->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
  surf->setTexCoordArray(0, tc0);
  surf->setTexCoordArray(1, tc1);
  osg::ref_ptr<osg::DrawElements> tris;
  // Sixteen-bit indices reach vertex 65535, so the limit leaves ample room; a 65 by 65 tile has
  // 4225 vertices and takes the short form.
  if (verts->size() > 16384)
    tris = new osg::DrawElementsUInt(GL_TRIANGLES);
  else
    tris = new osg::DrawElementsUShort(GL_TRIANGLES);
  for (int j = 0; j + 1 < rows; ++j)
    for (int i = 0; i + 1 < perRow; ++i) {
      const unsigned v = static_cast<unsigned>(j * perRow + i), n = static_cast<unsigned>(perRow);
      // Both triangles run counterclockwise seen from above, so their front faces point up.
      for (unsigned idx : {v + n, v, v + 1, v + n, v + 1, v + n + 1}) tris->addElement(idx);
    }
  surf->addPrimitiveSet(tris.get());
  surf->setUseDisplayList(false);
  surf->setUseVertexBufferObjects(true);
  geode->addDrawable(surf);

  // Skirt down to the ground round the tile, so no gap shows between tiles
  // of different detail.
  osg::Geometry* skirt = new osg::Geometry;
  osg::Vec3Array* sv = new osg::Vec3Array;
  // Adds one rung of the quad strip, the surface point first and the point below it second;
  // swapping the two on one edge would twist the strip.
  auto pair = [&](int i, int j) {
    const float x = static_cast<float>(x0 + i * cell), y = static_cast<float>(y0 + j * cell);
    sv->push_back(osg::Vec3f(x, y, sample(i, j)));
    sv->push_back(osg::Vec3f(x, y, 0.1f));
  };
  for (int j = 0; j < m; j += s) pair(0, j);
  // This edge starts at 1 because the previous loop has already placed the corner at 0; the next
  // two start at m - 2 for the same reason. With s = 1 and m = 65 the four loops add 65 + 64 + 64
  // + 63 = 256 rungs.
  for (int i = 1; i < m; i += s) pair(i, m - 1);
  for (int j = m - 2; j >= 0; j -= s) pair(m - 1, j);
  for (int i = m - 2; i > 0; i -= s) pair(i, 0);
  skirt->setVertexArray(sv);
  // The skirt is drawn without the terrain shader and without lighting, so night has to be
  // darkened into the colour itself.
  const float k = night ? 0.2f : 1.0f;
  osg::Vec4Array* colour = new osg::Vec4Array;
  colour->push_back(osg::Vec4(116 / 255.f * k, 142 / 255.f * k, 79 / 255.f * k, 1.f));
  skirt->setColorArray(colour, osg::Array::BIND_OVERALL);
  skirt->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, 0, static_cast<int>(sv->size())));
  skirt->setUseDisplayList(false);
  skirt->setUseVertexBufferObjects(true);
  osg::StateSet* ss = skirt->getOrCreateStateSet();
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
  // An empty program replaces the terrain shader inherited from the group and returns the skirt to
  // fixed-function drawing.
  ss->setAttributeAndModes(new osg::Program, osg::StateAttribute::ON);
  // Units 0 to 3 are the ones makeTerrain binds on the parent group; a texture added there on a
  // further unit would need this loop extended.
  for (unsigned unit = 0; unit < 4; ++unit) ss->setTextureMode(unit, GL_TEXTURE_2D, osg::StateAttribute::OFF);
  geode->addDrawable(skirt);
  return geode;
}

// Builds the tile at this depth and, below it, the four quarter tiles, until a tile already uses
// every sample. The whole tree is built at once: from depth 0 with a = 10 and b = 6 that is 1 + 4
// + 16 + 64 + 256 = 341 tiles.
osg::Node* buildTerrainLod(int a, int b, int depth, int tx, int ty, const HeightField& f, const Square& sq,
                           bool night) {
  if (a <= b + depth) return buildTerrainTile(a, b, depth, tx, ty, f, sq, night);
  const float t = static_cast<float>(sq.width() / ipow(2, depth));
  osg::LOD* lod = new osg::LOD;
  osg::Group* finer = new osg::Group;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      finer->addChild(buildTerrainLod(a, b, depth + 1, 2 * tx + dx, 2 * ty + dy, f, sq, night));
  // The switch distance is the tile's own width, so it halves with each depth: for a square 1600
  // wide, the root changes over at 1600 and depth 3 at 200. The two ranges meet at t, so one child
  // is shown at a time.
  lod->addChild(finer, 0.0f, t);
  lod->addChild(buildTerrainTile(a, b, depth, tx, ty, f, sq, night), t, FLT_MAX);
  return lod;
}

osg::Group* buildTreeBillboards(const std::vector<osg::Vec3f>& positions) {
  osg::Group* group = new osg::Group;
  osg::StateSet* ss = group->getOrCreateStateSet();
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  // This must follow the rendering hint, which itself sets bin 10 with depth sorting. The trees
  // end up in bin 9, drawn after the opaque bin 0 and before the default transparent bin.
  ss->setRenderBinDetails(9, "RenderBin");
  Kvo2ParmClass parm;
  parm.KVO2conditions();
  // The shader folder follows the night setting in the parameters, read here separately from the
  // night argument of makeTerrain.
  const std::string dir = parm.night ? "_kvo_shad/night/" : "_kvo_shad/day/";
  ss->setAttributeAndModes(program("treeShader", dir + "tree_billboard.vert", dir + "tree.frag"),
                           osg::StateAttribute::ON);
  osg::Texture2D* tex = new osg::Texture2D;
  tex->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
  tex->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
  if (osg::ref_ptr<osg::Image> img = kvo::readImageFile("_kvo_texu/tree1.rgb")) tex->setImage(img.get());
  ss->setTextureAttributeAndModes(0, tex, osg::StateAttribute::ON);

  osg::Geode* geode = new osg::Geode;
  osg::Geometry* geom = new osg::Geometry;
  osg::Vec3Array* v = new osg::Vec3Array;
  osg::Vec3Array* n = new osg::Vec3Array;
  osg::Vec2Array* tc = new osg::Vec2Array;
  osg::Vec4ubArray* c = new osg::Vec4ubArray;
  const auto unit = [] { return static_cast<double>(kvo::rand15()) / kvo::RAND15_MAX; };
  for (const osg::Vec3f& p : positions) {
    // Heights run from 2 to 5 and widths from 1 to 3. Each tree uses two draws, height first;
    // changing their order changes the trees a given seed produces.
    const float hgt = static_cast<float>(unit() * 3 + 2);
    const float w = static_cast<float>(unit() * 2 + 1);
    const osg::Vec3f top(p.x(), p.y(), p.z() + hgt);
    // All four corners lie on one vertical line, so the quad has no width of its own. The signed
    // half width travels in the first texture coordinate: w = 2 gives -1 and 1.
    for (const osg::Vec3f& q : {p, p, top, top}) v->push_back(q);
    tc->push_back(osg::Vec2f(-w / 2, 2));
    tc->push_back(osg::Vec2f(w / 2, 2));
    tc->push_back(osg::Vec2f(w / 2, 3));
    tc->push_back(osg::Vec2f(-w / 2, 3));
    for (int i = 0; i < 4; ++i) {
      // The normal array carries the foot of the tree, the same for all four corners, and not a
      // direction.
      n->push_back(p);
      c->push_back(osg::Vec4ub(255, 255, 255, 255));
    }
  }
  geom->setVertexArray(v);
  geom->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
  geom->setTexCoordArray(0, tc);
  geom->setColorArray(c, osg::Array::BIND_PER_VERTEX);
  geom->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<int>(v->size())));
  geode->addDrawable(geom);
  group->addChild(geode);
  return group;
}

}  // namespace terrain

// Returns a new group in every case, empty when the extent is unusable or no main street exists,
// so callers need no null check.
osg::Group* makeTerrain(double maxx, double maxy, bool night, bool hill, unsigned seed) {
  using namespace terrain;
  // A scene of no extent has no square to cover.
  if (!(std::isfinite(maxx) && std::isfinite(maxy) && maxx > 0 && maxy > 0)) return new osg::Group;
  bool main = false;
  for (const zelvutils::VornStreetSegment* s : zelvutils::VornStreetManager::instance()->getSegments())
    main = main || s->isMagistralStreet();
  if (!main) return new osg::Group;

  const double minx = -maxx, miny = -maxy;
  std::printf("maxx %f minx %f maxy %f miny %f\n", maxx, minx, maxy, miny);
  const double w = maxx - minx, cy = (miny + maxy) / 2;
  // The side comes from maxx alone and the centre lies at 0: maxx = 500 and maxy = 300 give -500
  // to 500 on both axes.
  const Square sq{minx, maxx, cy - w / 2, cy + w / 2};

  // Seeding has to come before the height field. The trees later draw on from the same sequence,
  // so reordering these steps changes the landscape for a given seed.
  kvo::srand15(seed);
  const int n = 2 * ipow(2, kLevels - 1) + 1;
  std::printf("I = %d, N = %d\n", kLevels, n);
  const HeightField field = generateHeightField(kLevels, sq, hill);

  osg::Group* group = new osg::Group;
  group->addChild(buildTerrainLod(kLevels, kBase, 0, 0, 0, field, sq, night));

  osg::StateSet* ss = group->getOrCreateStateSet();
  ss->setAttributeAndModes(program("terrainShader", "_kvo_shad/terrain.vert", "_kvo_shad/terrain.frag"),
                           osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("tex", 0));
  // By day the direction is (0, 0.5, 0.87). At night it is about (0, 0, -1), which points away
  // from every upward normal.
  const double alpha = night ? -osg::PI : osg::PI / 6;
  ss->addUniform(new osg::Uniform("lightDir", osg::Vec3f(0.0f, static_cast<float>(std::sin(alpha)),
                                                         static_cast<float>(std::cos(alpha)))));
  ss->setTextureAttributeAndModes(0, imageTexture("_kvo_texu/random.bmp"), osg::StateAttribute::ON);
  // Each sampler uniform must name the unit its texture is bound to; tex and noiseTex both read
  // unit 0.
  ss->addUniform(new osg::Uniform("noiseTex", 0));
  ss->setTextureAttributeAndModes(1, imageTexture("_kvo_texu/grass-texture-2.jpg"), osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("grassTex", 1));
  ss->setTextureAttributeAndModes(2, imageTexture("_kvo_texu/dirt-texture-2.jpg"), osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("dirtTex", 2));
  osg::Texture2D* map = new osg::Texture2D(buildMapTexture(sq));
  // The map covers the square once, so it is clamped at the border where the other textures
  // repeat.
  map->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
  map->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
  ss->setTextureAttributeAndModes(3, map, osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("mapTex", 3));

  const std::vector<osg::Vec3f> trees = treePositions(field, sq);
  std::cout << "Tree count " << trees.size() << std::endl;
  group->addChild(buildTreeBillboards(trees));
  return group;
}

// Seeds from the clock in whole seconds, so two calls within the same second get the same seed.
osg::Group* makeTerrain(double maxx, double maxy, bool night, bool hill) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return makeTerrain(maxx, maxy, night, hill,
                     static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}
