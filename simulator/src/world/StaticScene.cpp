/*
 * Assembles the fixed part of the world as one "StaticGroup", choosing between exam ground, island
 * and street scene by the flags of the world state. The street scene is put together here from
 * prebuilt models, builder output, the sky dome and the arcs, while the other two are filled by
 * their own modules. Fountains are made by a separate call that reads the scene's drawn lines and
 * returns its own node, so they are no part of the static group.
 */
#include "world/StaticScene.h"

#include <osg/LOD>
#include <osg/Switch>

#include <cstdio>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/DrawnLineCodec.h>
#include "exam/PerakBaseScene.h"
#include "world/IslandScene.h"
#include "world/PrebuiltModels.h"
#include "world/SkyDome.h"

namespace {

osg::ref_ptr<osg::Group> staticGroup() {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName("StaticGroup");
  return g;
}

// The prebuilt model followed by what was built for it, as child 0 of a
// switch of the given name.
osg::ref_ptr<osg::Switch> groupSwitch(const char* switchName, bool on, osg::Node* prebuilt,
                                      osg::Node* built) {
  // The inner group makes model and built part a single child, so one switch value shows or hides
  // both.
  osg::ref_ptr<osg::Group> inner = new osg::Group;
  inner->addChild(prebuilt);
  if (built) inner->addChild(built);
  osg::ref_ptr<osg::Switch> sw = new osg::Switch;
  sw->addChild(inner.get(), on);
  sw->setName(switchName);
  return sw;
}

osg::ref_ptr<osg::Group> examGroundStaticScene(WorldState& w) {
  osg::ref_ptr<osg::Group> group = staticGroup();
  buildPerakBaseScene(w, group.get());
  return group;
}

osg::ref_ptr<osg::Group> islandStaticScene(WorldState& w) {
  osg::ref_ptr<osg::Group> group = staticGroup();
  buildIslandScene(w, group.get());
  return group;
}

osg::ref_ptr<osg::Group> streetStaticScene(WorldState& w) {
  osg::ref_ptr<osg::Group> group = staticGroup();
  // Kept for the whole function, because the builder set in use may be a member of this object.
  BuildersOf builders(w);

  struct Part {
    const char* path;
    const char* nodeName;
    const char* switchName;
    bool on;
    // A pointer to the builder method, so that one loop can read, build and switch each part in
    // table order.
    osg::ref_ptr<osg::Node> (WorldBuilders::*build)(bool*);
  };
  const Part parts[] = {
      {"_kvo_data/_vgr_001.ive", "_vgr_001", "@sw001", true, &WorldBuilders::makeGr001},
      {"_kvo_data/_vgr_003.ive", "_vgr_003", "@sw003", true, &WorldBuilders::makeGr003},
      {"_kvo_data/_vgr_004.ive", "_vgr_004", "@sw004", false, &WorldBuilders::makeGr004},
  };
  for (const Part& p : parts) {
    osg::ref_ptr<osg::Node> prebuilt = readRequiredModel(p.path, p.nodeName);
    bool built = false;
    osg::ref_ptr<osg::Node> made = ((*builders).*p.build)(&built);
    // A refusal ends the whole scene early, not just this part. If makeGr003 refuses, the group
    // returns with "@sw001" alone, without sky, optional models or arcs, and the model just read
    // is released.
    if (!built) return group;
    group->addChild(groupSwitch(p.switchName, p.on, prebuilt.get(), made.get()).get());
  }

  for (const char* optional :
       {"_kvo_data/exported.ive", "_kvo_data/sky1000.ive", "_kvo_data/tststolb.ive"}) {
    osg::ref_ptr<osg::Node> node = readOptionalModel(optional);
    if (node.valid()) group->addChild(node.get());
  }

  osg::ref_ptr<osg::Node> sky13 = readRequiredModel("_kvo_data/_vgr_013.ive", "_vgr_013");
  // The dome takes the place of the built part, so "@sw013" switches it together with its prebuilt
  // model. The call also sets the sky uniforms in w, which therefore stay as they were if a part
  // above refused.
  group->addChild(groupSwitch("@sw013", true, sky13.get(), createSkyDome(w, 2000).get()).get());
  osg::ref_ptr<osg::Node> model14 = readRequiredModel("_kvo_data/_vgr_014.ive", "_vgr_014");
  // Nothing is built for this model, and its switch starts off.
  group->addChild(groupSwitch("@sw014", false, model14.get(), nullptr).get());

  osg::ref_ptr<osg::MatrixTransform> arcs = builders->loadDugaFromPath("_kvo_data/duga/");
  if (arcs.valid()) group->addChild(arcs.get());
  return group;
}

// True when the instructor's weather file asks for rain (first line "1").
bool rainOrdered() {
  // One byte is enough for the answer. A missing, refused or empty file means no rain.
  std::string head;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFileHead(kvo::nativePath("tkrmode3.out"), head, 1, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, "tkrmode3.out");
    return false;
  }
  return !head.empty() && head[0] == '1';
}

}  // namespace

osg::ref_ptr<osg::Group> buildStaticScene(WorldState& w) {
  // The exam ground is tested first, so it wins when both flags are set.
  if (w.is_perak) return examGroundStaticScene(w);
  if (w.is_relief) return islandStaticScene(w);
  return streetStaticScene(w);
}

// Returns null when the line file cannot be read or the fountain model is missing, but an empty
// transform when the file holds no fountain line. Callers must tell these cases apart.
osg::ref_ptr<osg::MatrixTransform> createFountain(WorldState& w) {
  osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
  std::string bytes;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFile(kvo::nativePath("Scene000.ld2"), bytes, kvo::kReadLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, "Scene000.ld2");
    return nullptr;
  }
  // Decided once before the loop, so all fountains of a scene either run or stand dry.
  const bool noWater = rainOrdered() || (w.parm && w.parm->isZima());

  for (const kvo1make::DrawnLine& l : kvo1make::parseDrawnLines(bytes, true)) {
    // A row of models (9) of fountains (3): one at its middle.
    if (l.type != 9 || l.c != 3) continue;
    const float range = static_cast<float>(l.d);
    // The midpoint of the line: from (10, 20) to (30, 60) the fountain stands at (20, 40).
    const float x = (l.x1 + l.x2) / 2;
    const float y = (l.y1 + l.y2) / 2;

    osg::ref_ptr<osg::Node> model = readOptionalModel("_kvo_data/fontan1.ive");
    if (!model.valid()) {
      TukSysClass::tukBox(1, 0, 1, "_kvo_data/fontan1.ive");
      // Fountains already placed in earlier rounds are released with root, so the result is all of
      // them or none.
      return nullptr;
    }
    osg::ref_ptr<osg::LOD> lod = new osg::LOD;
    // The model is drawn while the eye is nearer than the line's own d value; the jets below use
    // the same range, so both vanish together.
    lod->addChild(model.get(), 0, range);
    osg::ref_ptr<osg::MatrixTransform> place =
        new osg::MatrixTransform(osg::Matrix::translate(x, y, 0));
    place->addChild(lod.get());
    root->addChild(place.get());

    if (!noWater) {
      osg::ref_ptr<osg::LOD> jets = new osg::LOD;
      osg::ref_ptr<osg::Node> water = BuildersOf(w)->makeFontans();
      // Without a water node the empty LOD is still added, which draws nothing.
      if (water.valid()) jets->addChild(water.get(), 0, range);
      osg::ref_ptr<osg::MatrixTransform> up =
          new osg::MatrixTransform(osg::Matrix::translate(x, y, 3));
      up->addChild(jets.get());
      root->addChild(up.get());
    }
  }
  return root;
}
