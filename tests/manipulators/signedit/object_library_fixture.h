#pragma once
// An object library in a test's working folder and the object dialog that
// answers from it: the folder file "_p_nobNN.txt", one model in the
// library folder on drive D and "kwb08.exe", a script that accepts with
// the eleven parameter lines given. The working folder is the
// installation while it lives; fixtures with libraries of their own use
// the same steps (installIn, writeTriangleModel).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/WriteFile>

#include <kvo/paths.h>

#include "test_util.h"

namespace objecttest {

// The eleven lines of an answer: library, model file, angle, scale,
// height, x, y, node name part, visibility distance, plan and type flags.
inline std::string objectAnswer(int library, const std::string& file, double angle, double scale, double z,
                                const std::string& node = "", double x = 0, double y = 0, bool atXY = false,
                                double lod = 0, bool plan = false) {
  char numbers[160], range[40];
  std::snprintf(numbers, sizeof numbers, "%g\n%g\n%g\n%g\n%g\n", angle, scale, z, x, y);
  std::snprintf(range, sizeof range, "%g\n", lod);
  return std::to_string(library) + "\n" + file + "\n" + numbers + node + "\n" + range + (plan ? "1" : "0") +
         "\n" + (atXY ? "1" : "0") + "\n";
}

// The working folder as the installation while a test runs: paths resolve
// below it, drive D inside it, and the parameter library's settings file
// says where libraries lie. False when that file cannot be written.
inline bool installIn(const kvotest::WorkFolder& folder) {
  ::setenv("KVO_HOME", folder.path().c_str(), 1);
  ::unsetenv("KVO_DRIVE_D");
  kvo::resetPathRoots();
  return folder.has("__monitor.txt") || folder.write("__monitor.txt", "1\n1\n0\n");
}

inline void uninstall() {
  ::unsetenv("KVO_HOME");
  kvo::resetPathRoots();
}

// A model of one triangle, (0, 0, 0), (1, 0, 0) and third, at path.
inline void writeTriangleModel(const std::string& path, const osg::Vec3& third = osg::Vec3(1, 1, 0)) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(0, 0, 0));
  v->push_back(osg::Vec3(1, 0, 0));
  v->push_back(third);
  g->setVertexArray(v.get());
  g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  ASSERT_TRUE(osgDB::writeNodeFile(*geode, path)) << path;
}

class ObjectLibrary {
 public:
  ObjectLibrary(const kvotest::WorkFolder& folder, int library, const std::string& model) : folder_(folder) {
    EXPECT_TRUE(installIn(folder));
    char index[32], dir[96];
    std::snprintf(index, sizeof index, "_p_nob%02d.txt", library);
    std::snprintf(dir, sizeof dir, "drive_d/dat_qvkvo/kvo_ive/kvo_nob%02d/", library);
    EXPECT_TRUE(folder.write(index, "D\n"));
    EXPECT_TRUE(folder.write(std::string(dir) + "keep", ""));
    writeTriangleModel(folder / (std::string(dir) + model), osg::Vec3(0, 1, 1));
  }
  ~ObjectLibrary() { uninstall(); }
  ObjectLibrary(const ObjectLibrary&) = delete;
  ObjectLibrary& operator=(const ObjectLibrary&) = delete;

  // The dialog accepts with answer (the answer file is written first, the
  // acceptance mark last), or is cancelled when answer is empty.
  void dialog(const std::string& answer) const {
    std::string body = "#!/bin/sh\n";
    if (!answer.empty()) {
      EXPECT_TRUE(folder_.write("kwb08answer.txt", answer));
      body += "cp kwb08answer.txt kwb08par.out && : > kwb08res.out\n";
    }
    EXPECT_TRUE(folder_.write("kwb08.exe", body));
    ::chmod((folder_ / "kwb08.exe").c_str(), 0755);
  }

 private:
  const kvotest::WorkFolder& folder_;
};

}  // namespace objecttest
