#pragma once
// The additional views of an edition's process ("s_config.txt" in the
// role's configuration folder): each follows the user car on a screen of
// its own, from behind with a small dashboard or from high above.
#include <osgViewer/CompositeViewer>

#include <string>
#include <vector>

#include "startup/StartState.h"
#include "world/WorldState.h"

// One line of "s_config.txt": "<screen> <view type>", the view type 0
// (behind the car, with the dashboard) or 1 (from above).
struct AdditionalView {
  int screen = 0;
  int viewType = 0;
};

// At most this many views; screens 0 to kMaxAdditionalScreen.
constexpr int kMaxAdditionalViews = 4;
constexpr int kMaxAdditionalScreen = 3;

// The views the file asks for. A missing file asks for none; a file that
// is refused (message 5) or malformed (message 7 naming the file and its
// line) adds none, and the run goes on without them.
std::vector<AdditionalView> readAdditionalViews(const std::string& path);

// readAddConfig: reads config_dir + "s_config.txt" and adds its views to
// the viewer, each with its own follow camera and head-up display over the
// world under modelNode. The follow cameras are kept in the world state,
// whose car creation gives them the user car.
void readAddConfig(osgViewer::CompositeViewer& viewer, const StartState& s, osg::Group* modelNode,
                   WorldState& w);
