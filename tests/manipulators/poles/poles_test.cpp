// The z and Z keys of the trackball on generated crossing files: which
// poles and models each kind of record places, where, and what stops it.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>
#include <vorncar/TukFindNode.h>

#include <manipulators/KVO_tb_MAN.h>

#include "man_fixture.h"

using namespace mantest;

namespace {

// SetUp writes one file for each path here, and the tests expect a model's stem as the node's
// name. For the sign bytes tried below, sign n is entry 5 + n: 1 gives zn_4_14, 4 gives zn_2_32, 7
// gives zn_2_31.
const char* const kModels[] = {
    "_kvo_data/03svet_ive/03svet_front.ive", "_kvo_data/03svet_ive/03svet_back.ive",
    "_kvo_data/03svet_ive/zsvet2.ive",       "_kvo_data/03svet_ive/psvet.ive",
    "_kvo_data/03svet_ive/pstolb.ive",       "_kvo_data/zn_2_5.ive",
    "_kvo_data/zn_4_14.ive",                 "_kvo_data/zn_4_15.ive",
    "_kvo_data/zn_4_16.ive",                 "_kvo_data/zn_2_32.ive",
    "_kvo_data/zn_2_33.ive",                 "_kvo_data/zn_2_4.ive",
    "_kvo_data/zn_2_31.ive",                 "_kvo_data/zn_5_191.ive",
    "_kvo_data/zn_5_192.ive"};

// One 260-byte crossing record, little-endian.
struct Record {
  // Starts all zero, so a part whose flag byte a test does not set is absent.
  std::array<unsigned char, 260> bytes{};
  // Copies the float in the host's byte order and returns the record for chaining. The index is
  // unchecked: offset + 4 must not pass 260.
  Record& f(int offset, float v) {
    std::memcpy(&bytes[offset], &v, sizeof v);
    return *this;
  }
  // Keeps the low eight bits only, so 0xF7 is stored as a byte that reads as -9 when signed.
  Record& b(int offset, int v) {
    bytes[offset] = static_cast<unsigned char>(v);
    return *this;
  }
};

// A record at the main pole (10, 20, 5) with heading 30.
Record crossing(int kind) { return Record().b(88, kind).f(84, 30).f(92, 10).f(96, 20).f(100, 5); }

// OSG multiplies row vectors from the left, so the model first turns about its own origin and then
// moves. With place(90, 10, 20, 5) the point (1, 0, 0) goes to (0, 1, 0) and ends at (10, 21, 5).
osg::Matrixd place(double h, double x, double y, double z) {
  return osg::Matrixd::rotate(osg::DegreesToRadians(h), osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(x, y, z);
}

// The tolerance is absolute and per element. It absorbs the rounding between the record's floats
// and the doubles used here.
bool nearly(const osg::Matrixd& a, const osg::Matrixd& b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (std::abs(a(i, j) - b(i, j)) > 1e-4) return false;
    }
  }
  return true;
}

// What one child of the ground group is: a pole of a colour at a point, a
// named model transform, or a transform holding an empty node ("").
struct Placed {
  std::string model;  // file stem, "" for an empty node, "pole" for a pole
  osg::Matrixd matrix;
  osg::Vec4 colour;
  // Compared with the cylinder's centre, not its foot.
  osg::Vec3 base;
};

Placed model(const std::string& stem, const osg::Matrixd& m) { return {stem, m, {}, {}}; }
// Half the cylinder's height of 80 is 40, so a centre at z = 40 makes the pole stand from 0 to 80
// whatever the record's own z is.
Placed pole(float x, float y, float r, float g, float b) {
  return {"pole", osg::Matrixd(), osg::Vec4(r, g, b, 1), osg::Vec3(x, y, 40)};
}

// Each test writes a crossing file, presses a key on the trackball and compares the children that
// ground_ has gained. boxes_ holds the messages raised meanwhile; a failing key shows up there,
// not in the handler's return value.
class PolesTest : public ManTest {
 protected:
  void SetUp() override {
    ManTest::SetUp();
    // Every model a geode named after its file.
    for (const char* file : kModels) {
      std::filesystem::create_directories(std::filesystem::path(path(file)).parent_path());
      osg::ref_ptr<osg::Geode> g = new osg::Geode;
      g->setName(std::filesystem::path(file).stem().string());
      // A failure here leaves SetUp before the scene exists. GoogleTest then skips the test body,
      // so the null pointers are not used.
      ASSERT_TRUE(osgDB::writeNodeFile(*g, path(file)));
    }
    root_ = new osg::Group;
    ground_ = new osg::Group;
    // The handler finds the ground by this marker's name and adds its nodes to the marker's
    // parent. The marker stays child 0, which is why the counts below add one and clean-ups start
    // at index 1.
    ground_->addChild(new osg::Group);
    ground_->getChild(0)->setName("_vgr_001");
    root_->addChild(ground_.get());
    tb_ = new KVO_tb_MAN;
    tb_->setNode(root_.get());
  }

