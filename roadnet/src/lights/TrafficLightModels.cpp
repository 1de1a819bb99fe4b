/*
 * Builds the scene nodes for one approach to a junction: car heads, a turn head, a suspended head
 * on its gantry and pedestrian heads, with their poles and the stop sign. buildApproachHeads reads
 * positions, angles and flags from the crossing record by offset, assembles each head from models
 * fetched through the given loader, passes it to the caller's hook and hangs it under the corner
 * group. The order of children in a switch and in a pedestrian head is a contract with the code
 * that sets the lamps.
 */
#include <roadnet/TrafficLightModels.h>

#include <kvo01sys/TukSysClass.h>
#include <kvo/bytes.h>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>

#include <cstring>
#include <iostream>
#include <map>

#include <kvo/scenefiles.h>

namespace {

const char* const kDir = "_kvo_data/03svet_ive/";

std::string model(const char* name) { return std::string(kDir) + name; }

// File names for one side of a car head. The two tables below fill it by position, so a field
// moved here must move in both.
struct LampModels {
  const char* g_on;
  const char* g_off;
  const char* y_on;
  const char* y_off;
  const char* r_on;
  const char* r_off;
  const char* rightArrow;
  const char* leftArrow;
  const char* rightBody;
  const char* leftBody;
};

const LampModels kFront = {"03front_g_on.ive",       "03front_g_off.ive",         "03front_y_on.ive",
                           "03front_y_off.ive",      "03front_r_on.ive",          "03front_r_off.ive",
                           "03_right_arrow_green.ive", "03_left_arrow_green.ive", "03body_right_arrow.ive",
                           "03body_left_arrow.ive"};
const LampModels kBack = {"03back_g_on.ive",
                          "03back_g_off.ive",
                          "03back_y_on.ive",
                          "03back_y_off.ive",
                          "03back_r_on.ive",
                          "03back_r_off.ive",
                          "03_right_arrow_green_back.ive",
                          "03_left_arrow_green_back.ive",
                          "03body_right_arrow_back.ive",
                          "03body_left_arrow_back.ive"};

// A model that cannot be loaded keeps its place as an empty group, so the
// lit and dark lamps stay children 0 and 1 of their switch and the
// pedestrian lamps children 1 and 2 of their head.
osg::Node* orEmpty(osg::Node* n) { return n ? n : new osg::Group; }

osg::Switch* colourSwitch(const ModelLoader& load, const char* on, const char* off) {
  osg::Switch* s = new osg::Switch;
  // Lit first, dark second, as showLamp expects; a new lamp starts dark.
  s->addChild(orEmpty(load(model(on))), false);
  s->addChild(orEmpty(load(model(off))), true);
  return s;
}

osg::Switch* arrowSwitch(const ModelLoader& load, const char* name) {
  osg::Switch* s = new osg::Switch;
  // An arrow has no dark model: switched off, it disappears.
  s->addChild(orEmpty(load(model(name))), false);
  return s;
}

void addIfLoaded(osg::Group* g, osg::Node* n) {
  // Meant for parts that are not looked up by index and may be left out when their model is
  // missing.
  if (n) g->addChild(n);
}

osg::Quat headingQuat(float degrees) { return osg::Quat(headingRadians(degrees), osg::Vec3d(0, 0, 1)); }

std::string headName(const char* prefix, const CrossingRecord& r) {
  // Prefix svetf with segment 12 and end 1 gives svetf_12_1.
  return std::string(prefix) + "_" + std::to_string(r.segmentId()) + "_" + std::to_string(r.end());
}

// A car head: the three colour switches, the arrow switches the arrows ask
// for, the body and the arrow bodies.
TrafficLightPAT* carHead(const ModelLoader& load, const LampModels& m, const HeadArrows& arrows, osg::Node* body) {
  TrafficLightPAT* head = new TrafficLightPAT;
  head->setGreen(colourSwitch(load, m.g_on, m.g_off));
  head->setYellow(colourSwitch(load, m.y_on, m.y_off));
  head->setRed(colourSwitch(load, m.r_on, m.r_off));
  // One switch serves both the arrow on green and the arrow on red, so either flag is enough to
  // create it.
  const bool right = arrows.rightGreen || arrows.rightRed;
  const bool left = arrows.leftGreen || arrows.leftRed;
  if (right) head->setRightArrow(arrowSwitch(load, m.rightArrow));
  if (left) head->setLeftArrow(arrowSwitch(load, m.leftArrow));
  addIfLoaded(head, body);
  return head;
}

void addArrowBodies(const ModelLoader& load, const LampModels& m, const HeadArrows& arrows, TrafficLightPAT* head) {
  if (arrows.rightGreen || arrows.rightRed) addIfLoaded(head, load(model(m.rightBody)));
  if (arrows.leftGreen || arrows.leftRed) addIfLoaded(head, load(model(m.leftBody)));
}

void addPole(const ModelLoader& load, osg::Group* head, float dz) {
  osg::Node* pole = load(model("03svet_stolb.ive"));
  if (!pole) return;
  osg::PositionAttitudeTransform* t = new osg::PositionAttitudeTransform;
  // The pole is a child of the head, so dz is measured from the head: a head at 5.0 and a pole at
  // 0.5 need -4.5.
  t->setPosition(osg::Vec3d(0, 0, dz));
  t->addChild(pole);
  head->addChild(t);
}

// The head under a level-of-detail node of its kind, or under a plain group.
void place(osg::Group* corner, osg::Node* head, bool underLod, float range) {
  osg::Group* holder;
  if (underLod) {
    osg::LOD* lod = new osg::LOD;
    lod->addChild(head, 0.f, range);
    holder = lod;
  } else {
    holder = new osg::Group;
    holder->addChild(head);
  }
  corner->addChild(holder);
}

osg::PositionAttitudeTransform* bipedHead(const ModelLoader& load, const CrossingRecord& r, const osg::Vec3f& pos,
                                          float heading) {
  osg::PositionAttitudeTransform* h = new osg::PositionAttitudeTransform;
  h->setPosition(osg::Vec3d(pos));
  h->setAttitude(headingQuat(heading));
  h->setName(headName("psvetf", r));
  // The child order is fixed: housing 0, green 1, red 2. orEmpty keeps the housing's place even
  // without a model, or both lamps would move down by one.
  h->addChild(orEmpty(load(model("psvet.ive"))));
  h->addChild(colourSwitch(load, "psvet_g_on.ive", "psvet_g_off.ive"));
  h->addChild(colourSwitch(load, "psvet_r_on.ive", "psvet_r_off.ive"));
  return h;
}

osg::Node* pedestrianPole(const ModelLoader& load, const osg::Vec3f& at) {
  osg::Node* pole = load(model("pstolb.ive"));
  if (!pole) return nullptr;
  osg::PositionAttitudeTransform* t = new osg::PositionAttitudeTransform;
  t->setPosition(osg::Vec3d(at));
  t->addChild(pole);
  return t;
}

}  // namespace

