// Drawn lines: the pieces appended to the two files and read back by the
// scene builder's reader, the line nearest a click, the removal of one
// line, the answer of the line-kind dialog, the display of the ".ld2"
// bands and the bus-lane marks.
#include <manipulators/SignDrawnLines.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>

#include "planedit_fixture.h"
#include "things/ThingFiles.h"
#include "scene_network.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// par3 is set apart from the other parameters because the band display takes the colour of kind 9
// from it; the parameters not named here keep the record's defaults.
DrawnLineRecord line(std::int16_t kind, float x1, float y1, float x2, float y2, std::int16_t par3 = -1) {
  DrawnLineRecord r;
  r.kind = kind;
  r.par3 = par3;
  r.x1 = x1;
  r.y1 = y1;
  r.x2 = x2;
  r.y2 = y2;
  return r;
}

// Expected file contents are built with the editor's own encoder, so comparisons with them test
// which records are there and in what order. The layout itself is checked in the first test,
// through the scene builder's reader.
std::string bytesOf(bool ld2, const std::vector<DrawnLineRecord>& lines) {
  std::string out;
  for (const DrawnLineRecord& r : lines) out += encodeDrawnLine(ld2, r);
  return out;
}

// Name and plan position (to the centimetre) of each child.
using DrawnPlaced = std::tuple<std::string, double, double>;
// For a straight line the centre of the bounding sphere is its midpoint, which is how the tests
// below tell the lines apart. Rounding to the centimetre removes float noise, so the tuples can be
// compared exactly.
std::vector<DrawnPlaced> placed(const osg::Group* g) {
  std::vector<DrawnPlaced> out;
  for (unsigned i = 0; i < g->getNumChildren(); ++i) {
    const osg::Node* n = g->getChild(i);
    const osg::Vec3 c = n->getBound().center();
    out.emplace_back(n->getName(), std::round(c.x() * 100) / 100, std::round(c.y() * 100) / 100);
  }
  return out;
}

class DrawnLines : public PlanTest {
 protected:
  // The five parameters are set for a band only, since a solid line's record does not carry them:
  // they read back as 0. They are 1, 5, 2, 0 and 3, all different, so two exchanged fields would
  // show.
  static DrawnLineState polyline(bool ld2, std::int16_t kind, const std::vector<std::pair<float, float>>& points) {
    DrawnLineState s;
    s.drwKind = kind;
    s.drwToLd2 = ld2 ? 1 : 0;
    if (ld2) {
      s.drwPar1 = 1;
      s.drwPar2 = 5;
      s.drwPar3 = 2;
      s.drwPar4 = 0;
      s.drwPar5 = 3;
    }
    // drwCount is the number of pieces, one less than the points, while the points sit at indices
    // 1 to drwCount + 1. Three points give a count of 2 and fill indices 1 to 3.
    s.drwCount = static_cast<int>(points.size()) - 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
      s.drwX[i + 1] = points[i].first;
      s.drwY[i + 1] = points[i].second;
    }
    return s;
  }
  // Expects exactly one box and takes it off the list, so that a later check starts empty. The
  // text can still be read after that.
  void expectBox(int number, const std::string& text, const std::string& where) {
    EXPECT_EQ(takeBoxes(), std::vector<int>{number}) << where;
    EXPECT_NE(lastBoxText().find(text), std::string::npos) << where << ": " << lastBoxText();
  }
};

