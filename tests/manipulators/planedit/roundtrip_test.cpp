// Every file the editor writes from generated tables, read by the reader
// the simulator reads it with: the same content. And writer, editor's
// reader, writer again: the same bytes.
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>

#include <cstdio>

#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/StartCodec.h>
#include <scene/StreetNameCodec.h>
#include <scene/Kvo1MakeClass.h>

#include "marks/MarkFiles.h"
#include "model/SceneFiles.h"
#include "planedit_fixture.h"
#include "plates/Plates.h"
#include <scene/SignCodec.h>
#include "streets/PlanFiles.h"
#include "things/ThingFiles.h"
#include "scene_network.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

// Each test gets its own freshly generated tables in t, so a test may change or replace them
// without disturbing the others. The tests pack or write t, read the result back and compare it
// field by field, or byte by byte in the last one.
class PlanRoundTrip : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    plantest::generatedScene(t);
    // Works on the generated tables, so it comes after them. A fatal failure here ends SetUp, and
    // gtest then skips the test body.
    ASSERT_TRUE(plFillZref(t));
  }
};

TEST_F(PlanRoundTrip, TheSceneModelReadsTheStreetNetwork) {
  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  // A fatal check, because the loop below indexes the model's arrays up to the table's count.
  // Segments are numbered from 1, so element 0 is not compared.
  ASSERT_EQ(model.l_st, t.l_st);
  for (int i = 1; i <= t.l_st; ++i) {
    EXPECT_EQ(model.x1st[i], t.x1st[i]) << i;
    EXPECT_EQ(model.y1st[i], t.y1st[i]) << i;
    EXPECT_EQ(model.x2st[i], t.x2st[i]) << i;
    EXPECT_EQ(model.y2st[i], t.y2st[i]) << i;
    // The model's value is compared with the table's value narrowed to a signed byte: a table
    // value of 200 would have to come back as -56.
    EXPECT_EQ(model.t1st[i], static_cast<std::int8_t>(t.t1st[i])) << i;
    EXPECT_EQ(model.t2st[i], t.t2st[i]) << i;
    EXPECT_EQ(model.c1st[i], t.c1st[i]) << i;
    EXPECT_EQ(model.c2st[i], t.c2st[i]) << i;
    EXPECT_EQ(model.t4st[i], t.t4st[i]) << i;
    // Both lookups get the same segment and bounds and are compared with each other, so the check
    // also holds for a segment where neither finds anything.
    EXPECT_EQ(model.KVOchkW4(i, 895, 2100), znFindStreetCode(t, i, 895, 2100)) << i;
  }
  ASSERT_EQ(model.l_uref, t.l_uref);
  for (int r = 1; r <= t.l_uref; ++r) {
    EXPECT_EQ(model.ubeg[r], t.ubeg[r]);
    EXPECT_EQ(model.uend[r], t.uend[r]);
  }
  ASSERT_EQ(model.l_uzel, t.l_uzel);
  for (int k = 1; k <= t.l_uzel; ++k) EXPECT_EQ(model.uzel[k], t.uzel[k]);
  ASSERT_EQ(model.l_stip, t.l_stip);
  // Unlike l_uzel above, l_stip is a last index: the entries run from 0 to l_stip inclusive.
  for (int k = 0; k <= t.l_stip; ++k) {
    EXPECT_EQ(model.wtip[k], t.wtip[k]);
    EXPECT_EQ(model.stip[k], t.stip[k]);
  }
}

TEST_F(PlanRoundTrip, TheSceneModelSizesItsSignArraysFromTheSignFile) {
  ASSERT_TRUE(PLwriteZnaki(t, "Scene000.kvo4"));
  Kvo1MakeClass model;
  // Starting at -2 makes an output the call never sets show as a mismatch, instead of matching a
  // table's 0 or -1 by chance.
  int pairs = -2, refs = -2;
  // The result is a last index, not a count: four signs at 0 to 3 give 3.
  EXPECT_EQ(model.KVOreadLenZ1(&pairs, &refs), 3) << "four live signs of five";
  EXPECT_EQ(pairs, t.l_tabs1);
  EXPECT_EQ(refs, t.l_zrefs);
}

