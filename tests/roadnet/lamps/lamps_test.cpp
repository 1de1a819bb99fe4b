// Street lamps: generation along straight parts and round bends, the scene
// lamp file and the text file, the lamp node and the light texture.
#include <gtest/gtest.h>

#include <osg/LOD>
#include <osg/Switch>
#include <osg/Texture2D>
#include <osg/ref_ptr>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <osgDB/ReadFile>

#include <kvo/process.h>
#include <roadnet/StreetLamps.h>
#include "SceneGen.h"
#include "demo_install.h"
#include "streets_fixture.h"
#include "test_util.h"

namespace {

using zelvutils::StreetLamps;
using Lamp = StreetLamps::LampPosition;

// Joins a generated road network to the lamp object under test. generateLampsPositions takes no
// arguments, so the network has to be in place first: tests that generate lamps call load() before
// it, while tests that read lamps from files can skip that step.
class LampsTest : public RoadnetTest {
 protected:
  // gtest builds a new fixture for each test, so no lamps carry over from one test to the next.
  // Tests that generate several times replace the object themselves.
  osg::ref_ptr<StreetLamps> lamps = new StreetLamps;

  // The network with its street ends, as the crossing loader leaves it
  // before the lamps are placed.
  void load(const scenegen::Network& net) {
    build(net);
    // Both ends of every segment are computed, because the tests ask for getStreetBegin in either
    // direction to tell the straight part of a street from its bends.
    for (zelvutils::VornStreetSegment* s : m().getSegments()) {
      s->computeStreetEnd(true);
      s->computeStreetEnd(false);
    }
  }

