// The wet glasses' shaders, installed where the simulator reads them.
#include <string>

#include "DemoWriter.h"

#ifndef KVO_SOURCE_DATA_DIR
#error "KVO_SOURCE_DATA_DIR must name the source data folder"
#endif

namespace {

void writeGlass(demo::DemoWriter& w) {
  const std::string glass = std::string(KVO_SOURCE_DATA_DIR) + "/glass/";
  w.copy("_kvo_shad/frontGlass3.vert", glass + "frontGlass3.vert");
  w.copy("_kvo_shad/frontGlass3.frag", glass + "frontGlass3.frag");
}

const bool glassRegistered = demo::registerStep("glass", 42, &writeGlass);

}  // namespace
