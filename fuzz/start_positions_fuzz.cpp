// fuzz-libs: vornCar vornCar_internal vornMake kvoPlatform
// The start-position files: the city's records through the car manager's
// reader, and the exam ground's seven numbers. Every position taken lies
// within the town, every rotation is a unit one, and a file larger than
// nine records and a short tail is refused whole.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

#include "carmanager/ManagerFiles.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::enter();
  static osg::ref_ptr<GlobalCarSimState> global = [] {
    osg::ref_ptr<GlobalCarSimState> g = new GlobalCarSimState();
    GlobalCarSimState::setInstanceForTest(g.get());
    return g;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<startpos::CityRecord> records = startpos::parseCityFile(bytes);
  if (records.size() != size / startpos::kCityRecord) std::abort();
  for (const startpos::CityRecord& r : records)
    if (r.usable && !(std::fabs(r.x) <= startpos::kMaxCoordinate && std::fabs(r.y) <= startpos::kMaxCoordinate &&
                      std::isfinite(r.heading)))
      std::abort();

  fuzzfolder::put("start.kvo0", bytes);
  osg::ref_ptr<VornCarManager> manager = new VornCarManager();
  const bool read = manager->readCarPosition("start.kvo0");
  if (read != (size <= startpos::kCityFileLimit)) std::abort();
  if (manager->getNumHomePositions() > static_cast<std::size_t>(startpos::kMaxCityPositions)) std::abort();
  for (std::size_t i = 0; i < manager->getNumHomePositions(); ++i) {
    const osg::Vec3f p = manager->getHomePositions()[i];
    const osg::Quat q = manager->getHomeRotations()[i];
    if (!p.valid() || std::fabs(p.x()) > startpos::kMaxCoordinate || std::fabs(p.y()) > startpos::kMaxCoordinate)
      std::abort();
    if (!(std::fabs(q.length() - 1.0) < 1e-6)) std::abort();
  }

  float v[7];
  const int n = startpos::parsePoseText(bytes, v);
  if (n < 0 || n > 7) std::abort();
  return 0;
}
