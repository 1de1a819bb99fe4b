// Per scene file: a good file, a head cut short, a cut record, a foreign
// tag, a count beyond the tables. The simulator's parse of the file and
// the editor's reader take the same records (compared as the codec writes
// them back) or refuse with the same message; a refused file leaves the
// editor's table as it was. A file cut short: the editor takes the records
// before the cut with its message, and counts the file as not read. In the
// drive, a group's builder (the signs group's arrows, crossing-line objects
// and speed bumps, the objects group) shows the same message and drops its
// group; the stops, the roadside objects and the road builder's lawn lines
// take nothing and the run ends with the message (their readers' own tests
// show the end). And every codec reads back what it wrote.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignLamps.h>
#include <roadnet/StreetLamps.h>
#include <scene/BbiCodec.h>
#include <scene/DrawnLineCodec.h>
#include <scene/IdnCodec.h>
#include <scene/LampRecord.h>
#include <scene/LawnCodec.h>
#include <scene/ObjectCodec.h>
#include <scene/RacCodec.h>
#include <scene/StopCodec.h>

#include "marks/MarkFiles.h"
#include "model/SceneFiles.h"
#include "things/ThingFiles.h"
#include "test_util.h"
#include "things_fixture.h"

namespace {

namespace k = kvo1make;
using planedit::PlanTables;

// What a reader made of a file: the message it showed (0 none) and the
// records it took, written back by the codec ("" when it refused the
// file).
struct Outcome {
  int box = 0;
  std::string records;
  bool operator==(const Outcome& o) const { return box == o.box && records == o.records; }
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "message " << o.box << ", " << o.records.size() << " bytes of records";
}

// The drive's builder of a group from the file, as the table runs it.
enum class DriveStep { None, Arrows, CrossingLines, Bumps, Objects };

struct Kind {
  const char* file;
  std::size_t recordSize, most;
  std::string good;  // two records
  // The simulator's parse of the bytes.
  std::function<Outcome(const std::string&)> simulator;
  // The editor's reader of the file in the working folder, into t.
  std::function<int(PlanTables&)> editorRead;
  // The editor's writer of t.
  std::function<std::string(const PlanTables&)> editorWrite;
  // The file's tag, and its messages for a file cut short and for the tag
  // of another file.
  std::int32_t tag = k::kSceneFileTag;
  int cutBox = 5, otherKindBox = 7;
  // Whether the editor empties its table before it reads (else a refused
  // file leaves it as it was).
  bool emptiedFirst = false;
  // The drive's group builder of the file; None where the drive goes on
  // with the records its parse took.
  DriveStep drive = DriveStep::None;
  // Whether a whole file of no records keeps the drive's group.
  bool noRecordsKept = true;
  // Whether the drive refuses a file cut short whole (and ends the run).
  bool driveEndsOnCut = false;
};

template <class Record, class Parse>
Outcome simulatorOutcome(const std::string& bytes, Parse parse, std::string (*encode)(const std::vector<Record>&)) {
  std::vector<Record> out;
  k::FileFault fault;
  if (!parse(bytes, out, fault)) return {fault.box, ""};
  return {fault.box, encode(out)};
}

std::vector<Kind> kinds() {
  std::vector<Kind> all;
  {
    k::RacRecord a;
    a.seg = 3;
    a.dir = 2;
    a.nom = 7;
    a.x = 10.5f;
    a.y = -4;
    a.heading = 1.25f;
    a.type = 4;
    a.lane = 2;
    k::RacRecord b = a;
    b.seg = 1;
    b.dir = 1;
    b.lane = 0;
    b.type = 8;
    all.push_back({"Scene000.rac", k::RacRecord::kSize, k::RacRecord::kMost, k::encodeRac({a, b}),
                   [](const std::string& bytes) {
                     return simulatorOutcome<k::RacRecord>(
                         bytes, [](auto& b, auto& o, auto& f) { return k::parseRac(b, o, f); }, k::encodeRac);
                   },
                   planedit::PLreadRAC, planedit::makeRacFile});
    all.back().drive = DriveStep::Arrows;
  }
  {
    k::IdnRecord a{2, 5, 30, 1, 0.5f, 31, 4, 0.5f, 0};
    k::IdnRecord b{4, 6, -30, 1, 3.0f, 0, 0, 0, 1};
    all.push_back({"Scene000.idn", k::IdnRecord::kSize, k::IdnRecord::kMost, k::encodeIdn({a, b}),
                   [](const std::string& bytes) {
                     return simulatorOutcome<k::IdnRecord>(
                         bytes, [](auto& b, auto& o, auto& f) { return k::parseIdn(b, o, f); }, k::encodeIdn);
                   },
                   planedit::PLreadIDN, planedit::makeIdnFile});
    all.back().drive = DriveStep::Bumps;
  }
  {
    k::CmsRecord a;
    a.seg = 2;
    a.nom = 1;
    a.kind = 4;
    a.x1 = 1;
    a.y1 = 2;
    a.x2 = 3;
    a.y2 = 4;
    for (int s = 0; s < 4; ++s) {
      a.signX[s] = 10.0f + s;
      a.signY[s] = -1.0f - s;
      a.signA[s] = 0.25f * s;
    }
    a.flags = 14;
    k::CmsRecord b = a;
    b.seg = 5;
    b.kind = 2;
    b.flags = 0;
    all.push_back({"Scene000.cms", k::CmsRecord::kSize, k::CmsRecord::kMost, k::encodeCms({a, b}),
                   [](const std::string& bytes) {
                     // The signs group's reader; the road builder's reader of
                     // the lines shows the same message, and takes a file
                     // only whole (a cut one ends the run).
                     const Outcome o = simulatorOutcome<k::CmsRecord>(bytes, k::parseCmsObjects, k::encodeCms);
                     std::vector<k::CmsLine> lines;
                     k::FileFault fault;
                     const bool read = k::parseCms(bytes, 10, lines, fault);
                     EXPECT_EQ(fault.box, o.box);
                     EXPECT_EQ(read, o.box == 0);
                     return o;
                   },
                   planedit::PLreadCMS, planedit::makeCmsFile});
    all.back().drive = DriveStep::CrossingLines;
  }
  {
    k::TasRecord a{3, 0, 2, 5, 6, 7, 8};
    k::TasRecord b{20, 1, 4, -5, -6, -7, -8};
    all.push_back({"Scene000.tas", k::TasRecord::kSize, k::TasRecord::kMost, k::encodeTas({a, b}),
                   [](const std::string& bytes) {
                     return simulatorOutcome<k::TasRecord>(
                         bytes, [](auto& b, auto& o, auto& f) { return k::parseTas(b, o, f); }, k::encodeTas);
                   },
                   planedit::znReadTAS, planedit::makeTasFile});
    all.back().driveEndsOnCut = true;
  }
  {
    const k::BbiRecord a{'a', 0, 20, 3, 1, 2, 0.5f, 1.5f};
    const k::BbiRecord b{'g', 2, 1, 0, -1, -2, 5, 6};
    all.push_back({"Scene000.bbi", k::BbiRecord::kSize, k::BbiRecord::kMost, k::encodeBbi({a, b}),
                   [](const std::string& bytes) {
                     return simulatorOutcome<k::BbiRecord>(
                         bytes, [](auto& b, auto& o, auto& f) { return k::parseBbi(b, o, f); }, k::encodeBbi);
                   },
                   planedit::PLreadBBI, planedit::makeBbiFile});
    all.back().driveEndsOnCut = true;
  }
  {
    const k::ObjectRecord a{1, 3, 1, 2, 3, 0.5f, 1, 150, 12, 45};
    const k::ObjectRecord b{13, 1, -1, -2, 0, 3, 2, 0, -1, 7};
    Kind objects{"Scene000.kvo6", k::ObjectRecord::kSize, k::ObjectRecord::kMost, k::encodeObjects({a, b}),
                 [](const std::string& bytes) {
                   const k::ParsedRecords<k::ObjectRecord> p = k::parseObjects(bytes);
                   return Outcome{k::objectRefusalBox(p.refusal), p.taken() ? k::encodeObjects(p.records) : ""};
                 },
                 [](PlanTables& t) { return planedit::PLreadNB(t, 1, "Scene000.kvo6"); }, planedit::makeNobFile};
    objects.tag = k::kObjectFileTag;
    objects.cutBox = 96;
    objects.otherKindBox = 112;
    objects.emptiedFirst = true;
    objects.drive = DriveStep::Objects;
    objects.noRecordsKept = false;
    all.push_back(objects);
  }
  return all;
}

// The head of a file that announces n records of size bytes, all there.
std::string fileOf(std::int32_t tag, std::size_t n, std::size_t size) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(tag);
  w.i32(static_cast<std::int32_t>(n) - 1);
  w.zeros(n * size);
  return out;
}

class CodecTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.enter());
    TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
      boxes.push_back(b.number);
      return 0;
    });
    t = std::make_unique<PlanTables>();
    t->l_st = 10;  // the stops' segments
  }
  void TearDown() override { TukSysClass::setPresenter({}); }

  // The editor's reading of bytes into tables that hold the kind's good
  // file. A refused file leaves the table as it was (emptied, for a kind
  // whose reader empties it first); one taken, whole or cut, replaces it.
  Outcome editorOutcome(const Kind& kind, const std::string& bytes, bool refused) {
    EXPECT_TRUE(folder.write(kind.file, kind.good));
    EXPECT_EQ(kind.editorRead(*t), 0) << kind.file;
    const std::string before = kind.editorWrite(*t);
    EXPECT_TRUE(folder.write(kind.file, bytes));
    boxes.clear();
    const int r = kind.editorRead(*t);
    const int box = boxes.empty() ? 0 : boxes.front();
    // Refused or read in part: 1, so that no save writes over it unasked.
    EXPECT_EQ(r != 0, box != 0) << kind.file;
    EXPECT_LE(boxes.size(), 1u) << kind.file;
    const std::string after = kind.editorWrite(*t);
    if (!refused) return {box, after};
    EXPECT_EQ(after, kind.emptiedFirst ? kind.editorWrite(*std::make_unique<PlanTables>()) : before)
        << kind.file << ": a refused file changed the table";
    return {box, ""};
  }

  kvotest::WorkFolder folder;
  std::vector<int> boxes;
  std::unique_ptr<PlanTables> t;
};

