// fuzz-libs: _kvo1make_internal
// The roadside-object file: a file is read whole or refused with message 5
// or 7, and every model path stays inside the data folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "things/ThingFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kvo1make::BbiRecord> out;
  kvo1make::FileFault fault;
  if (!kvo1make::parseBbi(bytes, out, fault)) {
    if ((fault.box != 5 && fault.box != 7) || !out.empty()) std::abort();
    return 0;
  }
  if (fault.box != 0 || (8 + out.size() * 24 > size && !out.empty())) std::abort();
  for (const kvo1make::BbiRecord& r : out) {
    if (r.range == 2) continue;
    std::string path;
    kvo1make::FileFault f;
    for (int season = 0; season < 4; ++season) {
      if (kvo1make::bbiModelPath(r, season & 1, season & 2, path, f)) {
        if (path.compare(0, 10, "_kvo_data/") != 0 || path.find("..") != std::string::npos ||
            path.size() > 40)
          std::abort();
      } else if (f.box != 55) {
        std::abort();
      }
    }
  }
  return 0;
}