TEST_F(DrawnLines, AppendedPiecesAreWhatTheSceneBuilderReads) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  DrawnLineState band = polyline(true, 7, {{0, 0}, {10, 0}, {10, 20.5f}});
  ASSERT_TRUE(znAppendDrawnLine(band, root.get()));
  // -1 marks that no polyline is being drawn. It differs from 0, the count of a polyline with a
  // single point.
  EXPECT_EQ(band.drwCount, -1);
  // The pieces from (0,0) to (10,0) and from (10,0) to (10,20.5) have their midpoints at (5,0) and
  // (10,10.25).
  EXPECT_EQ(placed(root.get()), (std::vector<DrawnPlaced>{{"9^", 5, 0}, {"9^", 10, 10.25}}));

  DrawnLineState solid = polyline(false, 5, {{-3, 4}, {30, 40}, {30, 80}});
  // A null group writes the pieces without showing them.
  ASSERT_TRUE(znAppendDrawnLine(solid, nullptr));
  DrawnLineState more = polyline(true, 9, {{10, 20.5f}, {0, 20.5f}});
  ASSERT_TRUE(znAppendDrawnLine(more, nullptr));
  EXPECT_TRUE(takeBoxes().empty());

  const std::string ld2 = folder.read("Scene000.ld2"), ld1 = folder.read("Scene000.ld1");
  // Two pieces of the first band and one of the later one: a second append must add to the file,
  // not replace it.
  ASSERT_EQ(ld2.size(), 3 * kvo1make::DrawnLine::kSize2);
  ASSERT_EQ(ld1.size(), 2 * kvo1make::DrawnLine::kSize1);
  using Read = std::vector<float>;
  // Flattens a record into one list, so that a mismatch in a single field fails the comparison and
  // prints the whole record.
  auto fields = [](const kvo1make::DrawnLine& l) {
    return Read{float(l.type), float(l.a), float(l.b), float(l.c), float(l.d), float(l.e), l.x1, l.y1, l.x2, l.y2};
  };
  const auto bands = kvo1make::parseDrawnLines(ld2, true);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(fields(bands[0]), (Read{7, 1, 5, 2, 0, 3, 0, 0, 10, 0}));
  EXPECT_EQ(fields(bands[1]), (Read{7, 1, 5, 2, 0, 3, 10, 0, 10, 20.5f}));
  EXPECT_EQ(fields(bands[2]), (Read{9, 1, 5, 2, 0, 3, 10, 20.5f, 0, 20.5f}));
  const auto solids = kvo1make::parseDrawnLines(ld1, false);
  ASSERT_EQ(solids.size(), 2u);
  EXPECT_EQ(fields(solids[0]), (Read{5, 0, 0, 0, 0, 0, -3, 4, 30, 40}));
  EXPECT_EQ(fields(solids[1]), (Read{5, 0, 0, 0, 0, 0, 30, 40, 30, 80}));

  // One point is no piece: nothing is written or shown.
  DrawnLineState dot = polyline(false, 5, {{1, 1}});
  ASSERT_TRUE(znAppendDrawnLine(dot, root.get()));
  // The polyline is ended even though it gave no piece.
  EXPECT_EQ(dot.drwCount, -1);
  EXPECT_EQ(folder.read("Scene000.ld1"), ld1);
  EXPECT_EQ(root->getNumChildren(), 2u);

  // A cut record an older write left behind goes; the new piece follows
  // the whole ones.
  ASSERT_TRUE(folder.write("Scene000.ld1", ld1 + std::string(7, '\x01')));
  DrawnLineState next = polyline(false, 2, {{0, 0}, {0, 9}});
  ASSERT_TRUE(znAppendDrawnLine(next, nullptr));
  const std::string after = folder.read("Scene000.ld1");
  // Two whole records and 7 loose bytes were there. Appending straight after the loose bytes would
  // shift the new record by 7, and the reader would take it apart at the wrong places; three exact
  // records show that the tail was dropped first.
  ASSERT_EQ(after.size(), 3 * kvo1make::DrawnLine::kSize1);
  EXPECT_EQ(after.substr(0, ld1.size()), ld1);
  EXPECT_EQ(fields(kvo1make::parseDrawnLines(after, false)[2]), (Read{2, 0, 0, 0, 0, 0, 0, 0, 0, 9}));
}

TEST_F(DrawnLines, ARefusedAppendKeepsThePolylineAndTheFile) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  // A folder with the file's name makes the write fail without depending on access rights.
  std::filesystem::create_directory("Scene000.ld2");
  DrawnLineState s = polyline(true, 8, {{0, 0}, {10, 0}, {20, 0}});
  EXPECT_FALSE(znAppendDrawnLine(s, root.get()));
  expectBox(5, "Scene000.ld2", "a folder in the file's place");
  // The count is still 2, so the polyline is not lost and the same append can be tried again.
  EXPECT_EQ(s.drwCount, 2);
  EXPECT_EQ(root->getNumChildren(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory("Scene000.ld2"));

  // One point more than kMaxDrawnPoints is refused before the file is created, as the last check
  // shows.
  DrawnLineState tooMany = polyline(false, 1, std::vector<std::pair<float, float>>(kMaxDrawnPoints + 1, {1, 1}));
  EXPECT_FALSE(znAppendDrawnLine(tooMany, root.get()));
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_FALSE(folder.has("Scene000.ld1"));
}

