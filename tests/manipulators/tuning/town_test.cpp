// The scene-tuning keys on the generated town: ground, outland, sky and
// roads made by the scene builders, under switches named as the static
// scene names them.
#include <osg/ShapeDrawable>

#include <algorithm>
#include <map>
#include <memory>

#include <kvo/files.h>
#include <vorncar/TukFindNode.h>
#include "tuning_fixture.h"

using Key = osgGA::GUIEventAdapter::KeySymbol;

namespace {

class TuningTown : public TrackballTuningTest {
 protected:
  void SetUp() override {
    TrackballTuningTest::SetUp();
    const scenegen::Network net = scenegen::town();
    put("Scene000.kvo1", net.bytes());
    put("Scene000.cms", scenegen::cmsFile({}));
    put("Scene000.tas", scenegen::tasFile({}));
    // Without the scene grid, so that the roads stay in the node tree; the
    // model reads that choice when it is made.
    put("___sg.txt", "");
    model_ = std::make_unique<Kvo1MakeClass>();
    ASSERT_EQ(read(*model_, net), 0);
    model_->lawnsOn = true;
    bool done = false;
    root_ = named(new osg::Group, "StaticGroup");
    // A switch over a holder of the prebuilt group and the built part.
    auto part = [&](const char* sw, const char* group, osg::Node* built) {
      root_->addChild(namedSwitch(sw, {named(new osg::Group, "", {named(new osg::Group, group), built})}));
    };
    part("@sw001", "_vgr_001", model_->KVOmakeGr001(&done));
    part("@sw003", "_vgr_003", model_->KVOmakeGr003(&done));
    part("@sw004", "_vgr_004", model_->KVOmakeGr004(&done));
    osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
    osg::ref_ptr<osg::Node> road = model_->KVOmakeGr002(&done, marking.get(), lawn.get());
    ASSERT_TRUE(done);
    root_->addChild(namedSwitch("@sw002", {road.get()}));
    root_->addChild(namedSwitch("@sw005", {marking.get()}));
    root_->addChild(namedSwitch("@sw006", {lawn.get()}));
    tb_->setNode(root_.get());
    boxes_.clear();
  }

  // The single colours of every drawable of the geodes of a name.
  std::vector<osg::Vec4ub> colours(const std::string& name) {
    TukFindNodeAll f(name);
    root_->accept(f);
    std::vector<osg::Vec4ub> out;
    for (const auto& n : f.found)
      for (unsigned i = 0; i < n->asGeode()->getNumDrawables(); ++i)
        if (n->asGeode()->getDrawable(i)->asGeometry()) out.push_back(colourOf(n->asGeode(), i));
    return out;
  }
  osg::ShapeDrawable* sky() {
    return static_cast<osg::ShapeDrawable*>(findNamedNode(root_.get(), "geodeGr004")->asGeode()->getDrawable(0));
  }

  std::unique_ptr<Kvo1MakeClass> model_;
  osg::ref_ptr<osg::Group> root_;
};

}  // namespace

// F5 darkens every named geode by its step and the sky by 0.05; F6 takes it
// back; the white ground cannot get brighter.
TEST_F(TuningTown, LightingKeysStepEveryNamedGeode) {
  struct Row {
    const char* name;
    int step;
  };
  const Row rows[] = {{"geodeGr001", 7}, {"geodeGr002", 10}, {"geodeGr003", 25}, {"geodeGr005", 7}, {"geodeGr006", 25}};
  std::map<std::string, std::vector<osg::Vec4ub>> before;
  for (const Row& r : rows) {
    before[r.name] = colours(r.name);
    EXPECT_FALSE(before[r.name].empty()) << r.name;
  }
  const osg::Vec4 skyBefore = sky()->getColor();

  EXPECT_TRUE(press(Key::KEY_F5));
  EXPECT_TRUE(boxes_.empty());
  std::map<std::string, std::vector<osg::Vec4ub>> darker;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    darker[r.name] = colours(r.name);
    const std::vector<osg::Vec4ub>& now = darker[r.name];
    ASSERT_EQ(now.size(), before[r.name].size());
    int stepped = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      const osg::Vec4ub& b = before[r.name][i];
      const bool same = now[i] == b;
      const bool down = now[i] == osg::Vec4ub(b.r() - r.step, b.g() - r.step, b.b() - r.step, b.a());
      EXPECT_TRUE(same || down) << i;
      stepped += down;
    }
    EXPECT_GT(stepped, 0);
  }
  EXPECT_NEAR(sky()->getColor().r(), skyBefore.r() - 0.05f, 1e-6);
  EXPECT_NEAR(sky()->getColor().b(), skyBefore.b() - 0.05f, 1e-6);

  // F6 steps back what has room below its highest value; the light curbs
  // (250 against 200) and the sky (blue above 0.9) stay darker.
  EXPECT_TRUE(press(Key::KEY_F6));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<osg::Vec4ub> now = colours(r.name);
    int back = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      back += now[i] == before[r.name][i];
      EXPECT_TRUE(now[i] == before[r.name][i] || now[i] == darker[r.name][i]) << i;
    }
    EXPECT_GT(back, 0);
  }
  const std::vector<osg::Vec4ub> borders = colours("geodeGr002");
  EXPECT_GT(std::count(borders.begin(), borders.end(), osg::Vec4ub(240, 240, 240, 255)), 0);
  EXPECT_NEAR(sky()->getColor().r(), skyBefore.r() - 0.05f, 1e-6);
  // the ground quad is white: brighter would pass 255
  EXPECT_TRUE(press(Key::KEY_F6));
  EXPECT_EQ(colours("geodeGr001"), before["geodeGr001"]);
}

// The group toggles and the monochrome sky on the town's switches; the node
// list on file holds every node of the town once per path.
TEST_F(TuningTown, TogglesAndTheNodeList) {
  auto sw = [&](const char* name) { return findNamedNode(root_.get(), name)->asSwitch(); };
  for (const auto& [key, name] : {std::pair<int, const char*>{Key::KEY_F8, "@sw005"}, {Key::KEY_F9, "@sw002"}}) {
    EXPECT_TRUE(press(key));
    EXPECT_TRUE(sw(name)->getValue(0)) << name;
    EXPECT_TRUE(press(key));
    EXPECT_FALSE(sw(name)->getValue(0)) << name;
  }
  // no buildings in this scene: F10 finds nothing and says nothing
  EXPECT_TRUE(press(Key::KEY_F10));
  sw("@sw004")->setAllChildrenOff();
  EXPECT_FALSE(press('R'));
  EXPECT_TRUE(sw("@sw004")->getValue(0));
  EXPECT_TRUE(press('T'));
  EXPECT_TRUE(boxes_.size() == 1 && boxes_[0] == "Not _vgr_013");

  boxes_.clear();
  EXPECT_TRUE(press('N'));
  EXPECT_TRUE(press('W'));
  TukGetAllNodes all("");
  root_->accept(all);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Number of nodes=" + std::to_string(all.found.size()));
  std::string written;
  ASSERT_TRUE(kvo::readFile(path("_-_tbman.txt"), written));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), static_cast<long>(all.found.size()));
  EXPECT_EQ(written.substr(0, 40), "---> node number=     1,  name=<StaticGr");
}
