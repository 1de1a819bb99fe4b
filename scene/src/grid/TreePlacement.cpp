/*
 * Plants one tree at a time: its variant, size and tint are drawn from kvo::rand15, and the result
 * goes to the scene grid or into a billboard node. placeTree drives the rest, calling
 * pickTreeVariant first, then choosing width and state set, size factors and tint. The draws share
 * one generator, so adding, dropping or reordering one changes the trees planted afterwards. Tree
 * textures are cached here for the life of the process.
 */
#include "grid/TreePlacement.h"

#include <osg/BlendFunc>
#include <osg/Billboard>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>

#include <algorithm>
#include <cstdio>

#include <kvo/rand15.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"

namespace {

const osg::Vec4ub kTints[7] = {{50, 50, 50, 255},    {220, 220, 220, 255}, {150, 150, 150, 255},
                               {120, 120, 120, 255}, {150, 174, 226, 255}, {120, 152, 218, 255},
                               {110, 145, 215, 255}};

// Indexed by (kind - 1) * 100 + variant, so kind 2, variant 7 is entry 107.
osg::ref_ptr<osg::Texture2D> treeTextures[4 * 100];

// Size factor of one variation: an even draw shrinks, an odd one grows.
double sizeFactor(int stepsDown, int stepsUp, int stepPct) {
  // Both branches draw twice. With 4 steps of 5 percent down, the factor is one of 1.0, 0.95, 0.9,
  // 0.85 and 0.8.
  const int r = kvo::rand15();
  if (r % 2 == 0) return 1.0 - (kvo::rand15() % (stepsDown + 1)) * stepPct / 100.0;
  return 1.0 + (kvo::rand15() % (stepsUp + 1)) * stepPct / 100.0;
}

}  // namespace

void pickTreeVariant(short* kind, int* variant) {
  const gridenv::TreeSettings& ts = gridenv::trees();
  if (*kind < 1 || *kind > 4) return;
  *variant = kvo::rand15() % (ts.varMax[*kind - 1] + 1);
  // Set after the draw, so the generator advances equally whether or not the variant is forced to
  // 0.
  if (*kind == 1 && ts.kindDefaulted) *variant = 0;
}

osg::Texture2D* loadTreeTexture(int kind, int variant) {
  if (kind < 1 || kind > 4 || variant < 0 || variant > 99) return nullptr;
  osg::ref_ptr<osg::Texture2D>& entry = treeTextures[(kind - 1) * 100 + variant];
  if (!entry) {
    char name[64];
    std::snprintf(name, sizeof name,
                  gridenv::winter() ? "_kvo_trez/G%02d/-tree%03d.tga" : "_kvo_tree/G%02d/-tree%03d.tga",
                  kind, variant);
    // Stored even when the image is null, so a missing file is not asked for again. The array owns
    // the texture; callers get a plain pointer.
    entry = new osg::Texture2D;
    entry->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP);
    entry->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP);
    entry->setImage(scenecache::image(name));
  }
  return entry.get();
}

// The foot is centred on the origin, so the billboard position is where the tree stands.
osg::Geometry* makeTreeQuad(float w, float h, osg::Vec4ub colour) {
  osg::Geometry* g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(-w / 2, 0, 0));
  v->push_back(osg::Vec3(w / 2, 0, 0));
  v->push_back(osg::Vec3(w / 2, 0, h));
  v->push_back(osg::Vec3(-w / 2, 0, h));
  osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
  tc->push_back(osg::Vec2(0, 0));
  tc->push_back(osg::Vec2(1, 0));
  tc->push_back(osg::Vec2(1, 1));
  tc->push_back(osg::Vec2(0, 1));
  osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
  c->push_back(colour);
  g->setVertexArray(v.get());
  g->setTexCoordArray(0, tc.get(), osg::Array::BIND_PER_VERTEX);
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  return g;
}

osg::StateSet* makeTreeStateSet(const kvo1make::SceneEnv& env, int variant, float* width,
                                bool nightProgram) {
  *width = 0.0f;
  osg::Texture2D* tex = nullptr;
  const int kind = env.treeKind;
  if (kind >= 1 && kind <= 4) {
    tex = loadTreeTexture(kind, variant);
    *width = gridenv::trees().size(kind, variant);
  }
  osg::StateSet* ss = new osg::StateSet;
  if (tex) ss->setTextureAttributeAndModes(0, tex, osg::StateAttribute::ON);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, env.nightScene ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  // Blended trees have to be drawn after the opaque scene and from back to front, which the
  // transparent bin does.
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  if (gridenv::night() && nightProgram)
    ss->setAttributeAndModes(
        scenecache::program("treeShader", "_kvo_shad/night/tree.vert", "_kvo_shad/night/tree.frag"),
        osg::StateAttribute::ON);
  return ss;
}

