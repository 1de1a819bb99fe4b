/*
 * Tests the reading of crossing records and the signal heads, poles and signs built from them. A
 * record is a block of 260 bytes whose fields are set here by byte offset; fullRecord() fills one,
 * and the tests then change single bytes of it. build() passes the record, with the facts about
 * the neighbouring segments, to buildApproachHeads() and collects the heads through hooks in the
 * order they are reported. The loader makes empty nodes named by path, so the names in the
 * finished tree tell which model was put where.
 */
#include <roadnet/TrafficLightModels.h>

#include <osg/Geode>
#include <osg/LOD>
#include <osg/MatrixTransform>

#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

// Every model loads as an empty geode named by its path.
osg::Node* namedModel(const std::string& path) {
  osg::Geode* g = new osg::Geode;
  g->setName(path);
  return g;
}

// A crossing record of segment 7's begin end with every head present.
CrossingRecord fullRecord() {
  CrossingRecord r;
  // Offsets 0, 4 and 8 hold the segment id, its end and the paired id, 64 and 68 the stop line, 92
  // to 100 the place of the front head and 108 its angle in degrees.
  r.setI32(0, 7);
  r.setI32(4, 1);
  r.setI32(8, 9);
  r.setF32(64, 10.f);
  r.setF32(68, 20.f);
  r.setU8(88, 1);
  r.setF32(92, 100.f);
  r.setF32(96, 200.f);
  r.setF32(100, 5.f);
  r.setF32(104, 6.5f);
  r.setF32(108, 90.f);
  r.setF32(112, 270.f);
  r.setU8(116, 1);
  r.setU8(117, 1);
  r.setU8(120, 1);
  r.setF32(124, 180.f);
  // Byte 128 turns on the suspended head. Its offset is at 132 to 140, the gantry point at 144 to
  // 152 and the angle that turns the offset at 156.
  r.setU8(128, 1);
  r.setF32(132, 1.f);
  r.setF32(136, 0.f);
  r.setF32(140, 0.f);
  r.setF32(144, 50.f);
  r.setF32(148, 60.f);
  r.setF32(152, 7.f);
  r.setF32(156, 90.f);
  r.setU8(160, 1);
  r.setF32(164, 110.f);
  r.setF32(168, 210.f);
  r.setF32(172, 3.f);
  r.setF32(176, 45.f);
  r.setF32(180, 4.f);
  r.setF32(184, 2.5f);
  r.setF32(188, 30.f);
  r.setU8(192, 1);
  r.setF32(196, 60.f);
  r.setF32(200, 2.6f);
  return r;
}

struct Built {
  // This reference keeps the whole tree alive. The lists below hold plain pointers into it, so
  // they are good for as long as the Built object they came with.
  osg::ref_ptr<osg::Group> corner = new osg::Group;
  std::vector<std::pair<TrafficLightPAT*, HeadFor>> carHeads;
  std::vector<std::pair<osg::PositionAttitudeTransform*, int>> bipedHeads;
};

Built build(const CrossingRecord& r, const ApproachFacts& f, const LightLodSettings& lod = LightLodSettings()) {
  // The hooks hold a reference to this local, which is fine because they are called and dropped
  // before it is returned.
  Built b;
  ApproachHeadHooks hooks;
  hooks.carHead = [&b](TrafficLightPAT* h, HeadFor t) { b.carHeads.emplace_back(h, t); };
  hooks.bipedHead = [&b](osg::PositionAttitudeTransform* h, int d) { b.bipedHeads.emplace_back(h, d); };
  buildApproachHeads(r, f, lod, namedModel, b.corner.get(), hooks);
  return b;
}

std::string childName(const osg::Group* g, unsigned i) { return g->getChild(i)->getName(); }

const std::string kDir = "_kvo_data/03svet_ive/";

}  // namespace

