/*
 * Builds what the training area tests read: short sounds, box models and a position file on disk,
 * and a figure ground in memory. The disk paths are relative, so a test must enter its own folder
 * before it calls the writers. FigureGround hangs its transforms under nodes, which keeps them
 * alive as long as the fixture.
 */
#include "area_fixture.h"

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <cstdint>
#include <filesystem>

#include "test_util.h"
#include "wave_match.h"

namespace areatest {

namespace {

void writeTone(const std::string& path) { kvotest::writeText(path, kvotest::pcmWave(8000, kvotest::squareTone(4000))); }

// Comes back with no reference held, so the caller must put it in a ref_ptr or under a parent at
// once.
osg::Geode* box(float x, float y) {
  osg::Geode* g = new osg::Geode;
  g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(x, y, 0.5f), 0.2f)));
  return g;
}

}  // namespace

void writeAreaSounds(bool withSbit) {
  std::filesystem::create_directories("vornData/carSounds");
  for (const char* name : {"chpok01", "skrip01", "fdshtraf", "FlagDown1", "FlagDown2"})
    writeTone(std::string("vornData/carSounds/") + name + ".wav");
  if (withSbit) writeTone("vornData/carSounds/sbit_flag.wav");
}

void writeModel(const std::string& path, float x, float y) {
  const std::string dir = osgDB::getFilePath(path);
  if (!dir.empty()) std::filesystem::create_directories(dir);
  osg::ref_ptr<osg::Node> n = box(x, y);
  // ASSERT_TRUE leaves only this function; the calling test is marked failed but runs on.
  ASSERT_TRUE(osgDB::writeNodeFile(*n, path)) << path;
}

osg::ref_ptr<osg::Group> boxes(int n) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  for (int i = 0; i < n; ++i) g->addChild(box(static_cast<float>(i), 2.0f * i));
  return g;
}

void writePositionFile(float x, float y) {
  // The casts cut fractions off, so 100.9 would be written as 100.
  kvotest::writeText("_figdrxy.txt", "1\n" + std::to_string(static_cast<int>(x)) + "\n" +
                                         std::to_string(static_cast<int>(y)) + "\n");
}

FigureGround::FigureGround() : make(new Kvo1MakeClass), nodes(new osg::Group) {
  Kvo1MakeClass& m = *make;
  auto transform = [this]() {
    osg::MatrixTransform* t = new osg::MatrixTransform;
    nodes->addChild(t);
    return t;
  };
  m.xFD = 100;
  m.yFD = 50;
  for (int i = 0; i < 4; ++i) {
    // Cones stand at x 0, -8, -16 and -24.
    m.zmei_x[i] = -8.0f * i;
    m.zmei_y[i] = 0;
    m.zmei_f[i] = 0;
    m.zmei_t[i] = transform();
  }
  m.l_zmei = 4;
  for (int i = 0; i < 20; ++i) {
    m.duga1_x[i] = -40.0f - 2 * i;
    m.duga1_y[i] = -16;
    m.duga2_x[i] = -40.0f - 2 * i;
    m.duga2_y[i] = -20;
    m.duga1_f[i] = m.duga2_f[i] = 0;
    m.duga1_t[i] = transform();
    m.duga2_t[i] = transform();
  }
  m.l_duga = 20;
  for (int i = 0; i < 8; ++i) {
    m.rdos_x[i] = -39.0f - i;
    m.rdos_y[i] = 5;
    // Only points 2 and 3 are raised; the others lie at 0.
    m.rdos_z[i] = i == 2 || i == 3 ? 0.15f : 0.0f;
  }
  m.l_rdos = 8;
  const float fg[4][2] = {{-67.432f, 0}, {-68.828f, 0}, {-67.432f, 2.762f}, {-68.828f, 2.762f}};
  for (int i = 0; i < 4; ++i) {
    m.fgat_x[i] = fg[i][0];
    m.fgat_y[i] = fg[i][1];
    // The back posts are the front ones shifted by (20, 10): the first lands at (-47.432, 10).
    m.bgat_x[i] = fg[i][0] + 20;
    m.bgat_y[i] = fg[i][1] + 10;
    m.fgat_a[i] = m.bgat_a[i] = 0;
    m.fgat_t[i] = transform();
    m.bgat_t[i] = transform();
  }
  m.fgat_r = m.bgat_r = 0.466f;
  m.l_fgat = m.l_bgat = 4;
}

bool isIdentity(const osg::MatrixTransform* t) { return t && t->getMatrix().isIdentity(); }

}  // namespace areatest
