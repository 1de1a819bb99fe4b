// Crossing-line objects and speed bumps: lane markings per lane, the signs,
// the flags, bump extents, the arrays on rebuilds, and refused files.
#include <gtest/gtest.h>

#include <osg/LOD>
#include <osg/Math>
#include <osg/NodeVisitor>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "marks_fixture.h"

namespace {


// Every node below root whose name begins with prefix.
std::vector<osg::Node*> findAll(osg::Node* root, const std::string& prefix) {
  struct Finder : osg::NodeVisitor {
    std::string prefix;
    std::vector<osg::Node*> found;
    Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& n) override {
      if (n.getName().compare(0, prefix.size(), prefix) == 0) found.push_back(&n);
      traverse(n);
    }
  } f;
  f.prefix = prefix;
  root->accept(f);
  return f.found;
}

osg::Vec3d where(const osg::Node* n) {
  return static_cast<const osg::MatrixTransform*>(n)->getMatrix().getTrans();
}

// A crossing line across segment 1 at x, signs at the kerbs.
scenegen::CmsLine crossing(float x, std::int8_t kind = 2, std::uint8_t flags = 0) {
  scenegen::CmsLine c{1, x, -20, x, 20};
  c.nom = 7;
  c.kind = kind;
  for (int k = 0; k < 4; ++k) {
    c.signX[k] = x - 5 + k;
    c.signY[k] = k < 2 ? -10.0f : 10.0f;
    c.signA[k] = k * 0.5f;
  }
  c.flags = flags;
  return c;
}

scenegen::IdnRecord bump(std::int16_t seg, float x, float y, float heading,
                         std::uint8_t noSign = 0) {
  scenegen::IdnRecord b;
  b.seg = seg;
  b.nom = static_cast<std::int16_t>(seg * 10);
  b.x = x;
  b.y = y;
  b.heading = heading;
  b.signX = x + 5;
  b.signY = y - 10;
  b.noSign = noSign;
  return b;
}

}  // namespace

class CrossingTest : public MarksTest {
 protected:
  void SetUp() override {
    MarksTest::SetUp();
    writeModels();
    readNetwork();
  }
};

// Two lanes a side and no partition: four markings at 0.5 and 1.5 lane
// widths either side of the axis, where the line crosses them, and two
// signs; kind 4 has four signs.
TEST_F(CrossingTest, MarkingOnEveryLaneAndTheSigns) {
  put("Scene000.cms", scenegen::cmsFile({crossing(100), crossing(150, 4)}));
  bool done, goOn;
  osg::ref_ptr<osg::MatrixTransform> g = run(kCms, &done, &goOn);
  EXPECT_TRUE(done);
  EXPECT_TRUE(goOn);
  const auto marks = findAll(g.get(), "v~CMS00007");
  ASSERT_EQ(marks.size(), 2u);
  const auto* first = marks[0]->asGroup();
  ASSERT_EQ(first->getNumChildren(), 4u);
  const double ys[] = {2, 6, -2, -6};
  for (unsigned k = 0; k < 4; ++k) {
    const osg::Vec3d p = where(first->getChild(k));
    EXPECT_NEAR(p.x(), 100, 1e-4) << k;
    EXPECT_NEAR(p.y(), ys[k], 1e-4) << k;
    EXPECT_NEAR(p.z(), 0.01, 1e-6) << k;
    EXPECT_EQ(first->getChild(k)->asGroup()->getChild(0)->getName(), "rac6");
  }
  const auto signs = findAll(g.get(), "v~ZNC00007");
  ASSERT_EQ(signs.size(), 2u);
  EXPECT_EQ(signs[0]->asGroup()->getNumChildren(), 2u);
  EXPECT_EQ(signs[1]->asGroup()->getNumChildren(), 4u);
  EXPECT_NEAR(where(signs[1]->asGroup()->getChild(3)).x(), 148, 1e-4);
  EXPECT_EQ(signs[0]->asGroup()->getChild(0)->asGroup()->getChild(0)->getName(), "cms_znak");
  // The signs stand under the sign LOD.
  const auto* lod = dynamic_cast<osg::LOD*>(signs[0]->getParent(0));
  ASSERT_NE(lod, nullptr);
  EXPECT_FLOAT_EQ(lod->getMaxRange(0), 300.0f);
  ASSERT_EQ(model.l_mms, 1);
  EXPECT_EQ(model.mms_s[1], 1);
  EXPECT_FLOAT_EQ(model.mms_x1[1], 150.0f);
  EXPECT_FLOAT_EQ(model.mms_y2[1], 20.0f);
}

