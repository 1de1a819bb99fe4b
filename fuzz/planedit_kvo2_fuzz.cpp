// fuzz-libs: _kvo01man _kvo01man_internal _kvo1parm kvoPlatform kvoBytes
// The editor's building reader: unknown records kept as deleted, markers for the others.
#include <cstdint>

#include <osg/Group>
#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildings.h>
#include <scene/TaggedFile.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  static Kvo1ParmClass parm;
  planfuzz::roundTrip(
      "Scene000.kvo2", data, size, [](PlanTables& t) {
        osg::ref_ptr<osg::Group> plan = new osg::Group;
        const int r = PLreadBld(t, parm, plan.get(), "Scene000.kvo2");
        planfuzz::within(t.l_bld, kBuildingEntries);
        // A table without buildings reads as "nothing read"; its file is
        // still one to come back the same.
        std::string bytes;
        if (r == 1 && kvo::readFile("Scene000.kvo2", bytes) && bytes.size() == 24 &&
            kvo::ByteReader(bytes).i32At(0) == kvo1make::kBuildingFileTag && kvo::ByteReader(bytes).i32At(20) == -1)
          return 0;
        return r;
      },
      [](const PlanTables& t) { return makeBldFile(t); });
  return 0;
}
