#pragma once
// Segment passes up to the lane dividers with their marking lines caught:
// the pieces under the marking transform (geodes, LODs, double lines) and,
// with a scene grid, the quads the grid's road-line cells took per kind.
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <vector>

#include <scene/SceneGrid.h>
#include "road_fixture.h"

struct MarkPiece {
  bool solid = false;    // grey solid line (else a dashed one)
  double range = -1;     // LOD range, -1 without an LOD
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // middle of each end
  double length() const;
};

class MarkingTest : public PassTest {
 protected:
  void TearDown() override;
  // Reads net, opens the record files and hangs the transforms in, as a
  // build does.
  void start(const scenegen::Network& net, int cb = 3);
  // Set-up, ends and axis lines of segment i; the axis lines' markings are
  // dropped so that only what follows is seen.
  void upToDividers(int i);
  // A scene grid over -1000..1000 in both directions for the lines.
  void useGrid();
  // Pieces under the marking transform, in order.
  std::vector<MarkPiece> pieces() const;
  // Quads the grid took: dash mode 0..4, or -1 for solid lines.
  int gridQuads(int mode) const;

  osg::ref_ptr<SceneGrid> grid_;
};

// A dashed line lying over the given points within tol.
::testing::AssertionResult pieceAt(const MarkPiece& p, bool solid, double x1, double y1, double x2,
                                   double y2, double tol = 0.01);
