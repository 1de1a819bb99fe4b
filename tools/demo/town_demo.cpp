// The town of the demo installation: the street network "Scene000.kvo1" in
// the working folder, with empty but valid companions (crossing lines, stops
// and the sign and object files) that the scene model reads beside it.
#include "DemoWriter.h"
#include "SceneGen.h"

namespace {

void writeTown(demo::DemoWriter& w) {
  const scenegen::Network net = scenegen::town();
  w.binary("Scene000.kvo1", net.bytes());
  w.binary("Scene000.cms", scenegen::cmsFile({}));
  w.binary("Scene000.tas", scenegen::tasFile({}));
  w.binary("Scene000.kvo4", scenegen::emptySignFile(net.count()));
  // The object file: its tag and no object (last index -1).
  std::string objects;
  scenegen::putI32(objects, 3516037);
  scenegen::putI32(objects, -1);
  w.binary("Scene000.kvo6", objects);
  // The crossing file the road builder rewrites at every run: none yet.
  w.binary("aux_file.x02", "");
}

const bool registered = demo::registerStep("town", 20, &writeTown);

}  // namespace