TEST_F(DrawnLines, AClickFindsTheNearestMidpointWithinTenMetres) {
  // 1 and 2 share their midpoint (5, 0).
  ASSERT_TRUE(folder.write("Scene000.ld1", bytesOf(false, {line(1, 0, 0, 10, 0), line(2, 5, -5, 5, 5),
                                                           line(3, 90, 0, 110, 0)})));
  // The midpoints are (0,50) and (50,50). Distances are taken to these and not to the line itself,
  // so a click on a long line can be too far from it.
  ASSERT_TRUE(folder.write("Scene000.ld2", bytesOf(true, {line(8, 0, 0, 0, 100), line(9, 50, 0, 50, 100)})));
  struct Case {
    int file;
    double x, y;
    int found;
    std::vector<double> ends;
  } cases[] = {
      {1, 5, 10, 1, {0, 0, 10, 0}},       // exactly 10 m, the first of two
      {1, 5, -10.01, 0, {}},
      {1, 101, 3, 3, {90, 0, 110, 0}},
      {1, 50, 0, 0, {}},
      {2, 8, 50, 1, {0, 0, 0, 100}},
      {2, 25, 50, 0, {}},                 // 25 m from both
      {2, 44, 52, 2, {50, 0, 50, 100}},
  };
  for (const Case& c : cases) {
    double e[4] = {-1, -1, -1, -1};
    EXPECT_EQ(znFindDrwlnDel(c.file, c.x, c.y, &e[0], &e[1], &e[2], &e[3]), c.found) << c.x << "," << c.y;
    // The ends are compared only for a hit; a miss promises nothing about them here.
    if (c.found) {
      EXPECT_EQ(std::vector<double>(e, e + 4), c.ends) << c.x << "," << c.y;
    }
  }
  EXPECT_TRUE(takeBoxes().empty());

  double e[4];
  // Finding nothing is silent, as the empty box list above shows, but a file number other than 1
  // or 2 and a missing file are reported, although the result is 0 as well.
  EXPECT_EQ(znFindDrwlnDel(3, 5, 0, &e[0], &e[1], &e[2], &e[3]), 0);
  expectBox(55, "znman04(znFindDrwlnDel): mod error", "file 3");
  std::filesystem::remove("Scene000.ld2");
  EXPECT_EQ(znFindDrwlnDel(2, 5, 0, &e[0], &e[1], &e[2], &e[3]), 0);
  expectBox(1, "Scene000.ld2", "missing");
}

TEST_F(DrawnLines, DeletingOneLineRewritesTheFileWhole) {
  const DrawnLineRecord a = line(7, 0, 0, 1, 1, 1), b = line(8, 2, 2, 3, 3, 2), c = line(9, 4, 4, 5, 5, 3);
  // A number that matches no record, such as 3 of 2 or 0, counts as success and changes nothing.
  // Loose bytes at the end do not survive the rewrite, so "xyz" disappears together with record 1.
  struct Case {
    const char* what;
    std::string before;
    int n;
    std::string after;
  } cases[] = {
      {"the middle one", bytesOf(true, {a, b, c}), 2, bytesOf(true, {a, c})},
      {"the only one", bytesOf(true, {a}), 1, ""},
      {"beyond the last", bytesOf(true, {a, b}), 3, bytesOf(true, {a, b})},
      {"number 0", bytesOf(true, {a, b}), 0, bytesOf(true, {a, b})},
      {"a cut record at the end", bytesOf(true, {a, b}) + "xyz", 1, bytesOf(true, {b})},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(folder.write("Scene000.ld2", k.before));
    EXPECT_TRUE(znDelDrwln(2, k.n)) << k.what;
    // Deleting the only line must leave an empty file in place, not remove it.
    EXPECT_TRUE(folder.has("Scene000.ld2")) << k.what;
    EXPECT_EQ(folder.read("Scene000.ld2"), k.after) << k.what;
  }
  EXPECT_TRUE(takeBoxes().empty());

  // The ".ld1" records are 20 bytes.
  ASSERT_TRUE(folder.write("Scene000.ld1", bytesOf(false, {a, b, c})));
  // A wrong record length would cut the file in the middle of a record, so the shorter records get
  // their own check.
  EXPECT_TRUE(znDelDrwln(1, 1));
  EXPECT_EQ(folder.read("Scene000.ld1"), bytesOf(false, {b, c}));

  // Refusals keep what is there.
  ASSERT_TRUE(folder.write("Scene000.ld2", "short"));
  EXPECT_FALSE(znDelDrwln(2, 1));
  expectBox(5, "Scene000.ld2", "no whole record");
  EXPECT_EQ(folder.read("Scene000.ld2"), "short");
  EXPECT_FALSE(znDelDrwln(0, 1));
  expectBox(55, "znman04(znDelDrwln): mod error", "file 0");
  std::filesystem::remove("Scene000.ld1");
  EXPECT_FALSE(znDelDrwln(1, 1));
  expectBox(1, "Scene000.ld1", "missing");
  std::filesystem::create_directory("Scene000.ld1");
  // A folder gives box 5, unlike the missing file just before it, which gives box 1.
  EXPECT_FALSE(znDelDrwln(1, 1));
  expectBox(5, "Scene000.ld1", "a folder");
}

