/*
 * Assembles the exam ground from prepared models in two overlapping trees. What goes through
 * toBoth is both drawn and part of w.perakBaseNode; the sky and the surrounding buildings go into
 * the drawn group alone. Two independent switches shape the result: w.parm's night flag chooses
 * between shaders and unlit drawing, and a mode file chooses the set of buildings.
 */
#include "exam/PerakBaseScene.h"

#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/PolygonOffset>
#include <osg/Program>
#include <osg/Shader>

#include <cstdio>
#include <string>

#include <vorncar/TukFindNode.h>

#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include "startup/TextLines.h"
#include "world/PrebuiltModels.h"
#include "world/SkyDome.h"
#include "world/Uniforms.h"
#include "world/WorldState.h"

namespace {

const char* const kDir = "_kvo_data/perak0/";

// For models the scene cannot do without. Optional ones call readOptionalModel directly and test
// the result themselves.
osg::ref_ptr<osg::Node> required(const std::string& path) {
  osg::ref_ptr<osg::Node> node = readOptionalModel(path.c_str());
  if (!node) TukSysClass::fatal(1, path.c_str());
  return node;
}

// A null model gives an empty transform, so the result can be added to the scene without a test.
osg::ref_ptr<osg::MatrixTransform> placed(osg::Node* model, const osg::Vec3d& at = osg::Vec3d()) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(osg::Matrix::translate(at));
  if (model) t->addChild(model);
  return t;
}

// At night the named node below model gets a programme of its own; by day
// the model is drawn without lighting.
void lightModel(bool night, osg::Node* model, const char* nodeName, const char* shaders) {
  // OVERRIDE makes the setting win over lighting switched on deeper in the model. The node name
  // and shader name are not used on this path, so a daytime caller may pass null for both.
  if (!night) {
    model->getOrCreateStateSet()->setMode(GL_LIGHTING,
                                          osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    return;
  }
  osg::Node* named = findNamedNode(model, nodeName);
  // A missing node is reported and the scene is still built; that part keeps the state it was
  // loaded with.
  if (!named) {
    std::printf("%s not found\n", nodeName);
    return;
  }
  osg::ref_ptr<osg::Program> program = new osg::Program;
  program->setName("groundShader");
  // Both stages share one base name: "perak" gives "_kvo_shad/night/perak.vert" and
  // "_kvo_shad/night/perak.frag".
  const std::string base = std::string("_kvo_shad/night/") + shaders;
  osg::ref_ptr<osg::Shader> vert = new osg::Shader(osg::Shader::VERTEX);
  loadShaderFile(vert.get(), base + ".vert");
  osg::ref_ptr<osg::Shader> frag = new osg::Shader(osg::Shader::FRAGMENT);
  loadShaderFile(frag.get(), base + ".frag");
  program->addShader(vert.get());
  program->addShader(frag.get());
  named->getOrCreateStateSet()->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
}

bool eveningBuildings() {
  const auto line = readTextLines("tkrmode4.out", 80, 1);
  // A file that cannot be read counts as no, which selects the daytime buildings.
  return line && firstChar(*line, 0) == '1';
}

}  // namespace

