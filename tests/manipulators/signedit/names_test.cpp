// Object names, the lookups from a number to its table row, the next free
// number, the name-store dump and the two name finders.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <manipulators/SignNames.h>
#include <vorncar/TukFindNode.h>

#include "planedit_fixture.h"

namespace signnames_test {

using namespace signedit;
using planedit::kDeleted;
using planedit::PlanTables;

// Supplies the tables t, the working folder and the recorded message boxes to the tests of names,
// numbers and dump. The finder tests further down walk scene graphs they build themselves and do
// without it.
class SignNames : public plantest::PlanTest {};

// After the "v~" and a three-letter kind, at most five digits count: "v~ZNS123456" gives 12345.
// Fewer digits are enough, and none at all, or a letter in their place, gives number 0 without a
// refusal. The kind is matched with its case.
TEST_F(SignNames, ParsesObjectNamesAndRefusesOthers) {
  struct Case {
    const char* name;
    int flag;
    bool ok;
    int kind, number;
  } cases[] = {
      {"v~NOB00012", 0, true, kKindNob, 12},      {"v~ZNS00001", 0, true, kKindZns, 1},
      {"v~ZNA00002", 0, true, kKindZna, 2},       {"v~ZNP00003", 0, true, kKindZnp, 3},
      {"v~TAS00004", 0, true, kKindTas, 4},       {"v~TAP00005", 0, true, kKindTap, 5},
      {"v~RAC00006", 0, true, kKindRac, 6},       {"v~CMS00007", 0, true, kKindCms, 7},
      {"v~ZNC00200", 0, true, kKindZnc, 200},     {"v~IDN00000", 0, true, kKindIdn, 0},
      {"v~ZNS", 0, true, kKindZns, 0},            {"v~ZNS123456", 0, true, kKindZns, 12345},
      {"v~NOB12", 0, true, kKindNob, 12},         {"v~NOBx1", 0, true, kKindNob, 0},
      {"v~XYZ00001", 0, false, 0, 0},             {"x~NOB00001", 0, false, 0, 0},
      {"v~", 0, false, 0, 0},                     {"v~N", 0, false, 0, 0},
      {"", 0, false, 0, 0},                       {"v~nob00001", 0, false, 0, 0},
      {"v~XYZ00001", 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting both at 99 shows that a refusal also writes the outputs: the zeros expected for a
    // refused name cannot be left over from here.
    int kind = 99, number = 99;
    EXPECT_EQ(znParseObjectName(c.flag, c.name, &kind, &number), c.ok);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);
    const std::vector<int> shown = takeBoxes();
    if (c.ok)
      EXPECT_TRUE(shown.empty());
    else
      EXPECT_EQ(shown, std::vector<int>{c.flag ? 111 : 110});
  }
}

// Each lookup searches its own table to its own last index; a deleted row
// that still holds a number is passed over.
TEST_F(SignNames, LookupsFindTheFirstLiveRowOfTheirOwnTable) {
  // One lookup with the means to fill its table: put writes a row's number and its deleted mark,
  // and last points to the table's last used index, which put leaves alone.
  struct Table {
    const char* name;
    std::function<int(int)> lookup;
    std::function<void(int row, int nom, bool deleted)> put;
    int* last;
  };
  std::vector<Table> tables = {
      {"zn1", [&](int n) { return ZNgetZn1Number(t, n); },
       [&](int r, int n, bool d) {
         t.znak1[r].nom = static_cast<std::int16_t>(n);
         t.znak1[r].b = d ? kDeleted : 1;
       },
       &t.l_znak1},
      {"nts", [&](int n) { return ZNgetNtsNumber(t, n); },
       [&](int r, int n, bool d) {
         t.nts[r].nom = static_cast<std::int16_t>(n);
         t.nts[r].b = d ? kDeleted : 0;
       },
       &t.l_nts},
      {"pts", [&](int n) { return ZNgetPtsNumber(t, n); },
       [&](int r, int n, bool d) {
         t.pts[r].nom = static_cast<std::int16_t>(n);
         t.pts[r].b = d ? kDeleted : 0;
       },
       &t.l_pts},
      {"nob", [&](int n) { return ZNgetNobNumber(t, n); },
       [&](int r, int n, bool d) {
         t.nob[r].nom = static_cast<std::int16_t>(n);
         t.nob[r].b = d ? kDeleted : 1;
       },
       &t.l_nob},
  };
  for (std::size_t k = 0; k < tables.size(); ++k) {
    SCOPED_TRACE(tables[k].name);
    // Assigning to t empties the tables but keeps their owner in place, so the captured references
    // and the last pointers above stay valid for every round.
    t = PlanTables();
    // The other tables hold rows of every number, so a lookup reading the
    // wrong one would find them.
    for (std::size_t o = 0; o < tables.size(); ++o) {
      if (o == k) continue;
      for (int r = 0; r < 6; ++r) tables[o].put(r, r + 1, false);
      *tables[o].last = 5;
    }
    const Table& tb = tables[k];
    // Row 0 is filled while the last index is still that of a fresh table, so a match would mean
    // that the lookup reads a row beyond it.
    tb.put(0, 7, false);
    EXPECT_EQ(tb.lookup(7), -1) << "an empty table reads no row";
    tb.put(0, 5, true);  // deleted, sharing its number with row 2
    tb.put(1, 3, false);
    tb.put(2, 5, false);
    tb.put(3, 3, false);   // a second row of number 3
    tb.put(4, 4464, false);
    tb.put(5, 9, false);   // beyond the last index
    *tb.last = 4;
    EXPECT_EQ(tb.lookup(5), 2);
    EXPECT_EQ(tb.lookup(3), 1);
    // 70000 - 65536 = 4464, the number of row 4.
    EXPECT_EQ(tb.lookup(70000), 4) << "numbers compare as 16 bits";
    EXPECT_EQ(tb.lookup(9), -1);
    // Number 1 stands in row 0 of each of the other tables and nowhere in this one, so a lookup
    // that strayed would return 0.
    EXPECT_EQ(tb.lookup(1), -1);
  }
}

// The three sign kinds share znak1, where 3 and 7 are live and 40 is deleted, hence 8 for each.
// The only rac row is deleted, so numbering starts at 0. For cms the highest number comes first,
// and 2 + 1 = 3 shows that the last row does not decide.
TEST_F(SignNames, NextNumberIsAboveTheHighestLiveOne) {
  t.znak1[0] = {};
  t.znak1[0].nom = 3;
  t.znak1[1].nom = 7;
  t.znak1[2].nom = 40;
  t.znak1[2].b = kDeleted;
  t.l_znak1 = 2;
  t.rac[0].n = 12;
  t.rac[0].b = kDeleted;
  t.l_rac = 0;
  t.nob[0].nom = 5;
  t.l_nob = 0;
  t.cms[0].n = 2;
  t.cms[1].n = 1;
  t.l_cms = 1;
  struct Case {
    const char* kind;
    int next;
  } cases[] = {{"ZNS", 8}, {"ZNA", 8}, {"ZNP", 8}, {"RAC", 0}, {"NOB", 6}, {"CMS", 3}, {"IDN", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(findMaxNom(t, c.kind), c.next);
  }
  EXPECT_TRUE(takeBoxes().empty());
  // The kind has to match as a whole: neither the beginning of a known one nor a known one with a
  // letter added will do.
  for (const char* bad : {"XYZ", "ZN", "NOBX"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(findMaxNom(t, bad), -1);
    EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  }
}

TEST_F(SignNames, StreetNameDumpIsWrittenOnlyWhenAsked) {
  t.stnm.replace(0, 5, "AbCde");
  // A zero character in the middle of the pool: the dump has to go on past it to index 4 and not
  // treat it as the end of a string.
  t.stnm[3] = '\0';
  t.max_stnm = 4;
  t.stn1[0] = 0;
  t.stn2[0] = 2;
  t.stn1[1] = 2;
  t.stn2[1] = 3;
  t.l_stn = 1;
  znDumpStreetNames(t);
  EXPECT_FALSE(folder.has("-_-stnm.txt"));
  EXPECT_TRUE(takeBoxes().empty());

  // The presence of the file is the request, and the dump then replaces its content.
  ASSERT_TRUE(folder.write("-_-stnm.txt", ""));
  znDumpStreetNames(t);
  // Both last indices are inclusive: l_stn = 1 gives two name rows and max_stnm = 4 five character
  // rows. The zero byte is joined on as a std::string, since a literal would be cut off at it.
  EXPECT_EQ(folder.read("-_-stnm.txt"),
            "\nznc.max_stnm=4\n\n"
            "    0) (start otr):stn1[]=    0  (len stnm[]):stn2[]= 2\n"
            "    1) (start otr):stn1[]=    2  (len stnm[]):stn2[]= 3\n"
            "\n"
            "    0) A\n    1) b\n    2) C\n    3) " + std::string(1, '\0') + "\n    4) e\n");
  EXPECT_EQ(takeBoxes(), std::vector<int>{-1});
  EXPECT_EQ(lastBoxText(), "Debugging file <-_-stnm.txt> is written.");
}

// Adds an empty named group below parent. It is a group so that a test can hang further nodes
// below it.
osg::ref_ptr<osg::Node> named(const std::string& name, osg::Group* parent) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(name);
  parent->addChild(g.get());
  return g;
}

// The search goes on below a match, so inner is found under a, and results come in the order of
// the walk. The prefix "v~ZN" finds nothing although five nodes here begin with it: it lacks the
// third letter of a kind.
TEST(SignFinders, PrefixFinderListsOneKindAtAnyDepth) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Node> a = named("v~ZNS00001", root.get());
  osg::ref_ptr<osg::Node> inner = named("v~ZNS12345", a->asGroup());
  named("v~ZNA00001", root.get());
  osg::ref_ptr<osg::Node> other = named("other", root.get());
  osg::ref_ptr<osg::Node> deep = named("v~ZNS7", other->asGroup());
  named("v~ZN", root.get());
  struct Case {
    const char* prefix;
    std::vector<osg::Node*> found;
  } cases[] = {{"v~ZNS", {a.get(), inner.get(), deep.get()}}, {"v~XYZ", {}}, {"v~ZN", {}}, {"v~ZNSX", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    TukFindAllByPref finder(c.prefix);
    root->accept(finder);
    std::vector<osg::Node*> got;
    for (const auto& n : finder.found) got.push_back(n.get());
    EXPECT_EQ(got, c.found);
  }
}

osg::ref_ptr<osg::MatrixTransform> label(osg::Group* parent, double x, double y) {
  osg::ref_ptr<osg::MatrixTransform> m = new osg::MatrixTransform(osg::Matrix::translate(x, y, 0));
  m->setName("_st_name");
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 0.5f)));
  m->addChild(g.get());
  parent->addChild(m.get());
  return m;
}