TEST_F(PlanRoundTrip, TheCarManagerReadsTheStartPositions) {
  const std::string bytes = packCarPositions(t);
  const kvo1make::Parsed<kvo1make::StartFile> parsed = kvo1make::parseStartFile(bytes);
  ASSERT_TRUE(parsed.ok());
  const std::vector<kvo1make::StartRecord>& r = parsed.file.records;
  ASSERT_EQ(static_cast<int>(r.size()), t.l_car);
  // Cars are numbered from 1 in the tables and from 0 in the parsed records, so car k is record k
  // - 1.
  for (int k = 1; k <= t.l_car; ++k) {
    EXPECT_TRUE(kvo1make::usableStart(r[k - 1]));
    EXPECT_EQ(r[k - 1].x, t.carX[k]);
    EXPECT_EQ(r[k - 1].y, t.carY[k]);
    EXPECT_EQ(r[k - 1].heading, t.carHeading[k]);
  }
}

TEST_F(PlanRoundTrip, TheRoadNetworkReadsTheBuildingsAndTheStreetNames) {
  PlBldTables bld;
  int box = 0;
  ASSERT_EQ(plParseBld(makeBldFile(t), bld, box), 0) << box;
  EXPECT_EQ(bld.d1, t.sta_len);
  EXPECT_EQ(bld.d2, t.sta_wid);
  // The writer leaves deleted buildings out, so file records line up with the live entries only.
  // With entry 1 of 0, 1, 2 deleted, record 1 has to match entry 2.
  std::vector<BuildingEntry> live;
  for (int k = 0; k <= t.l_bld; ++k)
    if (t.bld[k].bblk != kDeleted) live.push_back(t.bld[k]);
  ASSERT_EQ(bld.last + 1, static_cast<int>(live.size()));
  for (std::size_t k = 0; k < live.size(); ++k) {
    const PlBuilding& b = bld.records[k];
    EXPECT_EQ(b.type, live[k].bldt);
    EXPECT_EQ(b.second, live[k].bstn);
    EXPECT_EQ(b.orientation, live[k].bpov);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.x1, live[k].xb);
    EXPECT_EQ(b.y2, live[k].ye);
  }

  PlSnameTables names;
  ASSERT_EQ(plParseSname(makeStnmFile(t), t.l_st, names, box), 0) << box;
  EXPECT_EQ(names.l_stn, t.l_stn);
  // Only the first 15 characters are compared here; the scene builders' test compares the text up
  // to max_stnm.
  EXPECT_EQ(names.stnm.substr(0, 15), t.stnm.substr(0, 15));
  for (int j = 1; j <= t.l_st; ++j) {
    EXPECT_EQ(names.stid[j], t.stid[j]) << j;
    EXPECT_EQ(names.mn_x[j], t.mn[j].x) << j;
    EXPECT_EQ(names.mw_a[j], t.mw[j].a) << j;
  }
  // A last index again: 0 means one entry, at index 0.
  ASSERT_EQ(names.l_pts, 0);
  EXPECT_EQ(names.pts[0].nt3, t.pts[0].nt3);
  ASSERT_EQ(names.l_nts, 0) << "the deleted plate is left out";
  EXPECT_EQ(names.nts[0].nt2, t.nts[0].nt2);
}

