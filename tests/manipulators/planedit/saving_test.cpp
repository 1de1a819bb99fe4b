// The plan editor's saves by their keys: F12, F11 and F9 with their texts,
// refusals and the cluster actions in order; the area rectangles and F10's
// zone; a scene opened and saved again unchanged.
#include <osg/Group>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <manipulators/PlanAreas.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanDrawing.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>

#include <cstdio>

#include <scene/AreaCodec.h>
#include <scene/StartCodec.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneFileFit.h>

#include "editor_fixture.h"
#include <scene/SignCodec.h>
#include "scene_network.h"
#include "test_util.h"

using namespace plantest;
using GA = osgGA::GUIEventAdapter;

namespace {

class PlanSaving : public EditorTest {
 protected:
  // A cross of two streets and a start position beside one.
  void crossWithStart() {
    open(0);
    addSegment(-300, 0, 300, 0);
    addSegment(0, -300, 0, 300);
    key(GA::KEY_F7);
    click(-150, 6);
    key(GA::KEY_F7);
    ASSERT_EQ(t.l_car, 1);
    takeBoxes();
  }
  std::string file(const char* name) {
    std::string bytes;
    kvo::readFile(name, bytes);
    return bytes;
  }
  // The generated scene's files as F11 and F9 write them.
  void sceneOnDisk();
  void addFarStreet();
};

TEST_F(PlanSaving, F12F11AndF9WriteTheSceneAndQueueTheRebuildInOrder) {
  crossWithStart();
  key(GA::KEY_F12);
  EXPECT_EQ(hudText("FKeys"), "F12 OK");
  EXPECT_TRUE(t.networkReady);
  EXPECT_EQ(t.l_st, 4) << "the crossing cuts both streets";
  EXPECT_EQ(t.l_svt, 3) << "a light at each end of the crossing";
  EXPECT_TRUE(takeActionIds().empty());

  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 OK");
  // The network with the files laid out by its segments, and the lights.
  EXPECT_EQ(takeActionIds(), (std::vector<int>{8, 16, 18, 22}));
  EXPECT_EQ(takeBoxes(), std::vector<int>{0}) << "the question about the free ends";
  for (const char* name : {"Scene000.kvo1", "Scene000.kvo3", "Scene000.kvo4", "Scene000.kvo5"})
    EXPECT_TRUE(kvo::fileExists(name)) << name;

  key(GA::KEY_F9);
  EXPECT_EQ(hudText("FKeys"), "F9 OK");
  const std::vector<Queued> actions = takeActions();
  std::vector<int> ids;
  for (const Queued& q : actions) ids.push_back(q.id);
  EXPECT_EQ(ids, (std::vector<int>{18, 20, 16, 9, 10, 22, 29, 30}));
  EXPECT_EQ(actions[6].payload, std::string(1, '\1')) << "make the terrain anew";
  EXPECT_EQ(actions[4].payload, planedit::packCarPositions(t));
  for (const char* name : {"Scene000.kvo2", "Scene000.kvo3", "Scene000.kvo4", "Scene000.kvo5", "Scene000.kvo6",
                           "Scene000.rac", "Scene000.cms", "Scene000.idn", "Scene000.tas"})
    EXPECT_TRUE(kvo::fileExists(name)) << name;
  EXPECT_TRUE(takeBoxes().empty());
  // The next left click clears the result.
  click(500, 500);
  EXPECT_FALSE(editor->getHUD()->hasText("FKeys"));
}

TEST_F(PlanSaving, RefusedSavesChangeNothing) {
  open(0);
  addSegment(-300, 0, 300, 0);
  // A node of the scene's objects, which F9 removes only when it saves.
  osg::ref_ptr<osg::Group> objects = new osg::Group;
  objects->setName("v~1");
  root->addChild(objects.get());
  key(GA::KEY_F12);
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{17}) << "no start position";
  EXPECT_TRUE(takeActionIds().empty());
  EXPECT_EQ(objects->getNumParents(), 1u) << "the plan stays as it was";