// The far label is added first, so the finder has to replace its first match: 100 gives way to 10,
// and the second label at distance 10 no longer displaces the first.
TEST(SignFinders, NearestLabelToAPoint) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> far = label(root.get(), 100, 0);
  osg::ref_ptr<osg::MatrixTransform> tieFirst = label(root.get(), 10, 0);
  label(tieFirst.get(), 0, 0);  // inside a match: never visited
  osg::ref_ptr<osg::MatrixTransform> tieSecond = label(root.get(), -10, 0);

  TukFindNodeXY finder("_st_name");
  finder.refX = 0;
  finder.refY = 0;
  root->accept(finder);
  ASSERT_EQ(finder.found.size(), 3u);
  EXPECT_EQ(finder.nearest.get(), tieFirst.get()) << "at equal distance the first visited wins";
  EXPECT_NEAR(finder.nearestX, 10, 1e-4);
  EXPECT_NEAR(finder.nearestY, 0, 1e-4);
  EXPECT_NEAR(finder.bestDist, 10, 1e-4);

  // Without a match the finder leaves nearest as it was set beforehand and bestDist at its
  // starting 1e12, so found is what tells whether there was a hit.
  TukFindNodeXY none("nothing");
  osg::ref_ptr<osg::Node> before = far;
  none.nearest = before;
  root->accept(none);
  EXPECT_TRUE(none.found.empty());
  EXPECT_EQ(none.nearest.get(), far.get());
  EXPECT_EQ(none.bestDist, 1e12);
}

}  // namespace signnames_test
