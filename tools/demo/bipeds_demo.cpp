// The pedestrian data folder on drive D: walking figures of three kinds in
// every view (walk, walk to pose, the pose change, standing).
#include "BipedShapes.h"
#include "DemoWriter.h"

namespace {

void writeBipeds(demo::DemoWriter& w) { demo::writeBipedKinds(w, "drive_d/dat_qvkvo/kvo_dat02"); }

const bool bipedsRegistered = demo::registerStep("bipeds", 45, &writeBipeds);

}  // namespace
