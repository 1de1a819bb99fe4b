// Sign, arrow, crossing-line, bump, light, street-name and object files:
// the writers' rules, byte-exact round trips through the editor's readers
// and the readers' bounds and refusals.
#include <manipulators/PlanSceneFiles.h>

#include <kvo/bytes.h>

#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

// Works on its own copy and overwrites four bytes in place, so the length stays and b must reach
// at least to at + 4. With offset 4 and value 1502 a file claims 1503 records, as the field holds
// a last index.
std::string withI32(std::string b, std::size_t at, std::int32_t v) {
  kvo::ByteWriter w(&b[0], b.size());
  w.seek(at);
  w.i32(v);
  return b;
}

// Six parallel segments, numbered from 1, run from x 0 to 100 at y 0, 100 and so on to 500. The l_
// fields of the tables are last indices, so -1 means empty and 2 means three entries.
class PlanFiles : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    for (int i = 0; i < 6; ++i) addSegment(0, 100.0 * i, 100, 100.0 * i);
    // The network beside the sign and name files, as if it were on disk.
    t.fileSegments = t.l_st;
  }
  // Puts the sign on its segment's line: segment 5 lies at y 400. The 7 in r is the value the
  // placement test expects to find again wherever the writer does not put 253.
  SignEntry sign(int seg, std::uint8_t g1, std::uint8_t n1, float x = 10) {
    SignEntry s;
    s.x = x;
    s.y = 100.0f * (seg - 1);
    s.s = seg;
    s.k = 1;
    s.g1 = g1;
    s.n1 = n1;
    s.b = 1;
    s.r = 7;
    return s;
  }
  // The index is raised first, so from -1 the first sign lands in slot 0.
  void addSign(const SignEntry& s) { t.znak1[++t.l_znak1] = s; }
  // A little of everything the sign editor places.
  void fill() {
    // Two signs on segment 5 and one on segment 2 leave the other segments with empty lists.
    addSign(sign(5, 1, 1));
    addSign(sign(5, 2, 4, 90));
    addSign(sign(2, 3, 18));
    t.tabs1_g[0] = 1;
    t.tabs1_n[0] = 1;
    t.tabs1_g[1] = 3;
    t.tabs1_n[1] = 18;
    t.l_tabs1 = 1;
    // The middle one of three is deleted, so after writing and reading l_zpodv falls from 2 to 1.
    t.zpodv[0] = {4, 1, 2, 3, 4};
    t.zpodv[1] = {kDeletedBeam, 0, 0, 0, 0};
    t.zpodv[2] = {6, 5, 6, 7, 8};
    t.l_zpodv = 2;
    // Must follow the signs above, since the lists are built from them.
    ASSERT_TRUE(plFillZref(t));
    // Arrow 1, with n 11, is the deleted one: the files lose it, while the dump must still show
    // it.
    for (int i = 0; i < 3; ++i) {
      ArrowEntry& a = t.rac[i];
      a.s = static_cast<std::int16_t>(i + 1);
      a.k = 1;
      a.n = static_cast<std::int16_t>(10 + i);
      a.x = 5.0f * i;
      a.t = static_cast<std::uint8_t>(i + 1);
      a.b = i == 1 ? kDeleted : 2;
    }
    t.l_rac = 2;
    CmsEntry& c = t.cms[0];
    c.s = 3;
    c.k = 4;
    c.x2 = 9;
    c.pa[3] = 1.5f;
    c.b = 15;
    t.l_cms = 0;
    BumpEntry& b = t.idn[0];
    b.s = 4;
    b.x_1 = 2.5f;
    b.b = 1;
    t.l_idn = 0;
    // Here the first entry is deleted, so the two that remain move down a place when read back.
    for (int i = 0; i < 3; ++i) {
      LightEntry& l = t.svt[i];
      l.x = 1.0f + i;
      l.z = 2.0f;
      l.s = i + 1;
      l.b = i == 0 ? kDeleted : 0;
      l.r = 3;
    }
    t.l_svt = 2;
    // Two names lie end to end without a separator. stn2 holds the index of a name's last
    // character: 4 ends "Abcde" and 8 ends "Mira", which is also max_stnm.
    const std::string names = "AbcdeMira";
    t.stnm.replace(0, names.size(), names);
    t.max_stnm = 8;
    t.stn2[0] = 4;
    t.stn2[1] = 8;
    t.stn1[0] = 7;
    t.stn1[1] = -3;
    t.l_stn = 1;
    // Segment 2 shows name 1, "Mira".
    t.stid[2] = 1;
    t.mn[2] = {1, 90, 50, 100};
    t.mw[3] = {0, 0, 20, 200};
    PlateEntry p;
    p.mod = 3;
    p.ist = 2;
    p.b = 1;
    p.nt1 = 1;
    p.nt3 = -1;
    t.nts[0] = p;
    t.l_nts = 0;
    p.brev = 1;
    p.nt3 = 0;
    t.pts[0] = p;
    t.pts[1] = p;
    t.pts[1].b = kDeleted;
    t.l_pts = 1;
    // Entries 2 and 5 of seven are deleted. As nom equals the starting index, the order after
    // compaction can be read from it.
    for (int i = 0; i < 7; ++i) {
      ObjectEntry& o = t.nob[i];
      o.b = i == 2 || i == 5 ? kDeleted : 1;
      o.d = static_cast<std::uint8_t>(i);
      o.x = 10.0f * i;
      o.nom = static_cast<std::int16_t>(i);
    }
    t.l_nob = 6;
  }
};