TEST_F(DrawnLines, TheBandsShownAndTheirColours) {
  ASSERT_TRUE(folder.write("Scene000.ld2", bytesOf(true, {
                                                            line(3, 0, 0, 10, 0),
                                                            line(9, 0, 10, 10, 10, 0),   // colour 0 at first
                                                            line(9, 0, 20, 10, 20, 2),
                                                            line(8, 0, 30, 10, 30, 3),   // always 4
                                                            line(9, 0, 40, 10, 40, 7),   // the one before
                                                            line(7, 0, 50, 10, 50, 1),
                                                            line(9, 0, 60, 10, 60, 1),
                                                        })));
  osg::ref_ptr<osg::Group> models = new osg::Group;
  // Only kinds 8 and 9 are shown, so the lines of kind 3 and 7 are left out and five remain. Kind
  // 9 takes its colour from par3. The 7 is no colour and repeats the 2 of the last kind 9 line,
  // not the 4 of the kind 8 line in between.
  EXPECT_EQ(ZNshowLD2(models.get(), 1, 0, 0, 0), 5);
  EXPECT_EQ(placed(models.get()), (std::vector<DrawnPlaced>{{"0^", 5, 10}, {"2^", 5, 20}, {"4^", 5, 30}, {"2^", 5, 40},
                                                       {"1^", 5, 60}}));
  // Each band as wide as its kind says.
  EXPECT_NEAR(models->getChild(2)->getBound().radius(), std::hypot(5.0, 0.5), 0.01);
  // The radius is half the diagonal of the band. With a length of 10, a half width of 0.5 makes
  // kind 8 one metre wide, and 0.35 makes kind 9 0.7 m wide.
  EXPECT_NEAR(models->getChild(1)->getBound().radius(), std::hypot(5.0, 0.35), 0.01);

  osg::ref_ptr<osg::Group> none = new osg::Group;
  // With 0 as the second argument nothing is shown, although the file still holds the five bands.
  EXPECT_EQ(ZNshowLD2(none.get(), 0, 0, 0, 0), 0);
  // A file with whole records but no band to show is no error: the result is 0 and no box appears.
  ASSERT_TRUE(folder.write("Scene000.ld2", bytesOf(true, {line(1, 0, 0, 1, 1), line(7, 0, 0, 1, 1)})));
  EXPECT_EQ(ZNshowLD2(none.get(), 1, 0, 0, 0), 0);
  EXPECT_EQ(none->getNumChildren(), 0u);
  EXPECT_TRUE(takeBoxes().empty());

  ASSERT_TRUE(folder.write("Scene000.ld2", std::string(27, '\0')));
  EXPECT_EQ(ZNshowLD2(none.get(), 1, 0, 0, 0), 0);
  expectBox(5, "Scene000.ld2", "no whole record");
  std::filesystem::remove("Scene000.ld2");
  EXPECT_EQ(ZNshowLD2(none.get(), 1, 0, 0, 0), 0);
  expectBox(1, "Scene000.ld2", "missing");
}

