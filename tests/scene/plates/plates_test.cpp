// Street-name plates: their size classes, models and texts, the name
// lookup, and the group builder on generated street-name files.
#include <osg/LOD>

#include <cmath>
#include <cstdio>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "grid/GridEnv.h"
#include "plates/Plates.h"
#include "plates_fixture.h"

using platetest::modelNames;
using platetest::record;
using platetest::repeat;
using platetest::texts;

namespace {

scenegen::StreetNames namesOf(std::vector<std::string> names) {
  scenegen::StreetNames n;
  n.names = std::move(names);
  return n;
}

// Converts the text back to UTF-8 so it can be compared with the name that was passed in.
std::string textOf(const osgText::Text* t) { return t->getText().createUTF8EncodedString(); }

}  // namespace

TEST_F(PlatesTest, SizeClassAndTextsFollowTheLongestName) {
  writePlateModels();
  m.KVOreadTSnodes();
  struct Case {
    short kind;
    std::string n1, n2;
    short cls;
    float size;
  };
  // The longer measured name picks the class: up to 10 characters fit class 17, 11 already need
  // 25. The size is the usable width over 0.64 per character, at most 0.2. Class 17 has a width of
  // 1, so 10 characters give 1 / 6.4 = 0.15625; class 25 has 1.8, so 15 give 1.8 / 9.6 = 0.1875.
  // Two empty names must yield the cap.
  const Case cases[] = {
      {2, repeat('a', 10), "abc", 17, 0.15625f},
      {2, "ab", repeat('b', 11), 25, 0.2f},  // 1.8 / (0.64 * 11) cut to 0.2
      {2, repeat('c', 15), repeat('d', 15), 25, 0.1875f},
      {1, "short", repeat('e', 15), 17, 0.2f},  // kind 1 measures name 1 only
      {2, "", "", 17, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n1 + " / " + c.n2);
    short cls = 0;
    osg::ref_ptr<osg::MatrixTransform> plate = m.KVOmakeTS(
        c.kind, 10, 20, 90, false, false, false, false, false, false, false, 7, c.n1.c_str(),
        c.n2.c_str(), &cls);
    EXPECT_EQ(cls, c.cls);
    EXPECT_EQ(plate->getName(), "v~TAS00007");
    const auto placed = texts(plate.get());
    // Kind 2 keeps both text nodes even when the names are empty, so index 1 is valid below.
    ASSERT_EQ(placed.size(), c.kind == 1 ? 1u : 2u);
    for (const auto& t : placed) EXPECT_NEAR(t.text->getCharacterHeight(), c.size, 1e-5);
    EXPECT_EQ(textOf(placed[0].text), c.n1);
    // A single line stands at 1.1; two lines stand 0.12 above and below it.
    EXPECT_NEAR(placed[0].at.z(), c.kind == 1 ? 1.1 : 1.22, 1e-6);
    if (c.kind != 1) { EXPECT_NEAR(placed[1].at.z(), 0.98, 1e-6); }
    // Turned by the heading about z, then moved to the point.
    const osg::Vec3d axisX = osg::Vec3d(1, 0, 0) * plate->getMatrix() - osg::Vec3d(10, 20, 0);
    EXPECT_NEAR(axisX.x(), 0, 1e-6);
    EXPECT_NEAR(axisX.y(), 1, 1e-6);
  }
}

// Only a stop at the very end counts: "ul. Mira." has an inner one too and is still moved by a
// single 0.03. The shift applies to each text separately, so the empty second line stays at 0.
TEST_F(PlatesTest, TextsEndingInAFullStopAreShifted) {
  writePlateModels();
  m.KVOreadTSnodes();
  osg::ref_ptr<osg::MatrixTransform> plate = m.KVOmakeTS(
      2, 0, 0, 0, false, false, false, false, false, false, false, 1, "ul. Mira.", "", nullptr);
  const auto placed = texts(plate.get());
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_NEAR(placed[0].at.x(), 0.03, 1e-6);
  EXPECT_NEAR(placed[1].at.x(), 0.0, 1e-6);
  EXPECT_NEAR(placed[0].at.y(), 0.0, 1e-6);
}

