#pragma once
// The navigator with a street map: a second camera renders the street
// network (roads, buildings, names), the route and the car's arrow into a
// texture that a quad shows in the window's map area.
#include <osg/Camera>
#include <osg/NodeCallback>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture2D>
#include <osgText/Text>

#include <map>

#include "navigator/Navigator.h"

class SchemeNavigator : public Navigator {
 public:
  // The four corner points of a segment's road surface at z 0, with its
  // ends mitred where it meets one other segment at a joint.
  struct RoadCorners {
    osg::Vec3 BL, BR, EL, ER;
  };
  static RoadCorners roadCorners(const zelvutils::VornStreetSegment& s);
  // Turn of a street name about z, in radians: never upside down.
  static double labelAngle(const zelvutils::VornStreetSegment& s);

  SchemeNavigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag, bool nightColours,
                  VornCarShell* carShell, osg::Node* modelNode);
  SchemeNavigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag, bool nightColours,
                  VornCarShell* carShell, osg::Node* modelNode, const NavigatorSetup& setup);

  void setMapMode(int mode) override;
  void setRouteNumber(int route) override;
  void updateFrame(osg::NodeVisitor& nv) override;
  void viewHeightChanged() override;
  void resizeWindow() override;
  void resizeFinished() override;

  osg::ref_ptr<osg::Group> buildStreetMap();
  void layoutStreetLabels();
  void buildRouteLines();

  osg::Camera* getMapCamera() const { return mapCamera.get(); }
  osg::Texture2D* getMapTexture() const { return mapTexture.get(); }
  osg::Geometry* getMapQuad() const { return mapQuad.get(); }
  osg::Geode* getRouteGeode() const { return routeGeode.get(); }
  osg::Geode* getLabelGeode() const { return labelGeode.get(); }
  osg::PositionAttitudeTransform* getCarArrow() const { return carArrow.get(); }
  const std::map<const zelvutils::VornStreetSegment*, osg::ref_ptr<osgText::Text>>& getStreetLabels() const {
    return streetLabels;
  }
  bool isNight() const { return nightColours; }
  // Reference of the arrow's scale: the scene size y at construction.
  double arrowReferenceHeight = 0;

 protected:
  ~SchemeNavigator() override;

 private:
  void placeMapQuad();

  osg::ref_ptr<osg::Camera> mapCamera;
  osg::ref_ptr<osg::Texture2D> mapTexture;
  osg::ref_ptr<osg::Geometry> mapQuad;
  osg::ref_ptr<osg::Geode> routeGeode;
  osg::ref_ptr<osg::Geode> labelGeode;
  osg::ref_ptr<osg::PositionAttitudeTransform> carArrow;
  std::map<const zelvutils::VornStreetSegment*, osg::ref_ptr<osgText::Text>> streetLabels;
  bool nightColours;
};

// Points the map camera each frame by the map mode: the whole map, the
// car in tracking mode, the free centre in route mode.
class NavCamOrthoCullCallback : public osg::NodeCallback {
 public:
  explicit NavCamOrthoCullCallback(SchemeNavigator* navigator) : navigator(navigator) {}
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
  // Sets the camera's view and projection; false leaves both (other modes).
  bool aim(osg::Camera& camera) const;

 private:
  osg::observer_ptr<SchemeNavigator> navigator;
};