TEST_F(PlanRoundTrip, TheSceneBuildersReadSignsMarksNamesObjectsAndStops) {
  const kvo1make::Parsed<kvo1make::SignFile> parsed = kvo1make::parseSignFile(makeSignFile(t), t.l_st);
  ASSERT_TRUE(parsed.ok());
  const kvo1make::SignFile& signs = parsed.file;
  ASSERT_EQ(static_cast<int>(signs.refs.size()) - 1, t.l_zrefs);
  for (int k = 0; k <= t.l_zrefs; ++k) EXPECT_EQ(signs.refs[k], t.zref[k]);
  for (int j = 1; j <= t.l_st; ++j) {
    EXPECT_EQ(signs.ranges[j - 1].first, t.zbeg[j]);
    EXPECT_EQ(signs.ranges[j - 1].last, t.zend[j]);
  }
  // Counts the file's posts while k walks the table. A deleted sign advances k alone, so the two
  // drift apart by the number of deleted signs passed.
  std::size_t post = 0;
  for (int k = 0; k <= t.l_znak1; ++k) {
    const SignEntry& s = t.znak1[k];
    if (s.b == kDeleted) continue;
    ASSERT_LT(post, signs.posts.size());
    const kvo1make::SignPostRecord& p = signs.posts[post++];
    EXPECT_EQ(p.x, s.x);
    EXPECT_EQ(p.a, s.a);
    EXPECT_EQ(p.segment, s.s);
    EXPECT_EQ(p.count, static_cast<std::int8_t>(s.k));
    EXPECT_EQ(p.n1, static_cast<std::int8_t>(s.n1));
    // In the table b also carries the deletion mark, which is why the loop tests it before
    // comparing anything.
    EXPECT_EQ(p.end, static_cast<std::int8_t>(s.b));
    EXPECT_EQ(p.number, s.nom);
  }
  // Catches surplus posts at the end of the file, which the loop would never look at.
  EXPECT_EQ(post, signs.posts.size());
  ASSERT_EQ(signs.beams.size(), 1u);
  EXPECT_EQ(signs.beams[0].number, 7);
  EXPECT_EQ(signs.beams[0].y2, -20.0f);

  kvo1make::FileFault fault;
  std::vector<kvo1make::RacRecord> rac;
  ASSERT_TRUE(kvo1make::parseRac(makeRacFile(t), rac, fault));
  ASSERT_EQ(rac.size(), 2u);
  // Checking the second record also covers the record length: a wrong stride would leave the first
  // one intact.
  EXPECT_EQ(rac[1].seg, t.rac[1].s);
  EXPECT_EQ(rac[1].dir, static_cast<std::int8_t>(t.rac[1].k));
  EXPECT_EQ(rac[1].heading, t.rac[1].a);
  EXPECT_EQ(rac[1].type, static_cast<std::int8_t>(t.rac[1].t));
  EXPECT_EQ(rac[1].lane, static_cast<std::int8_t>(t.rac[1].b));
  std::vector<kvo1make::CmsRecord> cms;
  ASSERT_TRUE(kvo1make::parseCmsObjects(makeCmsFile(t), cms, fault));
  ASSERT_EQ(cms.size(), 1u);
  EXPECT_EQ(cms[0].kind, 4);
  EXPECT_EQ(cms[0].signA[3], t.cms[0].pa[3]);
  EXPECT_EQ(cms[0].flags, 14);
  std::vector<kvo1make::CmsLine> lines;
  // The same bytes go through a second reader, which yields lines instead of whole records and
  // also takes the segment count.
  ASSERT_TRUE(kvo1make::parseCms(makeCmsFile(t), t.l_st, lines, fault));
  EXPECT_EQ(lines[0].x2, t.cms[0].x2);
  std::vector<kvo1make::IdnRecord> idn;
  ASSERT_TRUE(kvo1make::parseIdn(makeIdnFile(t), idn, fault));
  ASSERT_EQ(idn.size(), 2u);
  EXPECT_EQ(idn[1].signY, t.idn[1].y_1);
  EXPECT_EQ(idn[1].noSign, 1);

  const auto parsedNames = kvo1make::parseStreetNameFile(makeStnmFile(t), t.l_st);
  ASSERT_TRUE(parsedNames.ok()) << parsedNames.refusal.box << parsedNames.refusal.detail;
  const kvo1make::StreetNameFile& names = parsedNames.file;
  EXPECT_EQ(names.chars, t.stnm.substr(0, static_cast<std::size_t>(t.max_stnm + 1)));
  ASSERT_EQ(names.overhead.size(), 1u);
  EXPECT_EQ(names.overhead[0].lead, t.pts[0].brev);
  EXPECT_EQ(names.overhead[0].nt[2], t.pts[0].nt3);
  ASSERT_EQ(names.standing.size(), 1u);
  EXPECT_EQ(names.standing[0].lead, t.nts[0].mod);
  EXPECT_EQ(names.standing[0].flags[6], t.nts[0].br);

  // Has to run before the file is made and compared: both use t.nob as this leaves it, so record k
  // is entry k with no skipping.
  compactObjects(t);
  const std::string nob = makeNobFile(t);
  const auto objects = kvo1make::parseObjects(nob);
  ASSERT_EQ(static_cast<int>(objects.records.size()), t.l_nob + 1);
  // The leading four bytes are checked on their own, since the record comparisons below would not
  // show a change in them.
  EXPECT_EQ(kvo::ByteReader(nob).i32At(0), 3516037);
  for (int k = 0; k <= t.l_nob; ++k) {
    EXPECT_EQ(objects.records[k].folder, static_cast<std::int8_t>(t.nob[k].d));
    EXPECT_EQ(objects.records[k].range, t.nob[k].l);
    EXPECT_EQ(objects.records[k].model, t.nob[k].nameInd);
  }

  std::vector<kvo1make::TasRecord> tas;
  ASSERT_TRUE(kvo1make::parseTas(makeTasFile(t), tas, fault));
  ASSERT_EQ(static_cast<int>(tas.size()), t.l_tas + 1);
  EXPECT_EQ(tas[0].x2, t.tas[0].x2);
  EXPECT_EQ(tas[2].tip, 20);
}

