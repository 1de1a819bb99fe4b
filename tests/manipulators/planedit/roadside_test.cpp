// Roadside objects: a link placed as one or two pieces with their groups
// and models, the model counts of the kind folders, the object file read
// back by the scene builder's reader, the strip files, and the layout that
// links buildings by their back corners.
#include <manipulators/PlanRoadside.h>

#include <cmath>
#include <map>
#include <set>

#include <kvo/bytes.h>
#include <kvo/rand15.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanTrees.h>
#include <scene/TaggedFile.h>

#include "planedit_fixture.h"
#include "things/ThingFiles.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using plantest::PlanTest;
using Entry = PlanTables::BbiEntry;

class Roadside : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    kvo::srand15(7);
    for (char c : {'a', 't', 'g'})
      for (int g : {20, 30, 40}) models(c, g, count(c, g));
  }
  void models(char letter, int group, int n) {
    for (int k = 1; k <= n; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, "_kvo_data/bbi/d/%c/%d/%03d.ive", letter, group, k);
      ASSERT_TRUE(folder.write(name, "m"));
    }
  }
  // The models of the fixture's folders by letter and group 20, 30, 40.
  static int count(char letter, int group) {
    static const std::map<char, std::vector<int>> counts = {{'a', {3, 2, 2}}, {'t', {1, 2, 4}}, {'g', {2, 1, 1}}};
    return counts.at(letter)[(group - 20) / 10];
  }
  std::vector<Entry> entries() const { return std::vector<Entry>(t.abbi.begin(), t.abbi.begin() + t.l_bbi + 1); }
  static double length(const Entry& e) { return e.s * e.g; }
  // The last message ends with text (after its number's own words).
  bool said(const std::string& text) const {
    const std::string last = lastBoxText();
    return last.size() >= text.size() && last.compare(last.size() - text.size(), text.size(), text) == 0;
  }
};

// A piece as the table holds it: letter, group, length.
struct Piece {
  char c;
  int g;
  double len;
};

TEST_F(Roadside, ALinkIsPlacedAsOneOrTwoPiecesByItsLength) {
  struct Case {
    char zmo;
    double dist;
    std::vector<Piece> pieces;  // from P1 towards P2
  } cases[] = {
      {'a', 44.9, {{'a', 40, 44.9}}},
      {'a', 45.0, {{'a', 20, 20.0}, {'t', 30, 25.0}}},  // the rest of 25 takes the short models
      {'a', 88.0, {{'a', 40, 44.0}, {'a', 40, 44.0}}},
      {'a', 88.1, {}},
      {'a', 24.0, {{'t', 20, 24.0}}},
      {'a', 28.0, {{'a', 30, 28.0}}},
      {'a', 35.0, {{'t', 40, 35.0}}},  // between the groups: the longer models
      {'g', 35.0, {{'g', 40, 35.0}}},
      {'g', 65.0, {{'g', 30, 30.0}, {'g', 40, 35.0}}},
      {'t', 79.0, {{'t', 40, 40.0}, {'t', 40, 39.0}}},
      {'a', 14.9, {}},
      {'a', 89.5, {}},
  };
  // From P1 to P2 along y.
  const double ux = 0, uy = 1, x1 = 100, y1 = 200;
  for (const Case& k : cases) {
    t.l_bbi = -1;
    t.abbid = 1;
    const double x2 = x1 + ux * k.dist, y2 = y1 + uy * k.dist;
    EXPECT_EQ(plPutBbi(t, k.zmo, true, x1, y1, x2, y2), k.dist > 88.0 ? BbiPut::Refused : BbiPut::Done);
    EXPECT_EQ(t.abbid, 1) << "the class is restored";
    const std::vector<int> shown = takeBoxes();
    EXPECT_EQ(shown.size(), k.dist > 88.0 ? 1u : 0u) << k.dist;
    if (k.dist > 88.0) {
      EXPECT_NE(lastBoxText().find("> 88.0"), std::string::npos);
    }
    ASSERT_EQ(t.l_bbi + 1, static_cast<int>(k.pieces.size())) << k.dist;
    double along = 0;
    for (std::size_t p = 0; p < k.pieces.size(); ++p) {
      const Entry& e = t.abbi[p];
      const Piece& want = k.pieces[p];
      EXPECT_EQ(e.c, want.c) << k.dist << " piece " << p;
      EXPECT_EQ(e.g, want.g) << k.dist << " piece " << p;
      EXPECT_EQ(e.d, 0) << "reset places with class 0";
      EXPECT_NEAR(length(e), want.len, 1e-3) << k.dist << " piece " << p;
      EXPECT_GE(e.t, 1);
      EXPECT_LE(e.t, count(e.c, e.g));
      // Midpoint on the link, heading from P2 towards P1.
      const double mid = along + want.len / 2;
      EXPECT_NEAR(e.x, x1 + ux * mid, 1e-3);
      EXPECT_NEAR(e.y, y1 + uy * mid, 1e-3);
      EXPECT_NEAR(e.a, std::atan2(-uy, -ux), 1e-5);
      along += want.len;
    }
  }
}

