// fuzz-libs: _kvo1make_internal
// The crossing-line file parser: records lie in the file and name segments
// of the network; a file cut short is refused with message 5.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/SceneFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kvo1make::CmsLine> out;
  kvo1make::FileFault fault;
  if (kvo1make::parseCms(bytes, 100, out, fault)) {
    if (fault.box != 0 || (!out.empty() && 8 + out.size() * 76 > size)) std::abort();
    for (const kvo1make::CmsLine& c : out)
      if (c.seg < 1 || c.seg > 100) std::abort();
  } else if (fault.box != 5 && fault.box != 7) {
    std::abort();
  }
  return 0;
}
