#pragma once
// What the world-building actions leave behind on one process: set up by
// the program before the first action, then filled by the actions. One per
// process, owned by the program's run; nothing here is global.
#include <osg/Group>
#include <osg/LightSource>
#include <osg/Node>
#include <osg/Uniform>
#include <osg/ref_ptr>

#include <string>
#include <vector>

#include <manipulators/KVO_fl_MAN.h>
#include <roadnet/StreetLamps.h>
#include <vorncar/VornCarEntity.h>
#include "aircraft/Aircraft.h"
#include "rain/RainHandler.h"
#include "weather/WeatherHandler.h"

class Kvo1MakeClass;
class Kvo1ParmClass;
class Kvo2ParmClass;
class VornMakeClass;
class VornCluster;
namespace osgGA {
class CameraManipulator;
class GUIEventHandler;
}
namespace osgUtil {
class Optimizer;
}
class VornHUD;
class WorldBuilders;

// An additional view's follow camera and the root of what it shows; both
// receive the user car once it is made.
struct FollowView {
  osg::ref_ptr<KVO_fl_MAN> manipulator;
  osg::ref_ptr<osg::Group> root;
};

struct WorldState {
  // Set by the program before the viewer runs.
  Kvo1MakeClass* sceneModel = nullptr;
  Kvo1ParmClass* sceneParm = nullptr;
  Kvo2ParmClass* parm = nullptr;
  VornMakeClass* vornMake = nullptr;
  VornCluster* cluster = nullptr;
  osg::Group* sceneRoot = nullptr;
  osg::Group* modelNode = nullptr;
  VornHUD* mainHud = nullptr;         // null without a head-up display
  osg::Node* hudBackdrop = nullptr;
  osgUtil::Optimizer* sceneOptimizer = nullptr;
  osg::ref_ptr<WeatherHandler> weatherHandler;  // made once, kept until shut-down
  std::string workDir;                // this process's working folder, ends with '/'
  WorldBuilders* builders = nullptr;  // null: the scene model's and road network's own
  bool is_master = false;
  bool fixed_scene = false, is_relief = false, is_perak = false;
  bool args_mode = false;
  int start_sw1 = 0, start_sw2 = 0, start_sw3 = 0;
  int runMode = 1;
  bool user_car_made = false;
  bool vornMakeRegistered = false;    // an active object once per process
  bool trainingAreaRegistered = false;

  // Set by the views of the roles; each may be null until those land.
  osgGA::CameraManipulator* mainKeySwitch = nullptr;
  osgGA::GUIEventHandler* driveManipulator = nullptr;
  osgGA::GUIEventHandler* viewManipulator = nullptr;
  // The drive lives as long as the world: with the helicopter flown no key
  // holds it, yet the car set-up still gives it the car.
  osg::ref_ptr<osg::Referenced> driveHeld;
  VornHUD* infoPanelHud = nullptr;
  std::vector<FollowView> followViews;  // the edition's additional views

  // Filled by the actions.
  std::string masterDir;              // folder the scene files are opened from
  float sceneSize[2] = {0, 0};        // half extents of the scene
  osg::ref_ptr<zelvutils::StreetLamps> streetLamps;
  osg::ref_ptr<osg::Group> perakBaseNode;
  osg::ref_ptr<VornCarEntity> userCar;  // the trainee's car, once the cars are made
  bool infoTextsShown = false;          // the panel's level texts are written
  osg::ref_ptr<AircraftInputHandler> aircraftHandler;  // the island's, replaced by every island build
  osg::ref_ptr<RainHandler> rainHandler;               // the user car's, an active object

  // The sun and the sky's uniforms.
  osg::ref_ptr<osg::LightSource> sunLightSource;
  double sunAngle = 0;
  osg::ref_ptr<osg::Uniform> skyIntensityUniform;
  osg::ref_ptr<osg::Uniform> stormUniform;
};
