// The sign file as the builder reads it (refusals, checked indices, array
// sizes and rebuilds), the crossings of "aux_file.x01", "Scene000.x05" and
// the dump of the sign arrays.
#include <gtest/gtest.h>

#include <osg/Group>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>
#include "X05File.h"
#include "roadbuild/RoadBuildState.h"
#include <scene/SignCodec.h>
#include "signs_fixture.h"

using scenegen::BeamRecord;
using scenegen::SignRecord;
using scenegen::SignSet;

namespace {

SignRecord plate(int seg, float x, float y, std::int16_t nom) {
  SignRecord s;
  s.seg = seg;
  s.x = x;
  s.y = y;
  s.g1 = 2;
  s.n1 = 1;
  s.nom = nom;
  return s;
}

SignSet signs(int n) {
  SignSet set;
  for (int i = 0; i < n; ++i) set.signs.push_back(plate(1 + i % 2, 10.0f + i, 3, static_cast<std::int16_t>(i)));
  for (int i = 0; i < n; ++i) set.pairs.push_back({2, static_cast<std::int8_t>(i + 1)});
  return set;
}

std::string fileBytes(const std::string& p) {
  std::string b;
  return kvo::readFile(p, b) ? b : std::string("<missing>");
}

}  // namespace

class SignFiles : public SignsTest {
 protected:
  void SetUp() override {
    SignsTest::SetUp();
    writeSignModels();
    readNetwork();
  }
};

