#include "model/SceneFiles.h"

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/LawnCodec.h>

namespace kvo1make {

namespace {
// The message of a parse named as the scene model names it; whether the
// file is refused. The road builder cannot go on with a part of these
// files (a segment's code promises its record), so a cut one is refused
// as well.
bool refused(RecordRefusal r, const std::string& name, FileFault& fault) {
  fault.box = refusalBox(r);
  switch (r) {
    case RecordRefusal::None: return false;
    case RecordRefusal::NotFamily: fault.text = name + " (1-1)"; break;
    case RecordRefusal::OtherKind: fault.text = name + " (1-2)"; break;
    case RecordRefusal::TooMany: fault.text = name + " (count)"; break;
    default: fault.text = name; break;
  }
  return true;
}
}  // namespace

void FileFault::showCut() const {
  if (box != 0) TukSysClass::tukBox(box, 0, 1, text.c_str());
}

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
  ParsedRecords<TasRecord> p = parseTas(b);
  out.clear();
  if (refused(p.refusal, "Scene000.tas", fault)) return false;
  out = std::move(p.records);
  return true;
}

bool parseCms(const std::string& b, int segments, std::vector<CmsLine>& out, FileFault& fault) {
  out.clear();
  const ParsedRecords<CmsRecord> p = parseCms(b);
  if (refused(p.refusal, "Scene000.cms", fault)) return false;
  for (const CmsRecord& r : p.records) {
    // A crossing line names the segment it crosses.
    if (r.seg < 1 || r.seg > segments) return fault.refuse(7, "Scene000.cms");
    out.push_back({r.seg, r.x1, r.y1, r.x2, r.y2});
  }
  return true;
}

}  // namespace kvo1make
