#pragma once
// Screen configuration: the role's interface file, the shared screen table,
// the layouts of the main view and the cameras of the three-camera layout.
#include <osg/Camera>
#include <osgViewer/View>

#include "startup/StartState.h"

// Reads config_dir + "_iconfig.txt" and, when its line 6 names an entry
// 1..4 (and the screen table is not switched off), "screen_config.txt" in
// the system folder of the drive.
void readInterfaceConfig(StartState& s, char drive);

// Traits of an undecorated, double-buffered window on `screen` filling
// width x height from the screen's corner, sharing `shared`'s context.
void fillScreenTraits(osg::GraphicsContext::Traits& traits, int screen, unsigned width, unsigned height,
                      osg::GraphicsContext* shared);

// A camera with its own undecorated window of screen 0's size on `screen`,
// or null when there is no windowing system.
osg::ref_ptr<osg::Camera> createSlaveCamera(int screen);

// Main view on screen 3 with a symmetric frustum, and three slave cameras
// on screens 0, 1 and 2.
void applyThreeCameraLayout(osgViewer::View& view);

// The projection offset and view offset of the slave camera on screen
// 0, 1 or 2 of the three-camera layout.
osg::Matrixd threeCameraProjectionOffset(int screen);
osg::Matrixd threeCameraViewOffset(int screen);

// The screen that layout 2 puts the main view on. A negative screen number
// is reported on standard error and replaced by screen 0.
int singleScreenNumber(int iscreen_num);

// Lays the main view out by view_mode: 0 across all screens, 1 in a window
// of the monitor's size, 2 on one screen, 3 the three-camera layout when
// threeCameras is set (else no layout).
void layoutMainView(osgViewer::View& view, const StartState& s, int monX, int monY,
                    bool threeCameras);