void buildPerakBaseScene(WorldState& w, osg::Group* group) {
  const bool evening = eveningBuildings();
  const bool night = w.parm && w.parm->night;
  // The base node is replaced by a new one, but group is only added to, so a second call on the
  // same group would leave the earlier scene in it.
  w.perakBaseNode = new osg::Group;
  // The same node gets two parents rather than a copy, so a later change to it shows in both
  // trees.
  auto toBoth = [&](osg::Node* n) {
    w.perakBaseNode->addChild(n);
    group->addChild(n);
  };
  const std::string dir = kDir;

  osg::ref_ptr<osg::Node> base = required(dir + "01__base/pkr0base.ive");
  // The offset pushes the ground slightly back in depth, so that the exercise areas lying 0.01 to
  // 0.03 above it do not flicker through it.
  base->getOrCreateStateSet()->setAttributeAndModes(new osg::PolygonOffset(1, 1),
                                                     osg::StateAttribute::ON);
  lightModel(night, base.get(), "pkr0base", "perak");
  toBoth(placed(base.get()).get());

  group->addChild(createSkyDome(w, 9000).get());

  if (evening) {
    for (const char* file : {"n_bld_01/n_bldpkr.ive", "n_bld_01/l_bldpkr.ive"})
      group->addChild(placed(required(dir + file).get()).get());
  } else {
    group->addChild(placed(required(dir + "d_bld_01/d_bldpkr.ive").get()).get());
  }
  for (const char* file : {"gai/gai.ive", "zabor/zabor.ive"})
    toBoth(placed(required(dir + file).get()).get());

  osg::ref_ptr<osg::Node> est = required(dir + "est_-_01/_all-est.ive");
  if (night) {
    // The model holds three separately named parts, and each needs its own call at night. By day a
    // single call on the whole model covers them all.
    for (const char* name : {"perak_est0", "perak_est1", "perak_est2"})
      lightModel(true, est.get(), name, "est_base");
  } else {
    lightModel(false, est.get(), nullptr, nullptr);
  }
  toBoth(placed(est.get()).get());

  struct Area {
    const char* file;
    const char* nodeName;
    double lift;
  };
  // The node name picks the part that gets the night shader; the lift raises the area above the
  // ground model. The slalom lies higher than the others, at 0.03.
  const Area areas[] = {{"rzv_-_01/_all-rzv.ive", "pkr_rzv_base", 0.01},
                        {"par_-_01/_all-par.ive", "pkr_par_base", 0.01},
                        {"box_-_01/_all-box.ive", "pkr_box_base", 0.01},
                        {"zme_-_01/_all-zme.ive", "pkr_zme_base", 0.03}};
  for (const Area& a : areas) {
    osg::ref_ptr<osg::Node> model = required(dir + a.file);
    lightModel(night, model.get(), a.nodeName, "pkr_base");
    osg::ref_ptr<osg::MatrixTransform> t = placed(model.get(), osg::Vec3d(0, 0, a.lift));
    if (std::string(a.nodeName) == "pkr_zme_base") {
      // The slalom's detail shows near the eye only.
      osg::ref_ptr<osg::LOD> lod = new osg::LOD;
      // With this mode the range is a distance: the detail is drawn from 0 up to 20 units from the
      // eye. If its model is absent, the empty node does no harm.
      lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
      osg::ref_ptr<osg::Node> detail = readOptionalModel((dir + "zme_-_01/_dop-zme.ive").c_str());
      if (detail) lod->addChild(detail.get(), 0, 20);
      // Hung below the area's transform, so the detail is lifted by the same 0.03.
      t->addChild(lod.get());
    }
    toBoth(t.get());
  }

  // These factors amount to the identity. OSG applies them from left to right: scale, then turn,
  // then shift.
  const osg::Matrixd flagMatrix = osg::Matrixd::scale(1, 1, 1) *
                                  osg::Matrixd::rotate(0, osg::Vec3d(0, 0, 1)) *
                                  osg::Matrixd::translate(0, 0, 0);
  osg::ref_ptr<osg::MatrixTransform> flags = new osg::MatrixTransform(flagMatrix);
  osg::ref_ptr<osg::Node> flagModel = readOptionalModel((dir + "flags_01/pkr0flag.ive").c_str());
  if (flagModel && flagModel->asGroup()) {
    // The training area may build its own flags from the model's group. When it returns null, the
    // loaded model is shown as it is; when no flag model was read, the transform stays empty.
    osg::Group* made = zelvutils::VornStreetManager::instance()->getTrainingArea()->createFlags(
        flagModel->asGroup(), flagMatrix);
    flags->addChild(made ? static_cast<osg::Node*>(made) : flagModel.get());
  } else if (flagModel) {
    flags->addChild(flagModel.get());
  }
  toBoth(flags.get());
}