  // Opening truncates the file, so each call replaces the records before it, and the stream closes
  // on return, before any key is pressed. The filler is 0x01, not zero: a tail wrongly taken for a
  // record would have kind 1 and place visible nodes.
  void write(const std::vector<Record>& records, int extraBytes = 0, const char* file = "aux_file.x02") {
    std::ofstream out(path(file), std::ios::binary);
    for (const Record& r : records) out.write(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    out << std::string(extraBytes, '\x01');
  }
  bool press(char k) { return tb_->handle(*key(k), aa_); }

  // The ground group's children after the "_vgr_001" node, compared.
  void expectPlaced(const std::vector<Placed>& want) {
    // The list must be in the order of placing, since children are compared by index.
    ASSERT_EQ(ground_->getNumChildren(), want.size() + 1);
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      auto* mt = dynamic_cast<osg::MatrixTransform*>(ground_->getChild(i + 1));
      ASSERT_NE(mt, nullptr);
      ASSERT_EQ(mt->getNumChildren(), 1u);
      const Placed& w = want[i];
      if (w.model == "pole") {
        // The name sits on the geode here, but on the transform for models. That decides what 'Z'
        // leaves behind: a pole loses its geode and keeps an empty transform, while a model goes
        // as a whole.
        EXPECT_EQ(mt->getName(), "");
        EXPECT_TRUE(mt->getMatrix().isIdentity());
        auto* geode = dynamic_cast<osg::Geode*>(mt->getChild(0));
        ASSERT_NE(geode, nullptr);
        EXPECT_EQ(geode->getName(), "tuk_test_stolbik");
        auto* shape = dynamic_cast<osg::ShapeDrawable*>(geode->getDrawable(0));
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->getColor(), w.colour);
        auto* cylinder = dynamic_cast<const osg::Cylinder*>(shape->getShape());
        ASSERT_NE(cylinder, nullptr);
        EXPECT_EQ(cylinder->getCenter(), w.base);
        EXPECT_FLOAT_EQ(cylinder->getRadius(), 0.2f);
        EXPECT_FLOAT_EQ(cylinder->getHeight(), 80.0f);
        continue;
      }
      EXPECT_EQ(mt->getName(), "tuk_test_stolbik");
      EXPECT_TRUE(nearly(mt->getMatrix(), w.matrix));
      const osg::Node* child = mt->getChild(0);
      if (w.model.empty()) {
        // A geode could stand here for a model that was loaded, so the class name is checked as
        // well.
        EXPECT_EQ(child->asGroup(), nullptr);
        EXPECT_STREQ(child->className(), "Node");
      } else {
        EXPECT_EQ(child->getName(), w.model);
      }
    }
  }

  osg::ref_ptr<osg::Group> root_, ground_;
  osg::ref_ptr<KVO_tb_MAN> tb_;
};

