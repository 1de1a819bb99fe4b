#pragma once
// Plain geometry helpers of the scene library (metres, ground plane).

// Cosine of the angle between (x2-x1, y2-y1) and (x4-x3, y4-y3); 1 when
// either has length 0.
double segmentAngleCos(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4);
// That angle in degrees, 0..180.
double segmentAngleDeg(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4);
// The point at distance d from (x1, y1) toward (x2, y2); (x1, y1) itself
// when the points are not farther apart than d.
void pointAlong(double d, double x1, double y1, double x2, double y2, float* x, float* y);
// (x, y) plus the offset (dx, dy) turned counter-clockwise by angle
// (radians when inRadians, else degrees), in single precision.
void KVOpolarPoint(bool inRadians, float dx, float dy, float x, float y, float angle, float* outX,
                   float* outY);