TEST_F(Roadside, ModelNumbersStayWithinTheirOwnFolder) {
  std::map<std::pair<char, int>, std::set<int>> seen;
  for (int n = 0; n < 300; ++n) {
    t.l_bbi = -1;
    const double d = 15.0 + (n % 74);
    ASSERT_EQ(plPutBbi(t, "atg"[n % 3], true, 0, 0, d, 0), BbiPut::Done);
    for (const Entry& e : entries()) {
      ASSERT_GE(e.t, 1);
      ASSERT_LE(e.t, count(e.c, e.g)) << e.c << " " << int(e.g);
      seen[std::make_pair(e.c, int(e.g))].insert(e.t);
    }
  }
  for (char c : {'a', 't', 'g'})
    for (int g : {20, 30, 40})
      EXPECT_EQ(seen[std::make_pair(c, g)].size(), static_cast<std::size_t>(count(c, g))) << c << g;
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(Roadside, APieceOutsideItsBoundsOrOfAWrongClassIsNotAppended) {
  struct Case {
    double len;
    std::uint8_t abbid;
    bool placed;
    int box;
  } cases[] = {
      {14.9, 0, false, 0}, {15.0, 0, true, 0}, {45.0, 1, true, 0}, {45.1, 1, false, 0},
      {30.0, 2, false, 55}, {30.0, 255, false, 55},
  };
  for (const Case& k : cases) {
    t.l_bbi = -1;
    t.abbid = k.abbid;
    plSetOneBbi(t, 'a', 30, 2, 0, 0, 0, k.len);
    EXPECT_EQ(t.l_bbi, k.placed ? 0 : -1) << k.len;
    EXPECT_EQ(takeBoxes(), k.box ? std::vector<int>{k.box} : std::vector<int>{}) << k.len;
  }
  t.abbid = 0;
  plSetOneBbi(t, 't', 30, 2, 10, 0, 40, 0);
  EXPECT_NEAR(t.abbi[0].s, 1.0, 1e-6);
  EXPECT_NEAR(t.abbi[0].a, M_PI, 1e-6);
}

TEST_F(Roadside, AClassTwoLinkKeepsBothEndsAtAnyLength) {
  for (double d : {3.0, 150.0}) {
    t.l_bbi = -1;
    t.abbid = 2;
    ASSERT_EQ(plPutBbi(t, 'g', false, 5, 6, 5 + d, 6), BbiPut::Done);
    ASSERT_EQ(t.l_bbi, 0);
    const Entry& e = t.abbi[0];
    EXPECT_EQ(e.d, 2);
    EXPECT_EQ(e.g, 20);
    EXPECT_EQ(e.t, 1);
    EXPECT_EQ(std::vector<float>({e.x, e.y, e.a, e.s}), std::vector<float>({5, 6, static_cast<float>(5 + d), 6}));
  }
}

TEST_F(Roadside, AFullTableRefusesWithOneMessage) {
  t.abbid = 0;
  t.l_bbi = PlanTables::kBbiEntries - 2;
  EXPECT_EQ(plPutBbi(t, 'a', false, 0, 0, 60, 0), BbiPut::Full) << "the first piece fits, the second not";
  EXPECT_EQ(t.l_bbi, PlanTables::kBbiEntries - 1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(said("plman04(plSetOneBbi): l_bbi > LNOB")) << lastBoxText();
  t.abbid = 2;
  EXPECT_EQ(plPutBbi(t, 'g', false, 0, 0, 60, 0), BbiPut::Full);
  EXPECT_TRUE(said("plman04(plPutBbi): l_bbi > LNOB")) << lastBoxText();
  EXPECT_EQ(t.l_bbi, PlanTables::kBbiEntries - 1);
}

TEST_F(Roadside, TheModelListingCountsEveryIveFileByName) {
  // Besides the models: other files, hidden ones, a folder, upper case,
  // and names that sort before "." or first.
  for (const char* extra : {"!first.ive", "0.IVE", "notes.txt", ".hidden.ive", "ive", "x.ive.bak"})
    ASSERT_TRUE(folder.write(std::string("_kvo_data/bbi/d/g/30/") + extra, "x"));
  ASSERT_TRUE(folder.write("_kvo_data/bbi/d/g/30/sub.ive/001.ive", "x"));
  int n[3] = {};
  ASSERT_TRUE(plCountBbiOrigs(t, 'g', &n[0], &n[1], &n[2]));
  EXPECT_EQ(std::vector<int>(n, n + 3), (std::vector<int>{2, 3, 1}));

  struct Case {
    const char* remove;  // the models of a folder, then a whole letter
    const char* text;
  } faults[] = {
      {"rm _kvo_data/bbi/d/t/40/*.ive", "plman04(plCountBbiOrigs): EMPTY dir=<_kvo_data/bbi/d/t/40/>"},
      {"rm -r _kvo_data/bbi/d/t", "plman04(plCountBbiOrigs): BAD v_opdir=<_kvo_data/bbi/d/t/20/>"},
  };
  for (const Case& f : faults) {
    ASSERT_EQ(std::system(f.remove), 0);
    takeBoxes();
    EXPECT_FALSE(plCountBbiOrigs(t, 't', &n[0], &n[1], &n[2]));
    EXPECT_EQ(takeBoxes(), std::vector<int>{55});
    EXPECT_TRUE(said(f.text)) << lastBoxText();
    // A link of that letter is refused; the editor goes on.
    t.l_bbi = -1;
    EXPECT_EQ(plPutBbi(t, 't', true, 0, 0, 40, 0), BbiPut::Refused);
    EXPECT_EQ(t.l_bbi, -1);
  }
  EXPECT_FALSE(plCountBbiOrigs(t, 'x', &n[0], &n[1], &n[2]));
  EXPECT_TRUE(said("plman04(plCountBbiOrigs): wrong zmo")) << lastBoxText();
}

TEST_F(Roadside, CountedModelsAreKeptOnceAllThreeAreKnown) {
  t.bbiOrigs[0][0] = 9;
  int n[3];
  ASSERT_TRUE(plCountBbiOrigs(t, 'a', &n[0], &n[1], &n[2]));
  EXPECT_EQ(n[0], 3) << "a partial cache is counted afresh";
  t.bbiOrigs[0][0] = 9;
  t.bbiOrigs[0][1] = 8;
  t.bbiOrigs[0][2] = 7;
  ASSERT_TRUE(plCountBbiOrigs(t, 'a', &n[0], &n[1], &n[2]));
  EXPECT_EQ(std::vector<int>(n, n + 3), (std::vector<int>{9, 8, 7}));
}

// A table of every kind of entry: both classes of pieces, a class 2 link
// and an entry without a group.
void mixedTable(PlanTables& t) {
  t.l_bbi = -1;
  auto add = [&](Entry e) { t.abbi[++t.l_bbi] = e; };
  add({'a', 0, 20, 3, 10.5f, -20.25f, 0.75f, 1.125f});
  add({'t', 1, 40, 4, 1e5f, 2e-3f, -3.0f, 0.5f});
  add({'g', 2, 20, 1, 0, 0, 30, 40});
  add({'a', 0, 0, 2, 1, 2, 3, 4});  // no group: never saved
  add({'g', 0, 30, 1, -7, -8, 1.5f, 0.9f});
}

TEST_F(Roadside, TheObjectFileReadsBackInTheSceneBuilder) {
  mixedTable(t);
  ASSERT_TRUE(PLwriteBBI(t));
  const std::string bytes = folder.read("Scene000.bbi");
  ASSERT_EQ(bytes.size(), 8u + 4 * 24);
  std::vector<kvo1make::BbiRecord> read;
  kvo1make::FileFault fault;
  ASSERT_TRUE(kvo1make::parseBbi(bytes, read, fault));
  ASSERT_EQ(read.size(), 4u);
  std::vector<Entry> kept;
  for (const Entry& e : entries())
    if (e.g > 0) kept.push_back(e);
  for (std::size_t k = 0; k < read.size(); ++k) {
    const kvo1make::BbiRecord& r = read[k];
    const Entry& e = kept[k];
    EXPECT_EQ(r.kind, e.c);
    EXPECT_EQ(r.range, e.d);
    EXPECT_EQ(r.group, e.g);
    EXPECT_EQ(r.model, e.t);
    EXPECT_EQ(std::vector<float>({r.x, r.y, r.heading, r.scale}), std::vector<float>({e.x, e.y, e.a, e.s}));
  }
  // Padding is zero.
  kvo::ByteReader in(bytes);
  EXPECT_EQ(in.u8At(8 + 3), 0);
  EXPECT_EQ(in.i16At(8 + 6), 0);

  // The editor's reader takes back what the writer wrote, byte for byte.
  t.l_bbi = -1;
  ASSERT_EQ(PLreadBBI(t), 0);
  EXPECT_EQ(t.l_bbi, 3);
  EXPECT_EQ(makeBbiFile(t), bytes);

  // An empty table: tag and -1.
  t.l_bbi = -1;
  ASSERT_TRUE(PLwriteBBI(t));
  EXPECT_EQ(folder.read("Scene000.bbi"), makeBbiFile(t));
  EXPECT_EQ(kvo::ByteReader(folder.read("Scene000.bbi")).i32At(4), -1);
  EXPECT_EQ(folder.read("Scene000.bbi").size(), 8u);
}

TEST_F(Roadside, TheStripFilesHoldTheClassTwoLinksAndNothingElse) {
  mixedTable(t);
  ASSERT_TRUE(PLwriteBBI(t));
  const std::string g = folder.read("Scene000.g02");
  ASSERT_EQ(g.size(), 4u + 48);
  kvo::ByteReader r(g);
  EXPECT_EQ(r.i32At(0), kvo1make::kSceneFileTag);
  EXPECT_EQ(r.i16At(4), 2);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.i16At(6 + 2 * k), 0) << "reserved and flags";
  // Half width 1.5 around (0,0)-(30,40): left of the direction is (-0.8, 0.6).
  const float want[8] = {-1.2f, 0.9f, 28.8f, 40.9f, 31.2f, 39.1f, 1.2f, -0.9f};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(r.f32At(20 + 4 * k), want[k], 1e-5) << k;
  // One row of trees of the third kind, 0.5 left of the link, 2 to 3 apart.
  const std::string trees = folder.read("Scene000.t02");
  EXPECT_EQ(kvo::ByteReader(trees).i32At(0), kvo1make::kSceneFileTag);
  const std::vector<treetest::Row> rows = treetest::rowsOf(trees.substr(4));
  ASSERT_EQ(rows.size(), 1u);
  const treetest::Row& row = rows[0];
  EXPECT_EQ(row.header.substr(4, 16), std::string("\0\0\1\0" "\0\0\0\0" "\1\1\1\1" "\1\1\1\1", 16));
  EXPECT_GE(row.n, 16);
  for (int k = 0; k < row.n; ++k) {
    EXPECT_NEAR(-0.8 * row.x[k] + 0.6 * row.y[k], 0.5, 1e-4) << k;
    const double along = 0.6 * row.x[k] + 0.8 * row.y[k];
    EXPECT_GE(along, 0.0);
    EXPECT_LE(along, 50.0);
    if (k == 0) continue;
    const double step = std::hypot(row.x[k] - row.x[k - 1], row.y[k] - row.y[k - 1]);
    EXPECT_GE(step, 2.0 - 1e-4);
    EXPECT_LE(step, 3.0 + 1e-4);
  }

  // Without class 2 links an earlier save's strips go.
  t.abbi[2].d = 0;
  ASSERT_TRUE(PLwriteBBI(t));
  for (const char* name : {"Scene000.g02", "Scene000.t02"}) {
    EXPECT_EQ(folder.read(name).size(), 4u) << name;
    EXPECT_EQ(kvo::ByteReader(folder.read(name)).i32At(0), kvo1make::kSceneFileTag) << name;
  }
  EXPECT_TRUE(takeBoxes().empty());
}

// The trees of the strips are drawn from a seed the table gives: a save
// without edits writes the tree file as it was, whatever was drawn before;
// another link gives other trees.
TEST_F(Roadside, TheSameLinksSavedAgainKeepTheirTrees) {
  mixedTable(t);
  ASSERT_TRUE(PLwriteBBI(t));
  const std::string trees = folder.read("Scene000.t02");
  kvo::srand15(4711);
  kvo::rand15();
  ASSERT_TRUE(PLwriteBBI(t));
  EXPECT_EQ(folder.read("Scene000.t02"), trees);
  t.abbi[2].s += 10;  // the link's second end moved
  ASSERT_TRUE(PLwriteBBI(t));
  EXPECT_NE(folder.read("Scene000.t02"), trees);
}

TEST_F(Roadside, AnUnwritableFileFailsTheSave) {
  mixedTable(t);
  for (const char* name : {"Scene000.bbi", "Scene000.g02"}) {
    folder.clear();
    ASSERT_TRUE(folder.write(std::string(name) + "/x", "a folder in the file's place"));
    EXPECT_FALSE(PLwriteBBI(t)) << name;
    EXPECT_EQ(takeBoxes(), std::vector<int>{name[9] == 'b' ? 4 : -1}) << name;
  }
  EXPECT_TRUE(said("PLMAN01(PLwriteBBI): ERROR write fopen on <Scene000.g02>")) << lastBoxText();
}

// The three files go together: when one cannot be written, those written
// before it in the same save go back to what they held, or away when there
// was none.
TEST_F(Roadside, AFailedWritePutsBackTheFilesWrittenBeforeIt) {
  mixedTable(t);
  for (const std::string failing : {"Scene000.g02", "Scene000.bbi"}) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(failing + (earlier ? " over earlier files" : " without earlier files"));
      folder.clear();
      if (earlier) {
        ASSERT_TRUE(folder.write("Scene000.t02", "earlier trees"));
        if (failing != "Scene000.g02") { ASSERT_TRUE(folder.write("Scene000.g02", "earlier strips")); }
      }
      ASSERT_TRUE(folder.write(failing + "/x", "a folder in the file's place"));
      EXPECT_FALSE(PLwriteBBI(t));
      EXPECT_EQ(takeBoxes().size(), 1u);
      if (earlier) {
        EXPECT_EQ(folder.read("Scene000.t02"), "earlier trees");
      } else {
        EXPECT_FALSE(folder.has("Scene000.t02"));
      }
      if (failing == "Scene000.bbi") {
        if (earlier) {
          EXPECT_EQ(folder.read("Scene000.g02"), "earlier strips");
        } else {
          EXPECT_FALSE(folder.has("Scene000.g02"));
        }
      }
    }
  }
}

