// Every reader of a scene file, the simulator's and the editors', gives the
// same bytes the same answer: the same records (those before the cut of a
// file cut short, with its message), or the same refusal. The drive's
// builder of a scene group shows the same message but drops its group
// when the file is cut short. Each kind has a table of byte cases read by
// its codec and by every reader, and a round trip through the codec.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <scene/BuildingCodec.h>
#include <scene/NetworkCodec.h>
#include <scene/StartCodec.h>
#include <scene/SignCodec.h>
#include <scene/StreetNameCodec.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>
#include <scene/TaggedFile.h>

#include "buildings_fixture.h"
#include "plates_fixture.h"
#include "signs_fixture.h"
#include "streets/PlanFiles.h"

namespace kvo1make {
void PrintTo(const Refusal& r, std::ostream* os) { *os << "message " << r.box << r.detail << (r.cut ? ", cut" : ""); }
}  // namespace kvo1make

namespace {

using kvo1make::Refusal;

// The message boxes a reader showed: number and text.
class Boxes {
 public:
  Boxes() {
    TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
      shown.push_back(b);
      return 1;
    });
  }
  ~Boxes() { TukSysClass::setPresenter({}); }
  // The one refusal shown ({0, ""} for none): its number and what follows
  // the file's name.
  Refusal refusal(const std::string& name) const {
    if (shown.empty()) return {};
    const std::string& text = shown.front().text;
    const std::size_t at = text.find(name);
    return {shown.front().number, at == std::string::npos ? "?" : text.substr(at + name.size())};
  }
  std::vector<TukSysClass::Box> shown;
};

// The message a reader shows for a codec's answer: a cut is told by its
// message (and the records kept), not by a flag of its own.
Refusal asShown(Refusal r) {
  r.cut = false;
  return r;
}
constexpr bool kCut = true;
// What the drive does with a scene group built from a file.
constexpr bool kKept = true, kDropped = false;

std::string withI32(std::string b, std::size_t at, std::int32_t v) {
  kvo::ByteWriter(&b[at], 4).i32(v);
  return b;
}

// ---- buildings (".kvo2") ---------------------------------------------------

class BuildingCodecTable : public ObjectsTest {
 protected:
  static kvo1make::BuildingRecord house(float x) { return {7, 2, 'l', 1, x, 0, x + 40, 0}; }
  static std::string file(std::size_t n) {
    kvo1make::BuildingFile f;
    f.plotLength = 2;
    f.plotWidth = 1;
    for (std::size_t i = 0; i < n; ++i) f.records.push_back(house(60.0f * static_cast<float>(i)));
    return kvo1make::encodeBuildingFile(f);
  }
  // The drive's buildings group: the refusal shown, whether the group is
  // kept and the buildings placed.
  Refusal simulator(const std::string& bytes, bool& kept, std::size_t& placed) {
    Boxes boxes;
    bool done = true;
    osg::ref_ptr<osg::Node> root = build(bytes, &done);
    kept = done;
    placed = root && root->asGroup() ? root->asGroup()->getNumChildren() : 0;
    return boxes.refusal("Scene000.kvo2");
  }
  // The street network's reader of the same file.
  Refusal network(const std::string& bytes, std::size_t& read) {
    put("Scene000.kvo2", bytes);
    Boxes boxes;
    double margins[2] = {};
    plReadBld(1, path("Scene000.kvo2").c_str(), nullptr, margins);
    read = plBldTables().records.size();
    return boxes.refusal("Scene000.kvo2");
  }
  // The plan editor: its refusal, the entries its table holds and whether
  // it counts the file as read (a save then writes over it unasked).
  Refusal editor(const std::string& bytes, std::size_t& read, bool& whole) {
    put("Scene000.kvo2", bytes);
    Boxes boxes;
    auto t = std::make_unique<planedit::PlanTables>();
    Kvo1ParmClass parm;
    parm.bldKind[7].bld_len = 30;
    parm.bldKind[7].bld_wid = 10;
    whole = planedit::PLreadBld(*t, parm, nullptr, path("Scene000.kvo2")) == 0;
    read = static_cast<std::size_t>(t->l_bld + 1);
    return boxes.refusal("Scene000.kvo2");
  }
  Refusal editor(const std::string& bytes, std::size_t& read) {
    bool whole = false;
    return editor(bytes, read, whole);
  }
};

