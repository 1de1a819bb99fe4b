// An author edits the demo town as a user does: run mode 3 in the
// parameters, _kvo01con 1 on the installation, in the editor's window with
// the mouse and keys its help names. A street is drawn north of the town and
// joined to it at both ends, the start positions are replaced by one beside
// the new street, F12 prepares the network, F10 lines the new street with
// houses inside a zone drawn round it, F8 plants their trees and roadside
// objects, F11 and F9 save; pictures of the plan and of the rebuilt town;
// Esc twice ends the run with code 0. A driving run then starts beside the
// new street.
//
// The plan point under a window pixel is taken from the editor's own
// drawing log: the first street's corners, clicked at pixels guessed from
// the scene's size, give the view's scale and place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>

#include "program_util.h"

namespace {

using kvotest::sleepFor;

struct Segment {
  float x1, y1, x2, y2;
};

// The segments of a network file.
std::vector<Segment> readSegments(const std::string& bytes) {
  kvo::ByteReader r(bytes);
  r.skip(24);
  const std::int32_t n = r.i32();
  r.skip(8);
  std::vector<Segment> out;
  for (std::int32_t i = 0; i < n && r.ok(); ++i) {
    Segment s{r.f32(), r.f32(), r.f32(), r.f32()};
    r.skip(7);
    if (r.ok()) out.push_back(s);
  }
  return out;
}

double distanceTo(const Segment& s, double x, double y) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - s.x1) * dx + (y - s.y1) * dy) / len2 : 0;
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(s.x1 + t * dx - x, s.y1 + t * dy - y);
}

class PlanEditRun : public simtest::WindowDrive {
 protected:
  PlanEditRun() : WindowDrive(true, "1280x1024") {}

  // The view's plan-to-pixel mapping (window pixels, y down).
  struct Mapping {
    double sx, ox, sy, oy;
    int px(double x) const { return static_cast<int>(std::lround((x - ox) / sx)); }
    int py(double y) const { return static_cast<int>(std::lround((y - oy) / sy)); }
  };

  void click(const std::string& id, int x, int y, int button = 1) {
    editor.keys("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click " +
                std::to_string(button));
    sleepFor(0.3);
  }

  // Drags with the left button from one pixel to another.
  void drag(const std::string& id, int x1, int y1, int x2, int y2) {
    editor.keys("mousemove --window " + id + " " + std::to_string(x1) + " " + std::to_string(y1) +
                " mousedown 1 sleep 0.3 mousemove --window " + id + " " + std::to_string((x1 + x2) / 2) + " " +
                std::to_string((y1 + y2) / 2) + " sleep 0.3 mousemove --window " + id + " " + std::to_string(x2) +
                " " + std::to_string(y2) + " sleep 0.3 mouseup 1");
    sleepFor(0.3);
  }

  kvotest::XWindow editor;
};

// The entries of a building file that are present (state 1).
int presentBuildings(const std::string& bytes) {
  kvo::ByteReader r(bytes);
  r.skip(20);
  const std::int32_t last = r.i32();
  int present = 0;
  for (std::int32_t k = 0; k <= last && r.ok(); ++k) {
    kvo::ByteReader e = r.sub(24);
    if (e.ok() && e.u8At(5) == 1) ++present;
  }
  return present;
}

