/*
 * Holds the fixed settings that make one simulator program behave as three editions. Each function
 * builds its description once, on the first call, and hands out the same constant object
 * afterwards, so callers may keep the reference for the whole run.
 */
#include <simulator/Edition.h>

const Edition& cityEdition() {
  // The values are matched by position, so their order must follow that of Edition. Settings not
  // listed here keep their defaults.
  static const Edition e{"_kvo01con", "_kvo01con", false, 1,
                         false, true, false, true, true, true, true, false,
                         Edition::CITY_LOG, true, nullptr, {"_relief.txt", "_perak0.txt"},
                         Edition::AT_START, true, true, false, false, 2000.0, 2000.0};
  return e;
}

const Edition& examGroundEdition() {
  // The lambda lets single settings be changed by name after the positional ones, while the
  // finished object stays constant.
  static const Edition e = [] {
    Edition x{"PERAK_1", "perak_1", false, 2,
              true, false, true, false, false, false, true, true,
              Edition::EXAM_LOG, true, "_perak0.txt", {"_relief.txt", nullptr},
              Edition::WITH_MENU, false, false, true, true, 1000.0, 1000.0};
    x.editingProjectionFile = false;
    x.newSceneRemovesWorkFiles = false;
    x.additionalViews = true;
    x.editionEditorView = true;
    return x;
  }();
  return e;
}

const Edition& islandEdition() {
  // Built like the exam ground's description, with more settings that depart from the defaults.
  static const Edition e = [] {
    Edition i{"pelgan01", "pelgan01", true, 3,
              true, false, true, true, true, false, false, false,
              Edition::NO_LOG, false, "_relief.txt", {"_perak0.txt", nullptr},
              Edition::NEVER, false, false, false, false, 6000.0, 1000.0};
    i.monitorSetup = false;
    i.modeMScreenFlag = false;
    i.runModeFromParm = true;
    i.secondaryView = false;
    i.reliefClearColour = true;
    i.helicopter = true;
    i.soundOnEveryMaster = true;
    i.fixedPlanesOnlyForTruck = true;
    i.editingProjectionFile = false;
    i.newSceneRemovesWorkFiles = false;
    i.additionalViews = true;
    i.editionEditorView = true;
    return i;
  }();
  return e;
}