TEST_F(BuildingCodecTable, EveryReaderGivesTheSameRecordsOrTheSameRefusal) {
  writeKindModels(7);
  const std::string good = file(3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::string badMargins = good;
  kvo::ByteWriter(&badMargins[4], 8).f64(nan);
  struct Case {
    const char* what;
    std::string bytes;
    Refusal refusal;      // the codec's; every reader shows its message
    std::size_t records;  // the street network's and the editor's
    bool drive;           // the drive's group kept (with every building)
  } cases[] = {
      {"good", good, {}, 3, kKept},
      {"no records", file(0), {}, 0, kDropped},
      {"short head", good.substr(0, 20), {5, ""}, 0, kDropped},
      {"no tag", good.substr(0, 3), {5, ""}, 0, kDropped},
      // Cut short: the street network and the editor take the buildings
      // before the cut, with message 5 once one was whole; the drive shows
      // the same message and drops its group.
      {"cut record", good.substr(0, 24 + 2 * 24 + 10), {5, "", kCut}, 2, kDropped},
      {"cut before the first record", good.substr(0, 30), {0, "", kCut}, 0, kDropped},
      {"count beyond the records", withI32(good, 20, 3), {5, "", kCut}, 3, kDropped},
      {"foreign tag", withI32(good, 0, 42), {7, ""}, 0, kDropped},
      {"margins no length", badMargins, {7, " (margins)"}, 0, kDropped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kvo1make::Parsed<kvo1make::BuildingFile> parsed = kvo1make::parseBuildingFile(c.bytes);
    EXPECT_EQ(parsed.refusal, c.refusal);
    EXPECT_EQ(parsed.file.records.size(), c.records);
    std::size_t placed = 0, networkRead = 0, editorRead = 0;
    bool kept = false, editorWhole = false;
    EXPECT_EQ(simulator(c.bytes, kept, placed), asShown(c.refusal));
    EXPECT_EQ(kept, c.drive);
    EXPECT_EQ(placed, c.drive ? c.records : 0);
    EXPECT_EQ(network(c.bytes, networkRead), asShown(c.refusal));
    EXPECT_EQ(networkRead, c.records);
    EXPECT_EQ(editor(c.bytes, editorRead, editorWhole), asShown(c.refusal));
    EXPECT_EQ(editorRead, c.records);
    // A file the editor read in part counts as not read.
    if (parsed.cut() || c.records > 0) {
      EXPECT_EQ(editorWhole, parsed.ok());
    }
  }
}

TEST_F(BuildingCodecTable, AnotherSceneFileIsRefusedWith112) {
  const std::string other = withI32(file(1), 0, kvo1make::kSceneFileTag);
  EXPECT_EQ(kvo1make::parseBuildingFile(other).refusal, (Refusal{112, ""}));
  std::size_t read = 0;
  EXPECT_EQ(network(other, read), (Refusal{112, ""}));
  EXPECT_EQ(editor(other, read), (Refusal{112, ""}));
  bool done = true;
  EXPECT_EXIT(build(other, &done), testing::ExitedWithCode(2), "message 112:.*Scene000.kvo2");
}

// The editor's table holds 5000 buildings; the simulator and the street
// network have no table and take more.
TEST_F(BuildingCodecTable, OnlyTheEditorHasATableToOverflow) {
  const std::string many = file(5001);
  EXPECT_TRUE(kvo1make::parseBuildingFile(many).ok());
  EXPECT_EQ(kvo1make::parseBuildingFile(many, 5000).refusal, (Refusal{7, " (count beyond its table)"}));
  std::size_t read = 0;
  EXPECT_EQ(network(many, read), Refusal{});
  EXPECT_EQ(read, 5001u);
  EXPECT_EQ(editor(many, read), (Refusal{7, " (count beyond its table)"}));
  EXPECT_EQ(read, 0u);
}

TEST(BuildingCodec, RoundTripKeepsEveryRecordAsItWas) {
  kvo1make::BuildingFile f;
  f.plotLength = 2.5;
  f.plotWidth = -0.0;
  f.records = {{7, 2, 'l', 1, 1.5f, -2, 40, 0},
               {65535, 65535, 'w', 13, -0.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(), 3},
               {0, 0, 'x', 200, 0, 0, 0, 0}};
  const std::string bytes = kvo1make::encodeBuildingFile(f);
  EXPECT_EQ(bytes.size(), kvo1make::BuildingFile::kHeadSize + 3 * kvo1make::BuildingRecord::kSize);
  const kvo1make::Parsed<kvo1make::BuildingFile> back = kvo1make::parseBuildingFile(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back.file == f);
  EXPECT_EQ(kvo1make::encodeBuildingFile(back.file), bytes);
}

// ---- start positions (".kvo0") ----------------------------------------------

class StartCodecTable : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    GlobalCarSimState::setInstanceForTest(global.get());
  }
  void TearDown() override {
    GlobalCarSimState::setInstanceForTest(nullptr);
    SceneTest::TearDown();
  }
  static std::string file(std::size_t n) {
    kvo1make::StartFile f;
    for (std::size_t i = 0; i < n; ++i) f.records.push_back({10.0f * static_cast<float>(i), -5, 0.25});
    return kvo1make::encodeStartFile(f);
  }
  // The car manager of a drive: the refusal its caller shows (a read
  // layer's refusal as message 5) and the positions taken.
  Refusal simulator(const std::string& bytes, std::size_t& read) {
    put("Scene000.kvo0", bytes);
    osg::ref_ptr<VornCarManager> manager = new VornCarManager();
    Boxes boxes;
    const bool ok = manager->readCarPosition(path("Scene000.kvo0").c_str());
    read = manager->getNumHomePositions();
    if (ok) return boxes.refusal("Scene000.kvo0");
    if (kvo::refused(manager->startFileFault())) return {5, " (read)"};
    return {manager->startFileRefusal(), manager->startFileRefusalDetail()};
  }
  // The plan editor.
  Refusal editor(const std::string& bytes, std::size_t& read) {
    put("Scene000.kvo0", bytes);
    Boxes boxes;
    auto t = std::make_unique<planedit::PlanTables>();
    planedit::readCarPositions(*t, path("Scene000.kvo0"));
    read = t->l_car < 0 ? 0 : static_cast<std::size_t>(t->l_car);
    return boxes.refusal("Scene000.kvo0");
  }
  osg::ref_ptr<GlobalCarSimState> global = new GlobalCarSimState();
};