// Flags 14: signs without markings; 15: markings without signs.
TEST_F(CrossingTest, FlagsLeaveOutMarkingsOrSigns) {
  struct Case {
    std::uint8_t flags;
    std::size_t marks, signs;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{14, 0, 1}, Case{15, 1, 0}}) {
    put("Scene000.cms", scenegen::cmsFile({crossing(100, 2, c.flags)}));
    bool done;
    osg::ref_ptr<osg::MatrixTransform> g = run(kCms, &done);
    EXPECT_EQ(findAll(g.get(), "v~CMS").size(), c.marks) << int(c.flags);
    EXPECT_EQ(findAll(g.get(), "v~ZNC").size(), c.signs) << int(c.flags);
    EXPECT_EQ(model.l_mms, 0) << int(c.flags);
  }
}

// With the grid each lane's marking is a type-6 marking in the grid.
TEST_F(CrossingTest, MarkingsIntoTheGrid) {
  useGrid();
  put("Scene000.cms", scenegen::cmsFile({crossing(100)}));
  bool done;
  osg::ref_ptr<osg::MatrixTransform> g = run(kCms, &done);
  EXPECT_TRUE(findAll(g.get(), "v~CMS").empty());
  EXPECT_EQ(gridRacVertices(), 4u * 3u * 4u);
  EXPECT_EQ(findAll(g.get(), "v~ZNC").size(), 1u);
}

// A line parallel to its segment loses its markings with the message; the
// build goes on with its signs and the next object.
TEST_F(CrossingTest, ParallelLineSkipsItsMarkings) {
  scenegen::CmsLine parallel = crossing(0);
  parallel.x1 = 10;
  parallel.y1 = 30;
  parallel.x2 = 90;
  parallel.y2 = 30;
  put("Scene000.cms", scenegen::cmsFile({parallel, crossing(150)}));
  bool done, goOn;
  osg::ref_ptr<osg::MatrixTransform> g;
  const std::string err = stderrOf([&] { g = run(kCms, &done, &goOn); });
  EXPECT_TRUE(done);
  EXPECT_TRUE(goOn);
  EXPECT_NE(err.find("KVOMAKE03: BAD KVOperesLines() for CMS-zeb insertion point!!!"),
            std::string::npos);
  const auto marks = findAll(g.get(), "v~CMS");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]->asGroup()->getNumChildren(), 0u);
  EXPECT_EQ(marks[1]->asGroup()->getNumChildren(), 4u);
  EXPECT_EQ(findAll(g.get(), "v~ZNC").size(), 2u);
}

// The crossing-line arrays follow the file of each build: moved, grown,
// then a bad segment left out with message 7.
TEST_F(CrossingTest, CrossingLinesRefilledEveryBuild) {
  put("Scene000.cms", scenegen::cmsFile({crossing(100)}));
  bool done;
  run(kCms, &done);
  ASSERT_EQ(model.l_mms, 0);
  EXPECT_FLOAT_EQ(model.mms_x1[0], 100.0f);
  std::vector<scenegen::CmsLine> many;
  for (int i = 0; i < 30; ++i) many.push_back(crossing(20.0f + i, 2, 14));
  put("Scene000.cms", scenegen::cmsFile(many));
  run(kCms, &done);
  ASSERT_EQ(model.l_mms, 29);
  EXPECT_FLOAT_EQ(model.mms_x1[29], 49.0f);
  scenegen::CmsLine bad = crossing(120);
  bad.seg = 3;
  put("Scene000.cms", scenegen::cmsFile({bad, crossing(130)}));
  osg::ref_ptr<osg::MatrixTransform> g;
  const std::string err = stderrOf([&] { g = run(kCms, &done); });
  EXPECT_NE(err.find("Scene000.cms: record 0 names segment 3, skipped"), std::string::npos) << err;
  ASSERT_EQ(model.l_mms, 0);
  EXPECT_FLOAT_EQ(model.mms_x1[0], 130.0f);
  EXPECT_EQ(findAll(g.get(), "v~ZNC").size(), 1u);
}