TEST_F(Roadside, ADamagedObjectFileIsRefusedWholeACutOneKeepsItsWholeRecords) {
  mixedTable(t);
  const std::string good = makeBbiFile(t);  // 4 records
  auto withLast = [&](std::int32_t last, std::size_t records) {
    std::string b = good.substr(0, 8 + 24 * records);
    kvo::ByteWriter w(b);
    w.seek(4);
    w.i32(last);
    return b;
  };
  auto withTag = [&](std::int32_t tag) {
    std::string b = good;
    kvo::ByteWriter w(b);
    w.seek(0);
    w.i32(tag);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int result, box, l_bbi;  // l_bbi 99: as it was
  } cases[] = {
      {"whole", good, 0, 0, 3},
      // Cut short: the whole records before the cut (none when the head is
      // cut), message 5, read in part.
      {"no tag", good.substr(0, 3), 1, 5, -1},
      {"foreign tag", withTag(12345), 1, 7, 99},
      {"another scene file's tag", withTag(3516035), 1, 7, 99},
      {"no last index", good.substr(0, 6), 1, 5, -1},
      {"none", withLast(-1, 0), 0, 0, -1},
      {"beyond the table", withLast(1500, 4) + std::string(24 * 1497, '\0'), 1, 7, 99},
      {"beyond the table, short", withLast(1500, 4), 1, 7, 99},
      {"negative: none", withLast(-2, 0), 0, 0, -1},
      {"cut in the third record", good.substr(0, 8 + 24 * 2 + 10), 1, 5, 1},
      {"cut before the records", good.substr(0, 8), 1, 5, -1},
      {"more bytes than records", withLast(1, 4), 0, 0, 1},
      {"largest index, short", withLast(1499, 4), 1, 5, 3},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(folder.write("Scene000.bbi", k.bytes));
    t.l_bbi = 99;
    EXPECT_EQ(PLreadBBI(t), k.result) << k.what;
    EXPECT_EQ(takeBoxes(), k.box ? std::vector<int>{k.box} : std::vector<int>{}) << k.what;
    EXPECT_EQ(t.l_bbi, k.l_bbi) << k.what;
  }
  // Every cut of the file: its whole records with message 5.
  for (std::size_t n = 8; n < good.size(); ++n) {
    ASSERT_TRUE(folder.write("Scene000.bbi", good.substr(0, n)));
    t.l_bbi = 99;
    EXPECT_EQ(PLreadBBI(t), 1) << n;
    EXPECT_EQ(t.l_bbi, static_cast<int>((n - 8) / 24) - 1) << n;
    EXPECT_EQ(takeBoxes(), std::vector<int>{5}) << n;
  }
  std::remove("Scene000.bbi");
  t.l_bbi = 99;
  EXPECT_EQ(PLreadBBI(t), 1);
  EXPECT_EQ(t.l_bbi, 99) << "a missing file leaves the table";
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(Roadside, TheDumpIsWrittenOnlyWhenItsFileExists) {
  mixedTable(t);
  ASSERT_TRUE(PLwriteBBI(t));
  EXPECT_FALSE(folder.has("_-_arbbi_w.txt"));
  ASSERT_TRUE(folder.write("_-_arbbi_w.txt", ""));
  ASSERT_TRUE(folder.write("_-_arbbi_r.txt", ""));
  ASSERT_TRUE(PLwriteBBI(t));
  const std::string w = folder.read("_-_arbbi_w.txt");
  EXPECT_EQ(w.substr(0, w.find("  1)")),
            "PRINT bbi arrays (l_bbi=4)\n\n"
            "  0) C=<a> G=20 T=  3 D=0 X=    10.5 Y=   -20.2 A=   0.8 S=1.125000\n");
  ASSERT_EQ(PLreadBBI(t), 0);
  EXPECT_NE(folder.read("_-_arbbi_r.txt").find("(l_bbi=3)"), std::string::npos);
  EXPECT_FALSE(folder.has("_-_arbbi_c.txt"));
}

// ---------------------------------------------------------------- layout

class RoadsideLayout : public Roadside {
 protected:
  void SetUp() override {
    Roadside::SetUp();
    t.sta_len = 0;
    t.sta_wid = 0;
    // Kinds by depth: 10 wide bodies of depth 10, 25, 24.9 and 20.
    const double depth[] = {10, 10, 25, 24.9, 20};
    for (int k = 1; k <= 4; ++k) {
      parm.bldKind[k].bld_len = 10;
      parm.bldKind[k].bld_wid = depth[k];
    }
  }
  // A building of kind on segment seg whose body runs along the segment
  // from (x, y) for 10, `depth` away from the street on the side of
  // `away`: the placement line is the body's middle line.
  int building(int seg, double x, double y, double ux, double uy, double nx, double ny, int kind = 1) {
    const double d = parm.bldKind[kind].bld_wid / 2;
    BuildingEntry& b = t.bld[++t.l_bld];
    b = BuildingEntry{static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(seg), 'l', 1,
                      static_cast<float>(x + nx * d), static_cast<float>(y + ny * d),
                      static_cast<float>(x + ux * 10 + nx * d), static_cast<float>(y + uy * 10 + ny * d)};
    return t.l_bld;
  }
  void corners(int i, double c[8]) {
    ASSERT_TRUE(plNormBldCorns(t, parm, i, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]));
  }
  Kvo1ParmClass parm;
};