TEST_F(DrawnLines, TheLineKindDialogsAnswer) {
  // The number in the message tells how many values were read before the file ended: 0 for an
  // empty file, 2 after two lines, 5 after five. A missing file means the dialog was cancelled and
  // brings no box. 40000 is refused because a 16-bit value ends at 32767.
  struct Case {
    const char* what;
    const char* text;  // nullptr: no answer file
    bool ok;
    std::vector<short> values;
    int box;
    const char* boxText;
  } cases[] = {
      {"six values", "9\n1\n5\n2\n0\n3\n", true, {9, 1, 5, 2, 0, 3}, 0, ""},
      {"line ends of another system, no last end", "8\r\n-1\r\n0\r\n3\r\n0\r\n12", true, {8, -1, 0, 3, 0, 12}, 0, ""},
      {"no number reads 0", "7\nx\n5\n2\n0\n3\n", true, {7, 0, 5, 2, 0, 3}, 0, ""},
      {"cancelled", nullptr, false, {}, 0, ""},
      {"empty", "", false, {}, 55, "znman04: Error-0 fgets on file <kwb16.out>"},
      {"two lines", "7\n1\n", false, {}, 55, "znman04: Error-2 fgets on file <kwb16.out>"},
      {"five lines", "7\n1\n2\n3\n4\n", false, {}, 55, "znman04: Error-5 fgets on file <kwb16.out>"},
      {"beyond 16 bits", "7\n1\n40000\n3\n4\n5\n", false, {}, 55, "Error value in <kwb16.out>"},
  };
  for (const Case& c : cases) {
    // Without this the cancelled case would find the previous case's answer.
    std::filesystem::remove("kwb16.out");
    if (c.text) {
      ASSERT_TRUE(folder.write("kwb16.out", c.text));
    }
    // 77 appears in none of the answers, so it shows that a refused answer leaves all six values
    // untouched, including those that were read before the fault.
    short v[6] = {77, 77, 77, 77, 77, 77};
    EXPECT_EQ(znReadKwb16Result(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), c.ok) << c.what;
    EXPECT_EQ(std::vector<short>(v, v + 6), c.ok ? c.values : std::vector<short>(6, 77)) << c.what;
    if (c.box == 0) {
      EXPECT_TRUE(takeBoxes().empty()) << c.what;
    } else {
      expectBox(c.box, c.boxText, c.what);
    }
  }
}

