// The sign editor under key '2' of the editor view, as an author reaches
// it: the city edition editing the demo town (run mode 3) and the island
// edition starting a new scene (run mode 5, the new-scene question answered
// yes). '2' puts the scene from above in place of the plan editor's plan
// and tool bars; Esc twice ends the run with code 0. An author places a
// sign, or an object of the object library, with the sign editor's keys
// and clicks and saves it with the plan editor's; the next driving run
// shows it where it was placed, the sign's plate facing the lane it was
// placed for. The driving run lists its signs' and objects' nodes with
// where their transforms put them ($KVO_TEST_NODES).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <osg/Matrixd>

#include <kvo/bytes.h>
#include <kvo/files.h>

#include "editor_run.h"
#include "program_util.h"
#include <scene/SignCodec.h>
#include "things/ThingFiles.h"

namespace {

using kvotest::sleepFor;

class SignEditRun : public simtest::EditorRun {
 protected:
  // '2' and a picture of what the view shows then: different from the
  // plan editor's picture, and not empty.
  void switchToSignEditor(const std::string& plan, const std::string& sign) {
    ASSERT_TRUE(editor.picture(plan));
    editor.key("2");
    const bool changed = kvotest::waitUntil(
        [&] {
          if (editor.picture(sign) && kvotest::readText(sign) != kvotest::readText(plan) &&
              kvotest::pictureMean(sign) > 0.05)
            return true;
          sleepFor(1);
          return false;
        },
        runEvidence(), kvotest::Limits{30, 30});
    EXPECT_TRUE(changed) << "'2' changed nothing in the editor view";
    if (const char* dir = std::getenv("KVO_TEST_SHOTS")) kvo::copyFile(sign, std::string(dir) + "/" + shotName);
  }

  // The city's editing run with the sign editor over the town: '2', then
  // 'g' (300 m each way about the view's middle, the town's origin).
  void openSignEditor() {
    presetRunMode(3);
    // The town's one-way pair has free ends: the save asks whether to keep
    // them; yes.
    kvotest::writeText(answers(), "0 1\n");
    ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
    ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
    ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
    ASSERT_TRUE(editor.size(w, h));
    press("2", 5);
    press("g");
  }
  // Window pixels of a plan point while the sign editor shows 'g''s view.
  int px(double x) const { return static_cast<int>(std::lround((x / 300 + 1) * w / 2)); }
  int py(double y) const { return static_cast<int>(std::lround((1 - y / (300.0 * h / w)) * h / 2)); }
  // The plan editor saves the scene: '1', F12, F11, F9, until `saved` (a
  // scene file) differs from what it held; then the run ends with code 0.
  void saveAndEnd(const std::string& saved) {
    const std::string before = kvotest::readText(file(saved));
    press("1", 5);
    press("F12", 3);
    press("F11", 3);
    editor.key("F9");
    ASSERT_TRUE(waitForChange(saved, before)) << saved << " was not saved";
    editor.key(kIdleKey);
    sleepFor(1);
    EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");
    ::unsetenv("KVO_DIALOG_SCRIPT");
    ::unsetenv("KVO_TEST_VIEW_LOG");
  }
  // The next driving run from the car's start: the cabin view ('2') once
  // `seen` holds for its picture (kept as `shot` in $KVO_TEST_SHOTS), then
  // ended; the nodes named with the prefixes are listed in nodes().
  void drive(const std::string& shot, const std::function<bool(const std::string&)>& seen, const char* what) {
    presetRunMode(1);
    ::setenv("KVO_TEST_VIEW_LOG", "drive-views.txt", 1);
    ::setenv("KVO_TEST_NODES", "v~ZNS v~NOB", 1);
    ASSERT_TRUE(start("_kvo01con", tmp() + "/drive.txt"));
    ASSERT_TRUE(window.size(w, h));
    const std::string picture = tmp() + "/" + shot;
    ASSERT_TRUE(waitForPicture(window, picture)) << "the driving run never showed the town";
    // A key sent while the window is new may not reach it: one that does
    // nothing first, and '2' again while the cabin has not shown.
    window.key(kIdleKey);
    sleepFor(1);
    int looks = 0;
    const bool shown = kvotest::waitUntil(
        [&] {
          if (looks++ % 10 == 0) window.key("2");
          if (window.picture(picture) && seen(picture)) return true;
          sleepFor(1);
          return false;
        },
        runEvidence(), kvotest::Limits{60, 180});
    if (const char* dir = std::getenv("KVO_TEST_SHOTS")) kvo::copyFile(picture, std::string(dir) + "/" + shot);
    EXPECT_TRUE(shown) << what;
    EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/drive.txt");
    ::unsetenv("KVO_TEST_VIEW_LOG");
    ::unsetenv("KVO_TEST_NODES");
  }
  // What the driving run listed: per node name the world matrices of its
  // transforms, the node's own first.
  std::map<std::string, std::vector<osg::Matrixd>> nodes() const {
    std::map<std::string, std::vector<osg::Matrixd>> out;
    std::istringstream in(kvotest::readText(file("drive-views.txt.nodes")));
    std::string name;
    int k = 0;
    while (in >> name >> k) {
      osg::Matrixd m;
      for (int i = 0; i < 16; ++i) in >> m.ptr()[i];
      out[name].push_back(m);
    }
    return out;
  }
  // The direction the cabin looked in its last frame, flat on the ground.
  osg::Vec3d cabinForward() const {
    std::istringstream log(kvotest::readText(file("drive-views.txt")));
    std::string line, last;
    while (std::getline(log, line))
      if (!line.empty()) last = line;
    std::istringstream in(last);
    long frame = 0;
    double v[16] = {};
    in >> frame;
    for (double& x : v) in >> x;
    osg::Vec3d forward(-v[2], -v[6], 0);
    forward.normalize();
    return forward;
  }