  key(GA::KEY_F7);
  click(0, 6);
  key(GA::KEY_F7);
  // A street drawn after F12: the prepared network is gone.
  key(GA::KEY_F5);
  click(-100, 100);
  click(100, 100);
  click(0, 0, 4);
  EXPECT_FALSE(t.networkReady);
  key(GA::KEY_F11);
  EXPECT_EQ(takeBoxes(), std::vector<int>{83});
  EXPECT_EQ(hudText("FKeys"), "F11 Failed");
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{83});
  // Prepared but not written: the other files would index segments the
  // file on disk does not have.
  key(GA::KEY_F12);
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{83});
  EXPECT_TRUE(takeActionIds().empty());
  EXPECT_FALSE(kvo::fileExists("Scene000.kvo1"));
  EXPECT_FALSE(kvo::fileExists("Scene000.kvo5"));
  EXPECT_EQ(objects->getNumParents(), 1u);
}

TEST_F(PlanSaving, AFailedStepStopsTheSaveOrStaysShown) {
  crossWithStart();
  key(GA::KEY_F12);
  key(GA::KEY_F11);
  takeActionIds();
  takeBoxes();
  // F9's files in the order it writes them.
  const std::vector<std::string> files = {"Scene000.kvo5", "Scene000.kvo6", "Scene000.kvo4", "Scene000.rac",
                                          "Scene000.cms",  "Scene000.idn",  "Scene000.tas",  "Scene000.kvo2",
                                          "Scene000.kvo3"};
  struct Case {
    std::size_t blocked;  // the file that cannot be written (a folder in its place)
    const char* shown;
    std::vector<int> actions;
    bool stops;
  };
  const Case cases[] = {
      {0, "F9 BAD(Snm)", {}, true},
      {1, "F9 BAD(NOB)", {18}, true},
      {2, "F9 BAD(WriteZn1)", {18, 20}, true},
      {3, "F9 BAD(writeRAC)", {18, 20, 16}, true},
      {4, "F9 BAD(writeCMS)", {18, 20, 16}, true},
      {5, "F9 BAD(writeIDN)", {18, 20, 16}, true},
      {6, "F9 BAD(writeTAS)", {18, 20, 16}, true},
      // The buildings' failure stays shown; the save goes on.
      {7, "F9 BAD(Bld)", {18, 20, 16, 10, 22, 29, 30}, false},
      // The lights' failure ends the save before the terrain and the grid.
      {8, "F9 Failed", {18, 20, 16, 9, 10}, true},
  };
  for (const Case& c : cases) {
    for (const std::string& f : files) {
      std::remove(f.c_str());
      ::rmdir(f.c_str());
    }
    ASSERT_TRUE(kvo::makeDirs(files[c.blocked]));
    key(GA::KEY_F9);
    EXPECT_EQ(hudText("FKeys"), c.shown) << files[c.blocked];
    EXPECT_EQ(takeActionIds(), c.actions) << files[c.blocked];
    EXPECT_EQ(takeBoxes(), std::vector<int>{4}) << files[c.blocked];
    for (std::size_t k = c.blocked + 1; k < files.size(); ++k)
      EXPECT_NE(kvo::fileExists(files[k]), c.stops) << files[c.blocked] << " then " << files[k];
    click(500, 500);  // clears the result
  }
}

// A ring of three streets on its own, far from the rest: the network
// gains three segments and no free end.
void PlanSaving::addFarStreet() {
  addSegment(-300, 900, 300, 900);
  addSegment(300, 900, 0, 700);
  addSegment(0, 700, -300, 900);
  t.networkReady = false;
}

void PlanSaving::sceneOnDisk() {
  generatedScene(t);
  ASSERT_TRUE(planedit::plSplitST(t));
  ASSERT_TRUE(planedit::plMakeUref(t));
  ASSERT_TRUE(planedit::PLwriteST(t, "Scene000.kvo1"));
  ASSERT_TRUE(planedit::PLwriteBld(t, "Scene000.kvo2"));
  ASSERT_TRUE(planedit::PLwriteSvt(t, "Scene000.kvo3"));
  ASSERT_TRUE(planedit::plFillZref(t));
  ASSERT_TRUE(planedit::PLwriteZnaki(t, "Scene000.kvo4"));
  ASSERT_TRUE(planedit::PLwriteStnm(t, "Scene000.kvo5"));
  ASSERT_TRUE(planedit::PLwriteNB(t, "Scene000.kvo6"));
  ASSERT_TRUE(planedit::PLwriteRAC(t));
  ASSERT_TRUE(planedit::PLwriteCMS(t));
  ASSERT_TRUE(planedit::PLwriteIDN(t));
  ASSERT_TRUE(planedit::znWriteTAS(t));
  ASSERT_TRUE(folder.write("Scene000.kvo0", planedit::packCarPositions(t)));
  takeActionIds();
  takeBoxes();
}

