#pragma once
// Working folder of the grid suites: a temporary folder with the building
// atlas and the images the geodes read, entered before the first test (the
// building atlas is loaded once per process).
#include <osg/Image>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <unistd.h>

#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <params/Kvo2ParmClass.h>
#include "grid/GridEnv.h"
#include "solid_image.h"
#include "test_util.h"

namespace gridtest {

// Atlas size of the building atlas the suites place buildings on.
constexpr int kAtlasW = 64, kAtlasH = 32;

using kvotest::writeSolidImage;

class Env : public ::testing::Environment {
 public:
  // Registers the environment once per test program.
  static bool add() {
    static const bool added = (::testing::AddGlobalTestEnvironment(new Env), true);
    return added;
  }

 public:
  void SetUp() override {
    dir_ = new kvotest::WorkFolder;
    ASSERT_TRUE(dir_->enter());
    ::setenv("KVO_HOME", dir_->path().c_str(), 1);
    ::unsetenv("KVO_DRIVE_D");
    kvo::resetPathRoots();
    gridenv::buildingFolder() = "bld\\";
    writeSolidImage("bld/1/_1btm00.dnz", kAtlasW, kAtlasH, 255, 255, 255);
    writeSolidImage("bld/2/_2btm00.dnz", kAtlasW, kAtlasH, 255, 255, 255);
    writeSolidImage("_kvo_texu/gazon/gazon.jpg", 128, 128, 60, 140, 50);
    for (int i = 1; i <= 6; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "_kvo_texu/zabor%02d.png", i);
      writeSolidImage(name, 128, 128, 90, 70, 50);
    }
    writeSolidImage("_kvo_texu/dash01.tga", 8, 32, 250, 250, 250);
    kvotest::writeText("__monitor.txt", "1\n0\n0\n");
    kvo1make::moduleParm().KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                       nullptr);
  }
  void TearDown() override { delete dir_; }

 private:
  kvotest::WorkFolder* dir_ = nullptr;
};

// Each suite file that includes this registers the environment; one
// definition for all, so the files may also be compiled as one.
inline const bool kEnv = Env::add();

}  // namespace gridtest
