/*
 * Walks UTF-8 text glyph by glyph, either summing advances or passing each glyph's pixels to a
 * callback; both scale by the same res, so the measured width is how far the drawing pen travels.
 */
#include "GlyphText.h"

#include <osgText/String>

#include <cmath>

namespace demo {

float glyphTextWidth(osgText::Font* font, const std::string& utf8, int res) {
  if (!font) return 0;
  const osgText::FontResolution fr(res, res);
  float width = 0;
  for (unsigned int code : osgText::String(utf8, osgText::String::ENCODING_UTF8)) {
    osg::ref_ptr<osgText::Glyph> g = font->getGlyph(fr, code);
    // Glyph metrics are fractions of an em, so an advance of 0.5 at res 32 adds 16 pixels.
    if (g.valid()) width += g->getHorizontalAdvance() * res;
  }
  return width;
}

void drawGlyphText(osgText::Font* font, const std::string& utf8, int res, float penX, float baseY,
                   const GlyphPlot& plot) {
  if (!font) return;
  const osgText::FontResolution fr(res, res);
  for (unsigned int code : osgText::String(utf8, osgText::String::ENCODING_UTF8)) {
    osg::ref_ptr<osgText::Glyph> g = font->getGlyph(fr, code);
    if (!g.valid()) continue;
    const osg::Vec2 bearing = g->getHorizontalBearing() * res;
    // Only the plotted position is rounded; penX keeps its fraction, so rounding errors don't add
    // up along the line.
    const int gx = static_cast<int>(std::lround(penX + bearing.x()));
    const int gy = static_cast<int>(std::lround(baseY + bearing.y()));
    for (int y = 0; y < g->t(); ++y)
      for (int x = 0; x < g->s(); ++x) plot(gx + x, gy + y, *g->data(x, y) / 255.0f);
    penX += g->getHorizontalAdvance() * res;
  }
}

}  // namespace demo
