#pragma once
// Plate and gantry tests in a fresh working folder: a small network read
// into the model, the 21 plate models as named boxes, and street-name files
// written from tables.
#include <osg/MatrixTransform>
#include <osgText/Text>

#include <string>
#include <vector>

#include "scene_fixture.h"

class PlatesTest : public SceneTest {
 protected:
  void SetUp() override;

  // Writes every plate model as a small box whose node carries the slot's
  // name ("ts_body_17", "tsarw25_mm", ...); skip leaves that file out.
  void writePlateModels(const std::string& skip = "") const;
  // Reads a network of two streets: segment 1 with two lanes a side and no
  // median, segment 2 with one lane a side and median kind 1.
  void readNetwork();
  // Builds the group from bytes written as "Scene000.kvo5"; the messages
  // printed are captured into *messages when given.
  osg::ref_ptr<osg::Node> build(const std::string& bytes, bool* done,
                                std::string* messages = nullptr);

  Kvo1MakeClass m;
};

namespace platetest {

// A plate or gantry record of the file tables.
scenegen::PlateRecord record(int seg, float x, float y, int nom, std::vector<int> flags = {},
                             std::int16_t n1 = -1, std::int16_t n2 = -1, std::int16_t n3 = -1);
// The names of the transform's direct children that are loaded models.
std::vector<std::string> modelNames(const osg::Group* plate);
// The texts under the transform's direct children, with the translation
// of their transforms.
struct PlacedText {
  const osgText::Text* text;
  osg::Vec3d at;
};
std::vector<PlacedText> texts(const osg::Group* parent);
// The node below root named name, or null.
osg::Node* findNamed(osg::Node* root, const std::string& name);
std::string repeat(char c, int n);

}  // namespace platetest
