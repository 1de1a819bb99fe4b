/*
 * Makes the rectangles, frames, lines and image quads of the display, the font they share, and
 * geodes holding one coloured rectangle. The shapes pass through coloured(), which gives them one
 * colour and vertices that can be rewritten. setCorners and setLine overwrite those vertices in
 * place, so they must be given geometry from the matching maker. New shapes come back as raw
 * pointers, which the caller must hand to a parent or a ref_ptr.
 */
#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Texture2D>
#include <osgText/Font>

#include <cstdlib>
#include <mutex>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include "hudgeom.h"

namespace vornhud {

namespace {
// The corners run round the rectangle from (x0, y0); the line loop, setCorners and the texture
// coordinates rely on this order.
osg::Vec3Array* corners(double x0, double y0, double x1, double y1, double z) {
  auto* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(x0, y0, z));
  v->push_back(osg::Vec3(x1, y0, z));
  v->push_back(osg::Vec3(x1, y1, z));
  v->push_back(osg::Vec3(x0, y1, z));
  return v;
}

osg::Geometry* coloured(osg::Vec3Array* v, const osg::Vec4f& colour, GLenum mode) {
  auto* g = new osg::Geometry;
  // A display list would go on drawing the old vertices after a move; with a buffer object,
  // dirty() is enough to send the new ones.
  g->setUseDisplayList(false);
  g->setUseVertexBufferObjects(true);
  g->setDataVariance(osg::Object::DYNAMIC);
  g->setVertexArray(v);
  auto* c = new osg::Vec4Array;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(v->size())));
  return g;
}
}  // namespace

osg::Geometry* makeQuad(double x0, double y0, double x1, double y1, double z, const osg::Vec4f& colour) {
  return coloured(corners(x0, y0, x1, y1, z), colour, GL_QUADS);
}

void setCorners(osg::Geometry* g, double x0, double y0, double x1, double y1, double z) {
  // The cast is unchecked: g needs a Vec3Array of at least four vertices.
  auto* v = static_cast<osg::Vec3Array*>(g->getVertexArray());
  (*v)[0].set(x0, y0, z);
  (*v)[1].set(x1, y0, z);
  (*v)[2].set(x1, y1, z);
  (*v)[3].set(x0, y1, z);
  v->dirty();
  // Without a new bound, culling would still judge the shape by its old place.
  g->dirtyBound();
}

osg::Geometry* makeFrame(double x0, double y0, double x1, double y1, const osg::Vec4f& colour) {
  // A line loop closes itself, so four vertices draw all four sides.
  return coloured(corners(x0, y0, x1, y1, 0.0), colour, GL_LINE_LOOP);
}

osg::Geometry* makeLine(const osg::Vec2f& a, const osg::Vec2f& b, const osg::Vec4f& colour) {
  auto* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(a, 0.0f));
  v->push_back(osg::Vec3(b, 0.0f));
  return coloured(v, colour, GL_LINES);
}

void setLine(osg::Geometry* g, const osg::Vec2f& a, const osg::Vec2f& b) {
  auto* v = static_cast<osg::Vec3Array*>(g->getVertexArray());
  (*v)[0].set(a.x(), a.y(), 0.0f);
  (*v)[1].set(b.x(), b.y(), 0.0f);
  v->dirty();
  g->dirtyBound();
}

osg::Geometry* makeImageQuad(double x0, double y0, double x1, double y1, osg::Image* image) {
  // White leaves the picture's colours untinted, since texture and base colour are multiplied by
  // default.
  osg::Geometry* g = makeQuad(x0, y0, x1, y1, 0.0, osg::Vec4f(1, 1, 1, 1));
  if (!image) return g;
  auto* t = new osg::Vec2Array;
  // Listed in the order of corners(), so image origin (0, 0) falls on (x0, y0).
  t->push_back(osg::Vec2(0, 0));
  t->push_back(osg::Vec2(1, 0));
  t->push_back(osg::Vec2(1, 1));
  t->push_back(osg::Vec2(0, 1));
  g->setTexCoordArray(0, t);
  auto* tex = new osg::Texture2D(image);
  // Keeps the image at its own size instead of scaling it to powers of two.
  tex->setResizeNonPowerOfTwoHint(false);
  // Plain linear filtering replaces the default, which would need mipmaps.
  tex->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
  tex->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
  g->getOrCreateStateSet()->setTextureAttributeAndModes(0, tex, osg::StateAttribute::ON);
  return g;
}

osgText::Font* font() {
  static std::once_flag once;
  static osg::ref_ptr<osgText::Font> shared;
  // The search runs once even if several threads ask together, and the static reference keeps the
  // returned pointer valid.
  std::call_once(once, [] {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("KVO_HUD_FONT"))
      if (*env) candidates.push_back(env);
    candidates.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    candidates.push_back("/usr/share/fonts/dejavu/DejaVuSans.ttf");
    candidates.push_back("_kvo_font/arialcyr.ttf");
    // The first file that exists and loads wins, so KVO_HUD_FONT goes before the fixed paths.
    for (const std::string& c : candidates) {
      if (!kvo::fileExists(c)) continue;
      shared = osgText::readRefFontFile(c);
      if (shared.valid()) break;
    }
    // Without a font file the built-in font still draws Latin letters.
    if (!shared.valid()) shared = osgText::Font::getDefaultFont();
  });
  return shared.get();
}

}  // namespace vornhud

osg::Geode* createSreenAlignedQuad(double width, double height, osg::Vec4f colour) {
  // Blending follows the alpha: 0.5 turns it on, 1.0 leaves it off.
  return createSreenAlignedQuad(0.0, 0.0, width, height, 0.0, colour, colour.a() < 1.0f);
}

osg::Geode* createSreenAlignedQuad(double x0, double y0, double x1, double y1, double depth, osg::Vec4f colour,
                                   bool flag) {
  auto* geode = new osg::Geode;
  geode->addDrawable(vornhud::makeQuad(x0, y0, x1, y1, depth, colour));
  osg::StateSet* ss = geode->getOrCreateStateSet();
  // The quad has no normals, so lighting would distort its colour.
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  if (flag) {
    ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
  } else {
    ss->setMode(GL_BLEND, osg::StateAttribute::OFF);
  }
  return geode;
}
