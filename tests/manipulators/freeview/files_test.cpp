// The free view's files: speed units, the saved pose and the version in the
// help display.
#include <osg/Group>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <hud/VornHUD.h>
#include <kvo/lines.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/HelpBackdrop.h>

#include "freeview_fixture.h"
#include "help_page_check.h"

namespace {

using GEA = osgGA::GUIEventAdapter;

struct BaseFileCase {
  const char* name;
  const char* text;  // null: no file
  double expected;
};

class FreeViewBaseFiles : public FreeViewTest, public ::testing::WithParamInterface<BaseFileCase> {};

TEST_P(FreeViewBaseFiles, EveryConstructorReadsBothUnits) {
  const BaseFileCase& c = GetParam();
  FreeViewShared::instance().baseMove = 9.0;  // left by an earlier view
  if (c.text) {
    write("basemove.txt", c.text);
    write("baselift.txt", c.text);
  }
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(2);
  EXPECT_DOUBLE_EQ(FreeViewShared::instance().baseMove, c.expected);
  EXPECT_DOUBLE_EQ(FreeViewShared::instance().baseLift, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreeViewBaseFiles,
    ::testing::Values(BaseFileCase{"Missing", nullptr, 1.0}, BaseFileCase{"Empty", "", 1.0},
                      BaseFileCase{"Number", "2.5\n", 2.5}, BaseFileCase{"Padded", "  4 \r\n7\n", 4.0},
                      BaseFileCase{"Exponent", "1e-3", 0.001},
                      // Not finite and positive: 1 is kept ('x' divides by it).
                      BaseFileCase{"Zero", "0\n", 1.0}, BaseFileCase{"Negative", "-3\n", 1.0},
                      BaseFileCase{"Text", "fast\n", 1.0}, BaseFileCase{"NotANumber", "nan\n", 1.0},
                      BaseFileCase{"Infinite", "inf\n", 1.0}, BaseFileCase{"Overflow", "1e999\n", 1.0}),
    [](const ::testing::TestParamInfo<BaseFileCase>& info) { return std::string(info.param.name); });

struct CameraPosCase {
  const char* name;
  const char* text;  // null: no file
  osg::Vec3d eye, centre;
  bool read;  // false: the earlier home stays, still computed automatically
};

class FreeViewCameraPos : public FreeViewTest, public ::testing::WithParamInterface<CameraPosCase> {};

TEST_P(FreeViewCameraPos, ModeOneTakesItsHomeFromTheFile) {
  const CameraPosCase& c = GetParam();
  if (c.text) write("camerapos.txt", c.text);
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(1);
  const osg::Vec3d oldEye(7, 7, 7), oldCentre(8, 8, 8), up(0, 0, 1);
  view->setHomePosition(oldEye, oldCentre, up, true);
  view->setNode(new osg::Group);  // computes the home
  osg::Vec3d eye, centre, u;
  view->getHomePosition(eye, centre, u);
  EXPECT_EQ(eye, c.read ? c.eye : oldEye);
  EXPECT_EQ(centre, c.read ? c.centre : oldCentre);
  EXPECT_EQ(u, up);
  EXPECT_EQ(view->getAutoComputeHomePosition(), !c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreeViewCameraPos,
    ::testing::Values(
        CameraPosCase{"Missing", nullptr, {0, 0, 0}, {1, 0, 0}, true},
        CameraPosCase{"Six", "10\n20\n30\n0\n1\n0\n", {10, 20, 30}, {10, 21, 30}, true},
        // The numbers pass through single precision.
        CameraPosCase{"Single", "0.1\n-2\n3\r\n0.5\n0\n0", {0.1f, -2, 3}, {static_cast<double>(0.1f) + 0.5, -2, 3}, true},
        CameraPosCase{"Five", "1\n2\n3\n4\n5\n", {}, {}, false},
        CameraPosCase{"Empty", "", {}, {}, false},
        CameraPosCase{"NotANumber", "1\nnan\n3\n0\n1\n0\n", {}, {}, false},
        CameraPosCase{"TooLargeForSingle", "1\n2\n1e39\n0\n1\n0\n", {}, {}, false},
        CameraPosCase{"InfiniteDirection", "1\n2\n3\n0\n-inf\n0\n", {}, {}, false}),
    [](const ::testing::TestParamInfo<CameraPosCase>& info) { return std::string(info.param.name); });

std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(std::strtod(line.c_str(), nullptr));
  return out;
}

TEST_F(FreeViewTest, RSavesThePoseWholeAndHomeReturnsToIt) {
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(2);
  view->computePosition(osg::Vec3d(1.5, -2.25, 3), osg::Vec3d(1.5 + 0.6, -2.25 + 0.8, 3), osg::Vec3d(0, 0, 1));
  press(*view, 'a');
  press(*view, GEA::KEY_Right);
  frame(*view, 0.0);
  frame(*view, 0.2);  // a tilt that is not saved
  ASSERT_NEAR(view->getPitch(), 0.1, 1e-12);
  // The old file shares its data with another name: a file replaced whole
  // leaves that data alone, one written in place would change it.
  write("kept.txt", "old\n");
  std::filesystem::create_hard_link(file("kept.txt"), file("camerapos.txt"));
  EXPECT_TRUE(press(*view, 'r'));

  // Eye, then the level look direction; no temporary file is left.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"camerapos.txt", "kept.txt"}));
  EXPECT_EQ(kvotest::readText(file("kept.txt")), "old\n");
  const std::string text = kvotest::readText(file("camerapos.txt"));
  const std::vector<double> v = numbers(text);
  ASSERT_EQ(v.size(), 6u) << text;
  const double expected[6] = {1.5, -2.25, 3, 0.6, 0.8, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], expected[i], 1e-6) << i;
  EXPECT_EQ(text.substr(0, 9), "1.500000\n");
  EXPECT_FALSE(view->getAutoComputeHomePosition());

  // Flown elsewhere, home comes back to the saved eye and direction; the
  // tilt stays as it is.
  view->computePosition(osg::Vec3d(100, 100, 100), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
  osg::ref_ptr<GEA> ea = frameEvent(1.0);
  ea->setInputRange(0, 0, 800, 600);
  view->home(*ea, actions_);
  EXPECT_NEAR((view->getEye() - osg::Vec3d(1.5, -2.25, 3)).length(), 0.0, 1e-9);
  const osg::Vec3d lv = view->getRotation() * osg::Vec3d(0, 0, -1);
  EXPECT_NEAR((lv - osg::Vec3d(0.6, 0.8, 0)).length(), 0.0, 1e-9);
  EXPECT_EQ(view->getVelocity(), 0.0);
  EXPECT_TRUE(actions_.warped);
  EXPECT_FLOAT_EQ(actions_.warpX, 400.f);
  EXPECT_FLOAT_EQ(actions_.warpY, 300.f);

  // A mode-1 view takes the saved pose as its home.
  osg::ref_ptr<KVO_vm_MAN> reader = new KVO_vm_MAN(1);
  reader->setNode(new osg::Group);
  osg::Vec3d eye, centre, up;
  reader->getHomePosition(eye, centre, up);
  EXPECT_NEAR((eye - osg::Vec3d(1.5, -2.25, 3)).length(), 0.0, 1e-6);
  EXPECT_NEAR((centre - eye - osg::Vec3d(0.6, 0.8, 0)).length(), 0.0, 1e-6);
}

// A pose that cannot be saved is said with its message; the home and the
// folder stay as they were.
TEST_F(FreeViewTest, RSaysWhenTheFileCannotBeWritten) {
  std::vector<TukSysClass::Box> boxes;
  TukSysClass::setPresenter([&boxes](const TukSysClass::Box& box) {
    boxes.push_back(box);
    return 0;
  });
  std::filesystem::create_directory(file("camerapos.txt"));
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(2);
  view->setHomePosition(osg::Vec3d(7, 7, 7), osg::Vec3d(8, 8, 8), osg::Vec3d(0, 0, 1), true);
  view->computePosition(osg::Vec3d(1, 2, 3), osg::Vec3d(1, 3, 3), osg::Vec3d(0, 0, 1));
  EXPECT_TRUE(press(*view, 'r'));
  osg::Vec3d eye, centre, up;
  view->getHomePosition(eye, centre, up);
  EXPECT_EQ(eye, osg::Vec3d(7, 7, 7));
  EXPECT_TRUE(view->getAutoComputeHomePosition());
  EXPECT_TRUE(std::filesystem::is_directory(file("camerapos.txt")));
  std::size_t entries = 0;  // the folder in the file's place, no temporary file
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().extension() != ".log") ++entries;  // the process's log holds the message
  EXPECT_EQ(entries, 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].number, 4);
  EXPECT_NE(boxes[0].text.find("camerapos.txt"), std::string::npos) << boxes[0].text;

