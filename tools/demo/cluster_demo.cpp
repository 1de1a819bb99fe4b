// The cluster viewer's projection file and the device files of the wheel
// and the hand-brake lever (read only when a cabin calibration program is
// installed; without them the device layer finds the controllers itself).
#include "DemoWriter.h"

namespace {

void writeClusterFiles(demo::DemoWriter& w) {
  // The front screen keeps its window's projection and looks straight on.
  w.text("_camconfig.txt", "# projection of this screen\nyaw 0\n");
  w.text("_devconfig.txt",
         "# steering wheel with pedals\nindex 0\naxis wheel 0\naxis throttle 1\naxis brake 2\n"
         "axis clutch 3\nmode 1\n");
  w.text("_devconfig_handbreak.txt",
         "# hand-brake lever: its first axis\nindex 1\nname brake\naxis throttle 0\nmode 1\n");
}

const bool clusterRegistered = demo::registerStep("cluster", 50, &writeClusterFiles);

}  // namespace