// With sign 0 deleted, signs 1 and 2 will be records 0 and 1 of the file, and the lists hold those
// numbers, not the table's. An empty segment gets a begin above its end, so a loop from one to the
// other does not run.
TEST_F(PlanFiles, SignListsHoldTheFileIndicesOfLiveSigns) {
  addSign(sign(5, 1, 1));
  addSign(sign(5, 1, 2));
  addSign(sign(5, 1, 3));
  t.znak1[0].b = kDeleted;
  ASSERT_TRUE(plFillZref(t));
  EXPECT_EQ(t.l_zrefs, 1);
  EXPECT_EQ(t.zbeg[5], 0);
  EXPECT_EQ(t.zend[5], 1);
  EXPECT_EQ(t.zref[0], 0);
  EXPECT_EQ(t.zref[1], 1);
  EXPECT_EQ(t.zbeg[1], 1);
  EXPECT_EQ(t.zend[1], 0) << "a segment without signs";
}

// k says how many of the three g/n pairs count, and every counted pair must qualify. The third
// case gets 253 although its later pairs are 9/9, because k is 1; the sixth fails on its third
// pair, 8/2; with k 0 nothing qualifies.
TEST_F(PlanFiles, PostsOfCrossingSignsOnlyAreWrittenWithPlacement253) {
  struct Case {
    std::uint8_t k, g1, n1, g2, n2, g3, n3, written;
  } cases[] = {
      {2, 3, 18, 8, 1, 0, 0, 253}, {2, 3, 18, 3, 22, 0, 0, 7},  {1, 3, 16, 9, 9, 9, 9, 253},
      {1, 3, 15, 0, 0, 0, 0, 7},   {3, 3, 21, 8, 1, 3, 17, 253}, {3, 3, 21, 8, 1, 8, 2, 7},
      {0, 3, 18, 0, 0, 0, 0, 7},
  };
  for (const Case& c : cases) {
    // Empties the table, so the case's sign is record 0 and the only one.
    t.l_znak1 = -1;
    SignEntry s = sign(1, c.g1, c.n1);
    s.k = c.k;
    s.g2 = c.g2;
    s.n2 = c.n2;
    s.g3 = c.g3;
    s.n3 = c.n3;
    addSign(s);
    ASSERT_TRUE(plFillZref(t));
    const std::string b = makeSignFile(t);
    // 16 bytes of head, 4 for each of six segments and 2 for the single list entry put the record
    // at 42. Its byte 28 holds r.
    const std::size_t record = 16 + 4 * t.l_st + 2;
    EXPECT_EQ(static_cast<std::uint8_t>(b[record + 28]), c.written) << int(c.k) << " " << int(c.g2);
    // The 253 goes into the file alone, so writing must not alter the entry in memory.
    EXPECT_EQ(t.znak1[0].r, 7) << "the table keeps its value";
  }
}