TEST(CrossingRecords, AreReadUntilAShortRecord) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  CrossingRecord a = fullRecord(), b;
  b.setI32(0, 8);
  std::fwrite(a.bytes.data(), 1, 260, f);
  std::fwrite(b.bytes.data(), 1, 260, f);
  // The file is 260 + 260 + 100 bytes long. The last 100 do not make a whole record and are
  // dropped, so two records come back.
  std::fwrite(a.bytes.data(), 1, 100, f);  // cut short
  std::rewind(f);
  std::vector<CrossingRecord> rs = readCrossingRecords(f);
  std::fclose(f);
  ASSERT_EQ(2u, rs.size());
  EXPECT_EQ(7, rs[0].segmentId());
  EXPECT_EQ(1, rs[0].end());
  EXPECT_EQ(9, rs[0].pairedId());
  EXPECT_EQ(10.f, rs[0].stopLineX());
  EXPECT_EQ(20.f, rs[0].stopLineY());
  EXPECT_TRUE(rs[0].hasCarHeads());
  EXPECT_EQ(8, rs[1].segmentId());
  EXPECT_FALSE(rs[1].hasCarHeads());
  EXPECT_TRUE(readCrossingRecords(nullptr).empty());
  // The same bytes in memory give the same records.
  const std::string bytes = std::string(a.bytes.begin(), a.bytes.end()) + std::string(b.bytes.begin(), b.bytes.end()) +
                            std::string(a.bytes.begin(), a.bytes.begin() + 100);
  const std::vector<CrossingRecord> inMemory = readCrossingRecords(std::string_view(bytes));
  ASSERT_EQ(2u, inMemory.size());
  EXPECT_EQ(inMemory[0].bytes, a.bytes);
  EXPECT_EQ(inMemory[1].bytes, b.bytes);
}

TEST(LightHeads, EveryHeadOfAFullRecordWithItsName) {
  // The arrows are given apart for each segment, so the test can tell whose flags a head uses: the
  // front head gets a left arrow from its own segment, the back head a right arrow from the paired
  // one, and the turn head none.
  ApproachFacts f;
  f.direction = 1;
  f.arrows.leftGreen = true;
  f.hasPaired = true;
  f.pairedArrows.rightRed = true;
  f.hasLeft = true;
  Built b = build(fullRecord(), f);

  ASSERT_EQ(4u, b.carHeads.size());
  TrafficLightPAT* front = b.carHeads[0].first;
  EXPECT_EQ("svetf_7_1", front->getName());
  EXPECT_EQ(HeadFor::Segment, b.carHeads[0].second);
  EXPECT_EQ(osg::Vec3d(100, 200, 5), front->getPosition());
  osg::Vec3d east = front->getAttitude() * osg::Vec3d(1, 0, 0);
  EXPECT_NEAR(1.0, east.y(), 1e-6);  // 90 degrees about +z
  EXPECT_EQ(kDir + "03front_g_on.ive", front->getGreen()->getChild(0)->getName());
  EXPECT_EQ(kDir + "03front_g_off.ive", front->getGreen()->getChild(1)->getName());
  EXPECT_EQ(kDir + "03front_r_off.ive", front->getRed()->getChild(1)->getName());
  EXPECT_EQ(nullptr, front->getRightArrow());
  ASSERT_NE(nullptr, front->getLeftArrow());
  EXPECT_EQ(kDir + "03_left_arrow_green.ive", front->getLeftArrow()->getChild(0)->getName());
  // green, yellow, red, left arrow, body, pole, left arrow body
  ASSERT_EQ(7u, front->getNumChildren());
  EXPECT_EQ(kDir + "03svet_front.ive", childName(front, 4));
  auto* pole = dynamic_cast<osg::PositionAttitudeTransform*>(front->getChild(5));
  ASSERT_NE(nullptr, pole);
  // The pole is a child of the head, so its height of 1.5 is measured from the head's own place at
  // z 5 and not from the ground.
  EXPECT_FLOAT_EQ(1.5f, float(pole->getPosition().z()));
  EXPECT_EQ(kDir + "03svet_stolb.ive", childName(pole, 0));
  EXPECT_EQ(kDir + "03body_left_arrow.ive", childName(front, 6));
  // The head stands under a level of detail up to 250.
  auto* lod = dynamic_cast<osg::LOD*>(front->getParent(0));
  ASSERT_NE(nullptr, lod);
  EXPECT_EQ(250.f, lod->getMaxRange(0));

  TrafficLightPAT* back = b.carHeads[1].first;
  EXPECT_EQ("svetf_7_1", back->getName());
  EXPECT_EQ(HeadFor::Paired, b.carHeads[1].second);
  EXPECT_EQ(kDir + "03back_y_on.ive", back->getYellow()->getChild(0)->getName());
  ASSERT_NE(nullptr, back->getRightArrow());
  EXPECT_EQ(nullptr, back->getLeftArrow());
  // Beside a front head and not on an island: no pole.
  ASSERT_EQ(6u, back->getNumChildren());
  EXPECT_EQ(kDir + "03svet_back.ive", childName(back, 4));
  EXPECT_EQ(kDir + "03body_right_arrow_back.ive", childName(back, 5));

  TrafficLightPAT* turn = b.carHeads[2].first;
  EXPECT_EQ("tsvetf_7_1", turn->getName());
  EXPECT_EQ(HeadFor::Left, b.carHeads[2].second);
  EXPECT_EQ(4u, turn->getNumChildren());  // no arrows on the left segment, no pole

  TrafficLightPAT* hung = b.carHeads[3].first;
  EXPECT_EQ(HeadFor::Segment, b.carHeads[3].second);
  EXPECT_EQ(kDir + "03svet_podves.ive", childName(hung, 4));
  // Gantry point plus the offset (1, 0, 0) turned by 90 degrees.
  EXPECT_NEAR(50.0, hung->getPosition().x(), 1e-5);
  // The turn takes (1, 0, 0) to (0, 1, 0), so y grows from 60 to 61 while x stays at 50.
  EXPECT_NEAR(61.0, hung->getPosition().y(), 1e-5);
  EXPECT_NEAR(7.0, hung->getPosition().z(), 1e-5);
  auto* hungLod = dynamic_cast<osg::LOD*>(hung->getParent(0));
  ASSERT_NE(nullptr, hungLod);
  EXPECT_EQ(200.f, hungLod->getMaxRange(0));

  // Named nodes standing directly in the junction's group.
  std::map<std::string, int> direct;
  // The stop sign is told from the heads by its type: it is a MatrixTransform directly under a
  // level of detail, where the heads are position-attitude transforms.
  osg::MatrixTransform* stopSign = nullptr;
  for (unsigned i = 0; i < b.corner->getNumChildren(); ++i) {
    osg::Node* n = b.corner->getChild(i);
    ++direct[n->getName()];
    if (auto* l = dynamic_cast<osg::LOD*>(n))
      if (auto* mt = dynamic_cast<osg::MatrixTransform*>(l->getChild(0))) stopSign = mt;
  }
  EXPECT_EQ(1, direct["zvetf_7_1"]);
  ASSERT_NE(nullptr, stopSign);
  EXPECT_EQ("_kvo_data/_sv_stop.ive", childName(stopSign, 0));
  EXPECT_NEAR(1.8, stopSign->getMatrix().getTrans().z(), 1e-9);
  EXPECT_EQ(200.f, dynamic_cast<osg::LOD*>(stopSign->getParent(0))->getMaxRange(0));

  // Pedestrian heads A, B and C: A and C for the segment's direction, B for the other.
  ASSERT_EQ(3u, b.bipedHeads.size());
  for (auto& h : b.bipedHeads) {
    EXPECT_EQ("psvetf_7_1", h.first->getName());
    EXPECT_EQ(kDir + "psvet.ive", childName(h.first, 0));
    EXPECT_EQ(kDir + "psvet_g_on.ive", static_cast<osg::Group*>(h.first->getChild(1))->getChild(0)->getName());
    EXPECT_EQ(kDir + "psvet_r_off.ive", static_cast<osg::Group*>(h.first->getChild(2))->getChild(1)->getName());
  }
  EXPECT_EQ(1, b.bipedHeads[0].second);
  EXPECT_EQ(0, b.bipedHeads[1].second);
  EXPECT_EQ(1, b.bipedHeads[2].second);
  // Head A takes its height from offset 184 and head B from 200, while head C has a full point of
  // its own at 164 to 172.
  EXPECT_FLOAT_EQ(2.5f, float(b.bipedHeads[0].first->getPosition().z()));
  EXPECT_FLOAT_EQ(2.6f, float(b.bipedHeads[1].first->getPosition().z()));
  EXPECT_EQ(osg::Vec3d(110, 210, 3), b.bipedHeads[2].first->getPosition());
  EXPECT_EQ(4u, b.bipedHeads[2].first->getNumChildren());  // with its pole
}