TEST_F(PolesTest, TrafficLightCrossingWithEveryPart) {
  Record r = crossing(1);
  // Flag bytes 116, 117 and 120 go with the headings at 108, 112 and 124. All three lights hang at
  // the main pole.
  r.b(116, 1).f(108, 90).b(117, 1).f(112, 270).b(120, 1).f(124, 180);
  // Flag 128 adds a separate mast at (30, 40, 0.5) with a light on it. The light's offset (4, 0,
  // 6) turns with its heading of 45, so it ends near (32.83, 42.83, 6.5).
  r.b(128, 1).f(132, 4).f(136, 0).f(140, 6).f(144, 30).f(148, 40).f(152, 0.5f).f(156, 45);
  // Flag 160 adds a post at (50, 60). The float at 180 is the height of pstolb, the one at 172
  // that of the psvet on it, and 176 turns only the latter.
  r.b(160, 1).f(164, 50).f(168, 60).f(172, 2.5f).f(176, 135).f(180, 0.25f);
  // The first psvet (height 184, heading 188) has no flag; the second depends on byte 192.
  r.f(184, 2.2f).f(188, 15).b(192, 1).f(196, 195).f(200, 2.4f);
  write({r});
  EXPECT_TRUE(press('z'));
  expectPlaced({
      pole(10, 20, 0, 1, 0),
      model("03svet_front", place(90, 10, 20, 5)),
      model("03svet_back", place(270, 10, 20, 5)),
      model("03svet_front", place(180, 10, 20, 5)),
      model("zsvet2", place(30, 30, 40, 0.5)),
      model("03svet_front", osg::Matrixd::translate(4, 0, 6) * place(45, 30, 40, 0.5)),
      model("psvet", place(15, 10, 20, 2.2)),
      model("psvet", place(195, 10, 20, 2.4)),
      model("pstolb", osg::Matrixd::translate(50, 60, 0.25)),
      model("psvet", place(135, 50, 60, 2.5)),
  });
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PolesTest, EachRecordKindPlacesItsOwnNodes) {
  struct Case {
    const char* what;
    Record record;
    std::vector<Placed> placed;
  };
  // The back light gets its model when flag 116 is set too, as in the test above; alone it leaves
  // an empty node. Kind 0 places nothing by itself, which isolates the extra signs. Sign 9 still
  // gives a pole, but 0xF7 gives nothing, so the byte has to be read as signed. Sign heights are
  // fixed at 1.5 and 2.5, not taken from the record's z of 5.
  const Case cases[] = {
      {"kind 1 with only the back light: an invisible transform",
       crossing(1).b(117, 1).f(112, 270).f(184, 2).f(188, 15),
       {pole(10, 20, 0, 1, 0), model("", place(270, 10, 20, 5)), model("psvet", place(15, 10, 20, 2))}},
      {"kind 2: a red pole and its sign", crossing(2),
       {pole(10, 20, 1, 0, 0), model("zn_2_5", place(30, 10, 20, 1.5))}},
      {"extra sign 1", crossing(0).b(240, 1).f(244, -5).f(248, 7),
       {pole(-5, 7, 1, 1, 0), model("zn_4_14", place(30, -5, 7, 2.5))}},
      {"extra sign 7", crossing(0).b(240, 7).f(244, -5).f(248, 7),
       {pole(-5, 7, 1, 1, 0), model("zn_2_31", place(30, -5, 7, 2.5))}},
      {"sign byte 9: a yellow pole and an invisible transform", crossing(0).b(240, 9).f(244, -5).f(248, 7),
       {pole(-5, 7, 1, 1, 0), model("", place(30, -5, 7, 2.5))}},
      {"a negative sign byte places nothing", crossing(0).b(240, 0xF7), {}},
      {"an extra sign comes before the red pole of kind 2", crossing(2).b(240, 4).f(244, 1).f(248, 2),
       {pole(1, 2, 1, 1, 0), model("zn_2_32", place(30, 1, 2, 2.5)), pole(10, 20, 1, 0, 0),
        model("zn_2_5", place(30, 10, 20, 1.5))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps the marker. On the first pass the count is 0 and nothing is removed.
    ground_->removeChildren(1, ground_->getNumChildren() - 1);
    write({c.record});
    EXPECT_TRUE(press('z'));
    expectPlaced(c.placed);
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(PolesTest, CrossingSignsOfAKindZeroRecord) {
  write({crossing(0).b(204, 1).f(208, 100).f(212, 200).f(224, 110).f(228, 210)});
  EXPECT_TRUE(press('z'));
  ASSERT_EQ(ground_->getNumChildren(), 4u);
  // The reference keeps the transform alive once the ground group lets go of it, so that
  // expectPlaced can check the poles alone.
  osg::ref_ptr<osg::MatrixTransform> pos = dynamic_cast<osg::MatrixTransform*>(ground_->getChild(3));
  ASSERT_TRUE(pos.valid());
  // The two poles, then one identity transform holding the four signs.
  ground_->removeChild(pos.get());
  expectPlaced({pole(100, 200, 0, 1, 1), pole(110, 210, 0, 0, 1)});
  EXPECT_EQ(pos->getName(), "tuk_test_stolbik");
  EXPECT_TRUE(pos->getMatrix().isIdentity());
  ASSERT_EQ(pos->getNumChildren(), 4u);
  // Each pole carries both signs back to back, at headings 30 and 30 + 180 = 210. The second pole
  // swaps the two models.
  const Placed signs[] = {model("zn_5_191", place(30, 100, 200, 2)), model("zn_5_192", place(210, 100, 200, 2)),
                          model("zn_5_191", place(210, 110, 210, 2)), model("zn_5_192", place(30, 110, 210, 2))};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto* mt = dynamic_cast<osg::MatrixTransform*>(pos->getChild(i));
    ASSERT_NE(mt, nullptr);
    // Only the outer transform is named, so removing it takes all four signs along.
    EXPECT_EQ(mt->getName(), "");
    EXPECT_TRUE(nearly(mt->getMatrix(), signs[i].matrix));
    EXPECT_EQ(mt->getChild(0)->getName(), signs[i].model);
  }
  // Two models read once and shared.
  EXPECT_EQ(pos->getChild(0)->asGroup()->getChild(0), pos->getChild(2)->asGroup()->getChild(0));
  EXPECT_EQ(pos->getChild(1)->asGroup()->getChild(0), pos->getChild(3)->asGroup()->getChild(0));
}

TEST_F(PolesTest, FileLengthsAndMissingPieces) {
  struct Case {
    const char* what;
    std::vector<Record> records;
    int extraBytes;
    size_t children;  // of the ground group, "_vgr_001" included
  };
  // Only whole records count: 2 * 260 + 100 = 620 bytes hold two, and two nodes each plus the
  // marker make 5 children.
  const Case cases[] = {
      {"empty file", {}, 0, 1},
      {"less than a record", {}, 259, 1},
      {"two records and a ragged end", {crossing(2), crossing(2)}, 100, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ground_->removeChildren(1, ground_->getNumChildren() - 1);
    write(c.records, c.extraBytes);
    EXPECT_TRUE(press('z'));
    EXPECT_EQ(ground_->getNumChildren(), c.children);
    EXPECT_TRUE(boxes_.empty());
  }

  // A model that cannot be read ends the key: the records before keep
  // their nodes, the pole placed before the model stays.
  ground_->removeChildren(1, ground_->getNumChildren() - 1);
  // The same handler has already loaded this model in the last case, so the step also needs each
  // press to look for the file again.
  std::filesystem::remove(path("_kvo_data/zn_2_5.ive"));
  write({crossing(0).b(240, 1), crossing(2), crossing(1)});
  EXPECT_TRUE(press('z'));
  // The marker, the first record's pole and sign, and the red pole of the second. The third record
  // is not reached, or its green pole would add to the count.
  EXPECT_EQ(ground_->getNumChildren(), 1u + 2u + 1u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Cannot find file <_kvo_data/zn_2_5.ive>"), std::string::npos);

  // No crossing file, or no ground node: a box, the key is still taken.
  boxes_.clear();
  std::filesystem::remove(path("aux_file.x02"));
  EXPECT_TRUE(press('z'));
  ground_->getChild(0)->setName("ground");
  // With the file back in place, the next box can only come from the renamed marker.
  write({crossing(2)});
  EXPECT_TRUE(press('z'));
  osg::ref_ptr<KVO_tb_MAN> noScene = new KVO_tb_MAN;
  EXPECT_TRUE(noScene->handle(*key('z'), aa_));
  EXPECT_TRUE(noScene->handle(*key('Z'), aa_));
  // One box for each of the four failing presses, in order.
  ASSERT_EQ(boxes_.size(), 4u);
  EXPECT_NE(boxes_[0].find("TBman: file <aux_file.x02> not found!"), std::string::npos);
  EXPECT_NE(boxes_[1].find("Not _vgr_001"), std::string::npos);
  EXPECT_NE(boxes_[2].find("Not _vgr_001"), std::string::npos);
  EXPECT_NE(boxes_[3].find("No tuk_test_stolbik"), std::string::npos);
}

TEST_F(PolesTest, TheSignBuildersCrossingFileComesFirst) {
  // As the simulator reads them: "Scene000.x02" when it is there, else
  // "aux_file.x02".
  write({crossing(2)});
  write({crossing(2), crossing(2)}, 0, "Scene000.x02");
  EXPECT_TRUE(press('z'));
  // Two records give four nodes. Reading aux_file.x02 instead would give two, and reading both
  // files six.
  EXPECT_EQ(ground_->getNumChildren(), 1u + 4u);
  ground_->removeChildren(1, ground_->getNumChildren() - 1);
  std::filesystem::remove(path("Scene000.x02"));
  EXPECT_TRUE(press('z'));
  EXPECT_EQ(ground_->getNumChildren(), 1u + 2u);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PolesTest, ZTwiceThenOneCapitalZRemovesEveryNamedNode) {
  // The second record shows that flag 204 works for kind 2 as well. Positions stay at zero where
  // unset, as only counts matter here.
  write({crossing(1).b(116, 1), crossing(2).b(204, 1)});
  EXPECT_TRUE(press('z'));
  const unsigned once = ground_->getNumChildren() - 1;
  // A second 'z' adds to the first one's nodes and does not replace them.
  EXPECT_TRUE(press('z'));
  EXPECT_EQ(ground_->getNumChildren() - 1, 2 * once);

  EXPECT_TRUE(press('Z'));
  TukFindNodeAll left("tuk_test_stolbik");
  root_->accept(left);
  EXPECT_TRUE(left.found.empty());
  // The poles' unnamed transforms stay behind, empty.
  const unsigned poles = 2 * (1 + 1 + 2);
  ASSERT_EQ(ground_->getNumChildren(), 1 + poles);
  for (unsigned i = 1; i < ground_->getNumChildren(); ++i) {
    EXPECT_EQ(ground_->getChild(i)->asGroup()->getNumChildren(), 0u);
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(press('Z'));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("No tuk_test_stolbik"), std::string::npos);
}

}  // namespace