TEST_F(PlanFiles, AllSignsDeletedWriteEmptyParts) {
  addSign(sign(1, 1, 1));
  t.znak1[0].b = kDeleted;
  ASSERT_TRUE(plFillZref(t));
  const std::string b = makeSignFile(t);
  kvo::ByteReader r(b);
  EXPECT_EQ(r.i32At(4), -1);
  EXPECT_EQ(r.i32At(12), -1);
  // Head, six empty segment ranges and the last index of the overhead part: 16 + 24 + 4 = 44
  // bytes.
  EXPECT_EQ(b.size(), 16u + 4 * 6 + 4);
  EXPECT_EQ(r.i32At(b.size() - 4), -1) << "the overhead part";
}

// The first write drops the deleted entries, so the comparison is between two files made from
// compact data: write, clear, read, write again.
TEST_F(PlanFiles, WriterReaderWriterIsByteExactForEveryFile) {
  fill();
  const auto writeAll = [&] {
    ASSERT_TRUE(PLwriteZnaki(t, "Scene000.kvo4"));
    ASSERT_TRUE(PLwriteRAC(t));
    ASSERT_TRUE(PLwriteCMS(t));
    ASSERT_TRUE(PLwriteIDN(t));
    ASSERT_TRUE(PLwriteSvt(t, "Scene000.kvo3"));
    ASSERT_TRUE(PLwriteStnm(t, "Scene000.kvo5"));
    ASSERT_TRUE(PLwriteNB(t, "Scene000.kvo6"));
  };
  // An ASSERT inside the lambda leaves just the lambda; this wrapper makes such a failure end the
  // test.
  ASSERT_NO_FATAL_FAILURE(writeAll());
  EXPECT_EQ(takeActionIds(), (std::vector<int>{16, 22, 18, 20}));
  const char* names[] = {"Scene000.kvo4", "Scene000.rac", "Scene000.cms", "Scene000.idn",
                         "Scene000.kvo3", "Scene000.kvo5", "Scene000.kvo6"};
  std::vector<std::string> first;
  for (const char* n : names) first.push_back(folder.read(n));

  // Without this the entries from fill() would still be there, and a reader that took nothing
  // could pass.
  t.clearFamilies();
  EXPECT_EQ(PLreadZnaki(t, 1, "Scene000.kvo4"), 0);
  EXPECT_EQ(PLreadRAC(t), 0);
  EXPECT_EQ(PLreadCMS(t), 0);
  EXPECT_EQ(PLreadIDN(t), 0);
  EXPECT_EQ(PLreadSvt(t, 1, "Scene000.kvo3"), 0);
  EXPECT_EQ(PLreadStnm(t, 1, "Scene000.kvo5"), 0);
  EXPECT_EQ(PLreadNB(t, 1, "Scene000.kvo6"), 0);
  EXPECT_TRUE(takeBoxes().empty());
  // Last indices without the deleted entries: three live signs give 2, two of three arrows give 1,
  // five of seven objects give 4.
  EXPECT_EQ(t.l_znak1, 2);
  EXPECT_EQ(t.l_zpodv, 1);
  EXPECT_EQ(t.l_rac, 1);
  EXPECT_EQ(t.l_svt, 1);
  EXPECT_EQ(t.l_nts, 0);
  EXPECT_EQ(t.l_pts, 0);
  EXPECT_EQ(t.l_nob, 4);
  EXPECT_EQ(t.stnm.substr(0, 5), "Abcde");

  // Removes the first set of files, so the comparison cannot read them again by mistake.
  folder.clear();
  ASSERT_NO_FATAL_FAILURE(writeAll());
  for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(folder.read(names[k]), first[k]) << names[k];
}

TEST_F(PlanFiles, TheDumpListsEveryEntryDeletedOnesIncluded) {
  fill();
  PLprintZnaki(t);
  const std::string dump = folder.read("_p_zref.txt");
  // rfind with position 0 tests for a prefix: the dump has to begin with this line.
  EXPECT_EQ(dump.rfind("l_znak1=2 l_zrefs=2 l_tabs1=1\n", 0), 0u);
  EXPECT_NE(dump.find("\n  1) zbeg[]=  1 zend[]=  0"), std::string::npos);
  EXPECT_NE(dump.find("ZPODV Arrays (l_zpodv=2):"), std::string::npos);
  // This is the deleted entry, whose n fill() set to kDeletedBeam.
  EXPECT_NE(dump.find("zpodv_n[]=32000"), std::string::npos);
  EXPECT_NE(dump.find("\n  1) rac_n[]=   11"), std::string::npos);
  EXPECT_NE(dump.find("NOB Arrays (l_nob=6):"), std::string::npos);
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1}) << "the text box that says where";
}

