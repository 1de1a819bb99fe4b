// fuzz-libs: _kvo1make_internal kvoSceneGen
// The road-arrow step: a file it takes fills no more lane arrows than its
// lane-bound records, all on segments of the network; a short one lays
// none and ends the build.
#include "marks/MarkFiles.h"
#include "marks_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Kvo1MakeClass& m = marksfuzz::model();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kvo1make::RacRecord> records;
  kvo1make::FileFault fault;
  const bool parsed = kvo1make::parseRac(bytes, records, fault);
  // A tag of another kind ends the process by design.
  if (!parsed && fault.box != 5) return 0;
  if (!marksfuzz::put("Scene000.rac", data, size)) return 0;
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  bool done = true;
  const bool goOn = m.KVOmakeRAC(&done, group.get());
  const bool whole = parsed && fault.box == 0;
  if (goOn != whole || done != whole) std::abort();
  int bound = 0;
  for (const kvo1make::RacRecord& r : records) bound += r.laneBound();
  if (m.l_mac + 1 > (whole ? bound : 0)) std::abort();
  for (int i = 0; i <= m.l_mac; ++i)
    if (!marksfuzz::segmentOk(m, m.mac_s[i]) || m.mac_b[i] < 1 || m.mac_b[i] > 8) std::abort();
  if (group->getNumChildren() > records.size()) std::abort();
  return 0;
}