void addTreeToGrid(SceneGrid* grid, int kind, int variant, float width, float height,
                   osg::Vec4ub colour, osg::Vec3f position, bool simple) {
  // The grid counts kinds from 0, this code from 1.
  if (grid) grid->addTree(kind - 1, variant, width, height, colour, position, simple);
}

osg::Node* placeTree(kvo1make::SceneEnv& env, SceneGrid* sceneGrid, double x, double y,
                     double width, double height, int tint, osg::StateSet* stateSet) {
  const bool grid = sceneGrid != nullptr;
  osg::ref_ptr<osg::MatrixTransform> transform;
  osg::ref_ptr<osg::Billboard> billboard;
  osg::ref_ptr<osg::StateSet> ownState;
  if (!grid) {
    transform = new osg::MatrixTransform;
    billboard = new osg::Billboard;
  }
  int variant = 0;
  pickTreeVariant(&env.treeKind, &variant);
  const gridenv::TreeSettings& ts = gridenv::trees();
  const int kind = env.treeKind;
  const bool anyKind = ts.kindOn[0] || ts.kindOn[1] || ts.kindOn[2] || ts.kindOn[3];
  // With a kind switched on, the variant's size replaces the caller's width and, without a grid, a
  // new state set replaces the caller's; the height is still the caller's, scaled by kind.
  if (anyKind) {
    if (grid) {
      width = ts.size(kind, variant);
    } else {
      float w = 0.0f;
      ownState = makeTreeStateSet(env, variant, &w, true);
      // ownState keeps the new state set alive until the billboard takes its own reference.
      stateSet = ownState.get();
      width = w;
    }
    if (kind == 2) {
      width *= 2.0;
      height *= 2.0;
    } else if (kind == 4) {
      width *= 1.5;
      height *= 1.5;
    }
  }
  const int k = kind - 1;
  if (k >= 0 && k < 4 && ts.widthVar[k]) {
    double f = sizeFactor(ts.stepsDown1, ts.stepsUp1, ts.sizeStepPct1);
    if (kind == 2) f = std::clamp(f, 0.8, 1.2);
    width *= f;
  }
  if (k >= 0 && k < 4 && ts.heightVar[k]) {
    double f = sizeFactor(ts.stepsDown2, ts.stepsUp2, ts.sizeStepPct2);
    // A kind 2 height of 5, already doubled to 10, ends between 10 and 11.
    if (kind == 2) f = std::clamp(f, 1.0, 1.1);
    height *= f;
  }
  if (k >= 0 && k < 4 && ts.tintVar[k] && ts.treeDiv > 0) {
    // With treeDiv 6 the draw gives 1 to 6. Tint 6 is kept for kind 4, and kind 3 is left with 2
    // and 3; the excluded ones become 2.
    tint = kvo::rand15() % ts.treeDiv + 1;
    if (tint == 6 && kind != 4) tint = 2;
    if (kind == 3 && (tint == 1 || tint == 4 || tint == 5)) tint = 2;
  }
  if (!grid) billboard->setStateSet(stateSet);
  // A tint outside 0 to 6 plants nothing, though without a grid the node is still returned, empty.
  if (tint >= 0 && tint <= 6) {
    const osg::Vec4ub c = kTints[tint];
    if (grid)
      addTreeToGrid(sceneGrid, kind, variant, static_cast<float>(width), static_cast<float>(height),
                    c, osg::Vec3f(static_cast<float>(x), static_cast<float>(y), 0.0f), false);
    else
      billboard->addDrawable(makeTreeQuad(static_cast<float>(width), static_cast<float>(height), c),
                             osg::Vec3(static_cast<float>(x), static_cast<float>(y), 0.0f));
  }
  if (grid) return nullptr;
  transform->addChild(billboard.get());
  transform->setName("geodeGr06t");
  // Gives up the reference without deleting the node, so the caller must take ownership.
  return transform.release();
}
