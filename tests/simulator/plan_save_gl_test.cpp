// Saves that keep the author's work, as an author meets them in the city's
// editing run of the demo town:
// - a street drawn, F12 and F11, and the run killed before F9: the next
//   drive builds every sign of the town where it stood, and the next
//   editing run reads and saves every sign and name again;
// - a sign file the author may not read (mode 000, another owner): the
//   editor reports it at opening, and its saves keep it as it was;
// - F11's files replaced together: the street-name file of another
//   account in a shared sticky folder stops F11 with every old file kept,
//   and a run killed half-way through the replace leaves a set that the
//   next start finishes, the drive then showing every sign and plate;
// - F12, F11 and F9 without an edit: every file as it was;
// - houses built by F10 in a zone: F5 brings the tool bars back, and the
//   next street takes the lanes and class its buttons set.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <kvo/files.h>
#include <kvo/process.h>
#include <scene/SceneFileFit.h>
#include <scene/StreetNameCodec.h>
#include "hostile_files.h"
#include "scripted_rename.h"

#include "editor_run.h"
#include "saved_scene.h"
#include <scene/SignCodec.h>

namespace {

using kvotest::sleepFor;

// A post as the drive builds it: where it stands and what it carries.
using Post = std::tuple<float, float, int, int, int>;
std::vector<Post> postsOf(const kvo1make::SignFile& f) {
  std::vector<Post> out;
  for (const kvo1make::SignPostRecord& p : f.posts) out.emplace_back(p.x, p.y, p.g1, p.n1, p.number);
  std::sort(out.begin(), out.end());
  return out;
}

// The names the first `count` segments show in a street-name file saved
// with a network of `segments` segments; empty when the file is refused.
std::vector<std::string> shownNames(const std::string& names, int segments, int count) {
  std::vector<std::string> shown = simtest::namesShown(names, segments);
  if (static_cast<int>(shown.size()) > count) shown.resize(static_cast<std::size_t>(count));
  return shown;
}

class PlanSaveRun : public simtest::EditorRun {
 protected:
  void SetUp() override {
    EditorRun::SetUp();
    ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
  }
  void TearDown() override {
    ::unsetenv("KVO_TEST_VIEW_LOG");
    ::unsetenv("KVO_TEST_NODES");
    EditorRun::TearDown();
  }

  // Window pixels of plan points in the plan's home view, which spans 525
  // x the window's aspect each way from the middle, for a window w x h.
  struct PlanView {
    int w = 0, h = 0;
    int x(double px) const {
      const double r = 525.0 * w / h;
      return static_cast<int>((px + r) * w / (2 * r));
    }
    int y(double py) const {
      const double r = 525.0 * w / h;
      return static_cast<int>((0.75 * r - py) * h / (1.5 * r));
    }
  };

  // Starts the city's editing run; inNamespace: as root of a user namespace
  // that maps only root, so files of other accounts are no longer its own.
  bool launchEditing(bool inNamespace) {
    if (!inNamespace) return launch("_kvo01con", "", {"1"});
    return launch("/usr/bin/unshare", "", {"--user", "--map-root-user", simtest::binDir() + "/_kvo01con", "1"});
  }

  // A street along the town's north rim, clear of the tool bars; the
  // clicks are checked against the editor's drawing log.
  void drawStreet() {
    PlanView at;
    ASSERT_TRUE(editor.size(at.w, at.h));
    const std::vector<std::vector<double>> pieces = drawUntilLogged([&] {
      press("F5");
      click(at.x(-300), at.y(460));
      click(at.x(300), at.y(460));
      editor.keys("mousemove --window " + editor.id() + " " + std::to_string(at.x(300)) + " " +
                  std::to_string(at.y(460)) + " click 3");
      frames(3);
    });
    ASSERT_FALSE(pieces.empty()) << "the editor logged no street";
    press("F5");
  }