// F11 writes the network together with the files laid out by its segment
// count: an editing run that ends after F11 and before F9 (Esc Esc, a
// failed F9, a kill) leaves them fitting, and the next run and the drive
// read every sign and name where it was.
TEST_F(PlanSaving, AnEditingRunEndedAfterF11KeepsEverySignAndName) {
  sceneOnDisk();
  open(1);
  ASSERT_TRUE(takeBoxes().empty());
  const std::vector<planedit::SignEntry> signs(t.znak1.begin(), t.znak1.begin() + t.l_znak1 + 1);
  const std::vector<std::int16_t> shown(t.stid.begin() + 1, t.stid.begin() + t.l_st + 1);
  const int names = t.l_stn, segments = t.l_st;
  ASSERT_GE(t.l_znak1, 0);
  ASSERT_GE(names, 0);
  addFarStreet();
  key(GA::KEY_F12);
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 OK");
  EXPECT_EQ(t.fileSegments, segments + 3);
  takeBoxes();

  // The run ends here; the next one opens the folder.
  open(1);
  EXPECT_TRUE(takeBoxes().empty()) << lastBoxText();
  EXPECT_FALSE(t.unread(planedit::SceneFile::Signs));
  ASSERT_EQ(t.l_znak1 + 1, static_cast<int>(signs.size()));
  for (std::size_t k = 0; k < signs.size(); ++k) {
    EXPECT_FLOAT_EQ(t.znak1[k].x, signs[k].x) << k;
    EXPECT_FLOAT_EQ(t.znak1[k].y, signs[k].y) << k;
    EXPECT_EQ(t.znak1[k].s, signs[k].s) << k;
  }
  EXPECT_EQ(t.l_stn, names);
  for (int j = 1; j <= segments; ++j) EXPECT_EQ(t.stid[j], shown[j - 1]) << "segment " << j;

  // The drive's readers take them with the network beside them.
  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  const kvo1make::Parsed<kvo1make::SignFile> read = kvo1make::parseSignFile(file("Scene000.kvo4"), model.l_st);
  EXPECT_TRUE(read.ok()) << read.refusal.detail;
  EXPECT_EQ(read.file.posts.size(), signs.size());
  EXPECT_EQ(kvo1make::streetNameFileMisfit(file("Scene000.kvo5"), model.l_st), "");
}

// The files of F11 are replaced together or not at all: a target the
// system keeps (a folder in its place, an immutable file) or a journal
// left from an earlier save stops F11 with message 4 naming it, every old
// file as it was, nothing left beside them.
TEST_F(PlanSaving, F11WritesAllItsFilesOrNone) {
  sceneOnDisk();
  const std::vector<std::string> names = {"Scene000.kvo1", "Scene000.kvo3", "Scene000.kvo4", "Scene000.kvo5"};
  std::vector<std::string> before;
  for (const std::string& n : names) before.push_back(file(n.c_str()));
  for (const char* kept : {"Scene000.kvo1", "Scene000.kvo4", "Scene000.kvo5"}) {
    for (const bool asFolder : {true, false}) {
      SCOPED_TRACE(std::string(kept) + (asFolder ? " a folder" : " immutable"));
      open(1);
      addFarStreet();
      key(GA::KEY_F12);
      takeBoxes();
      takeActionIds();
      if (asFolder) {
        ASSERT_EQ(std::remove(kept), 0);
        ASSERT_TRUE(kvo::makeDirs(kept));
      } else if (::geteuid() != 0 || !kvotest::setImmutable(kept, true)) {
        continue;  // only root, on a file system that has the flag
      }
      key(GA::KEY_F11);
      EXPECT_EQ(hudText("FKeys"), "F11 Failed");
      EXPECT_EQ(takeBoxes(), std::vector<int>{4});
      EXPECT_NE(lastBoxText().find(kept), std::string::npos) << lastBoxText();
      EXPECT_TRUE(takeActionIds().empty());
      if (asFolder) {
        ASSERT_EQ(::rmdir(kept), 0);
        ASSERT_TRUE(folder.write(kept, before[std::find(names.begin(), names.end(), kept) - names.begin()]));
      } else {
        ASSERT_TRUE(kvotest::setImmutable(kept, false));
      }
      for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(file(names[k].c_str()), before[k]) << names[k];
      for (const std::string& n : kvo::listDirectory(".", "*.tmp*")) ADD_FAILURE() << "left behind: " << n;
      for (const std::string& n : kvo::listDirectory(".", "*.kvoset")) ADD_FAILURE() << "left behind: " << n;
      key(GA::KEY_F9);
      EXPECT_EQ(takeBoxes(), std::vector<int>{83}) << "F9 follows only a written network";
    }
  }
  // A journal an earlier start could not settle (here one that is no
  // journal at all) blocks every F11 until it is mended; the box says so.
  ASSERT_TRUE(folder.write("Scene000.kvo1.kvoset", "garbage"));
  open(1);
  addFarStreet();
  key(GA::KEY_F12);
  takeBoxes();
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 Failed");
  EXPECT_EQ(takeBoxes(), std::vector<int>{4});
  for (const char* said : {"Scene000.kvo1 (", "журнал прерванного сохранения Scene000.kvo1.kvoset", "удалите журнал"})
    EXPECT_NE(lastBoxText().find(said), std::string::npos) << said << ": " << lastBoxText();
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(file(names[k].c_str()), before[k]) << names[k];
  EXPECT_EQ(file("Scene000.kvo1.kvoset"), "garbage");
}

