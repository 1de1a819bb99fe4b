// The exam ground's base scene from generated models, by day and night.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorncar/TukFindNode.h>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "exam/PerakBaseScene.h"
#include "sim_test_util.h"
#include "world/WorldState.h"

namespace {

using Strings = std::vector<std::string>;

// Writes a small exam ground to disk as generated, nearly empty models, has buildPerakBaseScene
// load it, and checks the node tree that results. SetUp writes a whole ground, so a test that
// wants a gap rewrites or removes files before it calls build(). The build fills two places, the
// group passed in and w.perakBaseNode, and the tests compare them by child index, so the order of
// the models is part of what is checked.
const char* const kRequired[] = {
    "01__base/pkr0base.ive", "n_bld_01/n_bldpkr.ive", "n_bld_01/l_bldpkr.ive",
    "d_bld_01/d_bldpkr.ive", "gai/gai.ive",           "zabor/zabor.ive",
    "est_-_01/_all-est.ive", "rzv_-_01/_all-rzv.ive", "par_-_01/_all-par.ive",
    "box_-_01/_all-box.ive", "zme_-_01/_all-zme.ive"};

// Which named nodes each model holds below its root.
Strings namedInside(const std::string& file) {
  if (file == "est_-_01/_all-est.ive") return {"perak_est0", "perak_est1", "perak_est2"};
  // The area is found by its file name: "zme_-_01/_all-zme.ive" contains "_all-zme" and so gets
  // the node "pkr_zme_base".
  for (const char* area : {"rzv", "par", "box", "zme"})
    if (file.find(std::string("_all-") + area) != std::string::npos)
      return {std::string("pkr_") + area + "_base"};
  return {};
}

// Returns void because ASSERT_TRUE needs that; a failed write ends this function only, and the
// caller carries on with the next model.
void writeModel(const std::string& rel, const std::string& name, const Strings& children) {
  kvo::makeDirs(osgDB::getFilePath(rel));
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(name);
  for (const std::string& c : children) {
    osg::ref_ptr<osg::Group> child = new osg::Group;
    child->setName(c);
    g->addChild(child.get());
  }
  ASSERT_TRUE(osgDB::writeNodeFile(*g, rel));
}

class BaseScene : public simtest::WorkFolder {
 protected:
  // The base class's SetUp has to run first, as the models are written to relative paths. w keeps
  // a pointer to parm, so a test may still change parm.night until it calls build().
  void SetUp() override {
    WorkFolder::SetUp();
    w.parm = &parm;
    writeGround({}, {});
  }
  // The models of the ground, without those in skip; the nodes named in
  // unnamed are left out of their models.
  void writeGround(const std::set<std::string>& skip, const std::set<std::string>& unnamed) {
    for (const char* file : kRequired) {
      // A skipped file is only not written: a copy left by an earlier call stays, so a test that
      // needs it gone must clear() first. Entries are compared with their subfolder, as in
      // "zabor/zabor.ive".
      if (skip.count(file)) continue;
      Strings inside;
      for (const std::string& n : namedInside(file))
        if (!unnamed.count(n)) inside.push_back(n);
      // The root is named after the file without folder and extension, "gai/gai.ive" giving "gai";
      // models() reads that name back.
      writeModel(std::string("_kvo_data/perak0/") + file, osgDB::getStrippedName(file), inside);
    }
    // The optional models are written whatever skip says; a test without them deletes them
    // afterwards.
    writeModel("_kvo_data/perak0/zme_-_01/_dop-zme.ive", "_dop-zme", {});
    writeModel("_kvo_data/perak0/flags_01/pkr0flag.ive", "pkr0flag", {"flag0", "flag1"});
    for (const char* pair : {"perak", "est_base", "pkr_base"})
      for (const char* ext : {".vert", ".frag"})
        put(std::string("_kvo_shad/night/") + pair + ext, "void main() {}\n");
  }
  // The model under each transform (the first child's name), in order;
  // "sky" for the node that is no transform.
  static Strings models(const osg::Group* g) {
    Strings names;
    for (unsigned i = 0; i < g->getNumChildren(); ++i) {
      // Only the first child is named, so the slalom's LOD, its second child, does not show here.
      // A first child without a name gives "", which differs from "<empty>" for a transform with
      // no child.
      const auto* t = dynamic_cast<const osg::MatrixTransform*>(g->getChild(i));
      if (!t) names.push_back("sky");
      else names.push_back(t->getNumChildren() ? t->getChild(0)->getName() : "<empty>");
    }
    return names;
  }
  // The result may be dropped: w.perakBaseNode keeps the driving ground's nodes alive by itself.
  osg::ref_ptr<osg::Group> build() {
    osg::ref_ptr<osg::Group> group = new osg::Group;
    buildPerakBaseScene(w, group.get());
    return group;
  }
  // Null stands for a missing node as well as for one without a state set or programme, so a null
  // result alone does not prove that the node is there.
  const osg::Program* programOn(const osg::Group* g, const std::string& name) {
    osg::Node* n = findNamedNode(const_cast<osg::Group*>(g), name);
    if (!n || !n->getStateSet()) return nullptr;
    return dynamic_cast<const osg::Program*>(n->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM));
  }
  // The node must exist. The mode has to be exactly OFF with OVERRIDE; a plain OFF, or a mode
  // never set, counts as lit.
  static bool unlit(const osg::Node* n) {
    const osg::StateSet* ss = n->getStateSet();
    return ss && ss->getMode(GL_LIGHTING) == (osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  }

  // Declared before w, which points to it, so that it is destroyed after w.
  Kvo2ParmClass parm;
  WorldState w;
};

// The driving ground's models; the flags' transform (last) holds no model
// of a name.
const Strings kDriven = {"pkr0base", "gai", "zabor", "_all-est", "_all-rzv",
                         "_all-par", "_all-box", "_all-zme", ""};

TEST_F(BaseScene, ByDayModelsGoInOrderWithoutLighting) {
  put("tkrmode4.out", "0\n");
  parm.night = false;
  osg::ref_ptr<osg::Group> g = build();
  EXPECT_EQ(models(w.perakBaseNode.get()), kDriven);
  EXPECT_EQ(models(g.get()), (Strings{"pkr0base", "sky", "d_bldpkr", "gai", "zabor", "_all-est",
                                      "_all-rzv", "_all-par", "_all-box", "_all-zme", ""}));
  // The full group has the sky and the day buildings at 1 and 2, which the driving ground lacks:
  // its child 1 is the group's child 3, and its child 8 the group's child 10.
  for (unsigned i = 0; i < w.perakBaseNode->getNumChildren(); ++i)
    EXPECT_EQ(w.perakBaseNode->getChild(i), g->getChild(i < 1 ? 0 : i + 2)) << "the same transforms";

  for (const char* m : {"pkr0base", "_all-est", "_all-rzv", "_all-par", "_all-box", "_all-zme"}) {
    SCOPED_TRACE(m);
    EXPECT_TRUE(unlit(findNamedNode(g.get(), m)));
    EXPECT_EQ(programOn(g.get(), m), nullptr);
  }
  EXPECT_FALSE(unlit(findNamedNode(g.get(), "gai")));
  EXPECT_EQ(programOn(g.get(), "pkr_rzv_base"), nullptr);

  // lifts of the areas; the slalom holds its detail in a LOD up to 20
  const double lifts[] = {0.01, 0.01, 0.01, 0.03};
  // Children 4 to 7 are rzv, par, box and zme, so the lift of 0.03 belongs to child 7.
  for (unsigned i = 0; i < 4; ++i) {
    const auto* t = dynamic_cast<const osg::MatrixTransform*>(w.perakBaseNode->getChild(4 + i));
    EXPECT_DOUBLE_EQ(t->getMatrix().getTrans().z(), lifts[i]);
  }
  const auto* zme = dynamic_cast<const osg::MatrixTransform*>(w.perakBaseNode->getChild(7));
  ASSERT_EQ(zme->getNumChildren(), 2u);
  const auto* lod = dynamic_cast<const osg::LOD*>(zme->getChild(1));
  ASSERT_NE(lod, nullptr);
  ASSERT_EQ(lod->getNumChildren(), 1u);
  EXPECT_EQ(lod->getChild(0)->getName(), "_dop-zme");
  EXPECT_FLOAT_EQ(lod->getMaxRange(0), 20);
  // the flags went through the apparatus: one transform per flag
  const auto* flags = dynamic_cast<const osg::MatrixTransform*>(w.perakBaseNode->getChild(8));
  // The transform has one unnamed child, hence the "" that ends kDriven, and the transforms made
  // from flag0 and flag1 hang below that child.
  ASSERT_EQ(flags->getNumChildren(), 1u);
  EXPECT_EQ(flags->getChild(0)->asGroup()->getNumChildren(), 2u);
  EXPECT_TRUE(flags->getMatrix().isIdentity());
}

TEST_F(BaseScene, AtNightEveryNamedNodeHasItsOwnProgramme) {
  put("tkrmode4.out", "1\n");
  parm.night = true;
  osg::ref_ptr<osg::Group> g = build();
  const Strings m = models(g.get());
  // Two building models take the place of the single one used by day, which moves "gai" from index
  // 3 to 4.
  EXPECT_EQ(Strings(m.begin(), m.begin() + 5),
            (Strings{"pkr0base", "sky", "n_bldpkr", "l_bldpkr", "gai"}));
  std::set<const osg::Program*> seen;
  for (const char* n : {"pkr0base", "perak_est0", "perak_est1", "perak_est2", "pkr_rzv_base",
                        "pkr_par_base", "pkr_box_base", "pkr_zme_base"}) {
    SCOPED_TRACE(n);
    const osg::Program* p = programOn(g.get(), n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getName(), "groundShader");
    EXPECT_EQ(p->getNumShaders(), 2u);
    // insert() reports false for a pointer already in the set, so a programme shared by two nodes
    // fails here.
    EXPECT_TRUE(seen.insert(p).second);
    EXPECT_FALSE(unlit(findNamedNode(g.get(), n)));
  }
  EXPECT_FALSE(unlit(findNamedNode(g.get(), "_all-zme")));
}

TEST_F(BaseScene, MissingNamedNodeIsNamedAndTheBuildGoesOn) {
  // Overwrites the models from SetUp; the files stay complete in number, and just these two inner
  // nodes are gone.
  writeGround({}, {"pkr_zme_base", "perak_est1"});
  parm.night = true;
  testing::internal::CaptureStdout();
  osg::ref_ptr<osg::Group> g = build();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("pkr_zme_base not found\n"), std::string::npos);
  EXPECT_NE(out.find("perak_est1 not found\n"), std::string::npos);
  EXPECT_EQ(out.find("pkr_box_base not found"), std::string::npos);
  EXPECT_EQ(w.perakBaseNode->getNumChildren(), kDriven.size());
}

