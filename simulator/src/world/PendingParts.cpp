// Stand-ins for the parts of the world that later work builds.
#include "PendingParts.h"

#include <osgGA/TrackballManipulator>

void createCars(WorldState&, int) {}
void createPedestrians(WorldState&) {}
void initTrainingArea(WorldState&) {}
void setWeatherLighting(WorldState&, bool) {}
void linkInfoPanel(WorldState&) {}

void setupMainViewManipulators(WorldState&, osgViewer::View& view) {
  osg::ref_ptr<osgGA::TrackballManipulator> trackball = new osgGA::TrackballManipulator;
  trackball->setAutoComputeHomePosition(false);
  // South-west of the avenue's middle junction (0, 0), 30 m up, looking
  // along the avenue (y = 0) shallowly enough that the sky shows above the
  // town.
  trackball->setHomePosition(osg::Vec3d(-140, -70, 30), osg::Vec3d(60, 30, 0), osg::Vec3d(0, 0, 1));
  view.setCameraManipulator(trackball.get());
}