TEST_F(PlatesTest, ArrowFlagsChooseTheModels) {
  writePlateModels();
  m.KVOreadTSnodes();
  const std::string longName = repeat('x', 15);  // size class 25
  struct Case {
    short kind;
    std::vector<int> flags;  // straight, up l/r, middle l/r, low l/r
    bool big;
    std::vector<std::string> models;
  };
  // The order of the models is checked along with their names. For kind 2, the first row sets six
  // flags and gets only two arrow models, while kind 3 in the sixth row gets one model for each of
  // its six flags. In the fifth row the two middle flags merge into a single mm model and the
  // straight flag adds nothing.
  const Case cases[] = {
      {2, {1, 1, 1, 1, 1, 0, 1}, false, {"ts_body_17", "tsarw17_ft", "tsarw17_br"}},
      {2, {1, 0, 0, 0, 0, 1, 1}, true, {"ts_body_25", "tsarw25_ft", "tsarw25_bl", "tsarw25_br"}},
      {1, {1, 0, 0, 0, 0, 0, 0}, false, {"ts_only_17", "tsarw17_fl"}},
      {1, {0, 0, 0, 0, 0, 0, 0}, true, {"ts_body_25"}},
      {2, {1, 0, 0, 1, 1, 0, 0}, false, {"ts_body_17", "tsarw17_mm"}},
      {3, {1, 1, 1, 1, 0, 1, 1},  // the joined arrow is for kind 2 only
       false,
       {"ts_body_17", "tsarw17_fl", "tsarw17_ml", "tsarw17_tl", "tsarw17_tr", "tsarw17_bl",
        "tsarw17_br"}},
      {3, {0, 0, 0, 0, 1, 0, 0}, false, {"ts_body_17", "tsarw17_mr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.models));
    const auto& f = c.flags;
    // The name's length is what selects the class: 15 characters give the 25 models, 4 give the 17
    // ones.
    const char* name = c.big ? longName.c_str() : "Mira";
    osg::ref_ptr<osg::MatrixTransform> plate =
        m.KVOmakeTS(c.kind, 0, 0, 0, f[0], f[1], f[2], f[3], f[4], f[5], f[6], 1, name, name, nullptr);
    EXPECT_EQ(modelNames(plate.get()), c.models);
  }
}

TEST_F(PlatesTest, NameLookupCopiesUpTo71CharactersAndGuardsItsIndices) {
  const std::string n71 = repeat('q', 71);
  // Name 0 "Alpha" (0..4), name 1 empty (ends before it starts), name 2
  // 71 characters, name 3 running past the characters.
  const kvo1make::StreetNameTable table({4, 4, 75, 200}, "Alpha" + n71);
  struct Case {
    int index;
    std::string name;
    int next;
    bool message;
  };
  // The table stores the index of each name's last character, and a name starts one past the
  // previous end. The return value is this name's end plus one: name 2 runs from 5 to 75, which is
  // 71 characters, and returns 76. A negative index quietly gives an empty name, while one past
  // the table or a range past the characters also prints message 7.
  const Case cases[] = {
      {0, "Alpha", 5, false}, {1, "", 5, false},  {2, n71, 76, false},
      {-1, "", 0, false},     {3, "", 0, true},   {9, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The old content shows that the buffer is emptied on the failing paths too.
    char dest[80] = "stale";
    testing::internal::CaptureStderr();
    EXPECT_EQ(table.m3GetSname(c.index, dest), c.next);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(dest), c.name);
    EXPECT_EQ(err.find("message 7:") != std::string::npos, c.message) << err;
  }
}

TEST_F(PlatesTest, A72CharacterNameEndsTheProcessAfterItsDebugLine) {
  // Name 1 runs from 2 to 73, which is 72 characters, one more than the longest accepted name.
  const kvo1make::StreetNameTable table({1, 73}, "ab" + repeat('z', 72));
  char dest[80];
  // The debug line is written only where its file was left to ask for it.
  EXPECT_EXIT(table.m3GetSname(1, dest), testing::ExitedWithCode(2), "Error in m3GetSname\\(\\): j>70");
  EXPECT_FALSE(kvo::fileExists("-_-sname.txt"));
  // An empty file is enough to switch the debug line on. The exit happens in a child process, but
  // what it writes to disk remains for the check that follows.
  kvotest::writeText("-_-sname.txt", "");
  EXPECT_EXIT(table.m3GetSname(1, dest), testing::ExitedWithCode(2), "Error in m3GetSname\\(\\): j>70");
  EXPECT_EQ(kvotest::readText("-_-sname.txt"), "ind=1 znc_stn2[ind-1]=1 znc_stn2[ind]=73\n");
  // Name 0 has no predecessor, so its debug line shows one index only instead of two.
  const kvo1make::StreetNameTable first({71}, repeat('z', 72));
  EXPECT_EXIT(first.m3GetSname(0, dest), testing::ExitedWithCode(2), "j>70 \\(ind=0\\)");
  EXPECT_EQ(kvotest::readText("-_-sname.txt"), "ind=0 znc_stn2[0]=71\n");
}

// The last digit of the class decides within each of the three groups: classes ending in 1 drop a
// plate with the arrow flag set, those ending in 2 drop a plate without it. The values -1, 0 and
// 13 drop neither.
TEST_F(PlatesTest, CrossingFilterDropsPlatesByTheirEndClass) {
  const std::uint8_t none[7] = {0, 0, 0, 0, 0, 0, 0};
  const std::uint8_t arrow[7] = {0, 0, 0, 0, 1, 0, 0};
  for (int c : {1, 11, 21}) {
    EXPECT_TRUE(kvo1make::plateFilteredOut(c, arrow)) << c;
    EXPECT_FALSE(kvo1make::plateFilteredOut(c, none)) << c;
  }
  for (int c : {2, 12, 22}) {
    EXPECT_FALSE(kvo1make::plateFilteredOut(c, arrow)) << c;
    EXPECT_TRUE(kvo1make::plateFilteredOut(c, none)) << c;
  }
  for (int c : {-1, 0, 13}) {
    EXPECT_FALSE(kvo1make::plateFilteredOut(c, arrow)) << c;
    EXPECT_FALSE(kvo1make::plateFilteredOut(c, none)) << c;
  }
}

TEST_F(PlatesTest, GroupHoldsGantriesThenPlatesUnderTheirLevelsOfDetail) {
  readNetwork();
  writePlateModels();
  scenegen::StreetNames n = namesOf({"Mira", "Lenina", "Sadovaya"});
  // The last two arguments are the second name and the reverse name; the fifth holds the arrow
  // flags, here just the straight one.
  n.overhead = {record(1, 50, 0, 4, {1}, 0, 1, 2)};
  n.overhead[0].mod = 2;
  n.standalone = {record(1, 10, 5, 1, {}, 0), record(2, 100, 20, 2, {0, 0, 0, 1}, 1, 2),
                  record(1, 30, 5, 3, {}, 2), record(1, 40, 5, 5)};
  // The mod value works as the plate's kind, so 2 gives the two lines of text that are checked at
  // the end.
  n.standalone[0].mod = n.standalone[1].mod = 2;
  n.standalone[2].state = 13;  // deleted: not written
  n.standalone[3].mod = 0;     // no plate
  // The same model is built twice, with and without levels of detail, so the second round also
  // shows that a rebuild gives the same group.
  for (bool lodScene : {true, false}) {
    SCOPED_TRACE(lodScene);
    m.lodScene = lodScene;
    bool done = false;
    osg::ref_ptr<osg::Node> root = build(scenegen::snameFile(n, 2), &done);
    ASSERT_TRUE(done);
    auto* group = dynamic_cast<osg::MatrixTransform*>(root.get());
    ASSERT_TRUE(group && group->getMatrix().isIdentity());
    // Of the four standalone records two remain, one being deleted and one having no plate; the
    // gantry makes three.
    ASSERT_EQ(group->getNumChildren(), 3u);
    const char* names[] = {"v~TAP00004", "v~TAS00001", "v~TAS00002"};
    // The gantry stays visible to 600 and the plates to 400, in the same order as the names.
    const float ranges[] = {600, 400, 400};
    for (unsigned i = 0; i < 3; ++i) {
      osg::Node* c = group->getChild(i);
      if (lodScene) {
        auto* lod = dynamic_cast<osg::LOD*>(c);
        ASSERT_TRUE(lod) << i;
        EXPECT_FLOAT_EQ(lod->getMinRange(0), 0);
        EXPECT_FLOAT_EQ(lod->getMaxRange(0), ranges[i]);
        // Unwraps the LOD so that the name check below serves both rounds.
        c = lod->getChild(0);
      }
      EXPECT_EQ(c->getName(), names[i]);
    }
    // Every plate of the build shares the models loaded for it.
    osg::Node* p1 = platetest::findNamed(root.get(), "v~TAS00001");
    osg::Node* p2 = platetest::findNamed(root.get(), "v~TAS00002");
    ASSERT_TRUE(p1 && p2);
    // Compares node addresses, not names: both plates have names of at most 10 characters and so
    // use the same class 17 body, held once in the slot table.
    EXPECT_EQ(p1->asGroup()->getChild(0), p2->asGroup()->getChild(0));
    EXPECT_EQ(p1->asGroup()->getChild(0), m.plateState().slot[kvo1make::kBody17].get());
    const auto t = texts(p2->asGroup());
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(textOf(t[0].text), "Lenina");
    EXPECT_EQ(textOf(t[1].text), "Sadovaya");
  }
}

TEST_F(PlatesTest, BadSegmentsAndNameIndicesAreReportedAndSkipped) {
  readNetwork();
  writePlateModels();
  scenegen::StreetNames n = namesOf({"Mira"});
  n.overhead = {record(9, 50, 0, 1, {}, 0)};
  n.overhead[0].mod = 1;
  // Segments count from 1 and the network has two, so 0 and 3 lie just outside either end. The
  // third record has a valid segment but a second name index of 12 in a table of one.
  n.standalone = {record(0, 10, 5, 1, {}, 0), record(3, 10, 5, 2, {}, 0),
                  record(2, 10, 5, 3, {}, 0, 12)};
  // Two lines are needed here, since a plate of kind 1 would not show the second name at all.
  n.standalone[2].mod = 2;
  bool done = false;
  std::string messages;
  osg::ref_ptr<osg::Node> root = build(scenegen::snameFile(n, 2), &done, &messages);
  // Skipped records do not make the build a failure, so done is still true with one plate left.
  EXPECT_TRUE(done);
  ASSERT_EQ(root->asGroup()->getNumChildren(), 1u);
  osg::Node* plate = platetest::findNamed(root.get(), "v~TAS00003");
  ASSERT_TRUE(plate);
  const auto t = texts(plate->asGroup());
  // A bad name index costs only that line: the plate stays and the text is blank.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(textOf(t[0].text), "Mira");
  EXPECT_EQ(textOf(t[1].text), "");
  for (const char* what : {"gantry 0: segment 9", "plate 0: segment 0", "plate 1: segment 3",
                           "name 12 of 1"})
    EXPECT_NE(messages.find(what), std::string::npos) << what << "\n" << messages;
}

TEST_F(PlatesTest, EmptyPlateTableGivesAnEmptyGroupEvenWithGantries) {
  readNetwork();
  writePlateModels();
  scenegen::StreetNames n = namesOf({"Mira"});
  n.overhead = {record(1, 50, 0, 1, {}, 0)};
  // Starts as true so that the check proves the builder resets it.
  bool done = true;
  osg::ref_ptr<osg::Node> root = build(scenegen::snameFile(n, 2), &done);
  EXPECT_FALSE(done);
  EXPECT_EQ(root->asGroup()->getNumChildren(), 0u);
}

TEST_F(PlatesTest, RefusedAndCutFilesLeaveTheGroupNotDone) {
  readNetwork();
  writePlateModels();
  scenegen::StreetNames n = namesOf({"Mira", "Lenina"});
  n.overhead = {record(1, 50, 0, 1, {}, 0), record(1, 60, 0, 2, {}, 1)};
  n.standalone = {record(1, 10, 5, 1, {}, 0), record(1, 20, 5, 2, {}, 1)};
  const std::string good = scenegen::snameFile(n, 2);
  scenegen::StreetNames none = n;
  none.names.clear();
  // The header is five 32-bit numbers, 20 bytes; then come two 16-bit name ends and the 10
  // characters of "Mira" and "Lenina", so the names end at 34. Two gantry records of 32 bytes
  // bring the plate table to 98. Adding 40 to either offset therefore cuts inside the second
  // record.
  const std::size_t names = 20 + 2 * 2 + 10, gantries = names + 64;
  auto withI32 = [&](std::size_t at, std::int32_t v) {
    std::string b = good;
    patchI32(b, at, v);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // null: none
    unsigned children;
    bool done = false;
  };
  // The patched offsets 0, 4 and 8 are the tag, the last name's index and the last character's
  // index, so -1 at 4 means no names while the lists still follow. A file that really has no names
  // is refused without a message.
  const Case cases[] = {
      {"no tag", good.substr(0, 3), "message 41: .*Scene000.kvo5", 0},
      {"foreign tag", withI32(0, 1234567), "message 7: ", 0},
      {"short header", good.substr(0, 12), "message 41: .*Scene000.kvo5", 0},
      {"no names", scenegen::snameFile(none, 2), nullptr, 0},
      {"name count short of the file", withI32(4, -1), "message 41: .*Scene000.kvo5 \\(its lists", 0},
      {"name count past the table", withI32(4, 100000), "message 41: .*Scene000.kvo5", 0},
      {"character count past the table", withI32(8, 0x7fffffff), "message 41: .*Scene000.kvo5", 0},
      // A file cut short builds nothing.
      {"names cut", good.substr(0, names - 2), "message 41: .*Scene000.kvo5", 0},
      {"short gantry table", good.substr(0, names + 40), "message 41: .*Scene000.kvo5", 0},
      {"short plate table", good.substr(0, gantries + 40), "message 41: .*Scene000.kvo5", 0},
      {"whole", good, nullptr, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Preset to the opposite of what is expected, so a builder that leaves it untouched fails in
    // each row.
    bool done = !c.done;
    std::string messages;
    osg::ref_ptr<osg::Node> root = build(c.bytes, &done, &messages);
    EXPECT_EQ(done, c.done);
    // Even a refused file must give a group, only an empty one, so callers can attach the result.
    ASSERT_TRUE(root);
    EXPECT_EQ(root->asGroup()->getNumChildren(), c.children);
    if (c.message)
      EXPECT_TRUE(testing::internal::RE::PartialMatch(messages, c.message)) << messages;
    else
      EXPECT_EQ(messages, "");
  }
  bool done = true;
  // Unlike the foreign tag above, which returns an empty group, this tag ends the process.
  // Messages are not captured by build here, so the exit test can match them.
  EXPECT_EXIT(build(withI32(0, 3516034), &done), testing::ExitedWithCode(2),
              "message 112:.*Scene000.kvo5");
}

TEST_F(PlatesTest, MissingPlateModelEndsTheProcess) {
  writePlateModels("_ar_mr17.ive");
  // The exit runs in a child process, so this process still has no models loaded and can go on
  // with the complete set.
  EXPECT_EXIT(m.KVOreadTSnodes(), testing::ExitedWithCode(2), "message 1:.*_kvo_data/_ar_mr17.ive");
  // A slot emptied after loading is named when a plate needs it.
  writePlateModels();
  m.KVOreadTSnodes();
  // An arrow's slot is its class's first arrow slot plus the arrow's offset. Both middle flags on
  // a kind 2 plate with one-letter names ask for exactly this slot.
  m.plateState().slot[kvo1make::kArrows17 + kvo1make::kArMm] = nullptr;
  EXPECT_EXIT(m.KVOmakeTS(2, 0, 0, 0, false, false, false, true, true, false, false, 1, "a", "b",
                          nullptr),
              testing::ExitedWithCode(2), "message 55:.*KVOmakeTS: node tsarw17_mm");
}