TEST_F(BaseScene, OptionalModelsMayBeMissing) {
  std::remove("_kvo_data/perak0/zme_-_01/_dop-zme.ive");
  std::remove("_kvo_data/perak0/flags_01/pkr0flag.ive");
  build();
  const auto* zme = dynamic_cast<const osg::MatrixTransform*>(w.perakBaseNode->getChild(7));
  // The LOD and the flags' transform are still made, only empty, so the child indices stay the
  // same without the optional models.
  EXPECT_EQ(zme->getChild(1)->asGroup()->getNumChildren(), 0u);
  EXPECT_EQ(w.perakBaseNode->getChild(8)->asGroup()->getNumChildren(), 0u);
}

TEST_F(BaseScene, MissingRequiredModelEndsNamingIt) {
  for (const char* file : {"01__base/pkr0base.ive", "d_bld_01/d_bldpkr.ive", "zabor/zabor.ive",
                           "zme_-_01/_all-zme.ive"}) {
    SCOPED_TRACE(file);
    clear();
    writeGround({file}, {});
    // EXPECT_EXIT runs the build in a child process, so its exit does not end the test program.
    // The pattern is matched against what the child wrote to stderr.
    EXPECT_EXIT(build(), testing::ExitedWithCode(2), std::string("message 1: .*") + file);
  }
}

}  // namespace