TEST_F(SignFiles, ListsAndPairsAreStoredAsRead) {
  bool done = false;
  build(signs(3), &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(model.l_t1arr, 2);
  EXPECT_EQ(model.t1_n[2], 3);
  // Segment 1 holds file positions 0 and 2, segment 2 position 1.
  EXPECT_EQ(model.l_zref, 2);
  expectEntries(model.zbeg, {0, 2}, 1);
  expectEntries(model.zend, {1, 2}, 1);
  expectEntries(model.zref, {2, 1}, 1);
}

TEST_F(SignFiles, NoPostsLeavesEveryRangeEmpty) {
  bool done = false;
  build(signs(2), &done);
  osg::ref_ptr<osg::Node> root = build(scenegen::emptySignFile(model.l_st), &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(model.l_z1arr, -1);
  EXPECT_EQ(root->asGroup()->getNumChildren(), 0u);
  for (int i = 0; i <= model.l_st; ++i) {
    EXPECT_EQ(model.zbeg[i], 1);
    EXPECT_EQ(model.zend[i], 0);
  }
}

TEST_F(SignFiles, RefusedAndDamagedFiles) {
  const std::string good = scenegen::signFile(model.l_st, signs(2));
  struct Case {
    const char* what;
    std::string bytes;
    bool done;
    const char* box;  // part of the box text, "" none
    int posts;        // in the arrays the road network reads
    bool rest;        // the steps after the posts ran (the road arrow drawn)
  };
  std::string otherFamily = good, cut = good, cutBeams = good;
  patchI32(otherFamily, 0, 1234567);
  cut.resize(good.size() - 30);  // into the last post record
  cutBeams += std::string(10, '\0');
  patchI32(cutBeams, static_cast<std::size_t>(good.size() - 4), 0);  // one beam announced, half there
  // A file cut short ends the build after the posts before the cut, with
  // its message: the group is not done. One shorter than its head holds no
  // signs and one ending inside the beams' count no beams, as whole files.
  const Case cases[] = {
      {"empty", "", true, "", 0, true},
      {"shorter than its head", good.substr(0, 10), true, "", 0, true},
      {"tag of no scene file", otherFamily, false, "Scene000.kvo4", 0, true},
      {"lists cut short", good.substr(0, 20), false, "прочитан не полностью Scene000.kvo4", 0, false},
      {"posts cut short", cut, false, "прочитан не полностью Scene000.kvo4", 1, false},
      {"beam count cut short", good.substr(0, good.size() - 2), true, "", 2, true},
      {"beams cut short", cutBeams, false, "прочитан не полностью Scene000.kvo4", 2, false},
  };
  scenegen::RacRecord arrow;
  arrow.seg = 1;
  arrow.lane = 1;
  arrow.nom = 7;
  ASSERT_TRUE(kvo::writeFileAtomic(path("Scene000.rac"), scenegen::racFile({arrow})));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    bool done = !c.done;
    osg::ref_ptr<osg::Node> root = build(c.bytes, &done);
    EXPECT_EQ(done, c.done);
    if (*c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
    EXPECT_EQ(model.l_z1arr, c.posts - 1);
    EXPECT_EQ(findAllNamed(root.get(), "v~RAC00007").size(), c.rest ? 1u : 0u);
  }
  std::remove(path("Scene000.rac").c_str());

  std::string otherKind = good;
  patchI32(otherKind, 0, 3516034);
  bool done = false;
  EXPECT_EXIT(build(otherKind, &done), testing::ExitedWithCode(2), "message 112:.*Scene000.kvo4");
  kvo::writeFileAtomic(path("_kvo_data/zn_stolb.ive"), "not a model");
  EXPECT_EXIT(build(good, &done), testing::ExitedWithCode(2), "message 1:.*_kvo_data/zn_stolb.ive");
}

TEST_F(SignFiles, ASignOffTheNetworkIsSkippedWithAMessage) {
  SignSet set = signs(3);
  set.signs[1].seg = 3;  // the network has two segments: no list holds it
  bool done = false;
  osg::ref_ptr<osg::Node> root = build(set, &done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(shown("names segment 3"));
  EXPECT_EQ(model.l_z1arr, 1);
  EXPECT_EQ(model.z1_n[1], 2);
  EXPECT_EQ(findAllNamed(root.get(), "v~ZNS00001").size(), 0u);
}

// A file whose lists are not those of the network read beside it (saved
// with another segment count, or damaged) is refused whole with message
// 30: no sign of it is built where its shifted bytes would put it. So is
// one beyond the editor's tables, which no editor wrote.
TEST_F(SignFiles, FilesThatDoNotFitTheNetworkAreRefusedWhole) {
  SignSet set = signs(3);
  set.beams.push_back(BeamRecord{7, 0, 5, 100, 5});
  const std::string good = scenegen::signFile(model.l_st, set);
  const std::size_t lists = 16 + 2 * 3, refs = lists + 4 * 2;
  std::string pastEntries = good, noSign = good, otherSegment = good, trailing = good, many = good;
  patchI16(pastEntries, lists + 6, 40);    // segment 2's list ends at entry 40 of 3
  patchI16(noSign, refs, 7);               // entry 0 names sign 7 of 3
  patchI16(otherSegment, refs + 2, 1);     // segment 1 (entries 0..1) lists sign 1, of segment 2
  trailing += std::string(6, '\0');
  patchI32(many, 4, 1599);                 // 1,600 signs
  SignSet lots;
  for (int i = 0; i < 1600; ++i) lots.signs.push_back(plate(1, 10.0f, 3, static_cast<std::int16_t>(i)));
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"saved for a network of one segment fewer", scenegen::signFile(model.l_st - 1, set), "do not fit"},
      {"saved for a network of two segments more", scenegen::signFile(model.l_st + 2, set), "do not fit"},
      {"a list past the list entries", pastEntries, "segment 2 lists entries 2..40 of 3"},
      {"an entry naming no sign", noSign, "list entry 0 names sign 7 of 3"},
      {"a list holding another segment's sign", otherSegment, "segment 1 lists sign 1 of segment 2"},
      {"bytes after the overhead signs", trailing, "6 bytes after the overhead signs"},
      {"a count beyond the table, as written", scenegen::signFile(model.l_st, lots), "count beyond its table"},
      {"a count beyond the table, in a short file", many, "count beyond its table"},
  };
  bool done = false;
  build(good, &done);
  ASSERT_TRUE(done);
  ASSERT_TRUE(boxes.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    done = true;
    osg::ref_ptr<osg::Node> root = build(c.bytes, &done);
    EXPECT_FALSE(done);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(TukSysClass::text(30), 0), 0u) << "message 30: " << boxes[0];
    EXPECT_NE(boxes[0].find("Scene000.kvo4"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(c.why), std::string::npos) << boxes[0];
    EXPECT_EQ(model.l_z1arr, -1);
    EXPECT_TRUE(findAllNamed(root.get(), "v~ZNS00000").empty());
  }
}

TEST_F(SignFiles, ArraysFollowTheFileTheBuilderReads) {
  // The network was read with no sign file: only the ranges exist.
  EXPECT_FALSE(model.modelState.signAllocated);
  bool done = false;
  build(signs(1), &done);
  EXPECT_EQ(model.l_z1arr, 0);
  EXPECT_EQ(model.signCapacity.posts, 2);
  // A larger rebuild reallocates; a smaller one keeps the arrays.
  for (int n : {6, 40, 3}) {
    SCOPED_TRACE(n);
    build(signs(n), &done);
    EXPECT_TRUE(done);
    ASSERT_EQ(model.l_z1arr, n - 1);
    EXPECT_GE(model.signCapacity.posts, n + 1);
    EXPECT_GE(model.signCapacity.zref, n + 1);
    EXPECT_GE(model.signCapacity.pairs, n + 1);
    EXPECT_EQ(model.l_t1arr, n - 1);
    EXPECT_EQ(model.t1_n[n - 1], n);
    EXPECT_EQ(model.z1_n[n - 1], n - 1);
    EXPECT_FLOAT_EQ(model.z1_x[n - 1], 10.0f + n - 1);
  }
  EXPECT_EQ(model.signCapacity.posts, 41);

  // The caller's file decides, not the working folder's copy of the scene.
  Kvo1MakeClass fresh;
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0}, {100, 0, 100, 100}});
  put("Scene000.kvo4", scenegen::signFile(2, signs(1)));
  ASSERT_EQ(read(fresh, net), 0);
  EXPECT_EQ(fresh.signCapacity.posts, 2);
  put("master.kvo4", scenegen::signFile(2, signs(9)));
  std::FILE* f = std::fopen(path("master.kvo4").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  osg::ref_ptr<osg::Node> root = fresh.KVOmakeGr008(&done, f);
  std::fclose(f);
  EXPECT_TRUE(done);
  EXPECT_EQ(fresh.l_z1arr, 8);
  EXPECT_GE(fresh.signCapacity.posts, 10);

  // A network that grew gets ranges for all its segments.
  net.add(100, 100, 0, 100);
  net.link();
  ASSERT_EQ(read(fresh, net), 0);
  put("master.kvo4", scenegen::signFile(3, signs(3)));
  f = std::fopen(path("master.kvo4").c_str(), "rb");
  fresh.KVOmakeGr008(&done, f);
  std::fclose(f);
  EXPECT_GE(fresh.signCapacity.ranges, 4);
}