struct Case {
  const char* name;
  std::string bytes;
  Outcome want;  // records "" for a file refused whole
  bool cut;      // cut short: the drive drops a group built from it
};

// The byte cases of a kind.
std::vector<Case> cases(const Kind& kind) {
  const std::string& good = kind.good;
  const auto retagged = [&good](std::int32_t tag) {
    std::string head;
    kvo::ByteWriter(head).i32(tag);
    return head + good.substr(4);
  };
  const std::string otherKind = retagged(k::kSignFileTag), notFamily = retagged(1234567);
  const int cut = kind.cutBox, other = kind.otherKindBox;
  std::string full = fileOf(kind.tag, kind.most, 0);
  for (std::size_t n = 0; n < kind.most; ++n) full += good.substr(8, kind.recordSize);
  // The records before a cut, as the codec writes them.
  const std::string none = fileOf(kind.tag, 0, 0), first = fileOf(kind.tag, 1, 0) + good.substr(8, kind.recordSize);
  std::string largest = good;
  kvo::ByteWriter(&largest[4], 4).i32(0x7fffffff);
  return {
      {"good", good, {0, good}, false},
      {"no records", fileOf(kind.tag, 0, kind.recordSize), {0, none}, false},
      {"tag cut short", good.substr(0, 3), {cut, none}, true},
      {"head cut short", good.substr(0, 6), {cut, none}, true},
      {"record cut", good.substr(0, good.size() - 1), {cut, first}, true},
      {"a record missing", good.substr(0, 8 + kind.recordSize), {cut, first}, true},
      {"cut before the first record", good.substr(0, 8 + kind.recordSize - 1), {cut, none}, true},
      {"tag of another file", otherKind, {other, ""}, false},
      {"no tag of the scene", notFamily, {7, ""}, false},
      {"count beyond the table", fileOf(kind.tag, kind.most + 1, kind.recordSize), {7, ""}, false},
      {"count beyond the table, cut", fileOf(kind.tag, kind.most + 1, 0), {7, ""}, false},
      {"the largest count, cut", largest, {7, ""}, false},
      {"a full table", full, {0, full}, false},
  };
}

TEST_F(CodecTable, TheSimulatorAndTheEditorReadTheSameBytesAlike) {
  for (const Kind& kind : kinds()) {
    for (const Case& c : cases(kind)) {
      SCOPED_TRACE(std::string(kind.file) + ": " + c.name);
      const Outcome sim = kind.simulator(c.bytes);
      const bool simRefuses = kind.driveEndsOnCut && c.cut;
      EXPECT_EQ(sim, (simRefuses ? Outcome{c.want.box, ""} : c.want));
      EXPECT_EQ(editorOutcome(kind, c.bytes, c.want.records.empty()), c.want);
    }
  }
}

// The drive's group builders over the same cases: a file cut short shows
// the message the editor shows, and the group is dropped (its builder
// reports it not built); a whole file builds it. Files refused whole end
// the process or drop the group as each builder's own tests show.
class DriveTable : public ThingsTest {
 protected:
  // Whether the group was kept, and the message shown (0 none).
  struct Drive {
    int box = 0;
    bool kept = false;
    bool operator==(const Drive& o) const { return box == o.box && kept == o.kept; }
  };
  friend std::ostream& operator<<(std::ostream& os, const Drive& d) {
    return os << "message " << d.box << (d.kept ? ", group kept" : ", group dropped");
  }