// Writing changes the table itself: object 3 moves to slot 2 and l_nob falls from 6 to 4, so an
// object index taken before the write may name another object afterwards.
TEST_F(PlanFiles, ObjectsAreCompactedInMemoryBeforeTheyAreWritten) {
  fill();
  ASSERT_TRUE(PLwriteNB(t, "Scene000.kvo6"));
  EXPECT_EQ(t.l_nob, 4);
  const std::int16_t order[] = {0, 1, 3, 4, 6};
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(t.nob[i].nom, order[i]) << i;
  EXPECT_EQ(folder.read("Scene000.kvo6").size(), 8u + 5 * 32);
}

TEST_F(PlanFiles, ObjectFilesOfTheOlderTagStandOnlyEmpty) {
  std::string b;
  kvo::ByteWriter w(b);
  w.i32(3516036);
  w.i32(-1);
  ASSERT_TRUE(folder.write("a.kvo6", b));
  EXPECT_EQ(PLreadNB(t, 1, "a.kvo6"), 0);
  // Last index 0 with a full 32-byte record: the length fits, so the refusal comes from the older
  // tag holding an object.
  ASSERT_TRUE(folder.write("b.kvo6", withI32(b, 4, 0) + std::string(32, '\0')));
  EXPECT_EQ(PLreadNB(t, 1, "b.kvo6"), 1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{112});
}

// The reader reports success and sets lightsFromFile but takes no light. The writer then also
// returns true without touching the file, so the light added here stays in memory only.
TEST_F(PlanFiles, ALightFileOfAnotherVersionIsKeptAsItIs) {
  std::string foreign;
  kvo::ByteWriter w(foreign);
  w.i32(3516035);
  w.i32(0);
  w.zeros(28);
  ASSERT_TRUE(folder.write("Scene000.kvo3", foreign));
  EXPECT_EQ(PLreadSvt(t, 1, "Scene000.kvo3"), 0);
  EXPECT_TRUE(t.lightsFromFile);
  EXPECT_EQ(t.l_svt, -1);
  t.svt[0].x = 4;
  t.l_svt = 0;
  EXPECT_TRUE(PLwriteSvt(t, "Scene000.kvo3"));
  EXPECT_EQ(folder.read("Scene000.kvo3"), foreign);
  EXPECT_TRUE(takeActionIds().empty());
}

TEST_F(PlanFiles, StreetNamesMayEndAfterTheFirstLabels) {
  fill();
  ASSERT_TRUE(PLwriteStnm(t, "Scene000.kvo5"));
  std::string b = folder.read("Scene000.kvo5");
  // Takes off the second labels of all six segments, 16 bytes each. The file is still accepted,
  // and mw keeps -1 as its mark for no label.
  b.resize(b.size() - 16 * 6);
  ASSERT_TRUE(folder.write("Scene000.kvo5", b));
  ASSERT_EQ(PLreadStnm(t, 1, "Scene000.kvo5"), 0);
  EXPECT_EQ(t.mw[3].x, -1.0f);
  EXPECT_EQ(t.mn[2].a, 90.0f);
  EXPECT_EQ(t.stn2[0], 4) << "name 0 is the first five characters";
  // Cut inside the last first label: what lies before the cut is kept.
  const int names = t.l_stn;
  // One byte less leaves 15 of the 16 bytes of segment 6's first label, which now counts as
  // damage: result 1 and message 41.
  b.resize(b.size() - 1);
  ASSERT_TRUE(folder.write("Scene000.kvo5", b));
  EXPECT_EQ(PLreadStnm(t, 1, "Scene000.kvo5"), 1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{41});
  EXPECT_EQ(t.l_stn, names);
  EXPECT_EQ(t.mn[2].a, 90.0f);
  EXPECT_EQ(t.mn[6].a, -1.0f) << "the label cut short is dropped";
}