  std::string shotName;
  int w = 0, h = 0;
};

// The share of stop-sign red (or, dark, of the booth's red walls in the
// shade) in a part of a picture (fractions of its width and height).
double redShare(const std::string& picture, int w, int h, double x0, double y0, double x1, double y1,
                bool dark = false) {
  const std::string crop = std::to_string(static_cast<int>((x1 - x0) * w)) + "x" +
                           std::to_string(static_cast<int>((y1 - y0) * h)) + "+" +
                           std::to_string(static_cast<int>(x0 * w)) + "+" + std::to_string(static_cast<int>(y0 * h));
  return kvotest::pictureMean(
      picture, {"-crop", crop, "+repage", "-fx", dark ? "(r>0.25 && g<0.1 && b<0.1)" : "(r>0.6 && g<0.3 && b<0.3)"});
}

TEST_F(SignEditRun, CityEditingRunSwitchesToTheSignEditor) {
  presetRunMode(3);
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  shotName = "sign-editor-city.png";
  ASSERT_NO_FATAL_FAILURE(switchToSignEditor(tmp() + "/plan.png", tmp() + "/sign.png"));
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");
}

TEST_F(SignEditRun, IslandNewSceneHasTheSignEditor) {
  presetRunMode(5);
  kvotest::writeText(tmp() + "/answers.txt", "75 1\n");
  ::setenv("KVO_ANSWERS", (tmp() + "/answers.txt").c_str(), 1);
  ASSERT_TRUE(launch("pelgan01", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("pelgan01", tmp() + "/plan0.png"));
  EXPECT_EQ(logText().find("scene editing is not available"), std::string::npos) << logText();
  shotName = "sign-editor-island.png";
  ASSERT_NO_FATAL_FAILURE(switchToSignEditor(tmp() + "/plan.png", tmp() + "/sign.png"));
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");
}

// The stop sign stands on the avenue's south kerb ahead of the car's start
// and is for the car's lane, eastbound: its plate's face (the demo's plates
// face -y before they are turned) looks west, towards the car.
TEST_F(SignEditRun, ASignPlacedAndSavedStandsOnItsPostInTheNextDriveFacingItsLane) {
  // The sign-choice dialog's answers: one sign, group 2 entry 7 (stop).
  ASSERT_TRUE(kvo::makeDirs(file("answers")));
  kvotest::writeText(file("answers/zntemp00.txt"), "1\n");
  kvotest::writeText(file("answers/zntemp01.txt"), "2-7;\n");
  ::setenv("KVO_DIALOG_SCRIPT", file("answers").c_str(), 1);
  const std::string signsBefore = kvotest::readText(file("Scene000.kvo4"));
  const std::string networkBytes = kvotest::readText(file("Scene000.kvo1"));
  kvo::ByteReader network(networkBytes);
  network.skip(24);
  const int segments = network.i32();
  ASSERT_GT(segments, 0);
  ASSERT_NO_FATAL_FAILURE(openSignEditor());
  // F3, F3: an ordinary sign; its place on the avenue's south kerb ahead of
  // the user car's start, then a point across the avenue; F5 chooses it,
  // Return stores it on its post.
  press("F3");
  press("F3");
  click(px(-121), py(-14));
  click(px(-121), py(17));
  press("F5", 5);
  press("Return", 5);
  ASSERT_NO_FATAL_FAILURE(saveAndEnd("Scene000.kvo4"));

  // The scene builder reads one post more: the stop sign where it was
  // clicked, on the avenue, turned as the demo's own south-kerb signs are.
  const kvo1make::Parsed<kvo1make::SignFile> before0 = kvo1make::parseSignFile(signsBefore, segments);
  const kvo1make::Parsed<kvo1make::SignFile> after0 =
      kvo1make::parseSignFile(kvotest::readText(file("Scene000.kvo4")), segments);
  ASSERT_TRUE(before0.ok());
  ASSERT_TRUE(after0.ok());
  const kvo1make::SignFile &before = before0.file, &after = after0.file;
  ASSERT_EQ(after.posts.size(), before.posts.size() + 1);
  const kvo1make::SignPostRecord& p = after.posts.back();
  EXPECT_NEAR(p.x, -121, 1.5);
  EXPECT_NEAR(p.y, -14, 1.5);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(p.g1, 2);
  EXPECT_EQ(p.n1, 7);
  EXPECT_NEAR(std::cos(osg::DegreesToRadians(p.a)), 0, 1e-4) << p.a;
  EXPECT_NEAR(std::sin(osg::DegreesToRadians(p.a)), -1, 1e-4) << p.a << ", the demo's south-kerb signs: 270";
  // The post's foot as the editor stored it: the height of its base.
  float foot = 0;
  const std::string saved = kvotest::readText(file("Scene000.kvo4"));
  std::memcpy(&foot, saved.data() + saved.size() - (after.beams.size() * 20 + 4) - 32 + 8, 4);
  EXPECT_NEAR(foot, -1.3, 1e-4);

  // The next driving run: from the cabin the plate's red face stands above
  // the kerb ahead, right of the middle.
  ASSERT_NO_FATAL_FAILURE(drive(
      "sign-placed.png", [&](const std::string& pic) { return redShare(pic, w, h, 0.5, 0.25, 0.65, 0.48) > 0.004; },
      "no stop sign ahead in the cabin view"));
  char name[24];
  std::snprintf(name, sizeof name, "v~ZNS%05d", p.number);
  const auto listed = nodes();
  ASSERT_EQ(listed.count(name), 1u) << name << " not in the driven scene";
  const std::vector<osg::Matrixd>& sign = listed.at(name);
  // The post group, the post, the plate.
  ASSERT_EQ(sign.size(), 3u);
  EXPECT_NEAR(sign[1].getTrans().z(), -1.3, 1e-4) << "the post's foot";
  const osg::Vec3d plate = sign[2].getTrans();
  EXPECT_NEAR(plate.x(), p.x, 1e-3);
  EXPECT_NEAR(plate.y(), p.y, 1e-3);
  EXPECT_NEAR(plate.z(), 2.7, 1e-4);
  const osg::Vec3d face = osg::Matrixd::transform3x3(osg::Vec3d(0, -1, 0), sign[2]);
  EXPECT_LT(face * osg::Vec3d(1, 0, 0), -0.999) << "the plate faces " << face.x() << ", " << face.y()
                                                 << ", not the eastbound lane's traffic";
  EXPECT_LT(face * cabinForward(), -0.9) << "the cabin sees the plate's back";
}

// A booth of the object library placed over the town as an author places
// it: F5 (free placement), a click on the pavement ahead of the car's
// start, F8 (the object dialog answered from a script folder: library 3,
// "00002_booth.ive", scale 1.5), F9, turned back by 90 degrees, grown by
// 0.5 and moved 0.5 east with the keys, Tab, F9 and Return. The plan editor
// saves it where it stands, and the next drive shows it there.
TEST_F(SignEditRun, AFreeObjectPlacedOverTheTownIsSavedAndStandsThereInTheNextDrive) {
  ASSERT_TRUE(kvo::makeDirs(file("answers")));
  kvotest::writeText(file("answers/kwb08par.out"), "3\n00002_booth.ive\n0\n1.5\n0\n0\n0\n\n0\n0\n0\n");
  kvotest::writeText(file("answers/kwb08res.out"), "1\n");
  ::setenv("KVO_DIALOG_SCRIPT", file("answers").c_str(), 1);
  const auto before = kvo1make::parseObjects(kvotest::readText(file("Scene000.kvo6")));
  ASSERT_NO_FATAL_FAILURE(openSignEditor());
  const double x = -112, y = -16;
  press("F5");
  click(px(x), py(y));
  press("F8", 5);
  press("F9");
  for (const char* key : {"bracketright", "greater", "greater", "greater", "greater", "greater", "Right", "Right",
                          "Right", "Right", "Right"})
    press(key, 1);
  press("Tab");
  press("F9");
  press("Return", 5);
  // Tab kept the adjusted angle, scale and height for the next placement.
  std::istringstream kept(kvotest::readText(file("kwb08par.out")));
  std::string line[5];
  for (std::string& l : line) std::getline(kept, l);
  EXPECT_EQ(line[2], "-90.000000");
  EXPECT_EQ(line[3], "2.000000");
  EXPECT_EQ(line[4], "0.000000");
  ASSERT_NO_FATAL_FAILURE(saveAndEnd("Scene000.kvo6"));

  // The object file holds one object more, where it was placed.
  const auto after = kvo1make::parseObjects(kvotest::readText(file("Scene000.kvo6")));
  ASSERT_EQ(after.records.size(), before.records.size() + 1);
  const kvo1make::ObjectRecord* placed = nullptr;
  for (const kvo1make::ObjectRecord& r : after.records)
    if (r.folder == 3 && r.model == 2 && std::fabs(r.x - (x + 0.5)) < 1.5 && std::fabs(r.y - y) < 1.5) placed = &r;
  ASSERT_NE(placed, nullptr) << "no booth near " << x + 0.5 << ", " << y;
  EXPECT_NE(placed->state, 13);
  EXPECT_NEAR(placed->z, 0, 1e-4);
  EXPECT_NEAR(placed->heading, -90, 1e-3);
  EXPECT_NEAR(placed->scale, 2, 1e-4);

  // The next driving run: the booth's red walls ahead, right of the middle,
  // and its node where the file puts it.
  ASSERT_NO_FATAL_FAILURE(drive(
      "object-placed.png", [&](const std::string& pic) { return redShare(pic, w, h, 0.57, 0.28, 0.7, 0.55, true) > 0.04; },
      "no booth ahead in the cabin view"));
  char name[40];
  std::snprintf(name, sizeof name, "v~NOB%05d-3_2", placed->object);
  const auto listed = nodes();
  ASSERT_EQ(listed.count(name), 1u) << name << " not in the driven scene";
  const osg::Matrixd& at = listed.at(name).front();
  EXPECT_NEAR(at.getTrans().x(), placed->x, 1e-3);
  EXPECT_NEAR(at.getTrans().y(), placed->y, 1e-3);
  EXPECT_NEAR(at.getTrans().z(), 0, 1e-3);
  // Turned back by 90 degrees and grown to 2: the model's x axis points south.
  const osg::Vec3d xAxis = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), at);
  EXPECT_NEAR(xAxis.length(), 2, 1e-3);
  EXPECT_NEAR(xAxis.y(), -2, 1e-3);
}