  void SetUp() override {
    ThingsTest::SetUp();
    ASSERT_EQ(read(model, scenegen::straightRoad(6)), 0);
    for (const char* name : {"rac6", "cms_znak", "idn_znak", "idn_tip1", "idn_tip2"})
      writeModel(std::string("_kvo_data/") + name + ".ive", name);
    writeModel(nobFolder(3) + "00045.ive", "object");
    TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
      boxes.push_back(b.number);
      return 0;
    });
  }
  void TearDown() override {
    TukSysClass::setPresenter({});
    ThingsTest::TearDown();
  }

  Drive drive(const Kind& kind, const std::string& bytes) {
    boxes.clear();
    bool done = true;
    if (kind.drive == DriveStep::Objects) {
      objects(bytes, &done);
    } else {
      put(kind.file, bytes);
      osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
      const bool goOn = kind.drive == DriveStep::Arrows          ? model.KVOmakeRAC(&done, group.get())
                        : kind.drive == DriveStep::CrossingLines ? model.KVOmakeCMS(&done, group.get())
                                                                 : model.KVOmakeIDN(&done, group.get());
      // A step that reports the group not built ends the signs build.
      EXPECT_EQ(goOn, done);
      std::remove(path(kind.file).c_str());
    }
    EXPECT_LE(boxes.size(), 1u);
    return {boxes.empty() ? 0 : boxes.front(), done};
  }

  std::vector<int> boxes;
};

TEST_F(DriveTable, AFileCutShortDropsTheDrivesGroupWithTheEditorsMessage) {
  for (const Kind& kind : kinds()) {
    if (kind.drive == DriveStep::None) continue;
    for (const Case& c : cases(kind)) {
      if (c.want.records.empty()) continue;  // refused whole
      SCOPED_TRACE(std::string(kind.file) + ": " + c.name);
      const bool kept = !c.cut && (kind.noRecordsKept || std::string(c.name) != "no records");
      EXPECT_EQ(drive(kind, c.bytes), (Drive{c.want.box, kept}));
    }
  }
}