TEST_F(StartCodecTable, TheDriveAndTheEditorGiveTheSamePositionsOrTheSameRefusal) {
  std::string nowhere = file(3);
  kvo::ByteWriter(&nowhere[16], 4).f32(std::numeric_limits<float>::quiet_NaN());
  struct Case {
    const char* what;
    std::string bytes;
    Refusal codec, readers;  // readers: what both readers show
    std::size_t records, taken;
  } cases[] = {
      {"good", file(2), {}, {}, 2, 2},
      {"nine", file(9), {}, {}, 9, 9},
      {"empty", "", {}, {}, 0, 0},
      // A short last record is dropped without a message.
      {"cut record", file(2) + std::string(8, '\0'), {0, "", kCut}, {}, 2, 2},
      {"less than one record", std::string(3, '\1'), {0, "", kCut}, {}, 0, 0},
      {"a record no place to start from", nowhere, {}, {7, " (start position 1)"}, 3, 2},
  };
  for (const Case& c : cases) {
    const kvo1make::Parsed<kvo1make::StartFile> parsed = kvo1make::parseStartFile(c.bytes);
    EXPECT_EQ(parsed.refusal, c.codec) << c.what;
    EXPECT_EQ(parsed.file.records.size(), c.records) << c.what;
    std::size_t drive = 0, edited = 0;
    EXPECT_EQ(simulator(c.bytes, drive), c.readers) << c.what;
    EXPECT_EQ(drive, c.taken) << c.what;
    EXPECT_EQ(editor(c.bytes, edited), c.readers) << c.what;
    EXPECT_EQ(edited, c.taken) << c.what;
  }
}

// Beyond the nine positions the editor places: the drive takes every whole
// record, the editor the first nine and no more, neither with a message.
// A file beyond the readers' bound is refused by both, unread, with
// message 5 (the drive's read layer names the size); the codec, given
// such bytes, refuses them with 7.
TEST_F(StartCodecTable, TheDriveTakesEveryRecordTheEditorNine) {
  constexpr std::size_t kMax = kvo1make::StartFile::kMaxRecords;
  struct Case {
    const char* what;
    std::string bytes;
    int box;  // what both readers show, 0 for nothing
    std::size_t drive, edited;
  } cases[] = {
      {"ten", file(10), 0, 10, 9},
      {"eleven", file(11), 0, 11, 9},
      {"eleven and a cut record", file(11) + std::string(15, '\0'), 0, 11, 9},
      {"the bound and a cut record", file(kMax) + std::string(15, '\0'), 0, kMax, 9},
      {"beyond the bound", file(kMax + 1), 5, 0, 0},
  };
  for (const Case& c : cases) {
    std::size_t drive = 0, edited = 0;
    EXPECT_EQ(simulator(c.bytes, drive).box, c.box) << c.what;
    EXPECT_EQ(drive, c.drive) << c.what;
    EXPECT_EQ(editor(c.bytes, edited).box, c.box) << c.what;
    EXPECT_EQ(edited, c.edited) << c.what;
  }
  // The editor's nine are the file's first nine.
  put("Scene000.kvo0", file(11));
  auto t = std::make_unique<planedit::PlanTables>();
  planedit::readCarPositions(*t, path("Scene000.kvo0"));
  ASSERT_EQ(t->l_car, 9);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(t->carX[i], 10.0f * static_cast<float>(i - 1)) << i;
  EXPECT_EQ(kvo1make::parseStartFile(file(kMax + 1)).refusal, (Refusal{7, " (count beyond its table)"}));
}