TEST_F(SignFiles, AllocatorSizesFromTheScenesSignFile) {
  put("Scene000.kvo4", scenegen::signFile(model.l_st, signs(5)));
  model.KVOalloZ1();
  EXPECT_TRUE(model.modelState.signAllocated);
  EXPECT_EQ(model.signCapacity.posts, 6);
  EXPECT_EQ(model.signCapacity.pairs, 6);
  EXPECT_GE(model.signCapacity.ranges, model.l_st + 1);
}

TEST_F(SignFiles, ParserTakesEveryFieldOfThePostRecord) {
  SignRecord s;
  s.x = 1.5f;
  s.y = -2.5f;
  s.z = 99;
  s.a = 45;
  s.seg = 2;
  s.k = 3;
  s.g1 = 1, s.n1 = 2, s.g2 = 3, s.n2 = 4, s.g3 = 5, s.n3 = 6;
  s.b = 2;
  s.r = -2;
  s.nom = 1234;
  SignSet set;
  set.signs = {s};
  set.beams = {BeamRecord{77, 1, 2, 3, 4}};
  kvo1make::Parsed<kvo1make::SignFile> parsed = kvo1make::parseSignFile(scenegen::signFile(2, set), 2);
  ASSERT_TRUE(parsed.ok());
  const kvo1make::SignFile& f = parsed.file;
  ASSERT_EQ(f.posts.size(), 1u);
  const kvo1make::SignPostRecord& p = f.posts[0];
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(p.y, -2.5f);
  EXPECT_EQ(p.a, 45);
  EXPECT_EQ(p.segment, 2);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.g1 * 100000 + p.n1 * 10000 + p.g2 * 1000 + p.n2 * 100 + p.g3 * 10 + p.n3, 123456);
  EXPECT_EQ(p.end, 2);
  EXPECT_EQ(p.place, -2);
  EXPECT_EQ(p.number, 1234);
  ASSERT_EQ(f.beams.size(), 1u);
  EXPECT_EQ(f.beams[0].number, 77);
  EXPECT_EQ(f.beams[0].y2, 4);
  set.beamPart = false;
  parsed = kvo1make::parseSignFile(scenegen::signFile(2, set), 2);
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed.file.beams.empty());
  EXPECT_FALSE(parsed.file.beamPart);
}

