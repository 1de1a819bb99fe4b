#include "model/SceneFiles.h"

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

namespace {
bool fail(FileFault& fault, int box, const char* text) {
  fault.box = box;
  fault.text = text;
  return false;
}

// Tag and last index of a tagged record file; answers the record count.
// Every record the count announces must be in the file.
bool head(const std::string& b, const char* name, const char* badPrefix, const char* badTag,
          std::size_t record, std::int64_t& count, FileFault& fault) {
  std::size_t n = 0;
  switch (checkRecordHead(b, kSceneFileTag, record, n)) {
    case RecordHead::NotFamily: return fail(fault, 7, badPrefix);
    case RecordHead::OtherKind: return fail(fault, 7, badTag);
    case RecordHead::Ok: count = static_cast<std::int64_t>(n); return true;
    default: return fail(fault, 5, name);
  }
}
}  // namespace

bool readCompanionFile(const char* name, std::string& bytes) {
  kvo::ReadFault read;
  if (kvo::readFile(kvo::nativePath(name), bytes, kvo::kReadLimit, &read)) return true;
  if (kvo::refused(read)) TukSysClass::fatal(5, name);
  return false;
}

bool readFirstLine(const char* name, std::string& line) {
  std::string text;
  kvo::ReadFault fault;
  if (!kvo::readFile(kvo::nativePath(name), text, kvo::kTextFileLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, name);
    return false;
  }
  return kvo::LineReader(text).next(81, line);
}

bool parseTas(const std::string& b, std::vector<TasRecord>& out, FileFault& fault) {
  out.clear();
  std::int64_t n;
  if (!head(b, "Scene000.tas", "Scene000.tas (1-1)", "Scene000.tas (1-2)", 20, n, fault)) return false;
  out.resize(static_cast<std::size_t>(n));
  kvo::ByteReader in(b);
  in.skip(8);
  for (TasRecord& t : out) {
    t.tip = in.u8();
    t.dbl = in.u8();
    t.nst = in.i16();
    in.f32s(t.x1, t.y1, t.x2, t.y2);
  }
  return true;
}

bool parseCms(const std::string& b, int segments, std::vector<CmsLine>& out, FileFault& fault) {
  out.clear();
  std::int64_t n;
  if (!head(b, "Scene000.cms", "Scene000.cms (1-1)", "Scene000.cms (1-2)", 76, n, fault)) return false;
  out.resize(static_cast<std::size_t>(n));
  kvo::ByteReader in(b);
  in.skip(8);
  for (CmsLine& c : out) {
    kvo::ByteReader r = in.sub(76);
    c.seg = r.i16();
    // A crossing line names the segment it crosses.
    if (c.seg < 1 || c.seg > segments) return fail(fault, 7, "Scene000.cms");
    r.skip(6);
    r.f32s(c.x1, c.y1, c.x2, c.y2);
  }
  return true;
}

}  // namespace kvo1make
