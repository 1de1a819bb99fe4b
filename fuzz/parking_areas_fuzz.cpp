// fuzz-libs: vornCar vornCar_internal vornMake kvoPlatform
// The no-parking areas: at most the first 1000 whole records of the file's
// head are taken, and only through the bounded read.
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
  const std::vector<NoParkingArea> areas = parking::parseAreas(head);
  if (areas.size() != head.size() / parking::kAreaRecord || areas.size() > parking::kMaxAreas) std::abort();
  return 0;
}
