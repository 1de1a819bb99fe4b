// fuzz-libs: vornCar vornCar_internal vornMake kvoPlatform
// The no-parking areas: at most the first 1000 whole records of the file's
// head are taken, and only through the bounded read; a refused head gives
// none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vorncar/VornCarManager.h>

#include "carmanager/ManagerFiles.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::enter();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzzfolder::put("Scene000.x03", bytes);
  std::string head;
  if (!kvo::readFileHead("Scene000.x03", head, parking::kFileLimit)) std::abort();
  if (head.size() != std::min(size, parking::kFileLimit) || bytes.compare(0, head.size(), head) != 0) std::abort();
  kvo1make::Refusal refusal;
  const std::vector<NoParkingArea> areas = parking::parseAreas(head, refusal);
  const std::size_t whole = head.size() / kvo1make::AreaRecord::kSize;
  if (areas.size() > parking::kMaxAreas) std::abort();
  if (refusal.box == 0 || refusal.cut ? areas.size() != whole : !areas.empty()) std::abort();
  return 0;
}