  // The file's inode: a whole-file write replaces it, even with the same bytes.
  ino_t inodeOf(const std::string& name) const {
    struct stat st {};
    return ::stat(file(name).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Presses k and waits until `name` has been written anew.
  void pressUntilWritten(const std::string& k, const std::string& name, const char* what) {
    const ino_t before = inodeOf(name);
    editor.key(k);
    ASSERT_TRUE(kvotest::waitUntil(
        [&] {
          if (inodeOf(name) != before) return true;
          sleepFor(0.3);
          return false;
        },
        runEvidence()))
        << what;
    frames(5);
  }

  // How much the three tool bars' places differ between two pictures of the
  // editor (0 the same, up to 1), each taken to the display's 1024 x 768.
  double barsDiffer(const std::string& a, const std::string& b) const {
    // Left and right bar: buttons at x 5 and 891, y 100 to 464; the bottom
    // bar: x 150 to 878, y 45 to 109 (display units from the lower left).
    double most = 0;
    for (const char* crop : {"128x364+5+304", "128x364+891+304", "728x64+150+659"})
      most = std::max(most, kvotest::pictureMean(a, {"-resize", "1024x768!", "(", b, "-resize", "1024x768!", ")",
                                                      "-compose", "difference", "-composite", "-crop", crop,
                                                      "+repage"}));
    return most;
  }
  // A button's middle in window pixels, from its place in display units.
  void clickButton(float x, float y) {
    int w = 0, h = 0;
    ASSERT_TRUE(editor.size(w, h));
    click(static_cast<int>((x + 64) * w / 1024), static_cast<int>((768 - y - 32) * h / 768));
  }

  // A driving run from the car's start, its sign (and plate) nodes
  // listed; ended.
  std::string drive(const char* nodes = "v~ZNS") {
    presetRunMode(1);
    ::setenv("KVO_TEST_VIEW_LOG", "drive-views.txt", 1);
    ::setenv("KVO_TEST_NODES", nodes, 1);
    EXPECT_TRUE(start("_kvo01con", tmp() + "/drive.txt"));
    const std::string picture = tmp() + "/drive.png";
    EXPECT_TRUE(waitForPicture(window, picture)) << "the driving run never showed the town";
    window.key(kIdleKey);
    sleepFor(1);
    EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/drive.txt");
    ::unsetenv("KVO_TEST_NODES");
    ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
    return kvotest::readText(file("drive-views.txt.nodes"));
  }
};

TEST_F(PlanSaveRun, AnEditingRunKilledBetweenF11AndF9KeepsEverySignAndName) {
  const std::string network0 = kvotest::readText(file("Scene000.kvo1"));
  const std::string signs0 = kvotest::readText(file("Scene000.kvo4"));
  const std::string names0 = kvotest::readText(file("Scene000.kvo5"));
  const int segments0 = simtest::segmentCount(network0);
  const kvo1make::Parsed<kvo1make::SignFile> town0 = kvo1make::parseSignFile(signs0, segments0);
  ASSERT_TRUE(town0.ok()) << town0.refusal.detail;
  const kvo1make::SignFile& town = town0.file;
  ASSERT_FALSE(town.posts.empty());
  const std::vector<std::string> shown0 = shownNames(names0, segments0, segments0);

  // The town's dead end: F11 asks whether to keep the free ends; yes.
  presetRunMode(3);
  kvotest::writeText(answers(), "0 1\n");
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  ASSERT_NO_FATAL_FAILURE(drawStreet());
  press("F12", 3);
  editor.key("F11");
  ASSERT_TRUE(waitForChange("Scene000.kvo1", network0)) << "F11 wrote no network";
  const int segments1 = simtest::segmentCount(kvotest::readText(file("Scene000.kvo1")));
  ASSERT_GT(segments1, segments0) << "the drawn street is in the network";
  frames(5);
  // The run is killed before F9.
  ASSERT_EQ(kvotest::killChild(pid), 128 + SIGKILL);
  pid = -1;

  // The files beside the network fit it, every sign and name as it was.
  const std::string signs1 = kvotest::readText(file("Scene000.kvo4"));
  const std::string names1 = kvotest::readText(file("Scene000.kvo5"));
  const kvo1make::Parsed<kvo1make::SignFile> saved0 = kvo1make::parseSignFile(signs1, segments1);
  ASSERT_TRUE(saved0.ok()) << saved0.refusal.detail;
  const kvo1make::SignFile& saved = saved0.file;
  EXPECT_EQ(postsOf(saved), postsOf(town));
  EXPECT_EQ(kvo1make::streetNameFileMisfit(names1, segments1), "");
  EXPECT_EQ(shownNames(names1, segments1, segments0), shown0);

  // The next drive builds every post, without a skipped one.
  const std::string listed = drive();
  const std::string driveLog = logText();
  EXPECT_EQ(driveLog.find("names segment"), std::string::npos) << driveLog;
  EXPECT_EQ(driveLog.find("message 30"), std::string::npos) << driveLog;
  for (const kvo1make::SignPostRecord& p : town.posts) {
    if (p.g1 == 20) continue;  // hung from a beam: no post of its own
    char name[24];
    std::snprintf(name, sizeof name, "v~ZNS%05d", p.number);
    EXPECT_NE(listed.find(name), std::string::npos) << name << " not in the driven scene";
  }

  // The next editing run reads them all and saves them again.
  presetRunMode(3);
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan1.png"));
  const std::string objects = kvotest::readText(file("Scene000.kvo6"));
  press("F12", 3);
  ASSERT_NO_FATAL_FAILURE(pressUntilWritten("F11", "Scene000.kvo1", "F11 wrote no network"));
  ASSERT_NO_FATAL_FAILURE(pressUntilWritten("F9", "Scene000.kvo6", "F9 wrote no objects"));
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");
  const std::string log = logText();
  EXPECT_EQ(log.find("message 30"), std::string::npos) << log;
  EXPECT_EQ(log.find("message 41"), std::string::npos) << log;
  EXPECT_EQ(log.find("message 320"), std::string::npos) << "no file was left unread: " << log;
  const kvo1make::Parsed<kvo1make::SignFile> again0 =
      kvo1make::parseSignFile(kvotest::readText(file("Scene000.kvo4")), segments1);
  ASSERT_TRUE(again0.ok()) << again0.refusal.detail;
  const kvo1make::SignFile& again = again0.file;
  EXPECT_EQ(postsOf(again), postsOf(town));
  const std::string names2 = kvotest::readText(file("Scene000.kvo5"));
  EXPECT_EQ(names2.substr(0, 20), names0.substr(0, 20)) << "the same counts of names and plates";
  EXPECT_EQ(shownNames(names2, segments1, segments0), shown0);
  EXPECT_EQ(kvotest::readText(file("Scene000.kvo6")), objects);
}

TEST_F(PlanSaveRun, ASignFileTheAuthorMayNotReadIsReportedAndKeptThroughTheSaves) {
  // An ordinary user cannot read a file of mode 000; root can, unless it
  // runs in a user namespace in which the file's owner is not mapped.
  const bool root = ::geteuid() == 0;
  if (root && kvo::runProcess("unshare", {"--user", "--map-root-user", "true"}) != 0)
    GTEST_SKIP() << "root without user namespaces reads any file";
  const std::string path = file("Scene000.kvo4");
  const std::string signs = kvotest::readText(path);
  ASSERT_FALSE(signs.empty());
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);

  // F11's question about the dead end: yes. The question whether to write
  // over the unread file is left to its safe answer, no.
  presetRunMode(3);
  kvotest::writeText(answers(), "0 1\n");
  ASSERT_TRUE(launchEditing(root));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  EXPECT_NE(logText().find("message 5: "), std::string::npos) << "not reported at opening: " << logText();
  EXPECT_NE(logText().find("Scene000.kvo4"), std::string::npos) << logText();

  // The segments are those of the file: the kept sign file still fits, and
  // F11 writes the network beside it.
  press("F12", 3);
  ASSERT_NO_FATAL_FAILURE(pressUntilWritten("F11", "Scene000.kvo1", "F11 wrote no network"));
  ASSERT_NO_FATAL_FAILURE(pressUntilWritten("F9", "Scene000.kvo6", "F9 wrote no objects"));
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");

  // Asked at F11 and at F9, answered no both times: the file is as it was.
  const std::string log = logText();
  std::size_t asked = 0;
  for (std::size_t at = log.find("message 320: "); at != std::string::npos; at = log.find("message 320: ", at + 1))
    ++asked;
  EXPECT_EQ(asked, 2u) << log;
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
  }
  EXPECT_EQ(kvotest::readText(path), signs);
}

// F11 writes the network, sign, street-name and light files as one set.
// In a shared sticky folder where the street-name file belongs to another
// account, the rename that would replace it fails after the others could
// already have gone: F11 says so (message 4) and every old file is there.
// A run killed once the new network is in place, before the others, leaves
// a set no drive reads; the next start finishes it, and its drive shows
// every sign post and street-name plate of the town.
TEST_F(PlanSaveRun, F11ReplacesItsFilesTogetherThroughAFailedRenameAndAKill) {
  const std::vector<std::string> set = {"Scene000.kvo1", "Scene000.kvo4", "Scene000.kvo5", "Scene000.kvo3"};
  std::vector<std::string> old;
  for (const std::string& n : set) old.push_back(kvotest::readText(file(n)));
  const int segments0 = simtest::segmentCount(old[0]);
  const kvo1make::Parsed<kvo1make::SignFile> town0 = kvo1make::parseSignFile(old[1], segments0);
  ASSERT_TRUE(town0.ok()) << town0.refusal.detail;
  const kvo1make::Parsed<kvo1make::StreetNameFile> names0 = kvo1make::parseStreetNameFile(old[2], segments0);
  ASSERT_TRUE(names0.ok()) << names0.refusal.detail;
  ASSERT_FALSE(names0.file.standing.empty());

  // The author works as root of a user namespace that maps only root: the
  // street-name file and the folder belong to accounts it does not have.
  const bool root = ::geteuid() == 0;
  const bool shared = root && kvo::runProcess("unshare", {"--user", "--map-root-user", "true"}) == 0;
  std::printf(shared ? "the street-name file of another account: F11 fails first\n"
                     : "no other account to give the street-name file to: F11 does not fail first\n");
  struct stat folder {};
  ASSERT_EQ(::stat(demo().c_str(), &folder), 0);
  if (shared) {
    ASSERT_EQ(::chown(demo().c_str(), 12346, 12346), 0);
    ASSERT_EQ(::chmod(demo().c_str(), 01777), 0);
    ASSERT_EQ(::chown(file("Scene000.kvo5").c_str(), 12345, 12345), 0);
  }
  presetRunMode(3);
  kvotest::writeText(answers(), "0 1\n");  // F11's question about the dead end: yes
  ASSERT_TRUE(launchEditing(shared));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  ASSERT_NO_FATAL_FAILURE(drawStreet());
  press("F12", 3);
  if (shared) {
    editor.key("F11");
    ASSERT_TRUE(kvotest::waitUntil(
        [&] {
          if (kvotest::saysMessage(logText(), 4, "Scene000.kvo5")) return true;
          sleepFor(0.3);
          return false;
        },
        runEvidence()))
        << "F11 did not say it failed: " << logText();
    frames(3);
    for (std::size_t k = 0; k < set.size(); ++k) EXPECT_EQ(kvotest::readText(file(set[k])), old[k]) << set[k];
    for (const std::string& n : kvo::listDirectory(demo(), "Scene000.kvo*.*")) ADD_FAILURE() << "left behind: " << n;
    ASSERT_EQ(::chown(file("Scene000.kvo5").c_str(), 0, 0), 0);
  }
  // Allowed, F11 writes the set.
  ASSERT_NO_FATAL_FAILURE(pressUntilWritten("F11", "Scene000.kvo1", "F11 wrote no network"));
  ASSERT_EQ(kvotest::killChild(pid), 128 + SIGKILL);
  pid = -1;
  ASSERT_EQ(::chown(demo().c_str(), folder.st_uid, folder.st_gid), 0);
  ASSERT_EQ(::chmod(demo().c_str(), folder.st_mode & 07777), 0);
  std::vector<kvo::FileContent> fresh;
  for (const std::string& n : set) fresh.push_back({file(n), kvotest::readText(file(n))});
  const int segments1 = simtest::segmentCount(fresh[0].bytes);
  ASSERT_GT(segments1, segments0);

  // The old set back; a run replaces it by the new one and is killed once
  // the new network is in place (the old files aside: four renames, then
  // the network's).
  for (std::size_t k = 0; k < set.size(); ++k) kvotest::writeText(file(set[k]), old[k]);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kvotest::RenameScript script{{}, 5};
    kvo::replaceFileSet(fresh, kvotest::scriptedRename(script));
    ::_exit(0);
  }
  ASSERT_EQ(kvotest::waitForExit(child), 128 + SIGKILL);
  ASSERT_EQ(kvotest::readText(file("Scene000.kvo1")), fresh[0].bytes);
  ASSERT_FALSE(kvo::fileExists(file("Scene000.kvo5"))) << "half replaced";

