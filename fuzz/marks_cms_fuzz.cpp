// fuzz-libs: _kvo1make_internal kvoSceneGen
// The crossing-line step: the crossing lines it keeps are records of the
// file on segments of the network; a short file keeps its whole records
// and ends the build.
#include "marks/MarkFiles.h"
#include "marks_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Kvo1MakeClass& m = marksfuzz::model();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kvo1make::CmsRecord> records;
  kvo1make::FileFault fault;
  const bool parsed = kvo1make::parseCmsObjects(bytes, records, fault);
  if (!parsed && fault.box != 5) return 0;
  if (!marksfuzz::put("Scene000.cms", data, size)) return 0;
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  bool done = true;
  const bool goOn = m.KVOmakeCMS(&done, group.get());
  const bool whole = parsed && fault.box == 0;
  if (goOn != whole || done != whole) std::abort();
  if (m.l_mms + 1 > static_cast<int>(records.size())) std::abort();
  for (int i = 0; i <= m.l_mms; ++i)
    if (!marksfuzz::segmentOk(m, m.mms_s[i])) std::abort();
  return 0;
}