TEST_F(PlanEditRun, AStreetDrawnAndSavedIsDrivenOn) {
  presetRunMode(3);
  const std::string before = kvotest::readText(file("Scene000.kvo1"));
  // The first F10 asks whether to keep to a zone: yes; F11 whether to keep
  // the town's dead end: yes.
  kvotest::writeText(answers(), "108 1\n0 1\n");
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  // The main window and the editor's, which is made last.
  ASSERT_TRUE(editor.findNewest("_kvo01con", 2, runEvidence())) << "no editor window";
  editor.keys("windowraise " + editor.id());
  int w = 0, h = 0;
  ASSERT_TRUE(editor.size(w, h));
  ASSERT_TRUE(waitForPicture(editor, tmp() + "/wait.png", 0.2)) << "the plan never showed";

  // The demo scene is 700 x 500 each way from its centre; the editor's home
  // view spans 525 x the window's aspect each way from the middle, 3 to 4.
  // The tool bars stand at the window's sides and bottom: the new street
  // runs along the north rim, clear of them.
  const double r = 525.0 * w / h;
  const Mapping guess{2 * r / w, -r, -1.5 * r / h, 0.75 * r};
  // A key sent while the window is still new may not reach the editor: one
  // that does nothing goes first, and without a logged street the drawing
  // mode is switched again.
  editor.key(kIdleKey);
  sleepFor(1);
  const std::vector<std::vector<double>> pieces = drawUntilLogged([&] {
    editor.key("F5");
    click(editor.id(), guess.px(-300), guess.py(460));
    click(editor.id(), guess.px(300), guess.py(460));
    click(editor.id(), guess.px(300), guess.py(460), 3);
  });
  ASSERT_FALSE(pieces.empty()) << "the editor logged no street";
  const std::vector<double>& first = pieces.front();
  Mapping m;
  m.sx = (first[2] - first[0]) / (guess.px(300) - guess.px(-300));
  m.ox = first[0] - m.sx * guess.px(-300);
  m.sy = m.sx * guess.sy / guess.sx;
  m.oy = first[1] - m.sy * guess.py(460);
  // Joined to the town at both ends: from the main street's corners up to
  // the new street's ends.
  click(editor.id(), m.px(-300), m.py(400));
  click(editor.id(), m.px(first[0]), m.py(first[1]));
  click(editor.id(), m.px(first[0]), m.py(first[1]), 3);
  click(editor.id(), m.px(300), m.py(400));
  click(editor.id(), m.px(first[2]), m.py(first[3]));
  click(editor.id(), m.px(first[2]), m.py(first[3]), 3);
  editor.key("F5");
  // The start positions: the old ones removed, one beside the new street.
  const double startX = first[0] + 0.3 * (first[2] - first[0]), startY = first[1] + 4;
  editor.key("F7");
  editor.key("Delete");
  click(editor.id(), m.px(startX), m.py(startY));
  editor.key("F7");

  // Prepare the network; F10 asks whether to keep to a zone (answered
  // yes), the zone is dragged round the new street, and the next F10 lines
  // it with houses; F8 plants lawns and trees round every building and sets
  // roadside objects between neighbours.
  const std::string housesBefore = kvotest::readText(file("Scene000.kvo2"));
  const std::string lawnsBefore = kvotest::readText(file("Scene000.g01"));
  editor.key("F12");
  sleepFor(0.5);
  editor.key("F10");
  sleepFor(0.5);
  drag(editor.id(), m.px(first[0] - 20), m.py(first[1] - 25), m.px(first[2] + 20), m.py(first[1] + 25));
  editor.key("F10");
  sleepFor(0.5);
  editor.key("F8");
  ASSERT_TRUE(waitForChange("Scene000.g01", lawnsBefore)) << "F8 wrote no lawns";
  EXPECT_FALSE(kvo::fileExists(file("Scene000.x04"))) << "F10 uses the zone up";
  const std::string plan = tmp() + "/edit-plan.png";
  editor.picture(plan);

  // Write the network, save the scene: the primary master writes the start
  // position it is sent.
  const std::string startBefore = kvotest::readText(file("Scene000.kvo0"));
  editor.key("F11");
  sleepFor(0.5);
  editor.key("F9");
  ASSERT_TRUE(kvotest::waitUntil(
      [&] {
        const std::string now = kvotest::readText(file("Scene000.kvo0"));
        if (now.size() == 16 && now != startBefore) return true;
        sleepFor(0.5);
        return false;
      },
      runEvidence()))
      << "the start position was not saved";
  const std::string network = kvotest::readText(file("Scene000.kvo1"));
  EXPECT_NE(network, before);
  const std::vector<Segment> segments = readSegments(network);
  EXPECT_GE(segments.size(), readSegments(before).size() + 3) << "the new street and its two joins";
  const std::string startBytes = kvotest::readText(file("Scene000.kvo0"));
  kvo::ByteReader startFile(startBytes);
  const float sx = startFile.f32(), sy = startFile.f32();
  double nearest = std::numeric_limits<double>::max();
  for (const Segment& s : segments) nearest = std::min(nearest, distanceTo(s, sx, sy));
  double toNew = std::numeric_limits<double>::max();
  for (const Segment& s : segments)
    if (s.y1 > 420 && s.y2 > 420) toNew = std::min(toNew, distanceTo(s, sx, sy));
  EXPECT_LT(toNew, 10.0) << "start " << sx << " " << sy;
  EXPECT_DOUBLE_EQ(toNew, nearest);
  EXPECT_GT(presentBuildings(kvotest::readText(file("Scene000.kvo2"))), presentBuildings(housesBefore))
      << "F10 placed no house by the new street";

  // The rebuilt town in the main window, the plan in the editor's.
  kvotest::XWindow town;
  ASSERT_TRUE(town.findNewest("_kvo01con", 2, runEvidence(), editor.id()));
  // Both windows stand at the screen's corner: the town's is raised for its
  // picture, taken once it shows more than its black backdrop.
  town.keys("windowraise " + town.id());
  const std::string rebuilt = tmp() + "/edit-town.png";
  EXPECT_TRUE(waitForPicture(town, rebuilt)) << "the rebuilt town never showed";
  EXPECT_GT(kvotest::readText(plan).size(), 10000u) << "plan screenshot";
  if (const char* dir = std::getenv("KVO_TEST_SHOTS")) {
    kvo::copyFile(plan, std::string(dir) + "/edit-plan.png");
    kvo::copyFile(rebuilt, std::string(dir) + "/edit-town.png");
  }
  // The focus goes back to the editor's window: a key that does nothing
  // first, as at the start.
  editor.key(kIdleKey);
  sleepFor(1);
  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");

  // The next driving run starts beside the new street.
  presetRunMode(1);
  ASSERT_TRUE(start("_kvo01con", tmp() + "/drive.txt"));
  const std::string drive = tmp() + "/edit-drive.png";
  EXPECT_TRUE(waitForPicture(window, drive)) << "the driving run never showed the town";
  // From the cabin (2), down the new street between its houses and trees;
  // a key that does nothing goes first, as the window is new.
  window.key(kIdleKey);
  sleepFor(1);
  window.key("2");
  sleepFor(3);
  window.picture(drive);
  if (const char* dir = std::getenv("KVO_TEST_SHOTS")) kvo::copyFile(drive, std::string(dir) + "/edit-drive.png");
  EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/drive.txt");
}

}  // namespace