TEST_F(SignFiles, DumpOnlyWhenItsFileExists) {
  bool done = false;
  build(signs(2), &done);
  EXPECT_FALSE(kvo::fileExists(path("__zref.txt")));
  put("__zref.txt", "");
  build(signs(2), &done);
  const std::string dump = fileBytes(path("__zref.txt"));
  EXPECT_NE(dump.find("ST-arrays:  l_st=2"), std::string::npos);
  EXPECT_NE(dump.find("z1_... arrays: l_z1arr=1"), std::string::npos);
  EXPECT_NE(dump.find("MDN arrays:  l_mdn=-1"), std::string::npos);
  EXPECT_NE(dump.find("  1) z1_s=    2  z1_x=    11.0"), std::string::npos);
}

// The crossing switch on: a four-way junction whose east leg is one of a
// one-way pair (class 100); the road builder runs first and leaves its
// crossings in "aux_file.x01".
class HandedOver : public SignsTest {
 protected:
  void SetUp() override {
    SignsTest::SetUp();
    writeSignModels();
    put("___sg.txt", "");
    put("Scene000.cms", scenegen::cmsFile({}));
    put("Scene000.tas", scenegen::tasFile({}));
    net_.add(-150, 0, 0, 0);
    net_.add(0, 0, 0, 150);
    net_.add(0, -150, 0, 0);
    net_.add(0, 0, 150, 0, 1, 0, 100);
    net_.add(150, 10, 300, 10, 1, 0, 100);
    net_.link();
  }
  // A fresh model reads the network and builds the roads, then the signs.
  osg::ref_ptr<osg::Node> roadsThenSigns(bool* done) {
    models_.push_back(std::make_unique<Kvo1MakeClass>());
    Kvo1MakeClass& m = *models_.back();
    EXPECT_EQ(read(m, net_), 0);
    m.lawnsOn = true;
    bool roads = false;
    osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
    osg::ref_ptr<osg::Node> road = m.KVOmakeGr002(&roads, marking.get(), lawn.get());
    EXPECT_TRUE(m.roadBuild().lawnCodes90);
    // One post: the end checks are written only beside post arrays.
    SignSet set;
    set.signs = {plate(1, -100, 5, 1)};
    put("Scene000.kvo4", scenegen::signFile(m.l_st, set));
    std::FILE* f = std::fopen(path("Scene000.kvo4").c_str(), "rb");
    osg::ref_ptr<osg::Node> root = m.KVOmakeGr008(done, f);
    std::fclose(f);
    return root;
  }
  scenegen::Network net_;
  std::vector<std::unique_ptr<Kvo1MakeClass>> models_;
};

