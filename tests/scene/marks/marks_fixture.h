#pragma once
// A scene model in a fresh working folder for the signs builder's road
// arrows, crossing-line objects and speed bumps: parameters at their
// defaults, the five models in "_kvo_data/", a small street network and
// helpers that run one step into a fresh group.
#include <osg/MatrixTransform>
#include <osg/Node>

#include <string>
#include <vector>

#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "SceneGen.h"
#include "grid/GridEnv.h"
#include "scene_fixture.h"

class MarksTest : public SceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The models of the step, each a geode named after its file.
  void writeModels() const;
  // Segment 1 along x from (0, 0) to (200, 0) with two lanes a side, 2 along
  // y from (200, 0) to (200, 200) with one; joined at (200, 0).
  void readNetwork();

  enum Step { kRac, kCms, kIdn };
  // Runs one step into a new group; done and the step's answer returned.
  osg::ref_ptr<osg::MatrixTransform> run(Step step, bool* done, bool* goOn = nullptr);
  // A grid of 2 x 2 cells over -1000..1000, used by the model.
  SceneGrid* useGrid();
  // Vertices of the arrow pieces in the grid's road-line cells.
  std::size_t gridRacVertices() const;

  Kvo1MakeClass model;
  osg::ref_ptr<SceneGrid> grid;
};

// Children of group named name (prefix match when prefix).
std::vector<osg::Node*> childrenNamed(const osg::Group& group, const std::string& name,
                                      bool prefix = false);
// Runs f and answers what it wrote to standard error.
template <class F>
std::string stderrOf(F f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}