  // The next start finishes the set; its drive shows every post and plate.
  const std::string listed = drive("v~ZNS v~TAS");
  for (const kvo::FileContent& f : fresh) EXPECT_EQ(kvotest::readText(f.path), f.bytes) << f.path;
  for (const std::string& n : kvo::listDirectory(demo(), "Scene000.kvo*.*")) ADD_FAILURE() << "left behind: " << n;
  const std::string log = logText();
  for (const char* fault : {"message 30", "message 41", "names segment"})
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << ": " << log;
  EXPECT_NE(log.find("file set Scene000.kvo1.kvoset: completed"), std::string::npos) << log;
  for (const kvo1make::SignPostRecord& p : town0.file.posts) {
    if (p.g1 == 20) continue;  // hung from a beam: no post of its own
    char name[24];
    std::snprintf(name, sizeof name, "v~ZNS%05d", p.number);
    EXPECT_NE(listed.find(name), std::string::npos) << name << " not in the driven scene";
  }
  for (const kvo1make::StreetNamePlate& p : names0.file.standing) {
    if (p.state == 13 || static_cast<std::int8_t>(p.lead) <= 0) continue;
    char name[24];
    std::snprintf(name, sizeof name, "v~TAS%05d", p.nom);
    EXPECT_NE(listed.find(name), std::string::npos) << name << " not in the driven scene";
  }
}