TEST_F(RoadsideLayout, NearAndFarCornersOfTheCrossSides) {
  addSegment(0, 0, 200, 0);
  addSegment(200, 100, 0, 100);  // the other way along
  const int a = building(1, 40, 20, 1, 0, 0, 1, 2);     // x 40..50, y 20..45
  const int b = building(2, 60, 80, 1, 0, 0, -1, 1);    // x 60..70, y 70..80
  const int w = building(1, 100, -20, 1, 0, 0, -1, 1);  // below the street
  t.bld[w].bpov = 'w';
  struct Case {
    int i;
    double c[8];  // n1, f1, n2, f2
  } cases[] = {
      {a, {40, 20, 40, 45, 50, 20, 50, 45}},
      {b, {70, 80, 70, 70, 60, 80, 60, 70}},  // side 1 towards the segment's start at x 200
  };
  for (const Case& k : cases) {
    double c[8];
    corners(k.i, c);
    for (int n = 0; n < 8; ++n) EXPECT_NEAR(c[n], k.c[n], 1e-4) << k.i << " " << n;
  }
  double c[8];
  corners(w, c);  // 'w' turns the body: 10 along, its depth across
  EXPECT_NEAR(std::fabs(c[1] - c[3]), 10.0, 1e-4);
  EXPECT_LT(c[0], c[4]);
  EXPECT_TRUE(takeBoxes().empty());

  t.bld[a].bpov = 'q';
  EXPECT_FALSE(plNormBldCorns(t, parm, a, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]));
  EXPECT_TRUE(said("plman04(plNormBldCorns): ERROR: wrong bpov[]")) << lastBoxText();
  EXPECT_FALSE(plNormBldCorns(t, parm, 7, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]));
  EXPECT_TRUE(said("plman04(plNormBldCorns): Wrong nbld")) << lastBoxText();
  EXPECT_EQ(takeBoxes(), (std::vector<int>{-1, 55}));
}

