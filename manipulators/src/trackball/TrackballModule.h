#pragma once
// State shared by every trackball of the process: it lives as long as the
// library and is never reset, so a second trackball view continues where the
// first left off.
#include <osg/Node>
#include <osg/Switch>
#include <osg/observer_ptr>

#include <yxe1/Yxe1Class.h>

namespace kvo01man {

class TrackballModule {
 public:
  static TrackballModule& instance();

  // Gives the culling object the first child of root once, when root is a
  // group with children; every later call does nothing.
  void handOverCullingNode(osg::Node* root);

  bool cullingNodeHandedOver = false;
  bool nightSky = false;
  // The switches last found by the group toggles and their shown states.
  osg::observer_ptr<osg::Switch> roadLinesSwitch;
  osg::observer_ptr<osg::Switch> bordersSwitch;
  osg::observer_ptr<osg::Switch> buildingsSwitch;
  bool roadLinesShown = false;
  bool bordersShown = false;
  bool buildingsShown = false;
  Yxe1Class culling;
};

}  // namespace kvo01man