// Segment 2 runs from x 0 to 100. A sign with b 0 gets end 1 at x 50, where the distances are
// equal, and end 2 at x 80. The one on segment 99 has no ends to compare and keeps 0.
TEST_F(PlanFiles, AnUnplacedSignTakesTheEndItStandsNearer) {
  SignEntry mid = sign(2, 1, 1, 50);
  mid.b = 0;
  SignEntry far = sign(2, 1, 1, 80);
  far.b = 0;
  SignEntry stray = sign(2, 1, 1, 80);
  stray.b = 0;
  stray.s = 99;  // no such segment
  addSign(mid);
  addSign(far);
  addSign(stray);
  // Leaves the list part empty; the signs are written and read by their own count even though no
  // list names them.
  t.l_zrefs = -1;
  ASSERT_TRUE(PLwriteZnaki(t, "Scene000.kvo4"));
  ASSERT_EQ(PLreadZnaki(t, 1, "Scene000.kvo4"), 0);
  EXPECT_EQ(t.znak1[0].b, 1) << "midway counts as the start";
  EXPECT_EQ(t.znak1[1].b, 2);
  EXPECT_EQ(t.znak1[2].b, 0);
}

TEST_F(PlanFiles, ReadersRefuseCountsBeyondTheirTablesAndKeepWholeRecordsOfShortFiles) {
  fill();
  ASSERT_TRUE(PLwriteZnaki(t, "Scene000.kvo4"));
  ASSERT_TRUE(PLwriteRAC(t));
  ASSERT_TRUE(PLwriteIDN(t));
  ASSERT_TRUE(PLwriteSvt(t, "Scene000.kvo3"));
  ASSERT_TRUE(PLwriteNB(t, "Scene000.kvo6"));
  ASSERT_TRUE(PLwriteStnm(t, "Scene000.kvo5"));
  // Kept in memory because the cases below overwrite these files with damaged bytes.
  const std::string kvo4 = folder.read("Scene000.kvo4"), rac = folder.read("Scene000.rac"),
                    idn = folder.read("Scene000.idn"), kvo3 = folder.read("Scene000.kvo3"),
                    kvo6 = folder.read("Scene000.kvo6"), kvo5 = folder.read("Scene000.kvo5");
  // A file cut short gives the whole records before the cut, after its
  // message, and counts as read in part (1).
  const auto wholeBefore = [](std::size_t bytes, std::size_t head, std::size_t size) {
    // Integer division drops the broken record, and the -1 turns a count into a last index. Five
    // objects fill 168 bytes; cut by 40, (128 - 8) / 32 gives 3 whole records, so last index 2.
    return static_cast<int>((bytes - head) / size) - 1;
  };
  // A record file whole up to its count, beyond the table.
  const auto whole = [](const std::string& bytes, std::size_t records, std::size_t size) {
    // Pads with zeros so that the length agrees with the claimed count and the table's bound is
    // what refuses the file. Arrows with last index 1502 need 8 + 1503 * 24 = 36080 bytes. The
    // input must not be longer than that, as the unsigned difference would wrap.
    return bytes + std::string(8 + records * size - bytes.size(), '\0');
  };
  // One row per damaged file. -2 stands for "not checked" because -1 is a real result, an empty
  // family; lastOf is a member pointer, so one loop can check whichever family the row names.
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    int (*read)(PlanTables&);
    int box;
    int last;  // the family's last index afterwards (-2: not checked)
    int PlanTables::*lastOf;
  } cases[] = {
      {"signs beyond", "Scene000.kvo4", withI32(kvo4, 4, 1502), [](PlanTables& p) { return PLreadZnaki(p, 1, "Scene000.kvo4"); }, 30, -2, &PlanTables::l_znak1},
      {"pairs beyond", "Scene000.kvo4", withI32(kvo4, 8, 2004), [](PlanTables& p) { return PLreadZnaki(p, 1, "Scene000.kvo4"); }, 30, -2, &PlanTables::l_znak1},
      {"signs cut", "Scene000.kvo4", kvo4.substr(0, 16 + 4 + 24 + 6 + 32 * 2 + 5), [](PlanTables& p) { return PLreadZnaki(p, 1, "Scene000.kvo4"); }, 30, 1, &PlanTables::l_znak1},
      {"sign tag", "Scene000.kvo4", withI32(kvo4, 0, 3516034), [](PlanTables& p) { return PLreadZnaki(p, 1, "Scene000.kvo4"); }, 112, -2, &PlanTables::l_znak1},
      {"arrows beyond", "Scene000.rac", whole(withI32(rac, 4, 1502), 1503, 24), [](PlanTables& p) { return PLreadRAC(p); }, 7, -2, &PlanTables::l_rac},
      {"arrow tag", "Scene000.rac", withI32(rac, 0, 3516035), [](PlanTables& p) { return PLreadRAC(p); }, 7, -2, &PlanTables::l_rac},
      {"arrows cut", "Scene000.rac", rac.substr(0, rac.size() - 1), [](PlanTables& p) { return PLreadRAC(p); }, 5, wholeBefore(rac.size() - 1, 8, 24), &PlanTables::l_rac},
      {"bumps beyond", "Scene000.idn", whole(withI32(idn, 4, 202), 203, 32), [](PlanTables& p) { return PLreadIDN(p); }, 7, -2, &PlanTables::l_idn},
      {"lights beyond", "Scene000.kvo3", withI32(kvo3, 4, 10001), [](PlanTables& p) { return PLreadSvt(p, 1, "Scene000.kvo3"); }, 7, -1, &PlanTables::l_svt},
      {"lights cut", "Scene000.kvo3", kvo3.substr(0, kvo3.size() - 3), [](PlanTables& p) { return PLreadSvt(p, 1, "Scene000.kvo3"); }, 96, 0, &PlanTables::l_svt},
      {"objects beyond", "Scene000.kvo6", whole(withI32(kvo6, 4, 1503), 1504, 32), [](PlanTables& p) { return PLreadNB(p, 1, "Scene000.kvo6"); }, 7, -1, &PlanTables::l_nob},
      {"objects cut", "Scene000.kvo6", kvo6.substr(0, kvo6.size() - 40), [](PlanTables& p) { return PLreadNB(p, 1, "Scene000.kvo6"); }, 96, wholeBefore(kvo6.size() - 40, 8, 32), &PlanTables::l_nob},
      {"plates beyond", "Scene000.kvo5", withI32(kvo5, 16, 20002), [](PlanTables& p) { return PLreadStnm(p, 1, "Scene000.kvo5"); }, 41, -1, &PlanTables::l_nts},
      {"name tag", "Scene000.kvo5", withI32(kvo5, 0, 3516037), [](PlanTables& p) { return PLreadStnm(p, 1, "Scene000.kvo5"); }, 112, -1, &PlanTables::l_nts},
      {"names cut", "Scene000.kvo5", kvo5.substr(0, 30), [](PlanTables& p) { return PLreadStnm(p, 1, "Scene000.kvo5"); }, 41, -2, &PlanTables::l_nts},
      {"names head cut", "Scene000.kvo5", kvo5.substr(0, 9), [](PlanTables& p) { return PLreadStnm(p, 1, "Scene000.kvo5"); }, 41, -2, &PlanTables::l_nts},
      {"signs head cut", "Scene000.kvo4", kvo4.substr(0, 9), [](PlanTables& p) { return PLreadZnaki(p, 1, "Scene000.kvo4"); }, 30, -2, &PlanTables::l_znak1},
  };
  // The tables are not cleared between rows. Lights, plates and objects start out filled, so where
  // a row expects -1 the reader must have emptied the family before refusing.
  for (const Case& c : cases) {
    ASSERT_TRUE(folder.write(c.file, c.bytes));
    takeBoxes();
    EXPECT_EQ(c.read(t), 1) << c.what;
    EXPECT_EQ(takeBoxes(), std::vector<int>{c.box}) << c.what;
    // Every refusal names the file it refused.
    EXPECT_NE(lastBoxText().find(c.file), std::string::npos) << c.what << ": " << lastBoxText();
    if (c.last != -2) {
      EXPECT_EQ(t.*(c.lastOf), c.last) << c.what;
    }
  }
}