TEST_F(RoadsideLayout, SegmentsCrossOnlyWithinBoth) {
  struct Case {
    double s[8];
    bool cross;
    double x, y;
  } cases[] = {
      {{0, 0, 10, 10, 0, 10, 10, 0}, true, 5, 5},
      {{0, 0, 10, 0, 5, -5, 5, 5}, true, 5, 0},       // horizontal and vertical
      {{0, 0, 10, 0, 12, -5, 12, 5}, false, 0, 0},    // beyond the end of the first
      {{0, 0, 10, 0, 5, 1, 5, 5}, false, 0, 0},       // short of the first
      {{0, 0, 10, 10, 0, 1, 10, 11}, false, 0, 0},    // parallel
      {{0, 0, 4, 4, 6, 0, 10, -4}, false, 0, 0},      // the lines meet, the pieces not
  };
  for (const Case& k : cases) {
    double x = -1, y = -1;
    EXPECT_EQ(plSegmentsCross(k.s[0], k.s[1], k.s[2], k.s[3], k.s[4], k.s[5], k.s[6], k.s[7], &x, &y), k.cross);
    EXPECT_NEAR(x, k.x, 1e-9);
    EXPECT_NEAR(y, k.y, 1e-9);
  }
}

TEST_F(RoadsideLayout, TheClosestSegmentsAtAJunction) {
  // Segment 1 ends at (100, 0) on a through street, cut there; a branch
  // goes off at 45 degrees to the left, and one straight on.
  addSegment(0, 0, 100, 0);
  const int down = addSegment(100, -100, 100, 0);
  const int up = addSegment(100, 0, 100, 100);
  ASSERT_TRUE(plMakeUref(t));
  int a = -1, b = -1;
  ASSERT_TRUE(plFindUzelPair(t, 2, 1, &a, &b));
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(down, up)) << "the right-hand half first";
  ASSERT_TRUE(plFindUzelPair(t, 1, up, &a, &b));
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(1, down)) << "one side only: the segment on the line next";

  // A sharp branch back to the left and one straight on.
  const int left = addSegment(100, 0, 50, 50);
  addSegment(100, 0, 200, 0);
  ASSERT_TRUE(plMakeUref(t));
  ASSERT_TRUE(plFindUzelPair(t, 2, 1, &a, &b));
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(down, left)) << "the smallest angle on each side";

  // An edit moves a junction's end a little without new references: the
  // end still counts as the junction's; farther away it is refused.
  t.x1st[up] = 100.5f;
  ASSERT_TRUE(plFindUzelPair(t, 2, 1, &a, &b));
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(down, left));
  t.x1st[up] = 130;
  EXPECT_FALSE(plFindUzelPair(t, 2, 1, &a, &b));
  EXPECT_TRUE(said("(plFindUzelPair)")) << lastBoxText();
  EXPECT_FALSE(plFindUzelPair(t, 3, 1, &a, &b));
  EXPECT_EQ(takeBoxes(), (std::vector<int>{9, 9}));
}

