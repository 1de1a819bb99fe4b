#include "SceneFiles.h"

#include "Kvo1MakeClass.h"
#include "le_bytes.h"

namespace kvo1make {

namespace {
constexpr std::int32_t kTag = 3516034;

bool fail(FileFault& fault, int box, const char* text) {
  fault.box = box;
  fault.text = text;
  return false;
}

// Tag and last index of a tagged record file; answers the record count.
bool head(const std::string& b, const char* name, const char* badPrefix, const char* badTag,
          std::size_t record, std::int64_t& count, FileFault& fault) {
  if (b.size() < 4) return fail(fault, 5, name);
  const std::int32_t tag = getI32(b.data());
  if (!Kvo1MakeClass::KVOchkPref(tag)) return fail(fault, 7, badPrefix);
  if (tag != kTag) return fail(fault, 7, badTag);
  if (b.size() < 8) return fail(fault, 5, name);
  const std::int32_t last = getI32(b.data() + 4);
  count = last < 0 ? 0 : static_cast<std::int64_t>(last) + 1;
  // Every record the count announces must be in the file.
  if (count > static_cast<std::int64_t>((b.size() - 8) / record)) return fail(fault, 5, name);
  return true;
}
}  // namespace

bool parseTas(const std::string& b, std::vector<TasRecord>& out, FileFault& fault) {
  out.clear();
  std::int64_t n;
  if (!head(b, "Scene000.tas", "Scene000.tas (1-1)", "Scene000.tas (1-2)", 20, n, fault)) return false;
  out.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char* r = b.data() + 8 + i * 20;
    TasRecord& t = out[i];
    t.tip = static_cast<std::uint8_t>(r[0]);
    t.dbl = static_cast<std::uint8_t>(r[1]);
    t.nst = getI16(r + 2);
    t.x1 = getF32(r + 4);
    t.y1 = getF32(r + 8);
    t.x2 = getF32(r + 12);
    t.y2 = getF32(r + 16);
  }
  return true;
}

bool parseCms(const std::string& b, int segments, std::vector<CmsLine>& out, FileFault& fault) {
  out.clear();
  std::int64_t n;
  if (!head(b, "Scene000.cms", "Scene000.cms (1-1)", "Scene000.cms (1-2)", 76, n, fault)) return false;
  out.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char* r = b.data() + 8 + i * 76;
    CmsLine& c = out[i];
    c.seg = getI16(r);
    // A crossing line names the segment it crosses.
    if (c.seg < 1 || c.seg > segments) return fail(fault, 7, "Scene000.cms");
    c.x1 = getF32(r + 8);
    c.y1 = getF32(r + 12);
    c.x2 = getF32(r + 16);
    c.y2 = getF32(r + 20);
  }
  return true;
}

}  // namespace kvo1make