  std::vector<Lamp> ofSegment(int id) const {
    std::vector<Lamp> out;
    for (const Lamp& l : lamps->getLampPositions())
      if (l.segmentId == id) out.push_back(l);
    return out;
  }
  // Builds the bytes of a scene lamp file: tag, count, then 20-byte records (three floats, two
  // 16-bit numbers, the kind and three zero bytes). The count is separate from the number of
  // records written, so a header can promise more or fewer than follow. Record i is predictable:
  // for i = 2 it has x 20, segment 3 and kind 2.
  std::string fnr(std::int32_t tag, std::int32_t count, int records) const {
    std::string b;
    scenegen::putI32(b, tag);
    scenegen::putI32(b, count);
    for (int i = 0; i < records; ++i) {
      scenegen::putF32(b, 10.0f * i);
      scenegen::putF32(b, -5.0f);
      scenegen::putF32(b, 0.25f);
      scenegen::putI16(b, static_cast<std::int16_t>(i + 1));
      scenegen::putI16(b, 0);
      b.push_back(static_cast<char>(i));  // kind
      b.append(3, '\0');
    }
    return b;
  }
};

TEST_F(LampsTest, StraightPartGetsOneLampPer20UnitsEachSideFacingTheRoad) {
  struct Case {
    float length;
    std::vector<double> along;
  };
  // The expected places fit one lamp per whole 20 units, each in the middle of an equal share of
  // the length. 39 holds one share, with its middle at 19.5; 40 holds two of 20, with middles at
  // 10 and 30; 19.9 holds none.
  for (const Case& c : {Case{39, {19.5}}, Case{40, {10, 30}}, Case{19.9f, {}}}) {
    SCOPED_TRACE(c.length);
    scenegen::Network net = scenegen::linked({{0, 0, c.length, 0}});
    load(net);
    // A new object for each length, so that the exact count below cannot include lamps from the
    // case before.
    lamps = new StreetLamps;
    lamps->generateLampsPositions();
    const auto& ls = lamps->getLampPositions();
    // The road runs along +x, so the side to the right of travel has negative y. The half width
    // for true is that right side, the one for false the left.
    const double half = seg(1)->segHalfWidth(true);
    // Fatal on a mismatch, since the loop below indexes pairs: the left lamp at 2i and the right
    // one at 2i + 1.
    ASSERT_EQ(ls.size(), 2 * c.along.size());
    for (std::size_t i = 0; i < c.along.size(); ++i) {
      const Lamp& left = ls[2 * i];
      const Lamp& right = ls[2 * i + 1];
      EXPECT_NEAR(left.x, c.along[i], 1e-4);
      EXPECT_NEAR(right.x, c.along[i], 1e-4);
      // One unit beyond each kerb, the left one facing down, the right one up.
      EXPECT_NEAR(left.y, seg(1)->segHalfWidth(false) + 1, 1e-4);
      EXPECT_NEAR(right.y, -half - 1, 1e-4);
      EXPECT_NEAR(left.angle, -M_PI / 2, 1e-6);
      EXPECT_NEAR(right.angle, M_PI / 2, 1e-6);
      for (const Lamp* l : {&left, &right}) {
        EXPECT_EQ(l->segmentId, 1);
        EXPECT_EQ(l->kind, 0);
        EXPECT_EQ(l->z, 0);
      }
    }
  }
}

TEST_F(LampsTest, BendsGetRowsOnTheRightKerbArcsAndMainStreetsOnlyThere) {
  // A quarter turn of wide streets, so that both kerb arcs are long enough.
  scenegen::Network net = scenegen::linked({{0, 0, 200, 0, 4}, {200, 0, 200, 200, 4}});
  // The same bend is run first as an ordinary street and then as a main one. The assertion on
  // isMagistralStreet confirms that 64 in t3 is what makes the difference.
  for (int cls : {0, 64}) {
    SCOPED_TRACE(cls);
    net.at(1).t3 = net.at(2).t3 = static_cast<std::int8_t>(cls);
    load(net);
    ASSERT_EQ(seg(1)->isMagistralStreet(), cls == 64);
    lamps = new StreetLamps;
    lamps->generateLampsPositions();
    const zelvutils::VornStreetCorner* c = seg(1)->getEndCorner(true);
    const double w = seg(1)->segHalfWidth(true) + 1;
    // The path one unit beyond the right kerb of each travel direction:
    // east then north (a left turn), south then west (a right turn).
    const zelvutils::SegmentConnectionArc arcs[2] = {c->getArc(seg(1), w, seg(2), w),
                                                      c->getArc(seg(2), w, seg(1), w)};
    int straight = 0, onArc[2] = {0, 0};
    for (const Lamp& l : lamps->getLampPositions()) {
      // Each lamp is sorted by where it stands. It is on a straight part when it lies strictly
      // between the two street ends and w away from the reference line on either side; otherwise
      // it must be on one of the two arcs. getStreetBegin(false) is measured from the far end,
      // hence the subtraction from the length.
      const zelvutils::VornStreetSegment* s = seg(l.segmentId);
      const osg::Vec2f p(l.x, l.y);
      const double t = s->getDistance(p, true);
      if (t > s->getStreetBegin(true) && t < s->getLength() - s->getStreetBegin(false) &&
          std::fabs(std::fabs(s->getDeviation(p, true)) - w) < 1e-3) {
        ++straight;
        continue;
      }
      // A bend lamp carries the id of the segment that its arc leaves from: id 1 goes with the arc
      // from segment 1 into 2, id 2 with the way back.
      const zelvutils::SegmentConnectionArc& a = arcs[l.segmentId - 1];
      const osg::Vec2f r = p - a.center;
      EXPECT_NEAR(r.length(), a.radius, 1e-3) << l.x << " " << l.y;
      // Facing the road: left of travel, towards the centre of a left turn.
      const osg::Vec2f facing(static_cast<float>(std::cos(l.angle)), static_cast<float>(std::sin(l.angle)));
      // The dot product is -1 when the lamp looks at the arc's centre and 1 when it looks away. On
      // a left turn the right kerb is the outer one, so the road lies towards the centre; on a
      // right turn it is the inner one and the road lies outward.
      EXPECT_NEAR(facing * r / r.length(), a.counterClockwise ? -1 : 1, 1e-4);
      EXPECT_EQ(l.z, 0);
      ++onArc[l.segmentId - 1];
    }
    // Whole 20-unit shares on one side of one segment, the cast dropping the rest. If the bend
    // took 30 units, 170 / 20 would give 8 per side, and 32 for two segments with two sides each.
    const int perSide = static_cast<int>((200 - seg(1)->getStreetBegin(false)) / 20);
    EXPECT_EQ(straight, cls == 64 ? 0 : 2 * 2 * perSide);
    EXPECT_GT(onArc[0], 0);
    EXPECT_GT(onArc[1], 0);
  }
}

TEST_F(LampsTest, SceneFileRoundTripAndWriteFailure) {
  scenegen::Network net = scenegen::linked({{0, 0, 200, 0}, {200, 0, 200, 200}});
  load(net);
  lamps->generateLampsPositions();
  const auto& written = lamps->getLampPositions();
  ASSERT_FALSE(written.empty());
  // No save call is needed: generateLampsPositions has already written Scene000.fnr. Its size is 8
  // bytes of tag and count plus 20 for each lamp.
  std::string bytes = kvotest::readText(path("Scene000.fnr"));
  EXPECT_EQ(bytes.size(), 8 + 20 * written.size());
  // Written whole: no temporary file stays beside it.
  int files = 0;
  // Counts every name containing "fnr", so a leftover that adds a suffix to the scene file's name
  // would raise the count above one.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    files += e.path().filename().string().find("fnr") != std::string::npos;
  EXPECT_EQ(files, 1);

  osg::ref_ptr<StreetLamps> back = new StreetLamps;
  back->addLampsPositionsFromSceneFile("Scene000.fnr");
  ASSERT_EQ(back->getLampPositions().size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Lamp& a = written[i];
    const Lamp& b = back->getLampPositions()[i];
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(b.y, a.y);
    // The record holds the angle as a 32-bit float, so the value in memory is narrowed the same
    // way before the two are compared for equality.
    EXPECT_EQ(b.angle, static_cast<float>(a.angle));
    EXPECT_EQ(b.segmentId, a.segmentId);
    EXPECT_EQ(b.kind, 0);
    EXPECT_EQ(b.z, 0);
  }

  // A folder in the file's place: the message, the old folder untouched,
  // the positions kept in memory.
  std::filesystem::remove(path("Scene000.fnr"));
  // A directory under that name makes the write fail without relying on file permissions, which
  // would not stop a test run by an administrator.
  std::filesystem::create_directory(path("Scene000.fnr"));
  osg::ref_ptr<StreetLamps> again = new StreetLamps;
  testing::internal::CaptureStderr();
  again->generateLampsPositions();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't write to scene000.fnr\n");
  EXPECT_EQ(again->getLampPositions().size(), written.size());
  EXPECT_TRUE(std::filesystem::is_directory(path("Scene000.fnr")));
}

// A file cut short keeps the lamps before the cut, and says so as a
// damaged one does.
TEST_F(LampsTest, BadSceneFilesAreRefusedWholeCutOnesKeepTheirLampsAndSayWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t lamps;
    const char* message;
  };
  // A wrong tag, a negative count or a huge one yields no lamps even though whole records follow.
  // A count of 5 over 3 records keeps the 3. The short record case has the header, one full record
  // and 12 bytes of the next, so one lamp remains. The last two end inside the count and inside
  // the tag.
  const Case cases[] = {
      {"good", fnr(3516034, 3, 3), 3, ""},
      {"other tag", fnr(3516035, 3, 3), 0, "Incorrent fonars version\n"},
      {"count 5, 3 records", fnr(3516034, 5, 3), 3, "Can't read fonari\n"},
      {"huge count", fnr(3516034, 0x7fffffff, 2), 0, "Can't read fonari\n"},
      {"negative count", fnr(3516034, -1, 2), 0, "Can't read fonari\n"},
      {"short record", fnr(3516034, 2, 2).substr(0, 8 + 20 + 12), 1, "Can't read fonari\n"},
      {"no count", fnr(3516034, 0, 0).substr(0, 6), 0, "Can't read fonari\n"},
      {"no tag", std::string("\x82\xa6", 2), 0, "Can't read fonari\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("lamps.fnr", c.bytes);
    osg::ref_ptr<StreetLamps> l = new StreetLamps;
    testing::internal::CaptureStderr();
    l->addLampsPositionsFromSceneFile("lamps.fnr");
    // The whole captured text is compared, so a second message or a missing newline also fails,
    // and the good file must print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    ASSERT_EQ(l->getLampPositions().size(), c.lamps);
    for (std::size_t i = 0; i < c.lamps; ++i) {
      const Lamp& p = l->getLampPositions()[i];
      EXPECT_EQ(p.x, 10.0f * i);
      EXPECT_EQ(p.y, -5.0f);
      EXPECT_EQ(p.angle, 0.25f);
      EXPECT_EQ(p.segmentId, static_cast<int>(i + 1));
      EXPECT_EQ(p.kind, static_cast<int>(i));
    }
  }
}

TEST_F(LampsTest, TextFileLinesCountOnlyWithAllFiveValues) {
  // Of the five lines two count. The second has three values, the fourth is empty and the fifth
  // ends in a letter where the kind belongs. The third counts although it ends in a carriage
  // return.
  put("g_fonari.txt", "1.5 2 0.3 0.5 2\n3 4 0.1\n5 6 0 1.25 0\r\n\n7 8 9 10 x\n");
  lamps->addLampsPositionsFromFile("g_fonari.txt");
  // A missing file adds nothing and leaves the lamps read before it in place.
  lamps->addLampsPositionsFromFile("missing.txt");
  const auto& ls = lamps->getLampPositions();
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(ls[0].x, 1.5f);
  EXPECT_EQ(ls[0].z, 0.3f);
  EXPECT_EQ(ls[0].angle, 0.5f);
  EXPECT_EQ(ls[0].kind, 2);
  EXPECT_EQ(ls[1].x, 5.0f);
  EXPECT_EQ(ls[1].angle, 1.25f);
  // The text format has no column for a segment, so these lamps carry -1 rather than an id.
  for (const Lamp& l : ls) EXPECT_EQ(l.segmentId, -1);
  lamps->clearLampsPositions();
  EXPECT_TRUE(lamps->getLampPositions().empty());
}

TEST_F(LampsTest, NodeHoldsStandsAndSwitchableLightsInRange) {
  scenegen::Network net = scenegen::linked({{0, 0, 40, 0}});
  load(net);
  lamps->generateLampsPositions();
  // 40 units give two lamps on each side, and the child counts below rest on these four.
  ASSERT_EQ(lamps->getLampPositions().size(), 4u);
  EXPECT_FALSE(lamps->getState());
  osg::Group* node = lamps->getLampsNode();
  ASSERT_EQ(node->getNumChildren(), 2u);
  osg::Group* stands = node->getChild(0)->asGroup();
  osg::Switch* lights = dynamic_cast<osg::Switch*>(node->getChild(1));
  ASSERT_TRUE(stands && lights);
  EXPECT_EQ(stands->getNumChildren(), 4u);
  ASSERT_EQ(lights->getNumChildren(), 4u);
  for (osg::Group* g : {stands, static_cast<osg::Group*>(lights)})
    for (unsigned i = 0; i < g->getNumChildren(); ++i) {
      auto* lod = dynamic_cast<osg::LOD*>(g->getChild(i));
      ASSERT_NE(lod, nullptr);
      EXPECT_EQ(lod->getMinRange(0), 0.0f);
      EXPECT_EQ(lod->getMaxRange(0), 200.0f);
    }
  for (unsigned i = 0; i < 4; ++i) EXPECT_FALSE(lights->getValue(i));
  EXPECT_EQ(lamps->getLampsNode(), node);  // built once

  lamps->initStateSetParams(1000, 1000);
  osg::ref_ptr<osg::StateSet> root = new osg::StateSet;
  lamps->applyStreetLampsOnUniformToStateSet(root.get());
  osg::Uniform* on = root->getUniform("isStreetLampsOn");
  ASSERT_NE(on, nullptr);
  // Off is tried between two switches to on, so both changes are seen. The uniform was fetched
  // once before the loop, so setState has to change that same object as well as the switch
  // children.
  for (bool state : {true, false, true}) {
    lamps->setState(state);
    EXPECT_EQ(lamps->getState(), state);
    // Starts as the opposite value, so a get that wrote nothing would show up as a mismatch.
    bool v = !state;
    on->get(v);
    EXPECT_EQ(v, state);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(lights->getValue(i), state);
  }
}

TEST_F(LampsTest, LightTexturePoolsFollowTheLampsAndStayInside) {
  put("g_fonari.txt",
      "0 0 0 0 0\n"        // centre of the scene, facing +x
      "1020 -510 0 3.14159 0\n");  // near a corner: half its square is outside
  lamps->addLampsPositionsFromFile("g_fonari.txt");
  // With one unit per pixel and the scene's origin in the middle of the image, pixel i has its
  // centre at i + 0.5 - 1024 along x, and pixel j at j + 0.5 - 512 along y.
  lamps->initStateSetParams(2048, 1024);  // one unit per pixel
  osg::Texture2D* tex = lamps->getLampsTexture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP);
  EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_T), osg::Texture::CLAMP);
  const osg::Image* img = tex->getImage();
  ASSERT_EQ(img->s(), 2048);
  ASSERT_EQ(img->t(), 1024);
  auto px = [img](int i, int j) { return img->data(i, j); };

  // Pixel (1030, 512) lies at (6.5, 0.5) from the first lamp.
  osg::Vec3d d(2, 0, -8), v(6.5, 0.5, -8);
  d.normalize();
  v.normalize();
  const double k = std::pow(v * d, 5);
  EXPECT_EQ(px(1030, 512)[0], static_cast<int>(k * 255));
  EXPECT_EQ(px(1030, 512)[1], static_cast<int>(k * 222));
  EXPECT_EQ(px(1030, 512)[2], static_cast<int>(k * 150));
  EXPECT_EQ(px(1030, 512)[3], 255);
  // Brighter in front of the lamp than behind it; dark beyond the square.
  EXPECT_GT(px(1034, 512)[0], px(1014, 512)[0]);
  // The square reaches 50 units from the lamp: pixel centres at 50.5 keep alpha 0, and the one at
  // 49.5 has 255.
  EXPECT_EQ(px(1074, 512)[3], 0);
  EXPECT_EQ(px(1024, 562)[3], 0);
  EXPECT_EQ(px(1024, 561)[3], 255);
  // The corner lamp's pool reaches the image's edge without wrapping.
  EXPECT_EQ(px(2047, 0)[3], 255);
  // This corner would be lit if the pool ran over the right edge and came back on the left; the
  // next one if it ran over the bottom and came back at the top.
  EXPECT_EQ(px(0, 0)[3], 0);
  EXPECT_EQ(px(2047, 1023)[3], 0);

  osg::ref_ptr<osg::StateSet> ss = lamps->getStateSetParams();
  EXPECT_EQ(ss->getTextureAttribute(1, osg::StateAttribute::TEXTURE), tex);
  int unit = -1;
  ss->getUniform("lampsTex")->get(unit);
  EXPECT_EQ(unit, 1);
  float w = 0, h = 0;
  ss->getUniform("sceneWidth")->get(w);
  ss->getUniform("sceneHeight")->get(h);
  EXPECT_EQ(w, 2048.0f);
  EXPECT_EQ(h, 1024.0f);
}