TEST_F(RoadsideLayout, TwoSegmentsOnTheLineAreRefused) {
  addSegment(0, 0, 100, 0);
  addSegment(100, 0, 200, 0);
  addSegment(100, 0, 150, 0);
  ASSERT_TRUE(plMakeUref(t));
  int a, b;
  EXPECT_FALSE(plFindUzelPair(t, 2, 1, &a, &b));
  EXPECT_TRUE(said("plFindUzelPair error: more than one z_otk_j==0")) << lastBoxText();
}

// Two buildings along one street, k left of i and i's neighbour towards
// end 1, with side zones whose outer edges are `gap` apart.
class Neighbours : public RoadsideLayout {
 protected:
  void pair(double gap, int kindK, int kindI) {
    addSegment(0, 0, 200, 0);
    k = building(1, 60, 20, 1, 0, 0, 1, kindK);  // x 60..70
    i = building(1, 90, 20, 1, 0, 0, 1, kindI);  // x 90..100
    plAllocArbld(t);
    t.arbld[i].arbld1 = k;
    t.arbld[k].arbld2 = i;
    const double kx = 72, ix = 72 + gap;
    t.arbld[k].zo_xn2 = kx, t.arbld[k].zo_yn2 = 20, t.arbld[k].zo_xf2 = kx, t.arbld[k].zo_yf2 = 30;
    t.arbld[i].zo_xn1 = ix, t.arbld[i].zo_yn1 = 20, t.arbld[i].zo_xf1 = ix, t.arbld[i].zo_yf1 = 40;
  }
  int i = -1, k = -1;
};

