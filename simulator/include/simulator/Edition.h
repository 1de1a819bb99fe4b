#pragma once
// The settings in which the editions of the simulator program differ: the
// city program, the exam ground and the island. Every other step of the
// start-up is shared.

struct Edition {
  const char* logWord;      // in the start-up lines ("_kvo01con", "PERAK_1", "pelgan01")
  const char* programWord;  // of the slave programs ("_kvo01con", "perak_1", "pelgan01")
  bool island;              // the parameter object's island flag
  int sceneType;
  bool removesParmFile;       // "kvo01parm.bin" goes at start
  bool commandLineSwitches;   // one or three arguments set the start switches
  bool slavesAlwaysQuiet;     // a slave's output goes nowhere, "__dosmsg.txt" or not
  bool setsLocale;
  bool primaryFileCopy;
  bool removesTerrain;        // "SceneTerrain.ive"
  bool removesRouteDisplay;   // "routshow.txt"
  bool exerciseTypeGate;      // "tkrmode1.out" must name the exam ground
  enum Log { NO_LOG, CITY_LOG, EXAM_LOG } log;
  bool writesConditions;      // "_conds.txt"
  const char* createdMarker;  // the edition's marker file, or null
  const char* removedMarkers[2];
  enum Distribute { AT_START, WITH_MENU, NEVER } distribute;
  bool imageAliases;          // extra extensions of the image readers
  bool sceneSwitchesOn;       // the scene model's build switches set at start
  bool alwaysDriving;         // a master's run mode is always 1
  bool oldConfigMessage;      // the folder-per-role layout is reported as old
  double farPlane;            // the main camera's fixed far plane
  double infoFarPlane;        // the information panel's orthographic far plane
  // The island's column; the other editions leave these at their first value.
  bool monitorSetup = true;       // a process that is no slave sets up its monitors
  bool modeMScreenFlag = true;    // mode M with line 7 '0' skips the screen table
  bool runModeFromParm = false;   // a master runs the run mode its parameters hold
  bool secondaryView = true;      // a secondary master's extra view in a drive
  bool reliefClearColour = false; // the sea's colour behind the island
  bool helicopter = false;        // helicopter devices, no cabin in its mode, depth partition
  bool soundOnEveryMaster = false;
  bool fixedPlanesOnlyForTruck = false;  // otherwise the library computes near and far
  bool hasEditorView = true;      // the editing run modes have their view
  // The editions' own main routine, where it differs from the city's.
  bool editingProjectionFile = true;  // run modes 3 and 5 load "_camconfig.txt"
  bool newSceneRemovesWorkFiles = true;  // the 32 work files; else the 13 scene files
  bool additionalViews = false;       // the views of "s_config.txt" on every process
  bool editionEditorView = false;     // the editions' editor view, not the city's
};

const Edition& cityEdition();
const Edition& examGroundEdition();
const Edition& islandEdition();