// A file that was there at opening but was refused (or could not be read)
// is not in the tables: a save asks before writing over it (question 320,
// a no keeps it). A kept sign or name file no longer fitting a network
// of another segment count stops F11 before anything is written, and F11
// says so (message 322 naming it).
TEST_F(PlanSaving, FilesNotReadAtOpeningAreWrittenOverOnlyWithAYes) {
  sceneOnDisk();
  std::string signs = file("Scene000.kvo4");
  kvo::ByteWriter w(&signs[0], signs.size());
  w.seek(4);
  w.i32(1599);  // 1,600 signs: beyond the tables of every reader
  ASSERT_TRUE(folder.write("Scene000.kvo4", signs));
  const std::string names = file("Scene000.kvo5").substr(0, 30);  // cut short
  ASSERT_TRUE(folder.write("Scene000.kvo5", names));
  open(1);
  EXPECT_EQ(takeBoxes(), (std::vector<int>{30, 41}));
  EXPECT_TRUE(t.unread(planedit::SceneFile::Signs));
  EXPECT_TRUE(t.unread(planedit::SceneFile::Names));
  EXPECT_FALSE(t.unread(planedit::SceneFile::Objects));
  const std::string network = file("Scene000.kvo1");

  answer = 0;
  key(GA::KEY_F12);
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 OK") << "the same segments: the kept files still fit";
  EXPECT_EQ(takeBoxes(), (std::vector<int>{320, 320}));
  EXPECT_EQ(takeActionIds(), (std::vector<int>{8, 22}));
  key(GA::KEY_F9);
  EXPECT_EQ(hudText("FKeys"), "F9 OK");
  EXPECT_EQ(takeBoxes(), (std::vector<int>{320, 320}));
  EXPECT_EQ(file("Scene000.kvo4"), signs);
  EXPECT_EQ(file("Scene000.kvo5"), names);

  addFarStreet();
  key(GA::KEY_F12);
  takeBoxes();
  takeActionIds();
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 Failed");
  EXPECT_EQ(takeBoxes(), (std::vector<int>{320, 322})) << "kept, and said why F11 fails";
  EXPECT_NE(lastBoxText().find("Scene000.kvo4"), std::string::npos) << lastBoxText();
  EXPECT_TRUE(takeActionIds().empty());
  EXPECT_EQ(file("Scene000.kvo1"), network);
  EXPECT_EQ(file("Scene000.kvo4"), signs);

  answer = 1;
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 OK");
  EXPECT_EQ(takeBoxes(), (std::vector<int>{320, 320}));
  EXPECT_FALSE(t.unread(planedit::SceneFile::Signs));
  EXPECT_FALSE(t.unread(planedit::SceneFile::Names));
  EXPECT_NE(file("Scene000.kvo4"), signs);
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{}) << "written once, asked no more";
}