// A free tree line of no length (two clicks on one point) saved with the
// scene: it gives a lawn and no tree, the save leaves no file the scene
// builder refuses, and both the town rebuilt after the save and the next
// driving run come up and end with code 0.
TEST_F(SignEditRun, AFreeTreeLineOfNoLengthSavedAndDrivenOn) {
  presetRunMode(3);
  // The tree-line dialog's answer: a lawn, one row of kind 2, 3 apart.
  ASSERT_TRUE(kvo::makeDirs(file("answers")));
  std::string settings;
  for (int v : {1, 0, 1, 0, 1, 1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) settings += std::to_string(v) + "\n";
  kvotest::writeText(file("answers/kwb17.out"), settings);
  ::setenv("KVO_DIALOG_SCRIPT", file("answers").c_str(), 1);
  ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
  // F11 asks whether to keep the town's dead end: yes.
  kvotest::writeText(answers(), "0 1\n");
  ASSERT_FALSE(kvo::fileExists(file("Scene000.g03")));
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  int w = 0, h = 0;
  ASSERT_TRUE(editor.size(w, h));
  press("2", 5);
  press("g");
  // F7, F3, F5: free tree lines; F2 their settings; the line's two ends
  // clicked on one point in a block south of the avenue, a right click
  // stores it.
  press("F7");
  press("F3");
  press("F5");
  press("F2", 5);
  const int x = static_cast<int>(std::lround(w * 0.4)), y = static_cast<int>(std::lround(h * 0.65));
  click(x, y);
  click(x, y);
  editor.keys("mousemove --window " + editor.id() + " " + std::to_string(x) + " " + std::to_string(y) +
              " click 3");
  frames(3);
  // The plan editor saves it with the scene: F12, F11, F9.
  press("1", 5);
  press("F12", 3);
  press("F11", 3);
  editor.key("F9");
  ASSERT_TRUE(kvotest::waitUntil(
      [&] {
        if (kvotest::readText(file("Scene000.g03")).size() == 48) return true;
        sleepFor(0.5);
        return false;
      },
      runEvidence()))
      << "the line was not saved";
  EXPECT_FALSE(kvo::fileExists(file("Scene000.t03"))) << "a line without trees leaves no row file";
  // The town is rebuilt from the saved files while the editor goes on.
  frames(30);
  editor.key(kIdleKey);
  sleepFor(1);
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");
  ::unsetenv("KVO_DIALOG_SCRIPT");
  ::unsetenv("KVO_TEST_VIEW_LOG");

  presetRunMode(1);
  ASSERT_TRUE(start("_kvo01con", tmp() + "/drive.txt"));
  const std::string drive = tmp() + "/line-drive.png";
  EXPECT_TRUE(waitForPicture(window, drive)) << "the driving run never showed the town";
  EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/drive.txt");
}

}  // namespace
