#pragma once
// State shared by every driving camera of the process: the building
// culling, the help page and the head-up display's once-only steps. It lives
// as long as the library; a second driving view continues where the first
// left off.
#include <functional>
#include <string>

#include <params/Kvo2ParmClass.h>
#include <yxe1/Yxe1Class.h>

namespace kvo01man {

class DriveModule {
 public:
  static DriveModule& instance();

  // Building culling for the main camera and the back-view camera.
  bool mainCulling = true;
  bool backCulling = true;
  bool cullingSetUp = false;
  Yxe1Class culling;
  // Told the name of every call made on the culling object, before it is
  // made (tests follow the order through it); empty: nothing.
  std::function<void(const std::string&)> cullingCalls;

  // The library's parameter object: the panel geometry and the
  // visibility switches.
  Kvo2ParmClass parm;

  // Help page (F1).
  bool helpShown = false;
  float pageColour[3] = {1.f, 0.f, 0.f};
  int lineCounter = 0;

  // Head-up display.
  bool modelNameTaken = false;
  bool infoPanelWritten = false;
  std::string modelName;
  bool lastAutoGearBox = false;
};

}  // namespace kvo01man
