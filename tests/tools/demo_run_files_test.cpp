// The demo installation holds every file the demo runs read (the list kept
// with the generator), and the models and images among them load.
#include <gtest/gtest.h>

#include <osg/Image>
#include <osg/Node>
#include <osgDB/ReadFile>

#include <filesystem>
#include <string>
#include <vector>

#include <kvo/display.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include "demo_install.h"
#include "test_util.h"

namespace {

std::vector<std::string> runFiles() {
  std::vector<std::string> out;
  const std::string text = kvotest::readText(KVO_DEMO_RUN_FILES);
  kvo::LineReader lines(text);
  for (std::string line; lines.next(1024, line);) {
    line = kvo::stripLineEnd(line);
    if (!line.empty() && line[0] != '#') out.push_back(line);
  }
  return out;
}

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

TEST(DemoInstallation, HoldsEveryFileTheRunsRead) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  const std::vector<std::string> files = runFiles();
  ASSERT_GT(files.size(), 100u) << KVO_DEMO_RUN_FILES;
  kvo::registerImageAliases();
  // The few large scene models are read in the runs' own tests; the rest
  // load here, so a writer that leaves a broken file is caught.
  const std::size_t loadBelow = 4u << 20;
  for (const std::string& f : files) {
    const std::string path = demo + "/" + f;
    if (!kvo::isRegularFile(path)) {
      ADD_FAILURE() << f << " is not in the installation";
      continue;
    }
    if (std::filesystem::file_size(path) >= loadBelow) continue;
    if (endsWith(f, ".ive")) {
      EXPECT_TRUE(osgDB::readRefNodeFile(path).valid()) << f;
    } else {
      for (const char* image : {".png", ".bmp", ".tga", ".jpg", ".rgb", ".dds", ".dnz", ".dnw"}) {
        if (endsWith(f, image)) {
          EXPECT_TRUE(osgDB::readRefImageFile(path).valid()) << f;
        }
      }
    }
  }
}

}  // namespace