// F12, F11 and F9 over the demo town as it was opened: every file the
// installation holds comes out of the save as it went in. The terrain
// ("Scene000.ive", which this installation goes without) is made anew from
// the scene by F9, and the traffic lights ("Scene000.kvo3", which the town
// comes without) are made by F12 at the network's junctions: both are the
// save's own, written beside the others.
TEST_F(PlanSaveRun, ASaveWithoutEditsLeavesEveryFileAsItWas) {
  presetRunMode(3);
  kvotest::writeText(answers(), "0 1\n");  // F11: keep the town's dead end
  ASSERT_FALSE(kvo::fileExists(file("Scene000.ive")));
  ASSERT_FALSE(kvo::fileExists(file("Scene000.kvo3")));
  std::vector<std::pair<std::string, std::string>> before;
  for (const std::string& name : kvo::listDirectory(demo(), "*", kvo::ListKind::Files))
    before.emplace_back(name, kvotest::readText(file(name)));
  ASSERT_GT(before.size(), 30u);

  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  press("F12", 3);
  ASSERT_NO_FATAL_FAILURE(pressUntilWritten("F11", "Scene000.kvo1", "F11 wrote no network"));
  // The terrain is the save's last file.
  editor.key("F9");
  ASSERT_TRUE(kvotest::waitUntil(
      [&] {
        if (kvo::fileExists(file("Scene000.ive"))) return true;
        sleepFor(0.5);
        return false;
      },
      runEvidence()))
      << "F9 made no terrain";
  frames(5);
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");

  EXPECT_TRUE(kvo::fileExists(file("Scene000.kvo3")));
  for (const auto& [name, bytes] : before) EXPECT_TRUE(kvotest::readText(file(name)) == bytes) << name;
}