// A file cut short gives its whole records (the building file cut inside
// its third record: the first two buildings, with message 5) and counts as
// read only in part: F9 writes over it only after a yes to question 320.
TEST_F(PlanSaving, AFileReadInPartIsWrittenOverOnlyWithAYes) {
  sceneOnDisk();
  const std::string whole = file("Scene000.kvo2");
  ASSERT_GE(whole.size(), 24u + 3 * 24);
  const std::string cut = whole.substr(0, 24 + 2 * 24 + 10);
  ASSERT_TRUE(folder.write("Scene000.kvo2", cut));
  open(1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{5});
  EXPECT_EQ(t.l_bld, 1);
  EXPECT_TRUE(t.unread(planedit::SceneFile::Buildings));
  EXPECT_FALSE(t.unread(planedit::SceneFile::Signs));

  answer = 0;
  key(GA::KEY_F12);
  key(GA::KEY_F11);
  takeBoxes();
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{320});
  EXPECT_EQ(file("Scene000.kvo2"), cut);

  answer = 1;
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{320});
  EXPECT_EQ(file("Scene000.kvo2"), planedit::makeBldFile(t));
  EXPECT_EQ(file("Scene000.kvo2").size(), 24u + 2 * 24);
  EXPECT_FALSE(t.unread(planedit::SceneFile::Buildings));
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{}) << "written once, asked no more";
}

// A network of no street is one no drive loads: F11 refuses it.
TEST_F(PlanSaving, ANetworkWithoutAStreetIsNotWritten) {
  open(0);
  key(GA::KEY_F12);
  EXPECT_EQ(hudText("FKeys"), "F12 OK");
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 Failed");
  EXPECT_EQ(takeBoxes(), std::vector<int>{84});
  EXPECT_FALSE(kvo::fileExists("Scene000.kvo1"));
  key(GA::KEY_F9);
  EXPECT_EQ(takeBoxes(), std::vector<int>{17});
}

// Edits of the tables that no save has written make the way out ask
// (question 321); a no keeps the run. A scene opened and left is not asked
// about, nor one whose edits F11 and F9 wrote.
TEST_F(PlanSaving, EditsNotSavedAreAskedAboutOnTheWayOut) {
  sceneOnDisk();
  open(1);
  EXPECT_FALSE(editor->hasUnsavedEdits());
  answer = 0;
  EXPECT_TRUE(editor->mayEndRun());
  EXPECT_TRUE(takeBoxes().empty());

  t.znak1[0].x += 5;  // a sign moved in the sign editor
  EXPECT_TRUE(editor->hasUnsavedEdits());
  EXPECT_FALSE(editor->mayEndRun());
  EXPECT_EQ(takeBoxes(), std::vector<int>{321});
  answer = 1;
  EXPECT_TRUE(editor->mayEndRun());
  takeBoxes();

  key(GA::KEY_F12);
  key(GA::KEY_F11);
  EXPECT_FALSE(editor->hasUnsavedEdits()) << "the sign file goes with the network";
  t.nob[0].x += 5;  // an object moved
  EXPECT_TRUE(editor->hasUnsavedEdits());
  key(GA::KEY_F9);
  EXPECT_EQ(hudText("FKeys"), "F9 OK");
  EXPECT_FALSE(editor->hasUnsavedEdits());
  answer = 0;
  EXPECT_TRUE(editor->mayEndRun());
}

TEST_F(PlanSaving, AreaRectanglesAndTheBuildingZone) {
  open(0);
  // '.' empties the parking areas at once.
  ASSERT_TRUE(folder.write("Scene000.x03", std::string(64, 'x')));
  key('.');
  EXPECT_EQ(takeBoxes(), std::vector<int>{106});
  EXPECT_TRUE(editor->isAreaMode());
  EXPECT_EQ(file("Scene000.x03"), "");
  // Two rectangles corner to corner in opposite directions: one record
  // each, the same; the answer 0 ends the recording.
  push(-100, -50);
  frame(time + 0.01, 100, 50);
  release(100, 50);
  EXPECT_EQ(takeBoxes(), std::vector<int>{107});
  answer = 0;
  push(100, 50);
  frame(time + 0.01, -100, -50);
  release(-100, -50);
  EXPECT_FALSE(editor->isAreaMode());
  const kvo1make::Parsed<kvo1make::AreaFile> x03 = kvo1make::parseAreaFile(file("Scene000.x03"));
  ASSERT_TRUE(x03.ok());
  const std::vector<kvo1make::AreaRecord>& areas = x03.file.records;
  ASSERT_EQ(areas.size(), 2u);
  for (const kvo1make::AreaRecord& a : areas) {
    EXPECT_NEAR(a.xmin, -100, 1e-3);
    EXPECT_NEAR(a.ymin, -50, 1e-3);
    EXPECT_NEAR(a.xmax, 100, 1e-3);
    EXPECT_NEAR(a.ymax, 50, 1e-3);
  }
  takeBoxes();
  // F10 answered 1: one zone rectangle, message 109, and the next F10
  // goes to the buildings without asking: here refused, as the scene has
  // no street (message 73), the zone kept for a later F10.
  answer = 1;
  key(GA::KEY_F10);
  EXPECT_EQ(takeBoxes(), (std::vector<int>{108, 106}));
  EXPECT_TRUE(editor->isAutoBldZone());
  push(0, 0);
  frame(time + 0.01, 200, 100);
  release(200, 100);
  EXPECT_EQ(takeBoxes(), std::vector<int>{109});
  EXPECT_EQ(file("Scene000.x04").size(), kvo1make::AreaRecord::kSize);
  key(GA::KEY_F10);
  EXPECT_EQ(takeBoxes(), std::vector<int>{73});
  EXPECT_EQ(file("Scene000.x04").size(), kvo1make::AreaRecord::kSize);
  EXPECT_TRUE(editor->isAutoBldZone());
}