// The sign and street-name files lay their lists out for the segments of
// the network on disk. One that does not fit it (saved with another count,
// or damaged) is refused whole with its message, before anything is taken
// from it: the tables stay empty, and the file is never written back
// misread.
TEST_F(PlanFiles, SignAndNameFilesThatDoNotFitTheNetworkAreRefusedWhole) {
  fill();
  ASSERT_TRUE(PLwriteZnaki(t, "Scene000.kvo4"));
  ASSERT_TRUE(PLwriteStnm(t, "Scene000.kvo5"));
  const std::string kvo4 = folder.read("Scene000.kvo4"), kvo5 = folder.read("Scene000.kvo5");
  std::string noSign = kvo4, otherShown = kvo5;
  // Where the sign lists start: 16 bytes of head, two pairs of 2 bytes from tabs1 and 4 bytes for
  // each of six segments, 44 in all.
  const std::size_t refs = 16 + 2 * 2 + 4 * 6;
  kvo::ByteWriter w4(&noSign[0], noSign.size());
  w4.seek(refs);
  w4.i16(9);  // the first list entry names sign 9 of 3
  // Segment 2 shows street 5 of 2 (the per-segment parts end the file).
  kvo::ByteWriter w5(&otherShown[0], otherShown.size());
  // A segment takes 34 bytes: a 2-byte street index and two 16-byte labels. The indices of all six
  // come first, so 2 bytes past the start of this part is segment 2.
  w5.seek(kvo5.size() - 6 * 34 + 2);
  w5.i16(5);
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    // Goes into fileSegments while the six segments in memory stay, so a row changes what the
    // reader takes as the network on disk and nothing else.
    int segments;  // of the network on disk
    int box;
    const char* why;
  } cases[] = {
      {"signs for a network grown by one", "Scene000.kvo4", kvo4, 7, 30, "do not fit the network's 7 segments"},
      {"signs for a network of one fewer", "Scene000.kvo4", kvo4, 5, 30, "do not fit the network's 5 segments"},
      {"signs with an entry naming no sign", "Scene000.kvo4", noSign, 6, 30, "list entry 0 names sign 9 of 3"},
      {"names for a network grown by one", "Scene000.kvo5", kvo5, 7, 41, "do not fit the network's 7 segments"},
      {"names for a network of two fewer", "Scene000.kvo5", kvo5, 4, 41, "do not fit the network's 4 segments"},
      {"names with a street they do not hold", "Scene000.kvo5", otherShown, 6, 41, "segment 2 shows street 5 of 2"},
      {"names with bytes after their labels", "Scene000.kvo5", kvo5 + "xx", 6, 41, "per-segment parts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(folder.write(c.file, c.bytes));
    // Starts from empty tables, so the -1 checks below show that the refused file left nothing
    // behind.
    t.clearFamilies();
    t.fileSegments = c.segments;
    takeBoxes();
    const int r = std::string(c.file) == "Scene000.kvo4" ? PLreadZnaki(t, 1, c.file) : PLreadStnm(t, 1, c.file);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(takeBoxes(), std::vector<int>{c.box});
    EXPECT_NE(lastBoxText().find(c.why), std::string::npos) << lastBoxText();
    EXPECT_NE(lastBoxText().find(c.file), std::string::npos) << lastBoxText();
    EXPECT_EQ(t.l_znak1, -1);
    EXPECT_EQ(t.l_zpodv, -1);
    EXPECT_EQ(t.l_stn, -1);
    EXPECT_EQ(t.l_pts, -1);
  }
  // Read with their own count, both are taken whole.
  t.fileSegments = 6;
  // The last rows left damaged bytes under both names, so the good ones are put back before the
  // final reading.
  ASSERT_TRUE(folder.write("Scene000.kvo4", kvo4));
  ASSERT_TRUE(folder.write("Scene000.kvo5", kvo5));
  EXPECT_EQ(PLreadZnaki(t, 1, "Scene000.kvo4"), 0);
  EXPECT_EQ(PLreadStnm(t, 1, "Scene000.kvo5"), 0);
  EXPECT_EQ(t.l_znak1, 2);
  EXPECT_EQ(t.stid[2], 1);
}

}  // namespace