TEST(LightHeads, MissingSegmentsAreReportedAndTheirHeadsLeftOut) {
  ApproachFacts f;  // no paired and no left segment
  testing::internal::CaptureStdout();
  // Without facts about the paired and left segments the back and turn heads are left out, with a
  // message on stdout for each. The front and the suspended head remain, as both belong to the
  // segment itself.
  Built b = build(fullRecord(), f);
  EXPECT_EQ("Error: Failed to create back traffic light for seg 7\nError: Failed to create t traffic light for seg 7\n",
            testing::internal::GetCapturedStdout());
  ASSERT_EQ(2u, b.carHeads.size());
  EXPECT_EQ("svetf_7_1", b.carHeads[0].first->getName());
}

TEST(LightHeads, BackHeadOnAnIslandGetsItsPole) {
  CrossingRecord r = fullRecord();
  ApproachFacts f;
  f.hasPaired = true;
  f.hasIsland = true;
  f.islandPoint.set(120, 230, 0);
  f.hasLeft = true;
  Built b = build(r, f);
  TrafficLightPAT* back = b.carHeads[1].first;
  // The island gives x and y, but the height of 5 still comes from the record; the island point
  // itself has z 0.
  EXPECT_EQ(osg::Vec3d(120, 230, 5), back->getPosition());
  ASSERT_EQ(5u, back->getNumChildren());  // 3 switches, body, pole; no arrows
  EXPECT_EQ(kDir + "03svet_stolb.ive", static_cast<osg::Group*>(back->getChild(4))->getChild(0)->getName());
}