// F10 takes the three tool bars away, whether it builds in a zone or along
// every street; F5 brings them back, and a street drawn after it gets the
// lanes and class its buttons set. Bars already back keep their values.
TEST_F(PlanSaving, ToolBarsTakenByF10ComeBackWithF5ForTheNextStreet) {
  for (const int zone : {1, 0}) {
    SCOPED_TRACE(zone ? "in a zone" : "along every street");
    crossWithStart();
    key(GA::KEY_F12);
    ASSERT_TRUE(editor->toolBarsShown());
    answer = zone;
    key(GA::KEY_F10);
    if (zone) {  // round the whole east-west street
      push(-320, -60);
      frame(time + 0.01, 320, 60);
      release(320, 60);
      key(GA::KEY_F10);
    }
    ASSERT_GE(t.l_bld, 0) << "F10 built no house";
    EXPECT_FALSE(editor->toolBarsShown());

    key(GA::KEY_F5);
    ASSERT_TRUE(editor->toolBarsShown());
    ASSERT_TRUE(editor->isStreetDrawMode());
    const auto pressButton = [&](float hx, float hy) {
      return releaseAtPixel(hx * kWidth / 1024.f, hy * kHeight / 768.f, 1);
    };
    pressButton(5 + 10, 300 + 10);    // but2l: left 2
    pressButton(891 + 10, 200 + 10);  // but3r: right 3
    pressButton(300 + 10, 45 + 10);   // but2b: class 1
    key(GA::KEY_F5);
    key(GA::KEY_F5);
    ASSERT_TRUE(editor->isStreetDrawMode());
    EXPECT_EQ(editor->getLeftBarValue(), 2);
    EXPECT_EQ(editor->getRightBarValue(), 3);
    EXPECT_EQ(editor->getBottomBarValue(), 1);

    const int before = t.l_st;
    click(-200, 200);
    click(200, 200);
    click(200, 200, 4);
    ASSERT_GT(t.l_st, before) << "no street drawn";
    int drawn = 0;
    for (int s = 1; s <= t.l_st; ++s) {
      if (std::abs(t.y1st[s] - 200) > 1 || std::abs(t.y2st[s] - 200) > 1) continue;
      ++drawn;
      EXPECT_EQ(t.t1st[s], 3) << s;
      EXPECT_EQ(t.t2st[s], 2) << s;
      EXPECT_EQ(t.t3st[s], 1) << s;
    }
    EXPECT_GE(drawn, 1);
    takeBoxes();
  }
}

