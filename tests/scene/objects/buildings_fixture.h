#pragma once
// A scene model in a fresh installation folder for the scene-object
// builders: monitor file, drive D: under the folder, parameters at their
// defaults, and helpers that write building files, models and textures.
#include <osg/MatrixTransform>
#include <osg/Node>

#include <cstdio>
#include <string>
#include <vector>

#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "SceneGen.h"
#include "grid/GridEnv.h"
#include "scene_fixture.h"

class ObjectsTest : public SceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The model and texture folders the builder derives for drive D:.
  static const char* modelFolder() { return "drive_d/dat_qvkvo/kvo_dat01/"; }
  static const char* texFolder() { return "drive_d/dat_qvkvo/kvo_dat05/"; }

  // A small box model named name at rel (a path below the folder).
  void writeModel(const std::string& rel, const std::string& name) const;
  // The day model (and the invisible model) of kind k.
  void writeKindModels(int k) const;
  // A solid RGBA image; ".dnz" files are written as dds.
  void writeImage(const std::string& rel, int w, int h, unsigned char r, unsigned char g,
                  unsigned char b) const;
  // Makes kind k drawn with the given sizes and roof.
  static void drawnKind(int k, float len, float wid, float hgt, float roof);

  // Builds the buildings group from bytes written as "Scene000.kvo2".
  osg::ref_ptr<osg::Node> build(const std::string& bytes, bool* done);
  // A grid of 2 x 2 cells over -1000..1000 in both axes, used by the model.
  SceneGrid* useGrid();

  Kvo1MakeClass model;
  osg::ref_ptr<SceneGrid> grid;
};

// Record i of a building file made by scenegen::bldFile, marked deleted.
void markDeleted(std::string& bytes, int i);
// Children of root that are switches named name.
int countNamed(const osg::Group& root, const std::string& name);
