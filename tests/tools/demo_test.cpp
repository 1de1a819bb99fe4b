#include <gtest/gtest.h>

#include <algorithm>

#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <kvo/display.h>
#include <kvo/files.h>
#include <kvo/process.h>
#include "DemoWriter.h"
#include "test_util.h"

using kvotest::WorkFolder;
using kvotest::readText;
using kvotest::writeText;

namespace {

TEST(DemoInstallation, HoldsWhatASingleMasterReadsAndItsFilesLoad) {
  WorkFolder dir;
  const std::string demo = dir / "demo";
  ASSERT_EQ(kvo::runProcess(KVO_MAKE_DEMO, {demo}), 0);

  EXPECT_EQ(readText(demo + "/__monitor.txt"), "1\n0\n0\n");
  const std::string pcluster = readText(demo + "/pcluster.txt");
  EXPECT_EQ(std::count(pcluster.begin(), pcluster.end(), '\n'), 10);
  const std::string kwb09 = readText(demo + "/kwb09.out");
  ASSERT_EQ(kwb09.size(), 20u);
  EXPECT_EQ(static_cast<unsigned char>(kwb09[16]) | static_cast<unsigned char>(kwb09[17]) << 8,
            31248);
  EXPECT_EQ(kwb09[12], 3);  // pedestrian level: pedestrians walk
  for (const char* f : {"_iconfig.txt", "kwb01.exe", "kwb02.exe", "kwb03.exe", "vibor.exe",
                        "carsettings.txt", "drive_c/sys_pemo/calib5us.out",
                        "drive_c/sys_pemo/calibkpp.out", "_kvo_font/arialcyr.ttf"})
    EXPECT_TRUE(kvo::fileExists(demo + "/" + f)) << f;
  for (const char* d : {"_kvo_data", "_kvo_texu", "_kvo_shad/day", "_kvo_shad/night", "_kvo_snd",
                        "_kvo_font", "vornData/vornCarData/usercars"})
    EXPECT_TRUE(kvo::isDirectory(demo + "/" + d)) << d;

  // images under the dds synonym and the models read back
  kvo::registerImageAliases();
  osg::ref_ptr<osg::Image> atlas =
      osgDB::readImageFile(demo + "/drive_d/dat_qvkvo/kvo_dat05/1/_1btm00.dnz");
  ASSERT_TRUE(atlas.valid());
  EXPECT_EQ(atlas->s(), 4096);  // the places of the grid's facade atlas
  // the prebuilt scene-group models the world requires, and the sky's files
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14}) {
    const std::string model = demo + "/_kvo_data/_vgr_0" + (n < 10 ? "0" : "") +
                              std::to_string(n) + ".ive";
    EXPECT_TRUE(osgDB::readRefNodeFile(model).valid()) << model;
  }
  osg::ref_ptr<osg::Image> clouds = osgDB::readImageFile(demo + "/_kvo_texu/clouds.tga");
  ASSERT_TRUE(clouds.valid());
  EXPECT_EQ(clouds->s(), 256);
  for (const char* f : {"_kvo_shad/skydome.vert", "_kvo_shad/skydome.frag", "_kvo_shad/day/biped.vert",
                        "_kvo_shad/day/biped.frag", "_kvo_shad/night/biped.vert", "_kvo_shad/night/biped.frag"})
    EXPECT_TRUE(kvo::fileExists(demo + "/" + f)) << f;

  // the pedestrians: three kinds, and the crowd's murmur of some seconds
  EXPECT_EQ(kvo::listDirectory(demo + "/drive_d/dat_qvkvo/kvo_dat02").size(), 3u);
  EXPECT_GT(readText(demo + "/_kvo_snd/crowd2.wav").size(), 44u + 2 * 22050 * 4);

  // the figure ground: its place, plate, gate leaves and sounds; no arc
  // models, which a town run would draw off the ground (its arcs are the
  // scene model's)
  EXPECT_EQ(readText(demo + "/_figdrxy.txt"), "0\n-440\n-200\n");
  for (const char* g : {"base", "_fg0", "_fg3", "_bg0", "_bg3"}) {
    const std::string model = demo + "/_kvo_data/fd01" + g + ".ive";
    EXPECT_TRUE(osgDB::readRefNodeFile(model).valid()) << model;
  }
  EXPECT_TRUE(kvo::listDirectory(demo + "/_kvo_data/duga", "*.ive").empty());
  for (const char* f : {"chpok01", "skrip01", "fdshtraf", "FlagDown1", "FlagDown2", "sbit_flag"})
    EXPECT_TRUE(kvo::fileExists(demo + "/vornData/carSounds/" + f + ".wav")) << f;

  // the island, centred where the island scene scales it about its centre:
  // the helicopter's pad then lies at (-5049, -1982, 141)
  osg::ref_ptr<osg::Node> island = osgDB::readRefNodeFile(demo + "/_kvo_dds/_-_03/water_island_ive_dds/master.ive");
  ASSERT_TRUE(island.valid());
  EXPECT_LT(island->getBound().center().length(), 1e-3);
  osg::ref_ptr<osgUtil::LineSegmentIntersector> down = new osgUtil::LineSegmentIntersector(
      osg::Vec3(-5049, -1982, 1000) / 1.4f, osg::Vec3(-5049, -1982, -1000) / 1.4f);
  osgUtil::IntersectionVisitor iv(down.get());
  island->accept(iv);
  ASSERT_TRUE(down->containsIntersections());
  EXPECT_NEAR(down->getFirstIntersection().getWorldIntersectPoint().z() * 1.4, 141.0, 0.05);
  // The island scene's three sites (the bureau, the truck base and the
  // truck ground) stand at height 70 on level ground, their corners too.
  auto groundAt = [&](float x, float y) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(osg::Vec3(x, y, 1000), osg::Vec3(x, y, -1000));
    osgUtil::IntersectionVisitor visit(ray.get());
    island->accept(visit);
    return ray->containsIntersections() ? ray->getFirstIntersection().getWorldIntersectPoint().z() * 1.4 : -1e9;
  };
  for (const osg::Vec2& site : {osg::Vec2(-5668, 2487), osg::Vec2(-5644, 2518), osg::Vec2(-5612, 2561)})
    for (float dx : {-22.f, 0.f, 22.f})
      for (float dy : {-18.f, 0.f, 18.f})
        EXPECT_NEAR(groundAt(site.x() + dx, site.y() + dy), 70.0, 0.1) << site.x() + dx << " " << site.y() + dy;
  // the helicopter's parts as the island scene reads them; the rotors turn
  // about their own centres, so the main rotor's is on the mast
  for (const char* f : {"body_out", "vint", "rudder", "body_int", "vint1a", "vint1b", "rudd1a", "rudd1b",
                        "vintcone", "ind2-text", "ind2-step", "globe", "nurs"})
    EXPECT_TRUE(osgDB::readRefNodeFile(demo + "/_kvo_data/_hcop_01/" + f + ".ive").valid()) << f;
  osg::ref_ptr<osg::Node> rotor = osgDB::readRefNodeFile(demo + "/_kvo_data/_hcop_01/vint.ive");
  ASSERT_TRUE(rotor.valid());
  EXPECT_NEAR(rotor->getBound().center().x(), 0, 1e-4);
  EXPECT_NEAR(rotor->getBound().center().y(), 0, 1e-4);
  for (const char* f : {"shut_nurs", "hc_start_engine", "hc_work_engine", "explosion"})
    EXPECT_GT(readText(demo + "/_kvo_data/_hcop_01/" + f + ".wav").size(), 44u) << f;
  EXPECT_TRUE(kvo::fileExists(demo + "/____hcop.txt"));
  EXPECT_TRUE(kvo::fileExists(demo + "/____ahcop.txt"));

  // the dialog stand-ins answer as the simulator expects
  kvo::ProcessOptions in;
  in.workDir = demo;
  EXPECT_EQ(kvo::runProcess(demo + "/vibor.exe", {}, in), 0);
  EXPECT_EQ(readText(demo + "/_vibor.out"), "1\n");
  EXPECT_EQ(kvo::runProcess(demo + "/kwb01.exe", {}, in), 0);
}

