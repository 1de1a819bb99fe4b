#pragma once
// The switch of wet glasses the cabin shows on this process's screen. Its
// four entries mean the same on every screen (light, heavy, light wiped,
// heavy wiped); all start off and the rain selects one.
#include <osg/Quat>
#include <osg/Switch>
#include <osg/TexMat>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <functional>

class VornCarShell;

// Makes one glass with createFrontGlass's arguments; tests replace it.
using GlassMaker = std::function<osg::ref_ptr<osg::Node>(
    VornCarShell* shell, float w, float h, int texW, int texH, const osg::Vec3f& pos, const osg::Quat& att,
    bool wiper, osg::TexMat* texMat, int steps, bool cutCorner)>;

// The glasses by screen angle (degrees): front below 0.001 in magnitude,
// left below 0, right above 0.
osg::ref_ptr<osg::Switch> createGlassesSwitch(VornCarShell* shell, float screenAngle);
osg::ref_ptr<osg::Switch> createGlassesSwitch(VornCarShell* shell, float screenAngle, const GlassMaker& make);

// Builds the switch and gives it to the car body.
void setCarGlasses(VornCarShell* shell, float screenAngle);