TEST_F(LampsTest, NoSceneExtentMakesNoLightTexture) {
  put("g_fonari.txt", "0 0 0 0 0\n");
  lamps->addLampsPositionsFromFile("g_fonari.txt");
  // NaN compares false with everything, so a plain test for "not above zero" would let it through.
  // A lamp is present, so the missing texture comes from the width alone.
  for (float size : {0.0f, -10.0f, NAN}) {
    lamps->initStateSetParams(size, 1000);
    EXPECT_EQ(lamps->getLampsTexture(), nullptr);
    osg::ref_ptr<osg::StateSet> ss = lamps->getStateSetParams();
    EXPECT_EQ(ss->getTextureAttribute(1, osg::StateAttribute::TEXTURE), nullptr);
    EXPECT_NE(ss->getUniform("lampsTex"), nullptr);
  }
}

TEST_F(LampsTest, DemoTownHasLampsBesideItsStreetsAndALandscape) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  lamps->addLampsPositionsFromSceneFile("Scene000.fnr");
  load(scenegen::town());
  // Lamps along the straight part of each segment.
  std::vector<int> perSegment(m().getSegments().size() + 1, 0);
  for (const Lamp& l : lamps->getLampPositions()) {
    ASSERT_GE(l.segmentId, 1);
    ASSERT_LT(l.segmentId, static_cast<int>(perSegment.size()));
    const zelvutils::VornStreetSegment* s = seg(l.segmentId);
    const double t = s->getDistance(osg::Vec2f(l.x, l.y), true);
    // The comparison adds 1 or 0, so lamps standing in the bends are left out of the count.
    perSegment[l.segmentId] += t > s->getStreetBegin(true) && t < s->getLength() - s->getStreetBegin(false);
  }
  // The avenue (1-4) keeps its lamps for the tram's span wires; the north
  // rim (5-8), a main street, has none along it.
  for (int id = 1; id <= 4; ++id) EXPECT_GE(perSegment[id], 20) << id;
  for (int id = 5; id <= 8; ++id) {
    EXPECT_TRUE(seg(id)->isMagistralStreet());
    EXPECT_EQ(perSegment[id], 0) << id;
  }
  EXPECT_GT(perSegment[9], 0);
  osg::ref_ptr<osg::Node> land = osgDB::readRefNodeFile(path("Scene000.ive"));
  ASSERT_TRUE(land);
  ASSERT_NE(land->asGroup(), nullptr);
  EXPECT_EQ(land->asGroup()->getNumChildren(), 2u);
}

}  // namespace