TEST_F(PlanRoundTrip, WriterEditorReaderWriterIsByteExact) {
  Kvo1ParmClass parm;
  osg::ref_ptr<osg::Group> plan = new osg::Group;
  // Every scene file from the tables; the first time the start positions
  // also through the editor's own step, which queues its action.
  const auto writeAll = [&](bool carStep) {
    ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
    if (carStep) {
      ASSERT_TRUE(writeCarPositions(t));
    }
    // Written straight from the packed bytes in both passes, so the file is there for the reader
    // and the comparison even without the car step.
    ASSERT_TRUE(folder.write("Scene000.kvo0", packCarPositions(t)));
    ASSERT_TRUE(PLwriteBld(t, "Scene000.kvo2"));
    ASSERT_TRUE(PLwriteSvt(t, "Scene000.kvo3"));
    ASSERT_TRUE(PLwriteZnaki(t, "Scene000.kvo4"));
    ASSERT_TRUE(PLwriteStnm(t, "Scene000.kvo5"));
    ASSERT_TRUE(PLwriteNB(t, "Scene000.kvo6"));
    ASSERT_TRUE(PLwriteRAC(t));
    ASSERT_TRUE(PLwriteCMS(t));
    ASSERT_TRUE(PLwriteIDN(t));
    ASSERT_TRUE(znWriteTAS(t));
  };
  // An ASSERT inside the lambda only returns from the lambda; this wrapper makes such a failure
  // end the test.
  ASSERT_NO_FATAL_FAILURE(writeAll(true));
  // The ids follow the order of the calls above: 8 for the network, 10 for the cars, then 9, 22,
  // 16, 18 and 20. The last four writers queue nothing.
  EXPECT_EQ(takeActionIds(), (std::vector<int>{8, 10, 9, 22, 16, 18, 20}));
  // Drops messages from the writing, so that the later check sees only those from the reading.
  takeBoxes();
  const char* names[] = {"Scene000.kvo0", "Scene000.kvo1", "Scene000.kvo2", "Scene000.kvo3",
                         "Scene000.kvo4", "Scene000.kvo5", "Scene000.kvo6", "Scene000.rac",
                         "Scene000.cms",  "Scene000.idn",  "Scene000.tas"};
  std::vector<std::string> first;
  for (const char* n : names) first.push_back(folder.read(n));

  // Empty tables, so the second writing can only use what the readers restored.
  t = PlanTables();
  // The network comes first because it brings back l_st, the segment count by which the sign and
  // name files are laid out.
  ASSERT_EQ(PLreadST(t, 1, "Scene000.kvo1"), 0);
  ASSERT_EQ(readCarPositions(t, "Scene000.kvo0"), 0);
  ASSERT_EQ(PLreadBld(t, parm, plan.get(), "Scene000.kvo2"), 0);
  ASSERT_EQ(PLreadSvt(t, 1, "Scene000.kvo3"), 0);
  ASSERT_EQ(PLreadZnaki(t, 1, "Scene000.kvo4"), 0);
  ASSERT_EQ(PLreadStnm(t, 1, "Scene000.kvo5"), 0);
  ASSERT_EQ(PLreadNB(t, 1, "Scene000.kvo6"), 0);
  ASSERT_EQ(PLreadRAC(t), 0);
  ASSERT_EQ(PLreadCMS(t), 0);
  ASSERT_EQ(PLreadIDN(t), 0);
  znReadTAS(t);
  EXPECT_TRUE(takeBoxes().empty());
  // Without this, a writer that silently wrote nothing would pass on the file left from the first
  // round.
  folder.clear();

  ASSERT_NO_FATAL_FAILURE(writeAll(false));
  for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(folder.read(names[k]), first[k]) << names[k];
}

}  // namespace
