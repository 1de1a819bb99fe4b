#pragma once
// What the view-from-above suites share: a view whose camera has a window
// of a given size without a real graphics context, input events at given
// times, and a small scene with the display switch "huds".
#include <string>

#include <osg/GraphicsContext>
#include <osg/Group>
#include <osg/ref_ptr>
#include <osgGA/GUIEventAdapter>
#include <osgViewer/View>

#include "window_only.h"

namespace planeviewtest {

// A window of the given size that draws nothing.
using kvotest::WindowOnly;

// A view with an orthographic camera of half extents hw x hh over a window
// (and viewport) of width x height pixels.
osg::ref_ptr<osgViewer::View> makeView(int width, int height, double hw, double hh);

using Event = osg::ref_ptr<osgGA::GUIEventAdapter>;
Event frame(double t, float x = 0.f, float y = 0.f);
Event key(osgGA::GUIEventAdapter::EventType type, int key, double t = 0.0);
Event mouse(osgGA::GUIEventAdapter::EventType type, float x, float y, double t = 0.0);

// A group with a quad over [cx - r, cx + r] x [cy - r, cy + r] at height 0
// and, when asked, a child named "huds" (a switch, or a plain group when
// hudsIsSwitch is false).
osg::ref_ptr<osg::Group> makeScene(double cx, double cy, double r, bool withHuds = true,
                                   bool hudsIsSwitch = true);

// Nodes of the given name anywhere below root (root included).
int countNamed(osg::Node* root, const std::string& name);

}  // namespace planeviewtest
