#include "marks/MarkFiles.h"

#include <kvo/bytes.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

namespace {
bool markFail(FileFault& fault, int box, const std::string& text) {
  fault.box = box;
  fault.text = text;
  return false;
}

// Tag and last index; answers the record count, which must fit the file.
bool markHead(const std::string& b, const std::string& name, std::size_t record, std::size_t& count,
          FileFault& fault) {
  switch (checkRecordHead(b, kSceneFileTag, record, count)) {
    case RecordHead::NotFamily: return markFail(fault, 7, name + " (1)");
    case RecordHead::OtherKind: return markFail(fault, 7, name + " (2)");
    case RecordHead::Ok: return true;
    default: return markFail(fault, 5, name);
  }
}

// The records after the head, `size` bytes each, each decoded by `read`.
template <class Record, class Read>
bool markRecords(const std::string& b, const std::string& name, std::size_t size, std::vector<Record>& out,
                 FileFault& fault, Read read) {
  out.clear();
  std::size_t n = 0;
  if (!markHead(b, name, size, n, fault)) return false;
  out.resize(n);
  kvo::ByteReader in(b);
  in.skip(8);
  for (Record& r : out) {
    kvo::ByteReader rec = in.sub(size);
    read(rec, r);
  }
  return true;
}
}  // namespace

bool parseRac(const std::string& b, std::vector<RacRecord>& out, FileFault& fault) {
  return markRecords(b, "Scene000.rac", 24, out, fault, [](kvo::ByteReader& rec, RacRecord& r) {
    r.seg = rec.i16();
    r.dir = static_cast<std::int8_t>(rec.u8());
    rec.skip(1);
    r.nom = rec.i16();
    rec.skip(2);
    rec.f32s(r.x, r.y, r.heading);
    r.type = static_cast<std::int8_t>(rec.u8());
    r.lane = static_cast<std::int8_t>(rec.u8());
  });
}

bool parseCmsObjects(const std::string& b, std::vector<CmsObject>& out, FileFault& fault) {
  return markRecords(b, "Scene000.cms", 76, out, fault, [](kvo::ByteReader& rec, CmsObject& c) {
    rec.i16s(c.seg, c.nom);
    c.kind = static_cast<std::int8_t>(rec.u8());
    rec.skip(3);
    rec.f32s(c.x1, c.y1, c.x2, c.y2);
    for (int k = 0; k < 4; ++k) rec.f32s(c.signX[k], c.signY[k], c.signA[k]);
    c.flags = rec.u8();
  });
}

bool parseIdn(const std::string& b, std::vector<IdnRecord>& out, FileFault& fault) {
  return markRecords(b, "Scene000.idn", 32, out, fault, [](kvo::ByteReader& rec, IdnRecord& r) {
    rec.i16s(r.seg, r.nom);
    rec.f32s(r.x, r.y, r.heading, r.signX, r.signY, r.signA);
    r.noSign = rec.u8();
  });
}

}  // namespace kvo1make