TEST_F(HandedOver, CrossingsGoToScene000x02UnlessItExists) {
  bool done = false;
  osg::ref_ptr<osg::Node> first = roadsThenSigns(&done);
  EXPECT_TRUE(done);
  const std::string x02 = fileBytes(path("Scene000.x02"));
  // The junction ends of the four legs have crossings.
  EXPECT_EQ(x02.size(), 4u * 260u);
  EXPECT_GT(first->asGroup()->getNumChildren(), 0u);
  EXPECT_FALSE(kvo::fileExists(path("dummy.x02")));

  osg::ref_ptr<osg::Node> second = roadsThenSigns(&done);
  EXPECT_EQ(fileBytes(path("Scene000.x02")), x02);
  EXPECT_EQ(fileBytes(path("dummy.x02")).size(), x02.size());
  EXPECT_EQ(second->asGroup()->getNumChildren(), first->asGroup()->getNumChildren());
}

TEST_F(HandedOver, EndChecksWrittenKeptAndDeleted) {
  bool done = false;
  roadsThenSigns(&done);
  Kvo1MakeClass& m = *models_.back();
  const std::string x05 = fileBytes(path("Scene000.x05"));
  ASSERT_EQ(x05.size(), 4u + 2 * 12u);
  kvo::ByteReader in(x05);
  EXPECT_EQ(in.i32(), 2);
  EXPECT_EQ(in.i32(), 4);
  EXPECT_EQ(in.i32(), m.KVOchk90otr(4, 1));
  EXPECT_EQ(in.i32(), 32000);  // a joint, no junction
  EXPECT_EQ(in.i32(), 5);
  EXPECT_EQ(in.i32(), 32000);
  EXPECT_EQ(in.i32(), 32000);

  // A second build keeps the file as it is.
  const std::string kept = scenegen::x05File({{4, 2, 32000}});
  put("Scene000.x05", kept);
  roadsThenSigns(&done);
  EXPECT_EQ(fileBytes(path("Scene000.x05")), kept);

  // A build over a network with no such segment deletes it.
  net_.at(4).t3 = 0;
  net_.at(5).t3 = 0;
  net_.add(-150, 0, -150, 150, 1, 0, 95);  // keeps the crossing switch on
  net_.link();
  roadsThenSigns(&done);
  EXPECT_FALSE(kvo::fileExists(path("Scene000.x05")));
}

TEST_F(HandedOver, EmptyOrCutHandOverFile) {
  bool done = false;
  roadsThenSigns(&done);
  Kvo1MakeClass& m = *models_.back();
  std::string x01 = fileBytes(path("aux_file.x01"));
  ASSERT_GE(x01.size(), 2 * 28u);
  std::remove(path("Scene000.x02").c_str());
  // A record cut short at the end is left out.
  put("aux_file.x01", x01 + std::string(20, '\0'));
  put("Scene000.kvo4", scenegen::emptySignFile(m.l_st));
  std::FILE* f = std::fopen(path("Scene000.kvo4").c_str(), "rb");
  m.KVOmakeGr008(&done, f);
  std::fclose(f);
  EXPECT_EQ(fileBytes(path("Scene000.x02")).size(), 4u * 260u);

  // A segment number outside the network is skipped with a message.
  patchI32(x01, 0, 99);
  put("aux_file.x01", x01);
  std::remove(path("Scene000.x02").c_str());
  f = std::fopen(path("Scene000.kvo4").c_str(), "rb");
  m.KVOmakeGr008(&done, f);
  std::fclose(f);
  EXPECT_TRUE(shown("names segment 99"));

  put("aux_file.x01", "");
  f = std::fopen(path("Scene000.kvo4").c_str(), "rb");
  EXPECT_EXIT(m.KVOmakeGr008(&done, f), testing::ExitedWithCode(2), "message 5:.*aux_file.x01 \\(kvomake03: read\\)");
  std::fclose(f);
}
