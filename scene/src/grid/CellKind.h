#pragma once
// One primitive kind of a cell geode: a geometry with its vertex, colour
// and (for textured kinds) texture-coordinate arrays, drawn with one call.
#include <osg/Array>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PrimitiveSet>

struct CellKind {
  osg::ref_ptr<osg::Geometry> geom;
  osg::ref_ptr<osg::Vec3Array> verts;
  osg::ref_ptr<osg::Vec4ubArray> colors;
  osg::ref_ptr<osg::Array> texCoords;  // unit 0; null for untextured kinds
  GLenum mode = GL_QUADS;

  // A new geometry without primitive sets: colours per vertex, or one
  // overall colour when overall is given; texCoords (if any) on unit 0.
  void make(GLenum primitive, bool perVertex, const osg::Vec4ub& overall = osg::Vec4ub(),
            osg::Array* tex = nullptr);
  void add(double x, double y, double z) {
    verts->push_back(osg::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
  }
  bool empty() const { return !verts || verts->empty(); }
  // The common finishing rule: out of the geode, primitive sets removed;
  // when not empty, one draw call over all vertices and back in the geode.
  void finish(osg::Geode& g);
  // Draw call added without removing (lamp and billboard parts).
  void finishOnce(osg::Geode& g);
};

// The four triangles fanned from the centre (xc, yc) over the five-point
// arc p (laid out x, y, ...): 12 vertices.
template <class Add>
void fanSector4(double xc, double yc, const double* p, Add add) {
  for (int i = 0; i < 4; ++i) {
    add(xc, yc);
    add(p[2 * i], p[2 * i + 1]);
    add(p[2 * i + 2], p[2 * i + 3]);
  }
}

// The quad between the first two points of a and of b: a0, b0, b1, a1.
template <class Add>
void quadBetween(const double* a, const double* b, Add add) {
  add(a[0], a[1]);
  add(b[0], b[1]);
  add(b[2], b[3]);
  add(a[2], a[3]);
}

// The ten-point polygon b0..b4, a4..a0 (five points in each of a and b,
// laid out x, y, ...) fanned from b0: eight triangles, 24 vertices.
template <class Add>
void fanPolygon10(const double* a, const double* b, Add add) {
  double px[10], py[10];
  for (int i = 0; i < 5; ++i) {
    px[i] = b[2 * i];
    py[i] = b[2 * i + 1];
    px[5 + i] = a[2 * (4 - i)];
    py[5 + i] = a[2 * (4 - i) + 1];
  }
  for (int i = 1; i <= 8; ++i) {
    add(px[0], py[0]);
    add(px[i], py[i]);
    add(px[i + 1], py[i + 1]);
  }
}