  // A file that cannot even be made (the working folder is gone): message 3.
  boxes.clear();
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove(here / "gone");
  EXPECT_TRUE(press(*view, 'r'));
  std::filesystem::current_path(here);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].number, 3);
  view->getHomePosition(eye, centre, up);
  EXPECT_EQ(eye, osg::Vec3d(7, 7, 7));
  TukSysClass::setPresenter({});
}

std::string textOf(VornHUD* hud, const std::string& name) {
  osgText::Text* t = hud->getText(name);
  return t ? t->getText().createUTF8EncodedString() : "<none>";
}

TEST_F(FreeViewTest, F1TogglesTheHelpWithTheVersionOverTheSharedBackdrop) {
  write("__vernum.dat", "2.4.17 от 01.12.2026\nsecond line\n");
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(2);
  view->setNode(scene.get());
  EXPECT_TRUE(press(*view, GEA::KEY_F1));

  VornHUD* hud = view->getHUD();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->getName(), "hudvm");
  EXPECT_TRUE(hud->isVisible());
  EXPECT_TRUE(scene->containsNode(hud));
  ASSERT_TRUE(HelpBackdrop::instance().exists());
  EXPECT_TRUE(hud->containsNode(HelpBackdrop::instance().get()));
  // Inset by 10 in the display's 1024 x 768.
  const osg::BoundingBox box = HelpBackdrop::instance().get()->getBoundingBox();
  EXPECT_FLOAT_EQ(box.xMin(), 10.f);
  EXPECT_FLOAT_EQ(box.yMin(), 10.f);
  EXPECT_FLOAT_EQ(box.xMax(), 1014.f);
  EXPECT_FLOAT_EQ(box.yMax(), 758.f);
  EXPECT_EQ(textOf(hud, "hlp01"), "а - вкл/выкл управления от мышки");
  EXPECT_EQ(textOf(hud, "hlp15"), "2 - переход к режиму вождения");
  EXPECT_EQ(textOf(hud, "hlp18"), "2.4.17 от 01.12.2026\n");
  EXPECT_FLOAT_EQ(hud->getText("hlp18")->getPosition().y(), 730.f - 20.f * 14);
  EXPECT_EQ(textOf(hud, "hlp11"), "<none>");
  EXPECT_TRUE(FreeViewShared::instance().helpShown);
  // Yellow and white lines on the dark backdrop, the blue and red version
  // block on its light plate.
  std::vector<std::string> names;
  for (int n = 1; n <= 18; ++n) names.push_back((n < 10 ? "hlp0" : "hlp") + std::to_string(n));
  helpcheck::expectReadable(hud, names);
  ASSERT_NE(HelpBackdrop::instance().plate(), nullptr);

  // Off again: the backdrop goes, every help name is blank.
  EXPECT_TRUE(press(*view, GEA::KEY_F1));
  EXPECT_FALSE(hud->containsNode(HelpBackdrop::instance().get()));
  EXPECT_EQ(HelpBackdrop::instance().plate(), nullptr);
  for (const char* name : {"hlp01", "hlp11", "hlp18"}) EXPECT_EQ(textOf(hud, name), " ") << name;
  EXPECT_FALSE(FreeViewShared::instance().helpShown);

  // The shown flag and the backdrop are the library's: another view with
  // the same display turns the help on, without a version file now.
  std::filesystem::remove(file("__vernum.dat"));
  osg::ref_ptr<KVO_vm_MAN> other = new KVO_vm_MAN(2);
  other->setHUD(hud);
  press(*other, GEA::KEY_F1);
  EXPECT_TRUE(FreeViewShared::instance().helpShown);
  EXPECT_EQ(textOf(hud, "hlp18"), "Номер версии неизвестен");
  EXPECT_EQ(scene->getNumChildren(), 1u);
}

}  // namespace