TEST(StartCodec, RoundTripKeepsEveryRecordAsItWas) {
  kvo1make::StartFile f;
  f.records = {{1.5f, -2, 3.25}, {-0.0f, 1e30f, std::numeric_limits<double>::quiet_NaN()}};
  const std::string bytes = kvo1make::encodeStartFile(f);
  ASSERT_EQ(bytes.size(), 2 * kvo1make::StartRecord::kSize);
  const kvo1make::Parsed<kvo1make::StartFile> back = kvo1make::parseStartFile(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back.file.records == f.records);
  EXPECT_EQ(kvo1make::encodeStartFile(back.file), bytes);
}

}  // namespace

// ---- signs (".kvo4") ----------------------------------------------------------

class SignCodecTable : public SignsTest {
 protected:
  static constexpr int kSegments = 2;
  void SetUp() override {
    SignsTest::SetUp();
    writeSignModels();
    readNetwork();
  }
  static scenegen::SignSet set() {
    scenegen::SignSet s;
    s.pairs = {{2, 1}, {3, 4}};
    for (std::int16_t k : {0, 1, 2}) {
      scenegen::SignRecord r;
      r.seg = 1 + k % 2;
      r.x = 10.0f + k;
      r.y = 3;
      r.g1 = 2;
      r.n1 = 1;
      r.nom = static_cast<std::int16_t>(40 + k);
      s.signs.push_back(r);
    }
    s.beams = {{7, 0, 5, 100, 5}};
    return s;
  }
  // The drive's signs group: the refusal shown, the numbers of the posts
  // in the arrays the street network reads, in order, and whether the
  // group is kept.
  Refusal simulator(const std::string* bytes, std::vector<int>& taken, bool& kept) {
    Boxes shown;
    bool done = true;
    if (bytes) {
      build(*bytes, &done);
    } else {
      model.KVOmakeGr008(&done, nullptr);
    }
    kept = done;
    taken.clear();
    for (int i = 0; i <= model.l_z1arr; ++i) taken.push_back(model.z1_n[i]);
    return shown.refusal("Scene000.kvo4");
  }
  // The plan editor: its refusal and the numbers of the posts its table
  // holds.
  Refusal editor(const std::string* bytes, std::vector<int>& taken) {
    std::remove(path("Scene000.kvo4").c_str());
    if (bytes) put("Scene000.kvo4", *bytes);
    Boxes shown;
    auto t = std::make_unique<planedit::PlanTables>();
    t->fileSegments = kSegments;
    t->l_st = kSegments;
    editorAnswer = planedit::PLreadZnaki(*t, 1, path("Scene000.kvo4"));
    taken.clear();
    for (int i = 0; i <= t->l_znak1; ++i) taken.push_back(t->znak1[i].nom);
    return shown.refusal("Scene000.kvo4");
  }
  // The editor reader's answer: 0 read whole.
  int editorAnswer = 0;
};

