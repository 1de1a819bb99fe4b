#pragma once
// The navigator window: a small map in a corner of the driver's front
// screen with the user car on it. This base keeps the window's place and
// size, its frame, the two map modes, the overview rectangle, the per-frame
// bookkeeping that keeps the map on the car and the files that carry the
// window size and the map mode over to the next run. The map itself comes
// from SchemeNavigator.
#include <osg/Camera>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Vec2d>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <string>
#include <vector>

#include <hud/VornHUD.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>

class VornCarShell;

// Where the window lives and what it is built from; here() takes the
// monitor, the cabin kind, the working folder and the process's street
// network.
struct NavigatorSetup {
  int monX = 1024, monY = 768;
  bool truck = false;    // the truck cabin: the window goes to the top
  std::string folder;    // prefix of navsize.txt and mode_nav.out
  std::vector<zelvutils::VornStreetSegment*> segments;
  std::vector<zelvutils::BuildingRect> buildings;
  static NavigatorSetup here();
};

class Navigator : public osg::Group {
 public:
  static constexpr double kFrame = 20;           // border width in pixels
  static constexpr double kMinHeight = 100, kMaxHeight = 500;
  static constexpr double kDefaultHeightShare = 0.228515625;  // 117/512 of the monitor

  Navigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag, VornCarShell* carShell);
  Navigator(double sceneSizeX, double sceneSizeY, int routeDrawing, int reservedFlag, VornCarShell* carShell,
            const NavigatorSetup& setup);

  void traverse(osg::NodeVisitor& nv) override;
  // The cull traversal's work: route number, visibility, map jumps and the
  // overview rectangle, then updateFrame.
  void cullUpdate(osg::NodeVisitor& nv);

  virtual void setMapMode(int mode) { mapMode = mode; }
  virtual void setRouteNumber(int route);
  virtual void updateVisibility();
  virtual void updateFrame(osg::NodeVisitor&) {}
  virtual void viewHeightChanged() {}
  virtual void resizeWindow();
  virtual void resizeFinished() {}

  void setFreeCentre(double x, double y, double z);
  const osg::Vec3f& getFreeCentre() const { return freeCentre; }
  const osg::Vec3f& getMapCentre() const { return mapCentre; }
  void setRouteViewHeight(double h);
  void setTrackingViewHeight(double h);
  void saveWindowSize() const;
  void saveMapMode(bool route) const;
  osg::Vec2d carWindowOffset() const;
  bool isInWindow(const osg::Vec2d& offset, double margin) const;
  osg::ref_ptr<osg::Geometry> buildFrameGeometry() const;

  osg::Vec3f carPosition() const;
  osg::Camera* getWindowLayer() const { return windowLayer.get(); }
  const NavigatorSetup& getSetup() const { return setup; }

  // The window's state; the input mode steers it directly.
  VornCarShell* carShell;
  int bodyMode = 0;
  bool driverAtHome = true;
  // The driving camera's help page is open (it hides the route text): the
  // window, drawn over the head-up display, would cover the page.
  bool helpShown = false;
  int mapMode = 1;
  bool routeDrawing;
  int reservedFlag;
  int routeNumber = -1;
  double windowCentreX = 0, windowCentreY = 0;
  double mapAspect = 16.0 / 9.0;
  double innerWidth = 0, innerHeight = 0, outerWidth = 0, outerHeight = 0;
  double mapMinX = 0, mapMaxX = 0, mapMinY = 0, mapMaxY = 0;
  osg::Vec3f mapCentre, freeCentre;
  double fullHeight = 0, routeViewHeight = 0, trackingViewHeight = 300;
  bool inputModeActive = false;
  bool overview = false;
  osg::ref_ptr<osg::Geode> frameGeode;
  osg::ref_ptr<osg::Geometry> frameGeometry;
  osg::ref_ptr<osg::Geode> viewRectGeode;
  osg::ref_ptr<osg::Vec3Array> viewRectVertices;
  osg::ref_ptr<VornHUD> hud;

  // The map-area height navsize.txt gives: the default when the file is
  // missing or holds no finite number, else the value within 100..500.
  static double readWindowHeight(const std::string& path, int monY);
  // The two files parsed from their bytes: the map area's height (the
  // monitor's share when the text holds no number, clamped to the limits)
  // and the map mode (0 tracking, 1 route).
  static double parseWindowHeight(const std::string& text, int monY);
  static int parseMapMode(const std::string& text);
  // "navsize.txt" holds one number as a stream writes it (at most 13
  // characters); room is left for white space and a line end.
  static constexpr std::size_t kSizeFileBytes = 64;
  // Only the first character of "mode_nav.out" counts.
  static constexpr std::size_t kModeFileBytes = 16;

 protected:
  ~Navigator() override;
  // A file of the navigator, or its head: false when it is missing, or
  // there but refused (said with message 5 naming it).
  static bool readSmallFile(const std::string& path, std::size_t limit, bool head, std::string& text);

  void computeWindowPlace();
  void placeViewRect(const osg::Vec3f& centre, double height);

  NavigatorSetup setup;
  osg::ref_ptr<osg::Camera> windowLayer;
};