TEST_F(Neighbours, TheGapBetweenFacingZonesDecides) {
  struct Case {
    double gap;
    bool linked;
  } cases[] = {{3.9, false}, {4.0, true}, {80.0, true}, {80.1, false}};
  for (const Case& c : cases) {
    t.clearNetwork();
    t.l_bld = -1;
    pair(c.gap, 1, 1);
    ASSERT_TRUE(plFillBbi(t, parm));
    EXPECT_EQ(t.l_bbi, c.linked ? 0 : -1) << c.gap;
    EXPECT_EQ(t.arbld[i].blk1, c.linked ? 1 : 0) << c.gap;
    EXPECT_EQ(t.arbld[k].blk2, c.linked ? 1 : 0) << c.gap;
    if (!c.linked) continue;
    // A line between the back corners (70, 30) and (90, 30).
    const Entry& e = t.abbi[0];
    EXPECT_EQ(e.d, 0);
    EXPECT_TRUE(e.c == 't' || e.c == 'a');
    EXPECT_NEAR(e.x, 80, 1e-4);
    EXPECT_NEAR(e.y, 30, 1e-4);
    EXPECT_NEAR(length(e), 20, 1e-4);
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(Neighbours, ADepthDifferenceOfFifteenMakesACorner) {
  struct Case {
    int kindK, kindI;
    std::vector<Piece> pieces;
  } cases[] = {
      {2, 1, {{'?', 20, 20.0}, {'g', 20, 15.0}}},  // k 15 deeper: across from k's back corner
      {1, 2, {{'?', 20, 20.0}, {'g', 20, 15.0}}},  // i deeper
      {3, 1, {{'?', 20, std::hypot(20.0, 14.9)}}},  // 14.9: one straight piece
      {1, 1, {{'?', 20, 20.0}}},
  };
  for (const Case& c : cases) {
    t.clearNetwork();
    t.l_bld = -1;
    pair(10, c.kindK, c.kindI);
    ASSERT_TRUE(plFillBbi(t, parm));
    ASSERT_EQ(t.l_bbi + 1, static_cast<int>(c.pieces.size())) << c.kindK << c.kindI;
    for (std::size_t p = 0; p < c.pieces.size(); ++p) {
      const Entry& e = t.abbi[p];
      if (c.pieces[p].c == '?')
        EXPECT_TRUE(e.c == 'a' || e.c == 't');
      else
        EXPECT_EQ(e.c, c.pieces[p].c);
      EXPECT_EQ(e.g, c.pieces[p].g);
      EXPECT_NEAR(length(e), c.pieces[p].len, 1e-3);
    }
    if (c.pieces.size() == 2) {
      // Both legs end at the corner point beside the deeper back corner.
      const double deep = 20 + 25;
      EXPECT_NEAR(t.abbi[0].y, deep, 1e-4) << "across at the deeper building's depth";
      EXPECT_NEAR(t.abbi[1].x, c.kindK == 2 ? 90 : 70, 1e-4) << "along the shallower building's side";
    }
  }
}

TEST_F(Neighbours, APairThatCannotBeMeasuredIsSkippedWithOneMessagePerRun) {
  pair(10, 1, 1);
  // A second pair further on, and both with zone edges along the street:
  // the gap's lines never meet.
  const int k2 = building(1, 150, 20, 1, 0, 0, 1), i2 = building(1, 180, 20, 1, 0, 0, 1);
  plAllocArbld(t);
  for (auto [a, b] : {std::make_pair(k, i), std::make_pair(k2, i2)}) {
    t.arbld[b].arbld1 = a;
    t.arbld[a].arbld2 = b;
    const double x = t.bld[a].xe;
    t.arbld[a].zo_xn2 = x + 2, t.arbld[a].zo_yn2 = 20, t.arbld[a].zo_xf2 = x + 2, t.arbld[a].zo_yf2 = 30;
    t.arbld[b].zo_xn1 = x + 10, t.arbld[b].zo_yn1 = 25, t.arbld[b].zo_xf1 = x + 20, t.arbld[b].zo_yf1 = 25;
  }
  ASSERT_TRUE(plFillBbi(t, parm));
  EXPECT_EQ(t.l_bbi, -1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1});
  EXPECT_TRUE(said("plman04(plFillBbi: ERROR: wrong PERES-1")) << lastBoxText();
  ASSERT_TRUE(plFillBbi(t, parm));
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1}) << "again on the next run";
}

