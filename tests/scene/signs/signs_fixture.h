#pragma once
// A scene model over a small street network in a fresh working folder, the
// sign models as named boxes, the boxes shown collected, and the signs
// group built from generated sign files.
#include <osg/MatrixTransform>
#include <osg/Node>

#include <string>
#include <vector>

#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "scene_fixture.h"

class SignsTest : public SceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every model of the sign layer as a small box whose geode carries the
  // model's name.
  void writeSignModels() const;
  // Segments 1 (0,0)-(100,0) and 2 (100,0)-(100,100), read into model.
  void readNetwork();
  // Builds the signs group from bytes written as "Scene000.kvo4".
  osg::ref_ptr<osg::Node> build(const std::string& bytes, bool* done);
  osg::ref_ptr<osg::Node> build(const scenegen::SignSet& set, bool* done) {
    return build(scenegen::signFile(model.l_st, set), done);
  }
  // True when a box text contains part.
  bool shown(const std::string& part) const;

  Kvo1MakeClass model;
  std::vector<std::string> boxes;
};

// Name of the model geode below n ("" when none).
std::string modelBelow(osg::Node* n);
// The translation of a transform node.
osg::Vec3d placeOf(osg::Node* n);
