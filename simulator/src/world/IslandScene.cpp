/*
 * Builds the fixed scenery of the island and, when asked, the helicopter, out of model files read
 * from the data folders. buildIslandScene creates w.perakBaseNode first, and the helpers then hang
 * nodes in the passed group, in that landscape node, or in both. A node that is in both is one
 * shared object with two parents, not a copy. Island models that cannot be read are left out and
 * the build goes on, while a helicopter part that cannot be read goes to a fatal message. Site
 * anchors are written in unscaled units and enlarged together with the models.
 */
#include "world/IslandScene.h"

#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Switch>

#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include "aircraft/Aircraft.h"
#include "world/PrebuiltModels.h"
#include "world/SkyDome.h"
#include "world/WorldBuilders.h"

namespace {

constexpr float kScale = 1.4f;
// Measured in scaled scene units, because the LOD nodes stand above the scaling transforms: 1500
// is about 1071 units of the model files.
constexpr float kRange = 1500;

// A model vertex v lands at R(1.4 v) + 1.4 p.
osg::Matrix placing(const osg::Vec3& anchor, double turn) {
  // OSG multiplies row vectors, so the leftmost matrix acts first: scale, turn about z, then move.
  // The move comes after the scale and is not enlarged by it, hence the explicit anchor * kScale:
  // (-5668, 2487, 50) becomes (-7935.2, 3481.8, 70).
  return osg::Matrix::scale(kScale, kScale, kScale) * osg::Matrix::rotate(turn, osg::Vec3(0, 0, 1)) *
         osg::Matrix::translate(anchor * kScale);
}

void addIfRead(osg::Group* to, const char* path) {
  osg::ref_ptr<osg::Node> n = readOptionalModel(path);
  if (n.valid()) to->addChild(n.get());
}

// An LOD draws every child whose range holds the eye distance, so with equal ranges a and b appear
// and vanish together. The distance runs to the centre of their common bound; from 1500 on neither
// is drawn.
osg::ref_ptr<osg::LOD> nearOnly(osg::Node* a, osg::Node* b = nullptr) {
  osg::ref_ptr<osg::LOD> lod = new osg::LOD;
  lod->addChild(a, 0, kRange);
  if (b) lod->addChild(b, 0, kRange);
  return lod;
}

// Tests only that the files exist; the loading comes later and on its own, and a model outside
// this table gets no line here.
void reportMissingModels() {
  struct Missing {
    const char* file;
    const char* line;
  };
  const Missing table[] = {
      {"_kvo_dds/_-_03/water_island_ive_dds/master.ive",
       "PELGAN: no file _kvo_dds/_-_03/water_island_ive_dds/master.ive\n"},
      {"_kvo_data/_aircraft/air01bas.ive", "PELGAN: no _kvo_data/_aircraft/air01bas.ive\n"},
      {"_kvo_data/_kb92/pkb92.ive", "PELGAN: no _kvo_data/_kb92/pkb92.ive\n"},
      {"_kvo_data/__site5/s5_title.ive", "PELGAN: no _kvo_data/__site5/s5_title.ive\n"},
  };
  for (const Missing& m : table)
    if (!kvo::fileExists(kvo::nativePath(m.file))) std::fputs(m.line, stdout);
  // Standard output sent to a file or pipe is buffered; the flush gets these lines out before the
  // loading, which a missing helicopter part can end.
  std::fflush(stdout);
}

void addWater(WorldState& w, osg::Group* group) {
  osg::ref_ptr<osg::Node> water = readOptionalModel("_kvo_dds/_-_03/water_island_ive_dds/master.ive");
  if (!water.valid()) return;
  // The sea is centred on the world origin by its bounding sphere, wherever the file has its own
  // origin. Moving by -c before scaling is what keeps the centre at zero.
  const osg::Vec3 c = water->getBound().center();
  osg::ref_ptr<osg::MatrixTransform> t =
      new osg::MatrixTransform(osg::Matrix::translate(-c) * osg::Matrix::scale(kScale, kScale, kScale));
  t->addChild(water.get());
  // OVERRIDE keeps lighting off even where state sets inside the model switch it on, unless those
  // are marked PROTECTED.
  t->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  w.perakBaseNode->addChild(t.get());
  group->addChild(t.get());
}

// Nodes for the landscape hang in perakBaseNode directly, outside the LOD, so the distance limit
// that hides them in group does not apply there.
void addSites(WorldState& w, osg::Group* group) {
  const osg::Matrix kb92 = placing(osg::Vec3(-5668, 2487, 50), 0);
  osg::ref_ptr<osg::MatrixTransform> k = new osg::MatrixTransform(kb92);
  k->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  addIfRead(k.get(), "_kvo_data/_kb92/pkb92.ive");
  addIfRead(k.get(), "_kvo_data/_kb92/pkb_hide.ive");
  w.perakBaseNode->addChild(k.get());
  group->addChild(nearOnly(k.get()).get());

  const osg::Matrix akb = placing(osg::Vec3(-5644, 2518, 50), osg::PI);
  osg::ref_ptr<osg::MatrixTransform> g = new osg::MatrixTransform(akb);
  addIfRead(g.get(), "_kvo_data/_kb92/akb_base.ive");
  addIfRead(g.get(), "_kvo_data/_kb92/akb_dugi.ive");
  // Same matrix as g but a separate transform, so that only these two models enter the landscape
  // while g stays in group alone. With the half turn, a vertex at x = 10 lands at -14 - 7901.6 =
  // -7915.6.
  osg::ref_ptr<osg::MatrixTransform> q = new osg::MatrixTransform(akb);
  addIfRead(q.get(), "_kvo_data/_kb92/akb_plan.ive");
  addIfRead(q.get(), "_kvo_data/_kb92/akb_hide.ive");
  w.perakBaseNode->addChild(q.get());
  group->addChild(nearOnly(g.get(), q.get()).get());

  // The turn is about -8.5 degrees, clockwise seen from above.
  const osg::Matrix m5 = placing(osg::Vec3(-5612, 2561, 50), -0.14835298641951802);
  osg::ref_ptr<osg::MatrixTransform> t5 = new osg::MatrixTransform(m5);
  addIfRead(t5.get(), "_kvo_data/__site5/s5_title.ive");
  addIfRead(t5.get(), "_kvo_data/__site5/s5_zabor.ive");
  if (osg::ref_ptr<osg::Node> flags = readOptionalModel("_kvo_data/__site5/s5_flags.ive")) {
    osg::ref_ptr<osg::Group> made;
    // When the model is not a group, or createFlags yields nothing, the model as read is hung in
    // its place.
    if (osg::Group* asGroup = flags->asGroup()) made = BuildersOf(w)->createFlags(asGroup, m5);
    t5->addChild(made.valid() ? made.get() : flags.get());
  }
  osg::ref_ptr<osg::MatrixTransform> wall = new osg::MatrixTransform(m5);
  addIfRead(wall.get(), "_kvo_data/__site5/s5_estak.ive");
  addIfRead(wall.get(), "_kvo_data/__site5/s5_hides.ive");
  w.perakBaseNode->addChild(wall.get());
  group->addChild(nearOnly(t5.get(), wall.get()).get());
}

osg::ref_ptr<osg::Node> helicopterModel(const char* file) {
  const std::string path = std::string("_kvo_data/_hcop_01/") + file;
  osg::ref_ptr<osg::Node> node = readOptionalModel(path.c_str());
  if (!node.valid()) TukSysClass::fatal(55, ("NOT FOUND <" + path + ">").c_str());
  return node;
}

// A child that is off stays loaded and is only skipped when drawing, so showing it later needs no
// file access.
osg::ref_ptr<osg::Switch> partSwitch(const char* name, osg::Node* child, bool on) {
  osg::ref_ptr<osg::Switch> sw = new osg::Switch;
  sw->setName(name);
  sw->addChild(child, on);
  return sw;
}

// The matrix starts as the identity: the part stays where it was modelled until the transform is
// changed.
osg::ref_ptr<osg::MatrixTransform> named(const char* name, osg::Node* child) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  t->setName(name);
  t->addChild(child);
  return t;
}

}  // namespace