// A bump spans 3.5 across a one-lane segment and 7.6 across any other; its
// ends lie along its heading. Without a sign the bump group holds the bump
// only; the bump stands under its own LOD of 100.
TEST_F(CrossingTest, BumpsSpanTheirSegment) {
  put("Scene000.idn", scenegen::idnFile({bump(1, 50, 0, osg::PI_2f), bump(2, 200, 80, 0, 1)}));
  bool done, goOn;
  osg::ref_ptr<osg::MatrixTransform> g = run(kIdn, &done, &goOn);
  EXPECT_TRUE(done);
  EXPECT_TRUE(goOn);
  ASSERT_EQ(model.l_mdn, 1);
  struct Case {
    float x1, y1, x2, y2;
  };
  const Case want[] = {{50, 3.8f, 50, -3.8f}, {201.75f, 80, 198.25f, 80}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(model.mdn_x1[i], want[i].x1, 1e-4) << i;
    EXPECT_NEAR(model.mdn_y1[i], want[i].y1, 1e-4) << i;
    EXPECT_NEAR(model.mdn_x2[i], want[i].x2, 1e-4) << i;
    EXPECT_NEAR(model.mdn_y2[i], want[i].y2, 1e-4) << i;
  }
  EXPECT_NEAR(std::hypot(model.mdn_x1[0] - model.mdn_x2[0], model.mdn_y1[0] - model.mdn_y2[0]),
              7.6, 1e-4);
  const auto a = childrenNamed(*g, "v~IDN00010"), b = childrenNamed(*g, "v~IDN00020");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0]->asGroup()->getNumChildren(), 2u);
  ASSERT_EQ(b[0]->asGroup()->getNumChildren(), 1u);
  const auto* lod = dynamic_cast<const osg::LOD*>(b[0]->asGroup()->getChild(0));
  ASSERT_NE(lod, nullptr);
  EXPECT_FLOAT_EQ(lod->getMaxRange(0), 100.0f);
  EXPECT_EQ(lod->getChild(0)->asGroup()->getChild(0)->getName(), "idn_tip1");
  EXPECT_EQ(findAll(a[0], "idn_tip2").size(), 1u);
  EXPECT_EQ(findAll(a[0], "idn_znak").size(), 1u);
  // Without the scene's level-of-detail flag nothing is wrapped.
  model.lodScene = false;
  g = run(kIdn, &done);
  EXPECT_EQ(dynamic_cast<const osg::LOD*>(childrenNamed(*g, "v~IDN00020")[0]->asGroup()->getChild(0)),
            nullptr);
}

// Rebuilds refill the bump arrays from their own file, larger or gone; a
// bump naming no segment is left out with message 7.
TEST_F(CrossingTest, BumpRebuildsAndBadSegments) {
  for (int count : {1, 25, 2}) {
    std::vector<scenegen::IdnRecord> bumps;
    for (int i = 0; i < count; ++i) bumps.push_back(bump(1, 10.0f + i, 0, 0));
    put("Scene000.idn", scenegen::idnFile(bumps));
    bool done;
    run(kIdn, &done);
    ASSERT_EQ(model.l_mdn, count - 1);
    EXPECT_NEAR(model.mdn_x1[count - 1], 10 + (count - 1) + 3.8, 1e-4);
  }
  put("Scene000.idn", scenegen::idnFile({bump(-4, 0, 0, 0), bump(2, 200, 50, 0)}));
  bool done;
  osg::ref_ptr<osg::MatrixTransform> g;
  const std::string err = stderrOf([&] { g = run(kIdn, &done); });
  EXPECT_NE(err.find("Scene000.idn: record 0 names segment -4, skipped"), std::string::npos) << err;
  ASSERT_EQ(model.l_mdn, 0);
  EXPECT_EQ(model.mdn_s[0], 2);
  EXPECT_EQ(g->getNumChildren(), 1u);
  std::remove(path("Scene000.idn").c_str());
  run(kIdn, &done);
  EXPECT_EQ(model.l_mdn, -1);
}

// A file cut short ends the signs build with message 5 and the group not
// done; the crossing lines and bumps before the cut still fill their
// arrays, the arrows (counted before any is laid) none. A foreign or other
// kind's tag ends the process.
TEST_F(CrossingTest, CutAndRefusedFiles) {
  struct Case {
    const char* name;
    Step step;
    std::string good;  // two records
    int Kvo1MakeClass::*last;
    bool laysBeforeTheCut;
  };
  scenegen::RacRecord bound;
  bound.lane = 1;
  bound.seg = 1;
  const Case cases[] = {
      {"Scene000.rac", kRac, scenegen::racFile({bound, bound}), &Kvo1MakeClass::l_mac, false},
      {"Scene000.cms", kCms, scenegen::cmsFile({crossing(100), crossing(150)}), &Kvo1MakeClass::l_mms, true},
      {"Scene000.idn", kIdn, scenegen::idnFile({bump(1, 5, 0, 0), bump(1, 15, 0, 0)}), &Kvo1MakeClass::l_mdn,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [bytes, records] :
         std::vector<std::pair<std::string, int>>{{c.good.substr(0, c.good.size() - 1), 1}, {c.good.substr(0, 6), 0}}) {
      put(c.name, bytes);
      bool done, goOn;
      const std::string err = stderrOf([&] { run(c.step, &done, &goOn); });
      EXPECT_FALSE(done);
      EXPECT_FALSE(goOn);
      EXPECT_NE(err.find("message 5:"), std::string::npos) << err;
      EXPECT_NE(err.find(c.name), std::string::npos) << err;
      EXPECT_EQ(model.*c.last, c.laysBeforeTheCut ? records - 1 : -1);
    }
    put(c.name, c.good);
    bool done, goOn;
    run(c.step, &done, &goOn);
    EXPECT_TRUE(done && goOn);
    EXPECT_EQ(model.*c.last, 1);
    std::string other = c.good;
    patchI32(other, 0, 3516035);
    put(c.name, other);
    EXPECT_EXIT(run(c.step, &done), testing::ExitedWithCode(2),
                std::string("message 7:.*") + c.name + " \\(2\\)");
    patchI32(other, 0, 1234567);
    put(c.name, other);
    EXPECT_EXIT(run(c.step, &done), testing::ExitedWithCode(2),
                std::string("message 7:.*") + c.name + " \\(1\\)");
    std::remove(path(c.name).c_str());
  }
}