TEST_F(SignCodecTable, TheSimulatorAndTheEditorTakeTheSamePostsOrGiveTheSameRefusal) {
  const std::string good = scenegen::signFile(kSegments, set());
  // The parts: head 16, pairs 4, ranges 8, list entries 6, posts 96, beams 24.
  const std::size_t posts = 16 + 4 + 8 + 6, beams = posts + 3 * 32;
  ASSERT_EQ(good.size(), beams + 4 + 20);
  struct Case {
    const char* what;
    std::string bytes;
    int box;  // the codec's and the editor's
    const char* why;  // within the detail; "" for none
    std::vector<int> posts;  // taken by the editor and in the drive's arrays
    bool cut;
    std::size_t beams;
    int driveBox;  // the message the drive shows: the codec's or none
    bool drive;    // the drive's group kept
  } cases[] = {
      {"good", good, 0, "", {40, 41, 42}, false, 1, 0, kKept},
      {"no beam part", good.substr(0, beams), 0, "", {40, 41, 42}, false, 0, 0, kKept},
      {"no posts", scenegen::emptySignFile(kSegments), 0, "", {}, false, 0, 0, kKept},
      {"empty", "", 0, "", {}, false, 0, 0, kKept},
      // Shorter than its head: the editor refuses it; the drive builds its
      // group without signs and without a message, as from a file of no
      // bytes.
      {"short head", good.substr(0, 10), 30, "", {}, false, 0, 0, kKept},
      {"no tag", good.substr(0, 3), 30, "", {}, false, 0, 0, kKept},
      // Cut short: the lists whole or not at all, then the whole posts and
      // beams before the cut, which the editor takes; the drive shows the
      // same message and drops its group, its arrays holding the posts.
      {"cut list part", good.substr(0, 24), 30, "", {}, kCut, 0, 30, kDropped},
      {"cut post part", good.substr(0, posts + 32 + 10), 30, "", {40}, kCut, 0, 30, kDropped},
      {"cut beam part", good.substr(0, good.size() - 10), 30, "", {40, 41, 42}, kCut, 0, 30, kDropped},
      // Ending inside the overhead part's count: the drive finds no
      // overhead part, and nothing missing.
      {"cut beam count", good.substr(0, beams + 2), 30, "", {40, 41, 42}, kCut, 0, 0, kKept},
      {"foreign tag", withI32(good, 0, 42), 7, "", {}, false, 0, 7, kDropped},
      {"count beyond the tables", withI32(good, 4, 1599), 30, " (count beyond its table)", {}, false, 0, 30,
       kDropped},
      {"count beyond the tables, cut", withI32(good, 4, 1599).substr(0, posts + 32), 30, " (count beyond its table)",
       {}, false, 0, 30, kDropped},
      {"misfit to the network", scenegen::signFile(kSegments + 1, set()), 30, " (its lists do not fit", {}, false,
       0, 30, kDropped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kvo1make::Parsed<kvo1make::SignFile> parsed = kvo1make::parseSignFile(c.bytes, kSegments);
    EXPECT_EQ(parsed.refusal.box, c.box);
    EXPECT_EQ(parsed.cut(), c.cut);
    EXPECT_EQ(parsed.file.beams.size(), c.beams);
    EXPECT_EQ(parsed.refusal.detail.rfind(c.why, 0), 0u) << parsed.refusal.detail;
    EXPECT_EQ(parsed.refusal.detail.empty(), !*c.why) << parsed.refusal.detail;
    std::vector<int> numbers;
    for (const kvo1make::SignPostRecord& p : parsed.file.posts) numbers.push_back(p.number);
    EXPECT_EQ(numbers, c.posts);
    if (parsed.ok() && !c.bytes.empty()) {
      EXPECT_EQ(kvo1make::encodeSignFile(parsed.file), c.bytes);
    }
    std::vector<int> simulated, edited;
    bool kept = false;
    EXPECT_EQ(simulator(&c.bytes, simulated, kept), c.driveBox ? asShown(parsed.refusal) : Refusal{});
    if (c.driveBox) {
      EXPECT_EQ(c.driveBox, c.box);
    }
    EXPECT_EQ(kept, c.drive);
    EXPECT_EQ(simulated, c.posts);
    EXPECT_EQ(editor(&c.bytes, edited), asShown(parsed.refusal));
    EXPECT_EQ(edited, c.posts);
    // Read in part: not read, for a save to ask before it writes over it.
    if (c.cut) {
      EXPECT_NE(editorAnswer, 0);
    }
  }
  // No file: no signs and no message in either; the editor keeps its table.
  std::vector<int> simulated{-1}, edited{-1};
  bool kept = false;
  EXPECT_EQ(simulator(nullptr, simulated, kept), Refusal{});
  EXPECT_TRUE(kept);
  EXPECT_TRUE(simulated.empty());
  EXPECT_EQ(editor(nullptr, edited), Refusal{});
  EXPECT_TRUE(edited.empty());
}

// Each caller keeps its own reaction to the same refusal: the simulator
// ends, the editor shows the box and takes nothing.
TEST_F(SignCodecTable, AnotherSceneFileIsRefusedWith112) {
  const std::string other = withI32(scenegen::signFile(kSegments, set()), 0, kvo1make::kSceneFileTag);
  EXPECT_EQ(kvo1make::parseSignFile(other, kSegments).refusal, (Refusal{112, ""}));
  std::vector<int> edited;
  EXPECT_EQ(editor(&other, edited), (Refusal{112, ""}));
  EXPECT_TRUE(edited.empty());
  bool done = true;
  EXPECT_EXIT(build(other, &done), testing::ExitedWithCode(2), "message 112:.*Scene000.kvo4");
}

TEST(SignCodec, RoundTripKeepsEveryRecordAsItWas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  kvo1make::SignFile f;
  f.pairs = {{2, 1}, {-3, 127}};
  f.ranges = {{0, 0}, {1, 1}, {1, 0}};
  f.refs = {0, 1};
  f.posts = {{nan, -0.0f, 1e30f, -2.5f, 1, 3, 1, 2, 3, 4, 5, 6, 2, -3, -7},
             {0.5f, 2, -0.0f, nan, 2, 1, 20, 1, 0, 0, 0, 0, 13, 100, 32767}};
  f.beams = {{7, nan, -0.0f, 3, 4}, {kvo1make::SignBeamRecord::kDeleted, 0, 0, 0, 0}};
  const std::string bytes = kvo1make::encodeSignFile(f);
  EXPECT_EQ(bytes.size(), 16 + 4 + 12 + 4 + 2 * 32 + 4 + 2 * 20);
  const kvo1make::Parsed<kvo1make::SignFile> back = kvo1make::parseSignFile(bytes, 3);
  ASSERT_TRUE(back.ok()) << back.refusal.detail;
  EXPECT_TRUE(back.file == f);
  EXPECT_EQ(kvo1make::encodeSignFile(back.file), bytes);
  const kvo1make::Parsed<kvo1make::SignFileHead> head = kvo1make::parseSignFileHead(bytes);
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(head.file.lastPost, 1);
  EXPECT_EQ(head.file.lastPair, 1);
  EXPECT_EQ(head.file.lastRef, 1);
  f.beamPart = false;
  f.beams.clear();
  EXPECT_EQ(kvo1make::encodeSignFile(f), bytes.substr(0, bytes.size() - 4 - 2 * 20));
}

// ---- street names (".kvo5") ------------------------------------------------

class StreetNameCodecTable : public PlatesTest {
 protected:
  static constexpr int kSegments = 2;
  static std::string file(int segments) {
    kvo1make::StreetNameFile f;
    f.chars = "MiraLenina";
    f.ends = {3, 9};
    f.second = {-1, -1};
    kvo1make::StreetNamePlate plate;
    plate.lead = 1;
    plate.segment = 1;
    f.overhead = {plate};
    f.standing = {plate, plate};
    for (int i = 0; i < segments; ++i) {
      f.segmentStreet.push_back(static_cast<std::int16_t>(i % 2));
      f.firstLabels.push_back({1, 2, 3, 4});
      f.secondLabels.push_back({5, 6, 7, 8});
    }
    return kvo1make::encodeStreetNameFile(f);
  }
  // The drive's plates group over the fixture's network of two segments:
  // the refusal it showed and whether the group is kept.
  Refusal simulator(const std::string& bytes, bool& kept) {
    Boxes boxes;
    bool done = true;
    build(bytes, &done);
    kept = done;
    return boxes.refusal("Scene000.kvo5");
  }
  // The street network's reader: its refusal and the names it holds.
  static Refusal network(const std::string& bytes, std::size_t& read) {
    PlSnameTables t;
    int box = 0;
    std::string why;
    plParseSname(bytes, kSegments, t, box, &why);
    read = t.stn2.size();
    return {box, why.empty() ? "" : " (" + why + ")"};
  }
  // The plan editor: its refusal and the names its table holds.
  Refusal editor(const std::string& bytes, std::size_t& read) {
    put("Scene000.kvo5", bytes);
    Boxes boxes;
    auto t = std::make_unique<planedit::PlanTables>();
    t->fileSegments = kSegments;
    editorAnswer = planedit::PLreadStnm(*t, 1, path("Scene000.kvo5"));
    read = static_cast<std::size_t>(t->l_stn + 1);
    return boxes.refusal("Scene000.kvo5");
  }
  // The editor reader's answer: 0 read whole.
  int editorAnswer = 0;
};

TEST_F(StreetNameCodecTable, EveryReaderGivesTheSameNamesOrTheSameRefusal) {
  readNetwork();
  writePlateModels();
  const std::string good = file(kSegments);
  const std::size_t plates = 20 + 2 * 2 + 10;
  struct Case {
    const char* what;
    std::string bytes;
    int box;
    std::size_t names, plates;  // plates: overhead and standing
    bool cut;
    bool drive;  // the drive's group kept
  } cases[] = {
      {"good", good, 0, 2, 3, false, kKept},
      {"without second labels", good.substr(0, good.size() - 16 * kSegments), 0, 2, 3, false, kKept},
      {"short head", good.substr(0, 12), 41, 0, 0, false, kDropped},
      {"no tag", good.substr(0, 3), 41, 0, 0, false, kDropped},
      // Cut short: the names whole or not at all, then each part's whole
      // entries before the cut, which the street network and the editor
      // take; the drive shows the same message and drops its group.
      {"cut names", good.substr(0, plates - 3), 41, 0, 0, kCut, kDropped},
      {"cut record", good.substr(0, plates + 32 + 10), 41, 2, 1, kCut, kDropped},
      {"cut inside a first label", good.substr(0, good.size() - 16 * kSegments - 3), 41, 2, 3, kCut, kDropped},
      {"foreign tag", withI32(good, 0, 42), 7, 0, 0, false, kDropped},
      {"count beyond the tables", withI32(good, 4, 1000), 41, 0, 0, false, kDropped},
      {"count beyond the tables, cut", withI32(good, 4, 1000).substr(0, plates), 41, 0, 0, false, kDropped},
      {"misfit to the network", file(kSegments + 1), 41, 0, 0, false, kDropped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = kvo1make::parseStreetNameFile(c.bytes, kSegments);
    EXPECT_EQ(parsed.refusal.box, c.box);
    EXPECT_EQ(parsed.cut(), c.cut);
    EXPECT_EQ(parsed.file.ends.size(), c.names);
    EXPECT_EQ(parsed.file.overhead.size() + parsed.file.standing.size(), c.plates);
    if (c.box == 0) {
      EXPECT_EQ(kvo1make::encodeStreetNameFile(parsed.file), c.bytes);
    }
    std::size_t networkRead = 0, editorRead = 0;
    EXPECT_EQ(network(c.bytes, networkRead), asShown(parsed.refusal));
    EXPECT_EQ(networkRead, c.names);
    EXPECT_EQ(editor(c.bytes, editorRead), asShown(parsed.refusal));
    EXPECT_EQ(editorRead, c.names);
    // Read in part: not read, for a save to ask before it writes over it.
    if (c.cut) {
      EXPECT_NE(editorAnswer, 0);
    }
    bool kept = false;
    EXPECT_EQ(simulator(c.bytes, kept), asShown(parsed.refusal));
    EXPECT_EQ(kept, c.drive);
  }
}

// ---- street network (".kvo1") ----------------------------------------------

class NetworkCodecTable : public SceneTest {
 protected:
  static constexpr std::size_t kHead = kvo1make::NetworkFile::kHeadSize;
  // What a reader took, as the codec would write it back (with the code
  // count; none for a refused file).
  static std::string taken(const Kvo1MakeClass& m) {
    if (m.l_st < 1) return "";
    kvo1make::NetworkFile f;
    const float hdr[5] = {m.hdr_sx, m.hdr_sy, m.hdr_f3, m.hdr_zb, m.hdr_f5};
    std::copy(hdr, hdr + 5, f.hdr);
    for (int i = 1; i <= m.l_st; ++i)
      f.segments.push_back({m.x1st[i], m.y1st[i], m.x2st[i], m.y2st[i], static_cast<std::uint8_t>(m.t1st[i]),
                            m.t2st[i], static_cast<std::uint8_t>(m.t3st[i]), m.c1st[i], m.c2st[i]});
    for (int k = 1; k <= m.l_uref; ++k) f.refs.push_back({m.ubeg[k], m.uend[k]});
    f.nodes.assign(m.uzel + 1, m.uzel + 1 + m.l_uzel);
    if (m.l_stip >= 0) {
      f.firsts.assign(m.t4st + 1, m.t4st + 1 + m.l_st);
      for (int k = 0; k <= m.l_stip; ++k) f.pool.push_back({m.wtip[k], m.stip[k]});
    }
    return kvo1make::encodeNetworkFile(f);
  }
  // The scene model of the simulator: its refusal and what it took.
  Refusal simulator(const std::string& bytes, std::string& took) {
    Kvo1MakeClass m;
    Boxes boxes;
    read(m, bytes);
    took = taken(m);
    m.KVOfreeSt();
    return boxes.refusal("Scene000.kvo1");
  }
  // The plan editor.
  Refusal editor(const std::string& bytes, std::string& took) {
    put("Scene000.kvo1", bytes);
    Boxes boxes;
    auto t = std::make_unique<planedit::PlanTables>();
    planedit::PLreadST(*t, 1, path("Scene000.kvo1"));
    took = t->l_st < 1 ? "" : planedit::makeStreetFile(*t);
    return boxes.refusal("Scene000.kvo1");
  }
  static std::string withI16(std::string b, std::size_t at, std::int16_t v) {
    kvo::ByteWriter(&b[at], 2).i16(v);
    return b;
  }
};

TEST_F(NetworkCodecTable, EveryReaderGivesTheSameNetworkOrTheSameRefusal) {
  const scenegen::Network net = codedTJunction();
  const std::string good = net.bytes();
  const std::size_t codes = kHead + 3 * 23 + net.refs.size() * 4 + net.nodes.size() * 2;
  const std::string noCodes = net.bytes(scenegen::Network::Codes::NoCount);
  ASSERT_EQ(noCodes.size(), codes);
  struct Case {
    const char* what;
    std::string bytes;
    Refusal refusal;
  } cases[] = {
      {"good", good, {}},
      {"no attribute part", noCodes, {}},
      {"no codes", scenegen::straightRoad(2).bytes(), {}},
      {"more bytes than the parts", good + "tail", {}},
      {"short head", good.substr(0, 30), {5, ""}},
      {"no tag", good.substr(0, 3), {5, ""}},
      // A network is taken only with all its segments and junction lists.
      // Cut in its codes: the plan editor takes it without them, the
      // drive's scene model not at all.
      {"cut segment part", good.substr(0, kHead + 23 + 10), {5, ""}},
      {"cut node list", good.substr(0, codes - 1), {5, ""}},
      {"cut attribute part", good.substr(0, good.size() - 2), {5, "", kCut}},
      {"chain heads missing", good.substr(0, codes + 4), {5, "", kCut}},
      {"foreign tag", withI32(good, 0, 42), {7, ""}},
      {"no segments", withI32(good, 24, 0), {7, ""}},
      {"segments beyond the limit", withI32(good, 24, 16001), {7, ""}},
      {"more references than segment ends", withI32(good, 28, 7), {7, " (node reference count out of range)"}},
      {"node list beyond the limit", withI32(good, 32, 0x7fffffff), {7, " (node list length out of range)"}},
      {"code pool beyond the limit", withI32(good, codes, 40000), {7, " (code count out of range)"}},
      {"end reference out of range", withI16(good, kHead + 19, 9), {7, " (node reference out of range)"}},
      {"code chain cycle", withI16(good, good.size() - 4, 2), {7, " (code list link out of range or cyclic)"}},
  };
  for (const Case& c : cases) {
    const auto parsed = kvo1make::parseNetworkFile(c.bytes, kvo1make::kSceneNetworkLimits);
    EXPECT_EQ(parsed.refusal, c.refusal) << c.what;
    // What every reader must take: the parsed records, written with the
    // code count the editor always writes.
    kvo1make::NetworkFile written = parsed.file;
    written.codeCount = true;
    const std::string want = parsed.taken() ? kvo1make::encodeNetworkFile(written) : "";
    if (parsed.cut()) {
      EXPECT_TRUE(parsed.file.pool.empty() && parsed.file.segments.size() == 3) << c.what;
    }
    std::string simulated, edited;
    EXPECT_EQ(simulator(c.bytes, simulated), asShown(c.refusal)) << c.what;
    EXPECT_EQ(simulated, parsed.cut() ? "" : want) << c.what;
    EXPECT_EQ(editor(c.bytes, edited), asShown(c.refusal)) << c.what;
    EXPECT_EQ(edited, want) << c.what;
  }
}

TEST_F(NetworkCodecTable, AnotherSceneFileIsRefusedWith112) {
  const std::string other = withI32(codedTJunction().bytes(), 0, kvo1make::kSignFileTag);
  EXPECT_EQ(kvo1make::parseNetworkFile(other, kvo1make::kSceneNetworkLimits).refusal, (Refusal{112, ""}));
  std::string took;
  EXPECT_EQ(editor(other, took), (Refusal{112, ""}));
  EXPECT_EQ(took, "");
  Kvo1MakeClass m;
  EXPECT_EXIT(read(m, other), testing::ExitedWithCode(2), "message 112:.*Scene000.kvo1");
}

// The simulator's model takes 16000 segments, the editor's tables 4999.
TEST_F(NetworkCodecTable, OnlyTheEditorsTablesStopAtTheirSize) {
  const std::string bytes = scenegen::gridNetwork(5000, 40, 4).bytes();
  ASSERT_TRUE(kvo1make::parseNetworkFile(bytes, kvo1make::kSceneNetworkLimits).ok());
  std::string took;
  EXPECT_EQ(simulator(bytes, took), Refusal{});
  EXPECT_EQ(took, bytes);
  EXPECT_EQ(editor(bytes, took), (Refusal{7, ""}));
  EXPECT_EQ(took, "");
}

TEST(NetworkCodec, RoundTripKeepsEveryValueAsItWas) {
  kvo1make::NetworkFile f;
  const float hdr[5] = {900, 1e4f, -0.0f, 0.12f, 0.15f};
  std::copy(hdr, hdr + 5, f.hdr);
  f.segments = {{-0.0f, 1.5f, 100, -0.0f, 4, -8, 255, 0, 1}, {100, 0, 100, 80, 1, 3, 100, -1, 0}};
  f.refs = {{1, 1}};
  f.nodes = {2};
  f.firsts = {1, -1};
  f.pool = {{-1, 0}, {0, -912}};
  const std::string bytes = kvo1make::encodeNetworkFile(f);
  EXPECT_EQ(bytes.size(), kvo1make::NetworkFile::kHeadSize + 2 * 23 + 4 + 2 + 4 + 2 * 2 + 2 * 4);
  const auto back = kvo1make::parseNetworkFile(bytes, kvo1make::kSceneNetworkLimits);
  ASSERT_TRUE(back.ok()) << back.refusal.detail;
  EXPECT_TRUE(back.file == f);
  EXPECT_TRUE(std::signbit(back.file.hdr[2]) && std::signbit(back.file.segments[0].x1));
  EXPECT_EQ(kvo1make::encodeNetworkFile(back.file), bytes);

  // A NaN is written as it stands; no reader takes it.
  kvo1make::NetworkFile nan = f;
  nan.segments[1].y2 = std::numeric_limits<float>::quiet_NaN();
  const std::string nanBytes = kvo1make::encodeNetworkFile(nan);
  EXPECT_TRUE(std::isnan(kvo::ByteReader(nanBytes).f32At(kvo1make::NetworkFile::kHeadSize + 23 + 12)));
  EXPECT_EQ(kvo1make::parseNetworkFile(nanBytes, kvo1make::kSceneNetworkLimits).refusal,
            (Refusal{7, " (segment end not finite)"}));
}
