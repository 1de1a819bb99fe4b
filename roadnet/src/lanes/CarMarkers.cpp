/*
 * Builds small scene graph pieces for marking things on the road: spheres, cylinders, bars between
 * two points and a numbered line along a road element. The results are new objects returned as
 * plain pointers, so the caller has to put them into a ref_ptr or a parent node. They are
 * snapshots: later changes to a road element do not reach a node already built from it.
 */
#include <roadnet/CarMarkers.h>

#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/Matrix>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osg/StateSet>
#include <osgText/Font>
#include <osgText/Text>

#include <cmath>
#include <string>

#include <roadnet/RoadElement.h>

namespace {

// The ref_ptr owns the drawable until the geode holds its own reference.
osg::Geode* shapeGeode(osg::Shape* shape, const osg::Vec4f& colour) {
  osg::ref_ptr<osg::ShapeDrawable> drawable = new osg::ShapeDrawable(shape);
  drawable->setColor(colour);
  osg::Geode* geode = new osg::Geode;
  geode->addDrawable(drawable.get());
  return geode;
}

// Loaded once; without the file the text falls back to the built-in font.
osgText::Font* labelFont() {
  static osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile("_kvo_font/arialcyr.ttf");
  return font.get();
}

}  // namespace

// Here height is the z of the sphere's centre, not a size. Lighting is off so that the colour
// shows the same from every side.
osg::Geode* buildMarker(double radius, double height, osg::Vec4f colour) {
  osg::Geode* geode = shapeGeode(new osg::Sphere(osg::Vec3f(0, 0, height), radius), colour);
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return geode;
}

// Here height is the cylinder's full length along z, half of it above centre and half below.
osg::Geode* buildCylinderMarker(double radius, double height, osg::Vec3f centre, osg::Vec4f colour) {
  return shapeGeode(new osg::Cylinder(centre, radius, height), colour);
}

// The lengths are full edge lengths and the box is centred on the origin, which the overload below
// relies on.
osg::Geode* buildBarMarker(double lengthX, double lengthY, double lengthZ, osg::Vec4f colour) {
  return shapeGeode(new osg::Box(osg::Vec3f(), lengthX, lengthY, lengthZ), colour);
}

osg::MatrixTransform* buildBarMarker(osg::Vec2f from, osg::Vec2f to, double width, double height,
                                     double sideOffset, double z, osg::Vec4f colour) {
  osg::Vec2f d = to - from;
  const double length = d.length();
  d.normalize();
  // The normal points to the left of from-to, so a positive sideOffset moves the bar left.
  const osg::Vec2f n(-d.y(), d.x());
  const osg::Vec2f m = (from + to) * 0.5f;
  const double a = std::atan2(d.y(), d.x());
  osg::MatrixTransform* t = new osg::MatrixTransform;
  // OSG applies the leftmost matrix first: the bar turns about its own centre and is then moved.
  // From (0,0) to (10,0) with sideOffset 2 and z 1, it is 10 long and centred at (5,2,1).
  t->setMatrix(osg::Matrix::rotate(a, osg::Vec3d(0, 0, 1)) * osg::Matrix::translate(m.x(), m.y(), z) *
               osg::Matrix::translate(sideOffset * n.x(), sideOffset * n.y(), 0.0));
  t->addChild(buildBarMarker(length, width, height, colour));
  return t;
}

osg::Geode* buildRoadElementDebugNode(zelvutils::RoadElement* element) {
  const double L = element->getLength();
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  // Ten points make nine equal pieces, both ends included, so bends show as a polyline. For L = 18
  // they are 2 units apart.
  for (int i = 0; i <= 9; ++i) {
    osg::Vec3f p = element->getXYPosition(L * i / 9.0, 0);
    p.z() += 0.5f;
    vertices->push_back(p);
  }
  osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
  colours->push_back(element->isIntersection() ? osg::Vec4f(0, 0, 1, 0) : osg::Vec4f(1, 0, 0, 0));

  osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
  line->setUseDisplayList(false);
  line->setUseVertexBufferObjects(true);
  line->setVertexArray(vertices.get());
  line->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
  line->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(vertices->size())));
  osg::StateSet* ss = line->getOrCreateStateSet();
  ss->setAttributeAndModes(new osg::LineWidth(5.0f), osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);

  osg::ref_ptr<osgText::Text> label = new osgText::Text;
  if (osgText::Font* f = labelFont()) label->setFont(f);
  label->setCharacterSize(1.0f);
  label->setColor(osg::Vec4f(1, 1, 1, 1));
  // This is the middle of the chord, so on an arc the number stands beside the line. It lies 0.1
  // above the line's height.
  osg::Vec3f at = (element->getXYPosition(L, 0) + element->getXYPosition(0, 0)) * 0.5f;
  at.z() += 0.6f;
  label->setPosition(at);
  label->setText(std::to_string(element->id()));

  osg::Geode* geode = new osg::Geode;
  geode->addDrawable(line.get());
  geode->addDrawable(label.get());
  return geode;
}