// Houses built by F10 in a zone drawn round a new street: F10 takes the
// three tool bars away, F5 shows them again as they were, and a street
// drawn then gets the lanes (left 2, right 3) and the class (1) that its
// buttons set.
TEST_F(PlanSaveRun, AfterF10F5DrawsAStreetWithItsToolBars) {
  presetRunMode(3);
  // F10: houses in a zone only, yes; F11: keep the free ends, yes; the way
  // out without F9: end anyway, yes.
  kvotest::writeText(answers(), "108 1\n0 1\n321 1\n");
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  ASSERT_NO_FATAL_FAILURE(drawStreet());
  const std::string shown = tmp() + "/bars-shown.png", taken = tmp() + "/bars-taken.png",
                    back = tmp() + "/bars-back.png";
  ASSERT_TRUE(editor.picture(shown));

  // The zone round the new street, then the houses.
  press("F12", 3);
  press("F10", 3);
  PlanView at;
  ASSERT_TRUE(editor.size(at.w, at.h));
  editor.keys("mousemove --window " + editor.id() + " " + std::to_string(at.x(-320)) + " " +
              std::to_string(at.y(485)) + " mousedown 1 sleep 0.3 mousemove --window " + editor.id() + " " +
              std::to_string(at.x(0)) + " " + std::to_string(at.y(460)) + " sleep 0.3 mousemove --window " +
              editor.id() + " " + std::to_string(at.x(320)) + " " + std::to_string(at.y(435)) +
              " sleep 0.3 mouseup 1");
  frames(3);
  press("F10", 5);
  ASSERT_TRUE(editor.picture(taken));
  EXPECT_GT(barsDiffer(shown, taken), 0.05) << "F10 left the tool bars";

  press("F5", 5);
  ASSERT_TRUE(editor.picture(back));
  EXPECT_LT(barsDiffer(shown, back), 0.01) << "F5 did not bring the tool bars back";
  if (const char* dir = std::getenv("KVO_TEST_SHOTS")) kvo::copyFile(back, std::string(dir) + "/bars-back.png");

  // Left 2, right 3, class 1; a street between the main street and the new one.
  clickButton(5, 300);
  clickButton(891, 200);
  clickButton(300, 45);
  const std::size_t drawn = loggedPieces().size();
  click(at.x(-200), at.y(430));
  click(at.x(200), at.y(430));
  editor.keys("mousemove --window " + editor.id() + " " + std::to_string(at.x(200)) + " " +
              std::to_string(at.y(430)) + " click 3");
  ASSERT_TRUE(kvotest::waitUntil(
      [&] {
        if (loggedPieces().size() > drawn) return true;
        sleepFor(0.3);
        return false;
      },
      runEvidence(), kvotest::Limits{30, 60}))
      << "no street drawn after F5";
  press("F5");
  press("F12", 3);
  ASSERT_NO_FATAL_FAILURE(pressUntilWritten("F11", "Scene000.kvo1", "F11 wrote no network"));
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");

  // The segments along y 430: lanes right (t1st) 3, left (t2st) 2, class 1.
  const std::vector<kvo1make::NetworkSegment> segments =
      simtest::networkSegments(kvotest::readText(file("Scene000.kvo1")));
  int found = 0;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const kvo1make::NetworkSegment& seg = segments[k];
    if (std::abs(seg.y1 - 430) > 15 || std::abs(seg.y2 - 430) > 15) continue;
    ++found;
    EXPECT_EQ(int{seg.lanes}, 3) << "segment " << k + 1;
    EXPECT_EQ(int{seg.t2}, 2) << "segment " << k + 1;
    EXPECT_EQ(int{seg.t3}, 1) << "segment " << k + 1;
  }
  EXPECT_GE(found, 1) << "the street drawn after F5 is not in the network";
}

}  // namespace
