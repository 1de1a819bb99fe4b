// fuzz-libs: vornMake_internal
// The building file parser: refuses with its numbered message or keeps
// exactly the records the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "streets/PlanFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  PlBldTables& t = plBldTables();
  int box = 0;
  const int r = plParseBld(bytes, t, box);
  if (r == 0 && box != 0) std::abort();
  if (box != 0 && box != 5 && box != 7 && box != 112) std::abort();
  if (t.records.size() != static_cast<std::size_t>(t.last + 1)) std::abort();
  if (24 + t.records.size() * 24 > size && !t.records.empty()) std::abort();
  static Kvo1ParmClass::BuildingKind kinds[256] = {};
  osg::Vec3f c[4];
  for (int b = -1; b <= t.last + 1; ++b) (void)plBldCorners(b, c, kinds);
  return 0;
}