// The terrain step changes into the root and writes there: a root given
// relative to the caller's folder must not be taken again from inside it.
TEST(DemoInstallation, ARelativeFolderIsTakenFromTheCallersFolderOnce) {
  WorkFolder dir;
  ASSERT_TRUE(dir.enter());
  demo::DemoWriter w("run/demo");
  EXPECT_EQ(w.root().front(), '/');
  {
    demo::InFolder here(w.root());
    ASSERT_TRUE(here.ok());
    w.text("Scene000.ter", "1\n");
  }
  EXPECT_EQ(dir.read("run/demo/Scene000.ter"), "1\n");
  EXPECT_FALSE(dir.has("run/demo/run/demo/Scene000.ter"));
}

// An installation already there (a trainee journal's keys, the
// instructor's settings) is never written over: the generator refuses a
// folder that is not empty, or no folder, and changes nothing in it.
TEST(DemoInstallation, AFolderThatHoldsFilesIsNeverWrittenOver) {
  WorkFolder dir;
  const std::string demo = dir / "demo";
  kvo::makeDirs(demo);
  writeText(demo + "/db1.out", "Петров Пётр\n");
  writeText(demo + "/tkrmode4.out", "1\n");
  EXPECT_EQ(kvo::runProcess(KVO_MAKE_DEMO, {demo}), 2);
  EXPECT_EQ(readText(demo + "/db1.out"), "Петров Пётр\n");
  EXPECT_EQ(readText(demo + "/tkrmode4.out"), "1\n");
  EXPECT_EQ(kvo::listDirectory(demo).size(), 2u);
  writeText(dir / "file", "x");
  EXPECT_EQ(kvo::runProcess(KVO_MAKE_DEMO, {dir / "file"}), 2);
  EXPECT_EQ(readText(dir / "file"), "x");
}

TEST(Display, MonitorSizeWithoutADisplayIs1024By768) {
  const char* saved = std::getenv("DISPLAY");
  const std::string keep = saved ? saved : "";
  ::unsetenv("DISPLAY");
  int w = 0, h = 0;
  kvo::monitorSize(w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  if (saved) ::setenv("DISPLAY", keep.c_str(), 1);
}

}  // namespace
