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
}  // namespace

bool parseRac(const std::string& b, std::vector<RacRecord>& out, FileFault& fault) {
  out.clear();
  std::size_t n = 0;
  if (!markHead(b, "Scene000.rac", 24, n, fault)) return false;
  out.resize(n);
  kvo::ByteReader in(b);
  in.skip(8);
  for (RacRecord& r : out) {
    kvo::ByteReader rec = in.sub(24);
    r.seg = rec.i16();
    r.dir = static_cast<std::int8_t>(rec.u8());
    rec.skip(1);
    r.nom = rec.i16();
    rec.skip(2);
    r.x = rec.f32();
    r.y = rec.f32();
    r.heading = rec.f32();
    r.type = static_cast<std::int8_t>(rec.u8());
    r.lane = static_cast<std::int8_t>(rec.u8());
  }
  return true;
}

bool parseCmsObjects(const std::string& b, std::vector<CmsObject>& out, FileFault& fault) {
  out.clear();
  std::size_t n = 0;
  if (!markHead(b, "Scene000.cms", 76, n, fault)) return false;
  out.resize(n);
  kvo::ByteReader in(b);
  in.skip(8);
  for (CmsObject& c : out) {
    kvo::ByteReader rec = in.sub(76);
    c.seg = rec.i16();
    c.nom = rec.i16();
    c.kind = static_cast<std::int8_t>(rec.u8());
    rec.skip(3);
    c.x1 = rec.f32();
    c.y1 = rec.f32();
    c.x2 = rec.f32();
    c.y2 = rec.f32();
    for (int k = 0; k < 4; ++k) {
      c.signX[k] = rec.f32();
      c.signY[k] = rec.f32();
      c.signA[k] = rec.f32();
    }
    c.flags = rec.u8();
  }
  return true;
}

bool parseIdn(const std::string& b, std::vector<IdnRecord>& out, FileFault& fault) {
  out.clear();
  std::size_t n = 0;
  if (!markHead(b, "Scene000.idn", 32, n, fault)) return false;
  out.resize(n);
  kvo::ByteReader in(b);
  in.skip(8);
  for (IdnRecord& r : out) {
    kvo::ByteReader rec = in.sub(32);
    r.seg = rec.i16();
    r.nom = rec.i16();
    r.x = rec.f32();
    r.y = rec.f32();
    r.heading = rec.f32();
    r.signX = rec.f32();
    r.signY = rec.f32();
    r.signA = rec.f32();
    r.noSign = rec.u8();
  }
  return true;
}

}  // namespace kvo1make