TEST_F(DrawnLines, TheFirstLineKindDialogChoosesASolidOrDashedLine) {
  // Kinds 1 to 6 are accepted, and the cases try both limits and the numbers just outside them.
  // Text without a number is refused here, while the other dialog reads it as 0.
  struct Case {
    const char* what;
    const char* text;  // nullptr: no answer file
    int kind;          // 0: refused, the state kept
    int box;
    const char* boxText;
  } cases[] = {
      {"kind 6", "6\n", 6, 0, ""},
      {"kind 1 without a line end", "1", 1, 0, ""},
      {"cancelled", nullptr, 0, 0, ""},
      {"empty", "", 0, 55, "Error fgets on file <kwb14.out>"},
      {"kind 7 is a band", "7\n", 0, 55, "Error value in <kwb14.out>"},
      {"kind 0", "0\n", 0, 55, "Error value in <kwb14.out>"},
      {"no number", "solid\n", 0, 55, "Error value in <kwb14.out>"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("kwb14.out");
    if (c.text) {
      ASSERT_TRUE(folder.write("kwb14.out", c.text));
    }
    DrawnLineState s;
    // Both fields start with values that an accepted answer must change: the kind to the one read,
    // and drwToLd2 to 0, which sends the line to the ".ld1" file. After a refusal both must still
    // be there.
    s.drwKind = 9;
    s.drwToLd2 = 1;
    EXPECT_EQ(znReadKwb14Result(s), c.kind != 0) << c.what;
    EXPECT_EQ(s.drwKind, c.kind != 0 ? c.kind : 9) << c.what;
    EXPECT_EQ(s.drwToLd2, c.kind != 0 ? 0 : 1) << c.what;
    if (c.box == 0) {
      EXPECT_TRUE(takeBoxes().empty()) << c.what;
    } else {
      expectBox(c.box, c.boxText, c.what);
    }
  }
}

// The road network marks a segment of code 1101 as a bus lane once the
// scene has an ".ld2" file: the one the editor writes will do.
TEST_F(DrawnLines, TheRoadNetworkTakesTheBusLanesWithTheEditorsFile) {
  addSegment(0, 0, 100, 0);
  addSegment(100, 0, 200, 0);
  ASSERT_TRUE(plMakeUref(t));
  ASSERT_TRUE(znAddStreetCode(t, 1, 1101));
  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  // Kept so that the model can be put back to the state it was read in before KVOfreeSt is called
  // on it.
  const Kvo1MakeClass saved = model;

  // Assigning a new object of this derived type copies its base part over the shared instance,
  // which empties the network. That is needed because the instance outlives a single test.
  struct EmptyNetwork : zelvutils::VornStreetManager {};
  zelvutils::VornStreetManager& net = *zelvutils::VornStreetManager::instance();
  net = EmptyNetwork();
  net.init(&model);
  net.initBusLanes(&model);
  ASSERT_NE(net.getSegmentById(1), nullptr);
  // Code 1101 is already on segment 1, so it is the file that makes the difference.
  EXPECT_FALSE(net.getSegmentById(1)->hasBusLane()) << "no drawn lines yet";

  DrawnLineState s = polyline(true, 9, {{0, 5}, {100, 5}});
  ASSERT_TRUE(znAppendDrawnLine(s, nullptr));
  // Run again on the same network: the lanes are looked up at this call, so a file written after
  // init is still taken into account.
  net.initBusLanes(&model);
  EXPECT_TRUE(net.getSegmentById(1)->hasBusLane());
  EXPECT_FALSE(net.getSegmentById(2)->hasBusLane());

  // Empties the shared instance again, so that no later test meets this network.
  net = EmptyNetwork();
  model = saved;
  model.KVOfreeSt();
}

class BusLaneMarks : public DrawnLines {
 protected:
  void SetUp() override {
    DrawnLines::SetUp();
    addSegment(0, 0, 100, 0);         // 1 bus lane
    addSegment(0, 50, 100, 50);       // 2 none
    // The segment is 0.05 m long, which the marks treat as having no direction.
    addSegment(200, 0, 200.05f, 0);   // 3 bus lane of no length
    ASSERT_TRUE(znAddStreetCode(t, 1, 1101));
    ASSERT_TRUE(znAddStreetCode(t, 3, 1101));
  }
};

TEST_F(BusLaneMarks, EachStopBreaksTheSolidLine) {
  // The third field is the segment and the next two are the stop's position; a pair has a second
  // position after them. The stop at (40,-6) is carried over to the lane at (40,0), and its two
  // side marks stand at 32 and 48.
  const StopEntry stops[] = {
      {1, 0, 1, 40, -6, 0, 0},
      {3, 1, 1, 60, -6, 70, 6},   // a pair: both sides
      {13, 0, 1, 20, -6, 0, 0},   // deleted
      {1, 0, 2, 30, 44, 0, 0},    // not on a bus lane
  };
  // The index is raised before the entry is stored, so l_tas stays the index of the last stop.
  for (const StopEntry& s : stops) t.tas[++t.l_tas] = s;
  osg::ref_ptr<osg::Group> models = new osg::Group;
  ZNshowVP(t, models.get());
  // The order is part of the check: the lane comes first, then the stops in table order, each with
  // its own mark before the two beside it. Segment 3 has code 1101 too but adds nothing to the
  // list.
  EXPECT_EQ(placed(models.get()), (std::vector<DrawnPlaced>{
                                      {"2^", 50, 0},                                  // the lane
                                      {"1^", 40, 0}, {"6^", 32, 0}, {"6^", 48, 0},    // the stop, 8 m either side
                                      {"1^", 60, 0}, {"6^", 52, 0}, {"6^", 68, 0},
                                      {"5^", 70, 0}, {"4^", 62, 0}, {"4^", 78, 0},    // the pair's other side
                                  }));
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(BusLaneMarks, TheThreeMarksBeforeAJunction) {
  // The marks lie 15, 30 and 20 m from the given end, measured into the segment: x = 15, 30 and 20
  // from end 1, and 85, 70 and 80 from end 2 at x = 100.
  struct Case {
    double x, y;
    int seg, end;
    std::vector<DrawnPlaced> marks;
  } cases[] = {
      {0, 0, 1, 1, {{"vp_mark_line", 15, 0}, {"vp_mark_line", 30, 0}, {"vp_mark_line", 20, 0}}},
      {100, 0, 1, 2, {{"vp_mark_line", 85, 0}, {"vp_mark_line", 70, 0}, {"vp_mark_line", 80, 0}}},
      {200, 0, 3, 1, {}},  // no direction: nothing, and the editor goes on
  };
  for (const Case& c : cases) {
    osg::ref_ptr<osg::Group> models = new osg::Group;
    ZNshowVPuzelCut(t, models.get(), c.x, c.y, c.seg, c.end);
    EXPECT_EQ(placed(models.get()), c.marks) << c.x;
  }
  EXPECT_TRUE(takeBoxes().empty());
  osg::ref_ptr<osg::Group> models = new osg::Group;
  // There are only three segments, so number 9 is reported with a box, unlike the segment without
  // a direction, which is passed over silently.
  ZNshowVPuzelCut(t, models.get(), 0, 0, 9, 1);
  EXPECT_EQ(models->getNumChildren(), 0u);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
}

}  // namespace
