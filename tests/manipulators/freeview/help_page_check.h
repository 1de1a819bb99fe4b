#pragma once
// What a help page over the shared backdrop must be to be read: each line
// inside the backdrop and clear of the next, and its colour far enough
// from what lies behind it (the backdrop, or its plate where the plate
// lies) over a black and over a white scene.
#include <osg/Drawable>
#include <osg/Vec4f>
#include <osgText/Text>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hud/VornHUD.h>
#include <manipulators/HelpBackdrop.h>

namespace helpcheck {

// Relative luminance of an sRGB colour.
inline double luminance(const osg::Vec3f& c) {
  auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.x()) + 0.7152 * linear(c.y()) + 0.0722 * linear(c.z());
}

inline double contrast(const osg::Vec3f& a, const osg::Vec3f& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What lies behind a text whose base line is at y, over a scene of grey g.
inline osg::Vec3f behind(double y, float g) {
  osg::Vec4f c = HelpBackdrop::kColour;
  if (const osg::Drawable* plate = HelpBackdrop::instance().plate()) {
    const osg::BoundingBox b = plate->getBoundingBox();
    if (y >= b.yMin() && y <= b.yMax()) {
      // The plate lies over the backdrop.
      const osg::Vec4f& p = HelpBackdrop::kPlateColour;
      const osg::Vec3f under = osg::Vec3f(c.r(), c.g(), c.b()) * c.a() + osg::Vec3f(g, g, g) * (1 - c.a());
      return osg::Vec3f(p.r(), p.g(), p.b()) * p.a() + under * (1 - p.a());
    }
  }
  return osg::Vec3f(c.r(), c.g(), c.b()) * c.a() + osg::Vec3f(g, g, g) * (1 - c.a());
}

// Every named line that shows text: inside the backdrop (10..1014 x
// 10..758), no nearer to the next line below than its letters are high,
// and with a contrast of at least 3 (the least for large text) to what is
// behind it.
inline void expectReadable(VornHUD* hud, const std::vector<std::string>& names) {
  struct Shown {
    std::string name;
    double y, height;
  };
  std::vector<Shown> shown;
  for (const std::string& name : names) {
    osgText::Text* t = hud->getText(name);
    if (!t) continue;
    const std::string text = t->getText().createUTF8EncodedString();
    if (text.find_first_not_of(" \n") == std::string::npos) continue;
    SCOPED_TRACE(name + ": " + text);
    const osg::Vec3f at = t->getPosition();
    const double h = t->getCharacterHeight();
    EXPECT_GE(at.x(), 10.f);
    EXPECT_LE(at.x() + hud->getTextWidth(name), 1014.0) << "runs past the backdrop's right edge";
    EXPECT_LE(at.y() + h, 758.0);
    EXPECT_GE(at.y() - 0.25 * h, 10.0) << "below the backdrop";
    const osg::Vec4f c = t->getColor();
    for (float g : {0.f, 1.f})
      EXPECT_GE(contrast(osg::Vec3f(c.r(), c.g(), c.b()), behind(at.y(), g)), 3.0) << "over a scene of grey " << g;
    shown.push_back({name, at.y(), h});
  }
  std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.y > b.y; });
  for (std::size_t i = 1; i < shown.size(); ++i)
    EXPECT_GE(shown[i - 1].y - shown[i].y, 0.95 * shown[i].height)
        << shown[i - 1].name << " and " << shown[i].name << " overlap";
}

}  // namespace helpcheck
