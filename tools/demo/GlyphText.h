#pragma once
// Text drawn into generated pictures with the glyphs of a TrueType font.
#include <osgText/Font>

#include <functional>
#include <string>

namespace demo {

// Receives a pixel (x right, y up) and how much of it a glyph covers, 0..1.
using GlyphPlot = std::function<void(int x, int y, float cover)>;

// The width in pixels of a line of text at `res` pixels per em.
float glyphTextWidth(osgText::Font* font, const std::string& utf8, int res);

// Draws a line of text at `res` pixels per em, the pen starting at penX
// on the baseline baseY.
void drawGlyphText(osgText::Font* font, const std::string& utf8, int res, float penX, float baseY,
                   const GlyphPlot& plot);

}  // namespace demo