TEST_F(PlanSaving, AnOpenedSceneIsSavedUnchanged) {
  // The scene's files as a save writes them, then the editor opens them
  // and saves again.
  generatedScene(t);
  ASSERT_TRUE(planedit::plSplitST(t));
  ASSERT_TRUE(planedit::plMakeUref(t));
  const char* names[] = {"Scene000.kvo1", "Scene000.kvo2", "Scene000.kvo3", "Scene000.kvo4", "Scene000.kvo5",
                         "Scene000.kvo6", "Scene000.rac", "Scene000.cms", "Scene000.idn", "Scene000.tas"};
  ASSERT_TRUE(planedit::PLwriteST(t, names[0]));
  ASSERT_TRUE(planedit::PLwriteBld(t, names[1]));
  ASSERT_TRUE(planedit::PLwriteSvt(t, names[2]));
  ASSERT_TRUE(planedit::plFillZref(t));
  ASSERT_TRUE(planedit::PLwriteZnaki(t, names[3]));
  ASSERT_TRUE(planedit::PLwriteStnm(t, names[4]));
  ASSERT_TRUE(planedit::PLwriteNB(t, names[5]));
  ASSERT_TRUE(planedit::PLwriteRAC(t));
  ASSERT_TRUE(planedit::PLwriteCMS(t));
  ASSERT_TRUE(planedit::PLwriteIDN(t));
  ASSERT_TRUE(planedit::znWriteTAS(t));
  ASSERT_TRUE(folder.write("Scene000.kvo0", planedit::packCarPositions(t)));
  std::vector<std::string> before;
  for (const char* n : names) before.push_back(file(n));
  takeActionIds();
  takeBoxes();

  open(1);
  EXPECT_EQ(t.l_car, 2);
  key(GA::KEY_F12);
  key(GA::KEY_F11);
  key(GA::KEY_F9);
  EXPECT_EQ(hudText("FKeys"), "F9 OK");
  EXPECT_TRUE(takeBoxes().empty());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(file(names[i]), before[i]) << names[i];
}

TEST_F(PlanSaving, ANewSceneDrawnByClicksIsReadByTheSimulator) {
  open(0);
  // A square of streets with a cross street through it, drawn as polylines.
  key(GA::KEY_F5);
  const double square[][2] = {{-200, -200}, {200, -200}, {200, 200}, {-200, 200}, {-200, -200}};
  for (const auto& p : square) click(p[0], p[1]);
  click(0, 0, 4);
  click(-300, 0);
  click(300, 0);
  click(0, 0, 4);
  key(GA::KEY_F5);
  key(GA::KEY_F7);
  click(-100, -194);
  key(GA::KEY_F7);
  key(GA::KEY_F12);
  key(GA::KEY_F11);
  key(GA::KEY_F9);
  EXPECT_EQ(hudText("FKeys"), "F9 OK");
  EXPECT_EQ(t.l_st, 9) << "four sides, the two it crosses cut, the cross street in three";

  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  EXPECT_EQ(model.l_st, t.l_st);
  EXPECT_EQ(model.l_uref, t.l_uref);
  // The primary master writes the positions it is sent.
  std::string positions;
  for (const Queued& q : takeActions())
    if (q.id == 10) positions = q.payload;
  const std::vector<kvo1make::StartRecord> starts = kvo1make::parseStartFile(positions).file.records;
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(kvo1make::usableStart(starts[0]));
  EXPECT_NEAR(starts[0].y, -200, 8) << "in a lane of the south side";
}

// Two close streets, 20 apart: a street drawn across both would leave a
// piece of 20 between them, which the network file refuses (message 55 at
// every F11, nothing drawn in the run saved). The drawing refuses that
// piece at once and says where; the network stays as it was and saves.
TEST_F(PlanSaving, AStreetCutBetweenTwoCloseStreetsIsRefusedWhereItIsDrawn) {
  open(0);
  addSegment(-200, 0, 200, 0);
  addSegment(-200, 20, 200, 20);
  key(GA::KEY_F5);
  click(50, -100);
  click(50, 100);
  click(0, 0, 4);
  EXPECT_EQ(takeBoxes(), std::vector<int>{2});
  EXPECT_NE(lastBoxText().find("20.0 м между (50.0, 0.0) и (50.0, 20.0)"), std::string::npos) << lastBoxText();
  EXPECT_EQ(t.l_st, 2) << "nothing of the piece stays";
  EXPECT_FLOAT_EQ(t.x2st[1], 200.f) << "the street it would have cut is whole";
  EXPECT_FLOAT_EQ(t.x2st[2], 200.f);
  EXPECT_EQ(editor->getSegmentGroup()->getNumChildren(), 0u) << "no line for a refused piece";

  // A piece across one of them is taken; the network prepares and saves.
  click(-100, -100);
  click(-100, -5);
  click(0, 0, 4);
  EXPECT_TRUE(takeBoxes().empty());
  key(GA::KEY_F12);
  EXPECT_EQ(hudText("FKeys"), "F12 OK");
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 OK");
  EXPECT_EQ(takeBoxes(), std::vector<int>{0}) << "the free ends, no message 55";
}