// A model the step needs and cannot load ends the process with message 1.
TEST_F(CrossingTest, MissingModelsEndTheProcess) {
  put("Scene000.cms", scenegen::cmsFile({crossing(100)}));
  put("Scene000.idn", scenegen::idnFile({bump(1, 5, 0, 0, 1)}));
  std::remove(path("_kvo_data/rac6.ive").c_str());
  std::remove(path("_kvo_data/idn_tip2.ive").c_str());
  bool done;
  EXPECT_EXIT(run(kCms, &done), testing::ExitedWithCode(2), "message 1:.*_kvo_data/rac6.ive");
  EXPECT_EXIT(run(kIdn, &done), testing::ExitedWithCode(2), "message 1:.*_kvo_data/idn_tipX.ive");
}

// The demo town's files: lane arrows bound to the avenue's lanes on the
// driving side of their direction, the crossing line's markings on the
// side street's two lanes with its two signs, and the bump across the
// northbound lane of a one-lane street.
TEST_F(MarksTest, DemoTownMarks) {
  writeModels();
  scenegen::Network town = scenegen::town();
  std::vector<scenegen::TasRecord> stops;
  std::vector<scenegen::CmsLine> crossings;
  scenegen::townStops(town, stops, crossings);
  std::vector<scenegen::RacRecord> arrows;
  std::vector<scenegen::IdnRecord> bumps;
  scenegen::townMarks(town, arrows, bumps);
  ASSERT_EQ(read(model, town), 0);
  put("Scene000.rac", scenegen::racFile(arrows));
  put("Scene000.cms", scenegen::cmsFile(crossings));
  put("Scene000.idn", scenegen::idnFile(bumps));
  bool done = true;
  osg::ref_ptr<osg::MatrixTransform> g = new osg::MatrixTransform;
  EXPECT_TRUE(model.KVOmakeRAC(&done, g.get()));
  EXPECT_TRUE(model.KVOmakeCMS(&done, g.get()));
  EXPECT_TRUE(model.KVOmakeIDN(&done, g.get()));
  EXPECT_TRUE(done);

  ASSERT_EQ(model.l_mac, 5);
  std::set<int> types;
  for (int i = 0; i <= model.l_mac; ++i) {
    const int s = model.mac_s[i];
    ASSERT_EQ(model.y1st[s], 0.0f);
    ASSERT_EQ(model.y2st[s], 0.0f);
    // Right-hand traffic: eastbound (along the segment) south of the axis.
    const float side = model.mac_k[i] == 1 ? -model.mac_y[i] : model.mac_y[i];
    EXPECT_GT(side, 6.0f) << i;   // beyond the 6 m partition
    EXPECT_LT(side, 14.0f) << i;  // within two lanes
    EXPECT_GE(model.mac_x[i], std::min(model.x1st[s], model.x2st[s])) << i;
    EXPECT_LE(model.mac_x[i], std::max(model.x1st[s], model.x2st[s])) << i;
    types.insert(model.mac_t[i]);
  }
  EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4}));

  ASSERT_EQ(model.l_mms, 0);
  const auto marks = findAll(g.get(), "v~CMS00001");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0]->asGroup()->getNumChildren(), 2u);
  const auto signs = findAll(g.get(), "v~ZNC00001");
  ASSERT_EQ(signs.size(), 1u);
  EXPECT_EQ(signs[0]->asGroup()->getNumChildren(), 2u);

  ASSERT_EQ(model.l_mdn, 0);
  EXPECT_NEAR(model.mdn_x1[0] - model.mdn_x2[0], 3.5, 1e-4);
  EXPECT_NEAR((model.mdn_x1[0] + model.mdn_x2[0]) / 2, 2, 1e-4);
  EXPECT_EQ(findAll(g.get(), "v~IDN00001").size(), 1u);
}
