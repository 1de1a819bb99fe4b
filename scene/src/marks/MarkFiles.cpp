#include "marks/MarkFiles.h"

namespace kvo1make {

namespace {
// The records of a parse (those before the cut of a file cut short, its
// message in fault), or its refusal named as the builder names it.
template <class Record>
bool markRecords(ParsedRecords<Record> p, const std::string& name, std::vector<Record>& out, FileFault& fault) {
  out = std::move(p.records);
  fault.box = p.box();
  switch (p.refusal) {
    case RecordRefusal::None: return true;
    case RecordRefusal::Cut: fault.text = name; return true;
    case RecordRefusal::NotFamily: fault.text = name + " (1)"; break;
    case RecordRefusal::OtherKind: fault.text = name + " (2)"; break;
    case RecordRefusal::TooMany: fault.text = name + " (count)"; break;
    default: fault.text = name; break;
  }
  return false;
}
}  // namespace

bool parseRac(const std::string& b, std::vector<RacRecord>& out, FileFault& fault) {
  return markRecords(parseRac(b), "Scene000.rac", out, fault);
}

bool parseCmsObjects(const std::string& b, std::vector<CmsRecord>& out, FileFault& fault) {
  return markRecords(parseCms(b), "Scene000.cms", out, fault);
}

bool parseIdn(const std::string& b, std::vector<IdnRecord>& out, FileFault& fault) {
  return markRecords(parseIdn(b), "Scene000.idn", out, fault);
}

bool goOnAfter(const FileFault& fault, bool* done) {
  if (fault.box == 0) return true;
  fault.showCut();
  *done = false;
  return false;
}

}  // namespace kvo1make
