// The trackball's scene-tuning keys on small scene graphs that hold the
// named nodes they look for.
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/TexEnv>
#include <osg/Texture2D>
#include <osgDB/WriteFile>
#include <osgUtil/Version>

#include <unistd.h>

#include <kvo/files.h>
#include "trackball/TrackballModule.h"
#include "tuning/TrackballTuning.h"
#include "tuning_fixture.h"

using Strings = std::vector<std::string>;
using Key = osgGA::GUIEventAdapter::KeySymbol;

namespace {

osg::Geode* skyGeode(const osg::Vec4& colour) {
  auto* geode = new osg::Geode;
  geode->setName("geodeGr004");
  auto* sky = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 10.f));
  sky->setColor(colour);
  geode->addDrawable(sky);
  return geode;
}

osg::Vec4 skyColour(const osg::Geode* g) {
  return static_cast<const osg::ShapeDrawable*>(g->getDrawable(0))->getColor();
}

// A drawable that is no geometry.
struct Plain : osg::Drawable {
  void drawImplementation(osg::RenderInfo&) const override {}
};

bool sameColour(const osg::Vec4ub& a, const osg::Vec4ub& b) { return a == b; }

}  // namespace

// Colour steps of one call: the single colour of each drawable moves by the
// step until a channel would leave the bounds; a geode with several
// drawables is tested as a whole first.
TEST_F(TrackballTuningTest, GeodeColourStepsStopAtTheBounds) {
  using C = osg::Vec4ub;
  struct Case {
    const char* what;
    int mode;
    unsigned char step, lowest, highest;
    std::vector<C> before, after;
  };
  const Case cases[] = {
      {"border darker", 1, 10, 1, 200, {C(20, 20, 20, 7)}, {C(10, 10, 10, 7)}},
      {"border at its floor", 1, 10, 1, 200, {C(10, 10, 10, 7)}, {C(10, 10, 10, 7)}},
      {"ground brighter past 255", 2, 7, 5, 255, {C(250, 200, 100, 255)}, {C(250, 200, 100, 255)}},
      {"ground brighter", 2, 7, 5, 255, {C(240, 200, 100, 255)}, {C(247, 207, 107, 255)}},
      // one drawable at the floor: the whole geode waits
      {"pre-test fails", 1, 10, 1, 200, {C(50, 50, 50, 255), C(1, 90, 90, 255)}, {C(50, 50, 50, 255), C(1, 90, 90, 255)}},
      // all above lowest but the second would fall below it: the first stays changed
      {"stops mid-geode", 1, 10, 5, 200, {C(50, 50, 50, 255), C(12, 90, 90, 255), C(90, 90, 90, 255)},
       {C(40, 40, 40, 255), C(12, 90, 90, 255), C(90, 90, 90, 255)}},
      {"all drawables", 2, 25, 11, 255, {C(100, 110, 120, 1), C(0, 0, 0, 2)}, {C(125, 135, 145, 1), C(25, 25, 25, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    osg::ref_ptr<osg::Geode> g = colourGeode("geodeGr002", c.before);
    tb_->setNode(named(new osg::Group, "root", {g.get()}));
    EXPECT_TRUE(tb_->TBgeodeColorIntens(false, c.mode, c.step, c.lowest, c.highest, "geodeGr002"));
    for (unsigned i = 0; i < c.after.size(); ++i) EXPECT_TRUE(sameColour(colourOf(g.get(), i), c.after[i])) << i;
    EXPECT_EQ(g->getDrawable(0)->asGeometry()->getColorBinding(), osg::Array::BIND_OVERALL);
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(tb_->TBgeodeColorIntens(false, 1, 10, 1, 200, "geodeGr009")) << "no such geode";
}

// A geode with several drawables changes only when all have one colour with
// room to move; drawables that are no geometries are passed over; verbose
// calls report every change with the running bounds of the geode.
TEST_F(TrackballTuningTest, GeodeColourPassesOverAndReportsWhenVerbose) {
  osg::ref_ptr<osg::Vec4ubArray> two = new osg::Vec4ubArray;
  two->push_back(osg::Vec4ub(9, 9, 9, 9));
  two->push_back(osg::Vec4ub(9, 9, 9, 9));
  osg::ref_ptr<osg::Geometry> many = new osg::Geometry;
  many->setColorArray(two.get(), osg::Array::BIND_PER_VERTEX);

  osg::ref_ptr<osg::Geode> refused = colourGeode("geodeGr001", {osg::Vec4ub(30, 40, 50, 255), osg::Vec4ub(60, 70, 80, 255)});
  refused->insertChild(1, many.get());
  osg::ref_ptr<osg::Geode> alone = colourGeode("geodeGr001", {});
  alone->addDrawable(many.get());
  osg::ref_ptr<osg::Geode> mixed = colourGeode("geodeGr001", {osg::Vec4ub(30, 40, 50, 255), osg::Vec4ub(60, 70, 80, 6)});
  mixed->insertChild(1, new Plain);
  tb_->setNode(named(new osg::Group, "root", {refused.get(), alone.get(), mixed.get()}));
  EXPECT_TRUE(tb_->TBgeodeColorIntens(true, 1, 7, 5, 255, "geodeGr001"));
  EXPECT_TRUE(sameColour(colourOf(refused.get(), 0), osg::Vec4ub(30, 40, 50, 255)));
  EXPECT_EQ(two->size(), 2u);
  EXPECT_EQ(many->getColorArray(), two.get());
  EXPECT_TRUE(sameColour(colourOf(mixed.get(), 0), osg::Vec4ub(23, 33, 43, 255)));
  EXPECT_TRUE(sameColour(colourOf(mixed.get(), 2), osg::Vec4ub(53, 63, 73, 6)));
  EXPECT_EQ(boxes_, (Strings{"TBman: Number_in_Nodelist=3 GeodeNumber=0 kolColorArrays=1    c1=23 c2=33 c3=43   "
                             "c_min=23 c_max=43",
                             "TBman: Number_in_Nodelist=3 GeodeNumber=2 kolColorArrays=1    c1=53 c2=63 c3=73   "
                             "c_min=23 c_max=73"}));
  // an empty geode ends the pass: the geode after it keeps its colour
  osg::ref_ptr<osg::Geode> after = colourGeode("geodeGr001", {osg::Vec4ub(30, 40, 50, 255)});
  tb_->setNode(named(new osg::Group, "root", {colourGeode("geodeGr001", {}), after.get()}));
  EXPECT_TRUE(tb_->TBgeodeColorIntens(false, 1, 7, 5, 255, "geodeGr001"));
  EXPECT_TRUE(sameColour(colourOf(after.get(), 0), osg::Vec4ub(30, 40, 50, 255)));
}

// F5 and F6 on the sky: steps of 0.05 within 0.1..0.9, none after F7; the
// sky's node must hold a shape drawable.
TEST_F(TrackballTuningTest, SkyStepsAndTheNightSky) {
  osg::ref_ptr<osg::Geode> sky = skyGeode(osg::Vec4(0.5f, 0.6f, 0.12f, 0.3f));
  tb_->setNode(named(new osg::Group, "root", {sky.get()}));
  EXPECT_TRUE(press(Key::KEY_F5));
  EXPECT_NEAR(skyColour(sky.get()).b(), 0.07f, 1e-6);
  EXPECT_EQ(skyColour(sky.get()).a(), 1.0f);
  EXPECT_TRUE(press(Key::KEY_F5)) << "0.07 is at most 0.1: no change";
  EXPECT_NEAR(skyColour(sky.get()).r(), 0.45f, 1e-6);
  EXPECT_TRUE(press(Key::KEY_F6));
  EXPECT_NEAR(skyColour(sky.get()).r(), 0.5f, 1e-6);

  // F7 without the stars image fails and leaves the sky as it is
  EXPECT_FALSE(press(Key::KEY_F7));
  EXPECT_EQ(boxes_, (Strings{"Warning! Program cannot find image file <_kvo_texu/stars01.bmp>."}));
  EXPECT_FALSE(kvo01man::TrackballModule::instance().nightSky);

  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
  ASSERT_TRUE(kvo::makeDirs(path("_kvo_texu")));
  ASSERT_TRUE(osgDB::writeImageFile(*img, path("_kvo_texu/stars01.bmp")));
  EXPECT_TRUE(press(Key::KEY_F7));
  EXPECT_EQ(skyColour(sky.get()), osg::Vec4(1, 1, 1, 1));
  const osg::StateSet* ss = sky->getStateSet();
  ASSERT_NE(ss, nullptr);
  auto* tex = dynamic_cast<const osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_NE(tex, nullptr);
  EXPECT_NE(tex->getImage(), nullptr);
  EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP);
  EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
  EXPECT_EQ(ss->getMode(GL_BLEND), osg::StateAttribute::ON);
  EXPECT_EQ(dynamic_cast<const osg::TexEnv*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXENV))->getMode(),
            osg::TexEnv::MODULATE);
  EXPECT_TRUE(press(Key::KEY_F5));
  EXPECT_EQ(skyColour(sky.get()), osg::Vec4(1, 1, 1, 1)) << "the night sky keeps its colour";

  // the sky name on something else than a shape drawable's geode
  struct Case {
    osg::Node* sky;
    Strings boxes;
  };
  osg::ref_ptr<osg::Geode> geometrySky = colourGeode("geodeGr004", {osg::Vec4ub(1, 2, 3, 4)});
  osg::ref_ptr<osg::Group> groupSky = named(new osg::Group, "geodeGr004");
  for (const Case& c : {Case{nullptr, {"TBskyColorIntens: Empty node", "TBskyMaxColorIntens: Empty node"}},
                        Case{geometrySky.get(),
                             {"TBskyColorIntens: BAD sky ShapeDrawable", "TBskyMaxColorIntens: BAD sky ShapeDrawable"}},
                        Case{groupSky.get(),
                             {"TBskyColorIntens: BAD sky ShapeDrawable", "TBskyMaxColorIntens: BAD sky ShapeDrawable"}}}) {
    kvo01man::TrackballModule::instance().nightSky = false;
    osg::ref_ptr<osg::Group> root = named(new osg::Group, "root");
    if (c.sky) root->addChild(c.sky);
    tb_->setNode(root.get());
    boxes_.clear();
    EXPECT_FALSE(tb_->TBskyColorIntens(1, 0.05f, 0.1f, 0.9f));
    EXPECT_FALSE(tb_->TBskyMaxColorIntens());
    EXPECT_EQ(boxes_, c.boxes);
  }
  EXPECT_TRUE(sameColour(colourOf(geometrySky.get(), 0), osg::Vec4ub(1, 2, 3, 4)));
  // nor does the night sky take such a sky
  tb_->setNode(named(new osg::Group, "root", {geometrySky.get()}));
  boxes_.clear();
  EXPECT_FALSE(press(Key::KEY_F7));
  EXPECT_EQ(boxes_, (Strings{"TBskyMaxColorIntens: BAD sky ShapeDrawable"}));
  EXPECT_EQ(geometrySky->getStateSet(), nullptr);
  EXPECT_FALSE(kvo01man::TrackballModule::instance().nightSky);
}

// F8 to F10: the first press shows the group even when it is shown, the
// second hides it; a node of the name that is no switch is reported and
// left alone.
TEST_F(TrackballTuningTest, GroupTogglesAndTheirSwitchKinds) {
  struct Row {
    int key;
    const char* name;
    osg::observer_ptr<osg::Switch> kvo01man::TrackballModule::*remembered;
  };
  for (const Row& r : {Row{Key::KEY_F8, "@sw005", &kvo01man::TrackballModule::roadLinesSwitch},
                       Row{Key::KEY_F9, "@sw002", &kvo01man::TrackballModule::bordersSwitch},
                       Row{Key::KEY_F10, "@sw007", &kvo01man::TrackballModule::buildingsSwitch}}) {
    SCOPED_TRACE(r.name);
    osg::ref_ptr<osg::Switch> sw = namedSwitch(r.name, {new osg::Group, new osg::Group});
    sw->setValue(0, true);
    sw->setValue(1, false);
    tb_->setNode(named(new osg::Group, "root", {sw.get()}));
    EXPECT_TRUE(press(r.key));
    EXPECT_TRUE(sw->getValue(0));
    EXPECT_EQ((kvo01man::TrackballModule::instance().*r.remembered).get(), sw.get());
    EXPECT_TRUE(press(r.key));
    EXPECT_FALSE(sw->getValue(0));
    EXPECT_FALSE(sw->getValue(1)) << "only child 0";
    EXPECT_TRUE(press(r.key));
    EXPECT_TRUE(sw->getValue(0));

    // a group under the name: reported, nothing changes
    osg::ref_ptr<osg::Group> impostor = named(new osg::Group, r.name, {new osg::Group});
    tb_->setNode(named(new osg::Group, "root", {impostor.get()}));
    boxes_.clear();
    EXPECT_TRUE(press(r.key));
    EXPECT_EQ(boxes_, (Strings{std::string("Node <") + r.name + "> is not a switch; the key does nothing."}));
    // none at all: nothing happens
    tb_->setNode(named(new osg::Group, "root"));
    boxes_.clear();
    EXPECT_TRUE(press(r.key));
    EXPECT_TRUE(boxes_.empty());
  }
}

// The help-off flag: F1 shows the placeholder, F8 to F12, G, W and N are
// taken without effect, while the colour keys still work.
TEST_F(TrackballTuningTest, HelpOffFlagSilencesTheDeveloperKeys) {
  osg::ref_ptr<osg::Switch> sw = namedSwitch("@sw005", {new osg::Group});
  sw->setValue(0, false);
  osg::ref_ptr<osg::Geode> border = colourGeode("geodeGr002", {osg::Vec4ub(20, 20, 20, 255)});
  tb_->setNode(named(new osg::Group, "root", {sw.get(), border.get()}));

  EXPECT_TRUE(press(Key::KEY_F1));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(titles_[0], "Автотренажер: помощь для режима TrackBall");
  EXPECT_NE(boxes_[0].find("\nF8 -test switch Off-On road lines (group 005)"), std::string::npos);
  EXPECT_EQ(boxes_[0].rfind("\n<V>-display OSG version number"), boxes_[0].size() - 31);

  // the culling object without a scene has nothing to show or remove
  EXPECT_TRUE(press(Key::KEY_F12));
  EXPECT_TRUE(press(Key::KEY_F11));

  setHelpOff(true);
  boxes_.clear();
  EXPECT_TRUE(press(Key::KEY_F1));
  EXPECT_EQ(boxes_, (Strings{"\n\n\n   Заготовка для Help \n\n\n"}));
  boxes_.clear();
  for (int key : {int(Key::KEY_F8), int(Key::KEY_F9), int(Key::KEY_F10), int(Key::KEY_F11), int(Key::KEY_F12),
                  int('G'), int('W'), int('N')})
    EXPECT_TRUE(press(key)) << key;
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(questions_, 0);
  EXPECT_FALSE(sw->getValue(0));
  EXPECT_FALSE(kvo::fileExists(path("_-_tbman.txt")));
  EXPECT_TRUE(press(Key::KEY_F5));
  EXPECT_TRUE(sameColour(colourOf(border.get(), 0), osg::Vec4ub(10, 10, 10, 255)));
  EXPECT_EQ(boxes_, (Strings{"TBskyColorIntens: Empty node"}));
  boxes_.clear();
  EXPECT_TRUE(press('V'));
  EXPECT_EQ(boxes_, (Strings{std::string("OSG version number=<") + osgUtilGetVersion() + ">"}));
  // keys of no row are left to others
  EXPECT_FALSE(press('q'));
  EXPECT_TRUE(press(Key::KEY_F2));
}

// G answered no at node 3 of 10 asks no more and counts all ten; W writes
// the list whole; N counts.
TEST_F(TrackballTuningTest, NodeListKeys) {
  osg::ref_ptr<osg::Group> root = named(new osg::Group, "root");
  osg::Group* g = root.get();
  for (int i = 1; i < 9; ++i) {
    auto* child = named(new osg::Group, "n" + std::to_string(i));
    g->addChild(child);
    g = child;
  }
  g->addChild(colourGeode(std::string(300, 'x'), {}));
  tb_->setNode(root.get());

  answers_ = {1, 1, 0};
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(press('G'));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(questions_, 3);
  EXPECT_EQ(boxes_, (Strings{"Node number=1\nContinue?", "Node number=2\nContinue?", "Node number=3\nContinue?",
                             "Total number of nodes on the list=10"}));
  EXPECT_EQ(out, "\n\n****** node name=<root> ******\n\n\n\n****** node name=<n1> ******\n\n"
                 "\n\n****** node name=<n2> ******\n\n");

  boxes_.clear();
  EXPECT_TRUE(press('N'));
  EXPECT_TRUE(press('W'));
  EXPECT_EQ(boxes_, (Strings{"Number of nodes=10", "File <_-_tbman.txt> is written."}));
  std::string written;
  ASSERT_TRUE(kvo::readFile(path("_-_tbman.txt"), written));
  std::string expected = "---> node number=     1,  name=<root>\n";
  for (int i = 1; i < 9; ++i) expected += "---> node number=     " + std::to_string(i + 1) + ",  name=<n" + std::to_string(i) + ">\n";
  expected += "---> node number=    10,  name=<" + std::string(300, 'x') + ">\n";
  EXPECT_EQ(written, expected);

  // a folder in the file's place: reported, nothing written
  ASSERT_TRUE(kvo::makeDirs(path("sub/_-_tbman.txt")));
  ASSERT_EQ(::chdir(path("sub").c_str()), 0);
  boxes_.clear();
  EXPECT_TRUE(press('W'));
  EXPECT_EQ(boxes_, (Strings{"Cannot open for writing file <_-_tbman.txt>"}));
}

// R, T and Y switch the switch two levels above the sky variant all on or
// all off and leave the key to later handlers; a missing variant takes the
// key; no switch there is reported.
TEST_F(TrackballTuningTest, SkyVariantsSwitchTheirGrandparent) {
  struct Row {
    int key;
    const char* name;
  };
  for (const Row& r : {Row{'R', "_vgr_004"}, Row{'T', "_vgr_013"}, Row{'Y', "_vgr_014"}}) {
    const int key = r.key;
    const char* name = r.name;
    SCOPED_TRACE(name);
    osg::ref_ptr<osg::Switch> sw = namedSwitch("@sw", {named(new osg::Group, "inner", {named(new osg::Group, name)}),
                                                       new osg::Group});
    sw->setValue(0, false);
    sw->setValue(1, true);
    tb_->setNode(named(new osg::Group, "root", {sw.get()}));
    EXPECT_FALSE(press(key));
    EXPECT_TRUE(sw->getValue(0) && sw->getValue(1));
    EXPECT_FALSE(press(key));
    EXPECT_FALSE(sw->getValue(0) || sw->getValue(1));

    tb_->setNode(named(new osg::Group, "root", {named(new osg::Group, "inner", {named(new osg::Group, name)})}));
    boxes_.clear();
    EXPECT_TRUE(press(key));
    EXPECT_EQ(boxes_, (Strings{std::string("Node <") + name + "> has no switch two levels above; the key does nothing."}));
    tb_->setNode(named(new osg::Group, name));
    boxes_.clear();
    EXPECT_TRUE(press(key));
    EXPECT_EQ(boxes_, (Strings{std::string("Node <") + name + "> has no switch two levels above; the key does nothing."}));
    tb_->setNode(named(new osg::Group, "root"));
    boxes_.clear();
    EXPECT_TRUE(press(key));
    EXPECT_EQ(boxes_, (Strings{std::string("Not ") + name}));
  }
}

// > and <: lights on switches the off-switch off and the on-switch on, < the
// reverse; only > reports a missing switch; a non-switch stops both.
TEST_F(TrackballTuningTest, BuildingLights) {
  osg::ref_ptr<osg::Switch> off = namedSwitch("-bld-light-off", {new osg::Group, new osg::Group});
  osg::ref_ptr<osg::Switch> on = namedSwitch("-bld-light-on", {new osg::Group});
  off->setAllChildrenOn();
  on->setAllChildrenOff();
  tb_->setNode(named(new osg::Group, "root", {off.get(), on.get()}));
  EXPECT_TRUE(press('>'));
  EXPECT_FALSE(off->getValue(0) || off->getValue(1));
  EXPECT_TRUE(on->getValue(0));
  EXPECT_TRUE(press('<'));
  EXPECT_TRUE(off->getValue(0) && off->getValue(1));
  EXPECT_FALSE(on->getValue(0));
  EXPECT_TRUE(boxes_.empty());

  tb_->setNode(named(new osg::Group, "root", {on.get()}));
  EXPECT_TRUE(press('<'));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(press('>'));
  EXPECT_EQ(boxes_, (Strings{"-bld-light-off node not found..."}));
  EXPECT_TRUE(on->getValue(0));

  boxes_.clear();
  tb_->setNode(named(new osg::Group, "root", {named(new osg::Group, "-bld-light-off"), on.get()}));
  EXPECT_TRUE(press('<'));
  EXPECT_EQ(boxes_, (Strings{"Node <-bld-light-off> is not a switch; the key does nothing."}));
  EXPECT_TRUE(on->getValue(0)) << "the good switch is left as well";
}

// F3 puts the marker model under every parent of the ground group; F4
// recolours the borders.
TEST_F(TrackballTuningTest, MarkerModelAndBorderColours) {
  osg::ref_ptr<osg::Group> ground = named(new osg::Group, "_vgr_001");
  osg::ref_ptr<osg::Group> a = named(new osg::Group, "a", {ground.get()});
  osg::ref_ptr<osg::Group> b = named(new osg::Group, "b", {ground.get()});
  tb_->setNode(named(new osg::Group, "root", {a.get(), b.get()}));
  EXPECT_TRUE(press(Key::KEY_F3));
  EXPECT_EQ(boxes_, (Strings{"^^^ kvo01mark.ive"}));
  EXPECT_EQ(a->getNumChildren(), 1u);

  ASSERT_TRUE(kvo::makeDirs(path("_kvo_data")));
  ASSERT_TRUE(osgDB::writeNodeFile(*colourGeode("m", {osg::Vec4ub(1, 1, 1, 1)}), path("_kvo_data/kvo01mark.ive")));
  boxes_.clear();
  EXPECT_TRUE(press(Key::KEY_F3));
  EXPECT_TRUE(boxes_.empty());
  for (osg::Group* parent : {a.get(), b.get()}) {
    ASSERT_EQ(parent->getNumChildren(), 2u);
    auto* mt = dynamic_cast<osg::MatrixTransform*>(parent->getChild(1));
    ASSERT_NE(mt, nullptr);
    EXPECT_TRUE(mt->getMatrix().isIdentity());
    EXPECT_EQ(mt->getChild(0)->getName(), "kvo01mark");
  }
  tb_->setNode(a.get());
  boxes_.clear();
  EXPECT_TRUE(press(Key::KEY_F4));
  EXPECT_EQ(boxes_, (Strings{"Not geodeGr002"}));

  osg::ref_ptr<osg::Geode> border = colourGeode("geodeGr002", {osg::Vec4ub(1, 1, 1, 1), osg::Vec4ub(2, 2, 2, 2),
                                                               osg::Vec4ub(3, 3, 3, 3)});
  border->insertChild(1, new Plain);
  tb_->setNode(border.get());
  EXPECT_TRUE(press(Key::KEY_F4));
  EXPECT_TRUE(sameColour(colourOf(border.get(), 0), osg::Vec4ub(50, 100, 200, 255)));
  EXPECT_TRUE(sameColour(colourOf(border.get(), 2), osg::Vec4ub(200, 100, 50, 255)));
  EXPECT_TRUE(sameColour(colourOf(border.get(), 3), osg::Vec4ub(200, 100, 50, 255)));
  EXPECT_EQ(border->getDrawable(2)->asGeometry()->getColorBinding(), osg::Array::BIND_OVERALL);
}

// The image state set of a missing file warns and has a texture without an
// image.
TEST_F(TrackballTuningTest, ImageStateSetOfAMissingFile) {
  bool ok = true;
  osg::ref_ptr<osg::StateSet> ss = kvo01man::imageStateSet(&ok, "none.bmp");
  EXPECT_FALSE(ok);
  EXPECT_EQ(boxes_, (Strings{"Warning! Program cannot find image file <none.bmp>."}));
  auto* tex = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getImage(), nullptr);
}
