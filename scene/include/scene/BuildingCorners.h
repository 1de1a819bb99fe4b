#pragma once
// The corners of a building from its placement line (x1, y1)-(x2, y2):
// cmod 'b' its body, 'z' its plot; tpov 'l' the line runs along the kind's
// length, 'w' along its width. The margins come from the building file's
// head. Corners in the order A-o, B-o, B+o, A+o. The one computation: the
// scene's buildings and the road network's plan reader check their
// letters, each with its own message, and call this.
namespace kvo1make {

void buildingCorners(char cmod, char tpov, double length, double width, double marginLength, double marginWidth,
                     double x1, double y1, double x2, double y2, double* c1x, double* c1y, double* c2x, double* c2y,
                     double* c3x, double* c3y, double* c4x, double* c4y);

}  // namespace kvo1make