// A network that F12 would cut into a piece shorter than the file takes is
// not prepared: F12 says which segment and where, and leaves every table as
// it was, so the streets drawn before can still be taken back.
TEST_F(PlanSaving, F12RefusesACutTooShortToSaveAndSaysWhere) {
  open(0);
  addSegment(-200, 0, 200, 0);
  addSegment(-200, 20, 200, 20);
  addSegment(50, -100, 50, 100);  // across both, as no drawing cuts it
  key(GA::KEY_F5);
  click(-300, 100);
  click(-300, 250);
  click(0, 0, 4);
  ASSERT_EQ(t.l_st, 4);
  const std::uint64_t before = planedit::networkPrint(t);
  key(GA::KEY_F12);
  EXPECT_EQ(hudText("FKeys"), "F12 Failed");
  EXPECT_EQ(takeBoxes(), std::vector<int>{2});
  EXPECT_NE(lastBoxText().find("20.0 м между (50.0, 0.0) и (50.0, 20.0)"), std::string::npos) << lastBoxText();
  EXPECT_FALSE(t.networkReady);
  EXPECT_EQ(planedit::networkPrint(t), before) << "no cut and no joined end stays";
  key(GA::KEY_F11);
  EXPECT_EQ(takeBoxes(), std::vector<int>{83}) << "nothing to save before F12 succeeds";
  EXPECT_FALSE(kvo::fileExists("Scene000.kvo1"));
  // The street drawn before the refusal is still the author's to take back.
  key(GA::KEY_Delete);
  EXPECT_EQ(t.l_st, 3);
  EXPECT_TRUE(takeBoxes().empty());
}

// Delete while drawing streets takes the drawn pieces back, newest first,
// with the cuts they made in other streets, until the network is prepared
// again; what something else has built on stays, with message 311.
TEST_F(PlanSaving, DeleteTakesDrawnStreetsBack) {
  crossWithStart();
  key(GA::KEY_F12);
  ASSERT_EQ(hudText("FKeys"), "F12 OK");
  const int prepared = t.l_st;
  const std::uint64_t print = planedit::networkPrint(t);
  const float end = t.x2st[1];
  key(GA::KEY_F5);
  // Across the horizontal street: it is cut, the piece too.
  click(-150, -100);
  click(-150, 100);
  click(0, 0, 4);
  ASSERT_EQ(t.l_st, prepared + 3);
  // A second polyline of its own, and a piece waiting.
  click(200, 100);
  click(200, 250);
  click(250, 250);
  ASSERT_EQ(t.l_st, prepared + 4);
  ASSERT_TRUE(editor->isPiecePending());
  const unsigned lines = editor->getSegmentGroup()->getNumChildren();

  key(GA::KEY_Delete);
  EXPECT_FALSE(editor->isPiecePending()) << "the waiting piece is dropped";
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
  EXPECT_EQ(t.l_st, prepared + 3);
  EXPECT_EQ(editor->getSegmentGroup()->getNumChildren(), lines - 2);
  key(GA::KEY_Delete);
  EXPECT_EQ(t.l_st, prepared);
  EXPECT_EQ(t.x2st[1], end) << "the cut street is whole again";
  EXPECT_EQ(planedit::networkPrint(t), print);
  EXPECT_TRUE(t.networkReady) << "as F12 left it";
  key(GA::KEY_Delete);
  EXPECT_EQ(t.l_st, prepared) << "the prepared network is the author's";
  EXPECT_TRUE(takeBoxes().empty());
  key(GA::KEY_F11);
  EXPECT_EQ(hudText("FKeys"), "F11 OK");
  takeBoxes();

  // A piece a sign was placed on since stays.
  click(-150, -100);
  click(-150, 100);
  click(0, 0, 4);
  ASSERT_EQ(t.l_st, prepared + 3);
  ++t.l_znak1;
  t.znak1.resize(std::max<std::size_t>(t.znak1.size(), t.l_znak1 + 1));
  key(GA::KEY_Delete);
  EXPECT_EQ(takeBoxes(), std::vector<int>{311});
  EXPECT_EQ(t.l_st, prepared + 3);
  --t.l_znak1;
  key(GA::KEY_Delete);
  EXPECT_EQ(t.l_st, prepared + 3) << "forgotten, not taken back later";
  // Prepared again: nothing left to take back.
  key(GA::KEY_F12);
  click(200, 100);
  click(200, 250);
  click(0, 0, 4);
  key(GA::KEY_F12);
  const int now = t.l_st;
  key(GA::KEY_Delete);
  EXPECT_EQ(t.l_st, now);
  EXPECT_TRUE(takeBoxes().empty());
}

}  // namespace