osg::Node* loadLightModel(const std::string& path) {
  static std::map<std::string, osg::ref_ptr<osg::Node>> cache;
  auto it = cache.find(path);
  // A failed load is cached as null too, so the file is not tried again. The cache holds the
  // reference and all callers get the same node, so changing it would show in each place where it
  // hangs.
  if (it == cache.end()) it = cache.emplace(path, kvo::readNodeFile(path)).first;
  return it->second.get();
}

double headingRadians(float degrees) {
  // Worked out in float and widened on return; 90 gives about 1.5708.
  const float pi = 3.1415927f;
  return degrees * pi / 180.f;
}

// Each part is built only if its flags in the record allow it, and a hook that is not set is
// skipped. The results are added to corner, which must not be null.
void buildApproachHeads(const CrossingRecord& r, const ApproachFacts& f, const LightLodSettings& lod,
                        const ModelLoader& load, osg::Group* corner, const ApproachHeadHooks& hooks) {
  // Level of detail needs three switches at once: the general one, the configured one and the one
  // for this kind of head.
  const bool carLod = lod.useLod && lod.lodOn && lod.carHeads;
  const bool suspendedLod = lod.useLod && lod.lodOn && lod.suspendedHeads;
  const bool bipedLod = lod.useLod && lod.lodOn && lod.bipedHeads;
  const float z100 = r.f32(100);

  // 1. Car heads.
  if (r.hasCarHeads()) {
    if (r.u8(116)) {
      TrafficLightPAT* front = carHead(load, kFront, f.arrows, load(model("03svet_front.ive")));
      front->setPosition(osg::Vec3d(r.f32(92), r.f32(96), z100));
      front->setAttitude(headingQuat(r.f32(108)));
      front->setName(headName("svetf", r));
      addPole(load, front, r.f32(104) - z100);
      addArrowBodies(load, kFront, f.arrows, front);
      // The hook gets the head itself, not the holder made by place, because the callback it
      // attaches has to find the lamp switches there.
      if (hooks.carHead) hooks.carHead(front, HeadFor::Segment);
      place(corner, front, carLod, lod.carRange);

      osg::Node* stop = load("_kvo_data/_sv_stop.ive");
      if (!stop) TukSysClass::fatal(55, "Not found _sv_stop.ive");
      osg::MatrixTransform* mt = new osg::MatrixTransform;
      // OSG multiplies row vectors, so the sign is first turned about its own origin and then
      // moved; the other order would swing it round the parent's origin.
      mt->setMatrix(osg::Matrixd::rotate(headingRadians(r.f32(108)), osg::Vec3d(0, 0, 1)) *
                    osg::Matrixd::translate(r.f32(92), r.f32(96), 1.8));
      mt->addChild(stop);
      // The sign gets its level of detail whatever the lod switches say.
      osg::LOD* stopLod = new osg::LOD;
      stopLod->addChild(mt, 0.f, lod.stopRange);
      corner->addChild(stopLod);
    }
    if (r.u8(117)) {
      if (!f.hasPaired) {
        std::cout << "Error: " << "Failed to create back traffic light for seg " << r.segmentId() << std::endl;
      } else {
        TrafficLightPAT* back = carHead(load, kBack, f.pairedArrows, load(model("03svet_back.ive")));
        back->setPosition(f.hasIsland ? osg::Vec3d(f.islandPoint.x(), f.islandPoint.y(), z100)
                                      : osg::Vec3d(r.f32(92), r.f32(96), z100));
        back->setAttitude(headingQuat(r.f32(112)));
        back->setName(headName("svetf", r));
        // Without an island the back head shares the spot of the front head, and so its pole; it
        // needs its own when there is no front head or when it stands on the island.
        if (!r.u8(116) || f.hasIsland) addPole(load, back, r.f32(104) - z100);
        addArrowBodies(load, kBack, f.pairedArrows, back);
        if (hooks.carHead) hooks.carHead(back, HeadFor::Paired);
        place(corner, back, carLod, lod.carRange);
      }
    }
  }

  // 2. Turn head, showing the light of the junction's left segment.
  if (r.u8(19) != 1 && r.u8(120)) {
    if (!f.hasLeft) {
      std::cout << "Error: " << "Failed to create t traffic light for seg " << r.segmentId() << std::endl;
    } else {
      TrafficLightPAT* turn = carHead(load, kFront, f.leftArrows, load(model("03svet_front.ive")));
      turn->setPosition(osg::Vec3d(r.f32(92), r.f32(96), z100));
      turn->setAttitude(headingQuat(r.f32(124)));
      turn->setName(headName("tsvetf", r));
      addArrowBodies(load, kFront, f.leftArrows, turn);
      if (hooks.carHead) hooks.carHead(turn, HeadFor::Left);
      place(corner, turn, carLod, lod.carRange);
    }
  }

  // 3. Suspended head on its gantry.
  if (r.u8(20) != 1 && r.s8(128) > 0) {
    osg::Node* body = load(model("03svet_podves.ive"));
    if (!body) TukSysClass::fatal0("vornMake(make): cannot find 03svet_podves.ive (2)");
    const osg::Quat att = headingQuat(r.f32(156));
    const osg::Vec3d gantry(r.f32(144), r.f32(148), r.f32(152));
    TrafficLightPAT* hung = carHead(load, kFront, f.arrows, body);
    hung->setAttitude(att);
    // The offset is given in the gantry's own axes and turned with it: at heading 90 an offset of
    // (2, 0, 0) adds (0, 2, 0).
    hung->setPosition(gantry + att * osg::Vec3d(r.f32(132), r.f32(136), r.f32(140)));
    addArrowBodies(load, kFront, f.arrows, hung);
    if (hooks.carHead) hooks.carHead(hung, HeadFor::Segment);
    place(corner, hung, suspendedLod, lod.stopRange);

    // The gantry hangs beside the head, outside any level of detail, so it stays when the head is
    // dropped by distance.
    osg::PositionAttitudeTransform* g = new osg::PositionAttitudeTransform;
    g->setPosition(gantry);
    g->setAttitude(att);
    g->setName(headName("zvetf", r));
    addIfLoaded(g, load(model("zsvet2.ive")));
    corner->addChild(g);
  }

  // 4.-6. Pedestrian heads.
  const int dir = f.direction;
  if (r.u8(21) != 1 && r.u8(88) == 1) {
    osg::PositionAttitudeTransform* a = bipedHead(load, r, osg::Vec3f(r.f32(92), r.f32(96), r.f32(184)), r.f32(188));
    if (hooks.bipedHead) hooks.bipedHead(a, dir);
    place(corner, a, bipedLod, lod.bipedRange);
  }
  if (r.u8(22) != 1 && r.u8(192)) {
    osg::PositionAttitudeTransform* b = bipedHead(load, r, osg::Vec3f(r.f32(92), r.f32(96), r.f32(200)), r.f32(196));
    // 1 - dir swaps 0 and 1: this head shows the pedestrian state of the other direction.
    if (hooks.bipedHead) hooks.bipedHead(b, 1 - dir);
    place(corner, b, bipedLod, lod.bipedRange);
  }
  if (r.u8(23) != 1 && r.u8(160)) {
    osg::PositionAttitudeTransform* c =
        bipedHead(load, r, osg::Vec3f(r.f32(164), r.f32(168), r.f32(172)), r.f32(176));
    // The pole goes in last, as child 3, so the lamps keep their places; its height is relative to
    // the head.
    osg::Node* pole = pedestrianPole(load, osg::Vec3f(0, 0, r.f32(180) - r.f32(172)));
    if (pole) c->addChild(pole);
    if (hooks.bipedHead) hooks.bipedHead(c, dir);
    place(corner, c, bipedLod, lod.bipedRange);
  }
  // 7. A pedestrian pole of its own where no car head stands.
  if (r.u8(160) && !r.u8(116) && !r.u8(117)) {
    // Here the pole hangs directly under the corner, so its height is used as recorded.
    if (osg::Node* pole = pedestrianPole(load, osg::Vec3f(r.f32(92), r.f32(96), r.f32(180)))) corner->addChild(pole);
  }
}
