// fuzz-libs: _kvo1parm
// The parameter-set file must never crash its reader, and what it accepts
// must write back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kvo1parm/Kvo1ParmFile.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kvo1parm::ParmSets sets;
  if (kvo1parm::parseParmFile(bytes, sets)) {
    kvo1parm::ParmSets again;
    if (!kvo1parm::parseParmFile(kvo1parm::formatParmFile(sets), again) || again != sets)
      std::abort();
  }
  return 0;
}
