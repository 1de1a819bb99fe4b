// fuzz-libs: vornCar vornCar_internal vornMake kvoPlatform _kvo1make
// The start-position files: the city's records through the car manager's
// reader, and the exam ground's seven numbers. Every position taken lies
// within the town, every rotation is a unit one, every whole record is
// taken up to the readers' bound and a longer file is refused whole, and a
// short last record is dropped.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

#include <scene/StartCodec.h>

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

  constexpr double kMax = kvo1make::StartFile::kMaxCoordinate;
  const kvo1make::Parsed<kvo1make::StartFile> parsed = kvo1make::parseStartFile(bytes);
  const bool taken = size / kvo1make::StartRecord::kSize <= kvo1make::StartFile::kMaxRecords;
  const bool whole = taken && size % kvo1make::StartRecord::kSize == 0;
  if (parsed.ok() != whole || parsed.taken() != taken) std::abort();
  std::size_t usable = 0;
  for (const kvo1make::StartRecord& r : parsed.file.records) {
    if (!kvo1make::usableStart(r)) continue;
    if (!(std::fabs(r.x) <= kMax && std::fabs(r.y) <= kMax && std::isfinite(r.heading))) std::abort();
    ++usable;
  }

  fuzzfolder::put("start.kvo0", bytes);
  osg::ref_ptr<VornCarManager> manager = new VornCarManager();
  const bool read = manager->readCarPosition("start.kvo0");
  if (read != taken) std::abort();
  if (manager->getNumHomePositions() != (read ? usable : 0)) std::abort();
  for (std::size_t i = 0; i < manager->getNumHomePositions(); ++i) {
    const osg::Vec3f p = manager->getHomePositions()[i];
    const osg::Quat q = manager->getHomeRotations()[i];
    if (!p.valid() || std::fabs(p.x()) > kMax || std::fabs(p.y()) > kMax)
      std::abort();
    if (!(std::fabs(q.length() - 1.0) < 1e-6)) std::abort();
  }

  float v[7];
  const int n = startpos::parsePoseText(bytes, v);
  if (n < 0 || n > 7) std::abort();
  return 0;
}