TEST(LightHeads, FlagsAndLevelsOfDetail) {
  ApproachFacts f;
  f.hasPaired = f.hasLeft = true;
  const struct {
    const char* name;
    size_t offset;
    std::uint8_t value;
    size_t carHeads;
    size_t bipedHeads;
  } cases[] = {
      {"no car heads (18)", 18, 1, 2, 3},  // the turn and suspended heads stand on their own flags
      {"not signal-controlled (88)", 88, 0, 2, 2},
      {"no turn head (19)", 19, 1, 3, 3},
      {"no suspended head (20)", 20, 1, 3, 3},
      {"suspended flag negative (128)", 128, 0xff, 3, 3},
      {"no pedestrian head A (21)", 21, 1, 4, 2},
      {"no pedestrian head B (22)", 22, 1, 4, 2},
      {"no pedestrian head C (23)", 23, 1, 4, 2},
  };
  for (const auto& c : cases) {
    // A full record gives four car heads and three pedestrian heads, and one byte is changed per
    // row. Bytes 18 to 23 leave heads out when set, byte 88 when clear. 0xff at 128 is -1 as a
    // signed byte, and the suspended head is then left out as it would be for zero.
    CrossingRecord r = fullRecord();
    r.setU8(c.offset, c.value);
    Built b = build(r, f);
    EXPECT_EQ(c.carHeads, b.carHeads.size()) << c.name;
    EXPECT_EQ(c.bipedHeads, b.bipedHeads.size()) << c.name;
  }
  LightLodSettings off;
  off.useLod = false;
  Built plain = build(fullRecord(), f, off);
  for (auto& h : plain.carHeads) EXPECT_EQ(nullptr, dynamic_cast<osg::LOD*>(h.first->getParent(0)));
  for (auto& h : plain.bipedHeads) EXPECT_EQ(nullptr, dynamic_cast<osg::LOD*>(h.first->getParent(0)));
}

TEST(LightHeads, LonePedestrianPoleWithoutCarHeads) {
  CrossingRecord r = fullRecord();
  // With bytes 116 and 117 clear there is no front or back head whose pole could be shared, so a
  // pole of its own appears at the record's x and y, with its height from offset 180.
  r.setU8(116, 0);
  r.setU8(117, 0);
  Built b = build(r, ApproachFacts());
  bool found = false;
  for (unsigned i = 0; i < b.corner->getNumChildren(); ++i) {
    auto* t = dynamic_cast<osg::PositionAttitudeTransform*>(b.corner->getChild(i));
    if (t && t->getNumChildren() == 1 && t->getChild(0)->getName() == kDir + "pstolb.ive") {
      EXPECT_EQ(osg::Vec3d(100, 200, 4), t->getPosition());
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(LightHeads, MissingLampModelsKeepTheirPlaces) {
  // Finds the stop sign and nothing else, so all lamp and body models come back null.
  ModelLoader none = [](const std::string& path) -> osg::Node* {
    return path == "_kvo_data/_sv_stop.ive" ? new osg::Group : nullptr;
  };
  osg::ref_ptr<osg::Group> corner = new osg::Group;
  std::vector<osg::PositionAttitudeTransform*> peds;
  ApproachHeadHooks hooks;
  hooks.bipedHead = [&peds](osg::PositionAttitudeTransform* h, int) { peds.push_back(h); };
  CrossingRecord r = fullRecord();
  r.setU8(128, 0);
  buildApproachHeads(r, ApproachFacts(), LightLodSettings(), none, corner.get(), hooks);
  ASSERT_FALSE(peds.empty());
  // The body and both switches are there although no model was loaded, and the switch keeps two
  // children. applyBipedHeadLamps() goes by these places, so dropping a missing model would shift
  // the lamps behind it.
  EXPECT_EQ(3u, peds[0]->getNumChildren());
  EXPECT_NE(nullptr, dynamic_cast<osg::Switch*>(peds[0]->getChild(1)));
  EXPECT_EQ(2u, static_cast<osg::Switch*>(peds[0]->getChild(1))->getNumChildren());
}
