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
  // South of the town, 150 m up, looking north over the avenue (y = 0, x
  // from -600 to 600) shallowly enough that the sky shows above the town.
  trackball->setHomePosition(osg::Vec3d(0, -700, 150), osg::Vec3d(0, 200, 0), osg::Vec3d(0, 0, 1));
  view.setCameraManipulator(trackball.get());
}