// An L bend (segment 1 continues into segment 2 only) and a T junction
// (segment 1 ends on a through street of two halves).
TEST_F(RoadsideLayout, LinksAcrossTheEndOfAStreet) {
  struct Case {
    const char* what;
    int others;     // segments met at the end of segment 1: a bend, a T, a crossing of more
    bool neighbour;  // the building on segment 1 has one towards end 2
    int linkClass;   // -1 none
  } cases[] = {
      {"bend", 1, false, 1},
      {"junction", 2, false, 2},
      {"bend with a neighbour", 1, true, -1},
      {"junction with a neighbour", 2, true, -1},
      {"junction of four", 4, false, -1},
  };
  for (const Case& c : cases) {
    t.clearNetwork();
    t.l_bld = -1;
    addSegment(0, 0, 100, 0);
    if (c.others >= 2) addSegment(100, -100, 100, 0);
    const int up = addSegment(100, 0, 100, 100);
    if (c.others >= 4) {
      addSegment(100, 0, 200, 0);
      addSegment(100, 0, 200, -100);
    }
    ASSERT_TRUE(plMakeUref(t));
    const int i = building(1, 70, 20, 1, 0, 0, 1);      // x 70..80, y 20..30
    const int j = building(up, 80, 60, 0, 1, -1, 0);    // y 60..70, x 70..80
    plAllocArbld(t);
    if (c.neighbour) t.arbld[i].arbld2 = j;
    ASSERT_TRUE(plFillBbi(t, parm));
    if (c.linkClass < 0) {
      EXPECT_EQ(t.l_bbi, -1) << c.what;
      continue;
    }
    ASSERT_EQ(t.l_bbi, 0) << c.what;
    const Entry& e = t.abbi[0];
    EXPECT_EQ(e.d, c.linkClass) << c.what;
    // From i's far corner of side 2 to j's far corner of side 1.
    double ci[8], cj[8];
    corners(i, ci);
    corners(j, cj);
    EXPECT_EQ(t.arbld[i].blk2, 1) << c.what;
    EXPECT_EQ(t.arbld[j].blk1, 1) << c.what;
    if (c.linkClass == 2) {
      EXPECT_EQ(e.c, 'g');
      EXPECT_EQ(std::vector<double>({e.x, e.y, e.a, e.s}), std::vector<double>({ci[6], ci[7], cj[2], cj[3]}));
    } else {
      EXPECT_NEAR(e.x, (ci[6] + cj[2]) / 2, 1e-4);
      EXPECT_NEAR(e.y, (ci[7] + cj[3]) / 2, 1e-4);
      EXPECT_NEAR(length(e), std::hypot(ci[6] - cj[2], ci[7] - cj[3]), 1e-3);
    }
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(RoadsideLayout, ALinkToAnotherSegmentKeepsToTheLimitsOfItsClass) {
  addSegment(0, 0, 100, 0);
  const int j = building(1, 40, 20, 1, 0, 0, 1);  // far corner of side 1 at (40, 30)
  struct Case {
    std::uint8_t abbid;
    double d;  // from the far corner straight down
    bool placed;
  } cases[] = {
      {1, 14.9, false}, {1, 15.0, true}, {1, 88.0, true}, {1, 88.1, false},
      {2, 4.9, false},  {2, 5.0, true},  {2, 200.0, true}, {2, 200.1, false},
  };
  for (const Case& c : cases) {
    t.l_bbi = -1;
    t.abbid = c.abbid;
    EXPECT_EQ(plPutDopBbi(t, parm, j, 1, 40, 30 - c.d), BbiPut::Done);
    ASSERT_EQ(t.l_bbi >= 0, c.placed) << int(c.abbid) << " " << c.d;
    if (!c.placed) continue;
    EXPECT_EQ(t.abbi[0].d, c.abbid);
    if (c.abbid == 2) {
      EXPECT_EQ(t.abbi[0].c, 'g');
      EXPECT_EQ(std::vector<float>({t.abbi[0].a, t.abbi[0].s}), std::vector<float>({40, 30}));
    }
  }
  EXPECT_TRUE(takeBoxes().empty());
  t.abbid = 0;
  EXPECT_EQ(plPutDopBbi(t, parm, j, 1, 40, 0), BbiPut::Refused);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
}

TEST_F(RoadsideLayout, AFreeEndOrAFullTableAndNoModelsDoNotEndTheEditor) {
  addSegment(0, 0, 100, 0);
  ASSERT_TRUE(plMakeUref(t));
  building(1, 70, 20, 1, 0, 0, 1);
  plAllocArbld(t);
  ASSERT_TRUE(plFillBbi(t, parm));
  EXPECT_EQ(t.l_bbi, -1) << "a free end links nothing";
  plFreeArbld(t);
  t.l_bbi = 5;
  EXPECT_TRUE(plFillBbi(t, parm));
  EXPECT_EQ(t.l_bbi, 5) << "no zones: nothing to do";

  // A long row of neighbours fills the table: the layout stops with one
  // message.
  t.clearNetwork();
  t.l_bld = -1;
  addSegment(0, 0, 50000, 0);
  // Bodies 10 long, 30 apart: a piece of 20 between each pair.
  for (int n = 0; n < 1600; ++n) building(1, 30.0 * n, 20, 1, 0, 0, 1);
  plAllocArbld(t);
  for (int n = 1; n <= t.l_bld; ++n) {
    t.arbld[n].arbld1 = n - 1;
    const double x = 30.0 * n;
    PlanTables::BuildingZones &k = t.arbld[n - 1], &i = t.arbld[n];
    k.zo_xn2 = x - 16, k.zo_yn2 = 20, k.zo_xf2 = x - 16, k.zo_yf2 = 30;
    i.zo_xn1 = x - 4, i.zo_yn1 = 20, i.zo_xf1 = x - 4, i.zo_yf1 = 30;
  }
  takeBoxes();
  EXPECT_FALSE(plFillBbi(t, parm));
  EXPECT_EQ(t.l_bbi, PlanTables::kBbiEntries - 1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});

  // Without the 't' models the layout places the other letters and says
  // once why it places no 't'.
  ASSERT_EQ(std::system("rm -rf _kvo_data/bbi/d/t"), 0);
  for (auto& letter : t.bbiOrigs)
    for (int& n : letter) n = 0;
  t.l_bld = 40;
  for (auto& z : t.arbld) z.blk1 = z.blk2 = 0;
  ASSERT_TRUE(plFillBbi(t, parm));
  EXPECT_GT(t.l_bbi, 10);
  for (const Entry& e : entries()) EXPECT_EQ(e.c, 'a');
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(said("plman04(plCountBbiOrigs): BAD v_opdir=<_kvo_data/bbi/d/t/20/>")) << lastBoxText();
}

}  // namespace

namespace {

// The layout where the editor runs it: at the zones the trees along
// buildings have just laid.
TEST_F(Roadside, TheTreesAlongBuildingsHandTheirZonesToTheLayout) {
  Kvo1ParmClass parm;
  parm.bldKind[1].bld_len = 20;
  parm.bldKind[1].bld_wid = 10;
  t.sta_len = 5;
  t.sta_wid = 10;
  addSegment(0, 0, 200, 0);
  ASSERT_TRUE(plMakeUref(t));
  // Bodies 55..75 and 105..125, 25..35 deep: back corners 30 apart.
  for (float x : {50.0f, 100.0f}) t.bld[++t.l_bld] = BuildingEntry{1, 1, 'l', 1, x, 30, x + 30, 30};
  ASSERT_TRUE(folder.write("_-_arbbi_c.txt", ""));
  bool ran = false;
  ASSERT_TRUE(PLbldTrees(t, parm, nullptr, [&](PlanTables& tables) { ran = plFillBbi(tables, parm); }));
  ASSERT_TRUE(ran);
  EXPECT_FALSE(t.arbldAllocated);
  ASSERT_EQ(t.l_bbi, 0);
  const Entry& e = t.abbi[0];
  EXPECT_EQ(e.d, 0);
  EXPECT_EQ(e.g, 30);
  EXPECT_NEAR(e.x, 90, 1e-4);
  EXPECT_NEAR(e.y, 35, 1e-4);
  EXPECT_NEAR(length(e), 30, 1e-4);
  EXPECT_NE(folder.read("_-_arbbi_c.txt").find("PRINT bbi arrays (l_bbi=0)"), std::string::npos);
  EXPECT_TRUE(takeBoxes().empty());
}

}  // namespace