osg::ref_ptr<osg::PositionAttitudeTransform> buildHelicopter(bool indicator) {
  // Read in this order, so that the first missing one is the one named.
  const char* files[] = {"body_out.ive", "vint.ive",   "rudder.ive", "body_int.ive", "vint1a.ive",
                         "vint1b.ive",   "rudd1a.ive", "rudd1b.ive", "vintcone.ive"};
  osg::ref_ptr<osg::Node> parts[9];
  for (int i = 0; i < 9; ++i) parts[i] = helicopterModel(files[i]);
  osg::ref_ptr<osg::Node> indText, indStep;
  if (indicator) {
    indText = helicopterModel("ind2-text.ive");
    indStep = helicopterModel("ind2-step.ive");
  }
  osg::ref_ptr<osg::Node> globe = helicopterModel("globe.ive");

  osg::ref_ptr<osg::PositionAttitudeTransform> hcop = new osg::PositionAttitudeTransform;
  hcop->setName("hcop");
  // Already in scene units, unlike the site anchors, which are multiplied by kScale. The quarter
  // turn below carries the model's +x axis to +y.
  hcop->setPosition(osg::Vec3d(-5049, -1982, 141));
  hcop->setAttitude(osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)));
  hcop->addChild(partSwitch("swhcop1", parts[0].get(), true).get());
  hcop->addChild(partSwitch("swhcop2", named("hcop2", parts[1].get()).get(), true).get());
  hcop->addChild(partSwitch("swhcop3", named("hcop3", parts[2].get()).get(), true).get());
  const char* offNames[] = {"swhcop4", "swhcop5", "swhcop6", "swhcop7", "swhcop8", "swhcop9"};
  // Names and files are paired by position: i = 0 joins swhcop4 with body_int.ive, i = 5 joins
  // swhcop9 with vintcone.ive. A change in the order of files must be matched in offNames.
  for (int i = 0; i < 6; ++i) hcop->addChild(partSwitch(offNames[i], parts[3 + i].get(), false).get());
  if (indicator) {
    hcop->addChild(partSwitch("swind2t", indText.get(), true).get());
    osg::ref_ptr<osg::MatrixTransform> step = named("ind2s", indStep.get());
    // Scaled by one about its own centre: the identity, kept as the place
    // where the lever's indicator is scaled.
    const osg::Vec3 m = step->getBound().center();
    step->setMatrix(osg::Matrix::translate(-m) * osg::Matrix::scale(1, 1, 1) * osg::Matrix::translate(m));
    hcop->addChild(partSwitch("swind2s", step.get(), true).get());
  }
  hcop->addChild(partSwitch("swhcglobe", named("hcglobe", globe.get()).get(), true).get());
  return hcop;
}

void buildIslandScene(WorldState& w, osg::Group* group) {
  // Must precede addWater and addSites, which add children to it.
  w.perakBaseNode = new osg::Group;
  reportMissingModels();
  addWater(w, group);
  addIfRead(group, "_kvo_data/skydds01.ive");
  group->addChild(createSkyDome(w, 9000).get());
  group->addChild(buildIslandAircraft(w).get());
  addSites(w, group);
  // A null w.parm counts as no helicopter mode; the test also guards the reads of w.parm in the
  // argument below.
  if (w.parm && w.parm->isHcop())
    group->addChild(buildHelicopter(!w.parm->getJoy2ok() || w.parm->KBind()).get());
}
