#pragma once
// Culling of buildings. The buildings below `root` (the children of every
// "BuildingsGroup" and every "Building" geode of the scene grid) are switched
// off while they lie wholly outside the camera's view volume, so that
// neither their cull nor their draw costs anything. The culling data is
// shared by every instance of a process: the driving camera sets it up and
// the program frees it at shut-down.
#include <osg/Camera>
#include <osg/Node>
#include <osg/ref_ptr>

class Yxe1Class {
 public:
  osg::ref_ptr<osg::Node> root;  // scene below which the buildings lie

  Yxe1Class();
  ~Yxe1Class();

  // Collects the buildings below root (again, after a rebuild).
  void InitYxe1();
  // Takes the view volume of camera with its eye at `eye`.
  void TUKqorFruMyCull(osg::Camera* camera, osg::Vec3f eye);
  // Switches the buildings on or off for the last view volume taken.
  void TUKqorMonMyCull();
  // Widens (a, b > 1) or narrows the side planes of the next view volume
  // horizontally (a) and vertically (b); c moves the near plane back.
  void Build4SidePlanesForFrustum(float a, float b, float c);
  // Shows the switched-off buildings as boxes for inspection.
  void ShowSwitchedOffBuildings();
  // Removes those boxes.
  void RemoveTempNodes();
  // Switches every building on again and forgets them.
  void FreeAmc1();

  // How many buildings are known / switched off now.
  static unsigned buildingCount();
  static unsigned switchedOffCount();
};