// The lamp file counts its lamps (1..15999). The street network's reader
// and the sign editor's take the same lamps from a whole file, or none,
// with the road builder's message. A file cut short: the street network
// takes the lamps before the cut, the sign editor ends the run.
TEST_F(CodecTable, TheStreetNetworkAndTheEditorTakeTheSameLamps) {
  std::vector<k::LampRecord> lamps;
  for (int i = 0; i < 3; ++i) lamps.push_back({10.0f * i, -5, 0.25f, static_cast<std::int16_t>(i + 1), 0});
  const std::string good = k::encodeLamps(lamps);
  const auto counted = [&good](std::int32_t count) {
    std::string b = good;
    kvo::ByteWriter w(&b[0], b.size());
    w.seek(4);
    w.i32(count);
    return b;
  };
  std::string otherKind = good;
  kvo::ByteWriter(&otherKind[0], 4).i32(k::kSignFileTag);
  const struct {
    const char* name;
    std::string bytes;
    std::size_t lamps;
    int box;
    bool cut;
  } cases[] = {
      {"good", good, 3, 0, false},
      {"more bytes than lamps", good + "xyz", 3, 0, false},
      {"tag cut short", good.substr(0, 3), 0, 5, true},
      {"count cut short", good.substr(0, 6), 0, 5, true},
      {"record cut", good.substr(0, good.size() - 1), 2, 5, true},
      {"count beyond the records", counted(4), 3, 5, true},
      {"count beyond the table", counted(16000), 0, 7, false},
      {"count beyond the table, cut", counted(0x7fffffff), 0, 7, false},
      {"no lamps", counted(0), 0, 7, false},
      {"negative count", counted(-1), 0, 7, false},
      {"tag of another file", otherKind, 0, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(folder.write("Scene000.fnr", c.bytes));
    osg::ref_ptr<zelvutils::StreetLamps> network = new zelvutils::StreetLamps;
    testing::internal::CaptureStderr();
    network->addLampsPositionsFromSceneFile("Scene000.fnr");
    testing::internal::GetCapturedStderr();
    signedit::LampState editor;
    ASSERT_EQ(network->positions().size(), c.lamps);
    EXPECT_EQ(k::parseLamps(c.bytes).box(), c.box);
    if (c.cut) {
      EXPECT_EXIT(signedit::readFinari(editor), testing::ExitedWithCode(2), "message 5: ");
      continue;
    }
    boxes.clear();
    const bool read = signedit::readFinari(editor);
    EXPECT_EQ(read, c.lamps > 0);
    EXPECT_EQ(boxes, c.box ? std::vector<int>{c.box} : std::vector<int>{});
    for (std::size_t i = 0; i < c.lamps; ++i) {
      EXPECT_EQ(network->positions()[i].x, lamps[i].x);
      EXPECT_EQ(editor.xfnr[i], lamps[i].x);
      EXPECT_EQ(network->positions()[i].segmentId, lamps[i].segment);
      EXPECT_EQ(editor.nfnr[i], lamps[i].segment);
    }
  }
  EXPECT_EQ(k::parseLamps(good).records, lamps);
}

// The drawn lines have no head: both readers take the whole records and
// leave a cut last one out.
TEST(CodecDrawnLines, TheSimulatorAndTheEditorTakeTheSameWholeRecords) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "Scene000.ld2" : "Scene000.ld1");
    const std::vector<k::DrawnLine> lines = {{9, 1, 2, 3, 40, 5, 0, 1, 2, 3}, {7, 0, 0, 0, 0, 0, -4, -3, -2, -1}};
    const std::string good = k::encodeDrawnLines(lines, second);
    ASSERT_EQ(good.size(), 2 * k::drawnLineSize(second));
    for (const std::string& bytes : {good, good.substr(0, good.size() - 1), good.substr(0, 3), std::string()}) {
      const std::vector<k::DrawnLine> sim = k::parseDrawnLines(bytes, second);
      const auto editor = signedit::decodeDrawnLines(second, bytes);
      ASSERT_EQ(sim.size(), bytes.size() / k::drawnLineSize(second));
      ASSERT_EQ(editor.size(), sim.size());
      std::string rewritten;
      for (const auto& r : editor) rewritten += signedit::encodeDrawnLine(second, r);
      EXPECT_EQ(rewritten, k::encodeDrawnLines(sim, second));
      EXPECT_EQ(rewritten, bytes.substr(0, rewritten.size()));
    }
    // ".ld1" has no parameters: they read as 0 and are not written.
    std::vector<k::DrawnLine> back = k::parseDrawnLines(good, second);
    for (const k::DrawnLine& l : back) {
      if (!second) {
        EXPECT_EQ(l.a | l.b | l.c | l.d | l.e, 0);
      }
    }
    std::vector<k::DrawnLine> want = lines;
    if (!second)
      for (k::DrawnLine& l : want) l.a = l.b = l.c = l.d = l.e = 0;
    EXPECT_EQ(back, want);
  }
}

TEST(CodecRoundTrip, ParseReadsBackWhatEncodeWrote) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.file);
    const Outcome o = kind.simulator(kind.good);
    EXPECT_EQ(o.box, 0);
    EXPECT_EQ(o.records, kind.good);
    EXPECT_EQ(kind.good.size(), 8 + 2 * kind.recordSize);
  }
  k::RacRecord r;
  r.seg = -2;
  r.dir = -1;
  r.type = 127;
  r.lane = -128;
  r.heading = -3.5f;
  EXPECT_EQ(k::parseRac(k::encodeRac({r, {}})).records, (std::vector<k::RacRecord>{r, {}}));
  k::CmsRecord c;
  c.kind = -3;
  c.signA[3] = 9;
  c.flags = 255;
  EXPECT_EQ(k::parseCms(k::encodeCms({c})).records, std::vector<k::CmsRecord>{c});
  const k::IdnRecord b{-1, 32767, 1, 2, 3, 4, 5, 6, 200};
  EXPECT_EQ(k::parseIdn(k::encodeIdn({b})).records, std::vector<k::IdnRecord>{b});
  const k::TasRecord s{255, 254, -7, 1, 2, 3, 4};
  EXPECT_EQ(k::parseTas(k::encodeTas({s})).records, std::vector<k::TasRecord>{s});
  EXPECT_EQ(k::encodeTas({}), fileOf(k::kSceneFileTag, 0, 0));
  const k::BbiRecord o{'t', 1, -5, 999, 1, 2, 3, 4};
  EXPECT_EQ(k::parseBbi(k::encodeBbi({o})).records, std::vector<k::BbiRecord>{o});
  const k::ObjectRecord n{255, -128, 1, 2, 3, 4, 5, 6, -32768, 32767};
  EXPECT_EQ(k::parseObjects(k::encodeObjects({n, {}})).records, (std::vector<k::ObjectRecord>{n, {}}));
}

}  // namespace
