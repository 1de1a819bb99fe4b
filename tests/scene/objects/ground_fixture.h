#pragma once
// A scene-object test in a fresh working folder: the process-wide winter
// answer and image cache forgotten, so each test reads its own files.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>

#include <string>

#include "scene_fixture.h"

namespace objtest {

// A solid image file (jpg/bmp without alpha).
void writeImage(const std::string& path, int w, int h, unsigned char r, unsigned char g,
                unsigned char b);
// A small box model file.
void writeBoxModel(const std::string& path);

// The first node named name below root, or null.
osg::Node* findNamed(osg::Node* root, const std::string& name);
// Every node named name below root.

}  // namespace objtest

class GroundTest : public SceneTest {
 protected:
  void SetUp() override;
  // Forgets the process-wide winter answer and loaded images.
  static void forgetCaches();
  // A model whose scene spans -x..x by -y..y at height z.
  static void setSize(Kvo1MakeClass& m, float x, float y, float z = 0) {
    m.hdr_sx = x;
    m.hdr_sy = y;
    m.hdr_f3 = z;
  }
};
