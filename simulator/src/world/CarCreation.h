#pragma once
// The cars of the run: the scene prepared for them, the car manager with
// the computer traffic, the user car chosen by the trainee's record, its
// information-panel texts, its place, its driver by the cabin hardware
// found here, the parked cars, the input handlers, and the cameras tied
// to the car. Every process builds the same cars; only the process that
// leads the run places and drives them.
#include <osg/ref_ptr>

#include <cstddef>
#include <functional>
#include <string>

#include "world/WorldState.h"

class VornCarEntity;
class VornCarModel;
class VornUserDriver;
class VornHUD;
namespace osgViewer {
class CompositeViewer;
class View;
}

// The cabin kinds whose calibration programs select the user driver, in
// the order they are looked for.
enum class CabinGroup { Dalsk = 0, Halvet = 1, TrenerUsb = 2, TrenerCom = 3 };

// The first cabin whose calibration program exists (programExists is asked
// with the bare program name); false when none does.
bool findCabinGroup(const std::function<bool(const std::string&)>& programExists, CabinGroup& group);
// The line the program prints when it takes that cabin's driver.
const char* cabinDriverLine(CabinGroup group);
// The cabin's driver for the user car's model.
VornUserDriver* createCabinDriver(CabinGroup group, VornCarModel* physics, osgViewer::CompositeViewer* viewer);
// The rule checker's keys, added to the main view (null: none).
void addRuleInputHandler(osgViewer::View* view);

// The user-car folder of a car index of "kwb09.out" ("" outside 0..6).
const char* userCarFolder(int index);
// The information panel's word for a level of moving cars (moving true)
// or of parked cars and pedestrians; a level outside 1..6 reads as 3.
const char* levelWord(int level, bool moving);

// What the process finds of the cabin hardware; tests replace it.
struct CarHardware {
  std::function<bool(const std::string&)> programExists;  // calibration program in the working folder
  std::function<std::size_t()> deviceCount;               // controllers the cluster's devices list
  std::function<bool()> keyboardOnly;                     // the trainee drives from the keyboard only
  // The process's own: the working folder, the device manager, the
  // parameter object.
  static CarHardware here();
};

// The user car, its driver and the computer traffic (count cars).
void createCars(WorldState& w, int count);
void createCars(WorldState& w, osgViewer::CompositeViewer* viewer, int count);
void createCars(WorldState& w, osgViewer::CompositeViewer* viewer, int count, const CarHardware& hardware);

// Hands the information panel to the driving camera.
void linkInfoPanel(WorldState& w);
