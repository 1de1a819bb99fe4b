#pragma once
// The objects-group, roadside-object and drawn-line builders in a fresh
// installation folder (see ObjectsTest), with the files they read.
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <string>
#include <vector>

#include "buildings_fixture.h"

class ThingsTest : public ObjectsTest {
 protected:
  void SetUp() override;

  // The folder of object models numbered folder, below the installation.
  static std::string nobFolder(int folder);
  // Builds the objects group from bytes written as "Scene000.kvo6".
  osg::ref_ptr<osg::Node> objects(const std::string& bytes, bool* done);
};

// World vertices of a quad geometry.
std::vector<osg::Vec3> verticesOf(const osg::Drawable* d);
