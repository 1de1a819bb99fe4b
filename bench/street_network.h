#pragma once
// Street networks the benchmarks read into a scene model through a file,
// as the simulator reads its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"

namespace benchnet {

// A fresh folder under /tmp made the current one, so the model's companion
// files land there; "." when that fails.
inline std::string workFolder() {
  char tmpl[] = "/tmp/kvobench.XXXXXX";
  std::string dir = ::mkdtemp(tmpl) ? tmpl : ".";
  if (::chdir(dir.c_str()) != 0) dir = ".";
  return dir;
}

// Writes net into dir and reads it into model; the streets model held go
// first when `held`.
inline void readNetwork(Kvo1MakeClass& model, const scenegen::Network& net, const std::string& dir,
                        bool held) {
  if (held) model.KVOfreeSt();
  const std::string path = dir + "/net.kvo1";
  net.write(path);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f || model.KVOreadScene(1, "net.kvo1", f) != 0) std::abort();
  std::fclose(f);
}

}  // namespace benchnet
