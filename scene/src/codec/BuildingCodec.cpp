/*
 * Reads and writes the building file: the tag, two doubles for the plot length and width, the last
 * record index, then the records. The parser refuses a bad head outright, but takes a file with
 * too few records as far as its whole records go.
 */
#include <scene/BuildingCodec.h>

#include <algorithm>
#include <cmath>

#include <kvo/bytes.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

bool BuildingRecord::operator==(const BuildingRecord& o) const {
  return kind == o.kind && segment == o.segment && side == o.side && state == o.state &&
         sameValue(x1, o.x1) && sameValue(y1, o.y1) && sameValue(x2, o.x2) && sameValue(y2, o.y2);
}

bool BuildingFile::operator==(const BuildingFile& o) const {
  return sameValue(plotLength, o.plotLength) && sameValue(plotWidth, o.plotWidth) && records == o.records;
}

Parsed<BuildingFile> parseBuildingFile(std::string_view bytes, std::size_t maxRecords) {
  Parsed<BuildingFile> out;
  out.refusal = tagRefusal(bytes, kBuildingFileTag);
  if (!out.ok()) return out;
  kvo::ByteReader in(bytes);
  in.skip(4);
  const double length = in.f64(), width = in.f64();
  const std::int32_t last = in.i32();
  // Asked once for the three reads above, before their values are used. A file that ends within
  // the head is refused and not marked as cut, since it holds no record.
  if (!in.ok()) {
    out.refusal = {5, ""};
    return out;
  }
  if (!std::isfinite(length) || !std::isfinite(width) || length < 0 || width < 0) {
    out.refusal = {7, " (margins)"};
    return out;
  }
  // The head holds the last index, so -1 means none and 9 means ten. The 1 is added after the
  // cast, where the largest int32 cannot overflow.
  const std::size_t n = last < 0 ? 0 : static_cast<std::size_t>(last) + 1;
  // Tested on the announced count, before the bytes are looked at, so a count too large is refused
  // even when the file is also short.
  if (n > maxRecords) {
    out.refusal = {7, " (count beyond its table)"};
    return out;
  }
  // A file cut short keeps the whole records before the cut; its message
  // only when at least one record was read.
  const std::size_t whole = std::min(n, in.remaining() / BuildingRecord::kSize);
  // With ten records announced and bytes for six and a half, six are kept with message 5; with
  // bytes for less than one, the box is 0 and only the cut is marked.
  if (whole < n) out.refusal = {whole > 0 ? 5 : 0, "", true};
  BuildingFile& f = out.file;
  f.plotLength = length;
  f.plotWidth = width;
  f.records.resize(whole);
  for (BuildingRecord& r : f.records) {
    kvo::ByteReader rec = in.sub(BuildingRecord::kSize);
    r.kind = rec.u16();
    r.segment = rec.u16();
    r.side = static_cast<char>(rec.u8());
    r.state = rec.u8();
    rec.skip(2);
    rec.f32s(r.x1, r.y1, r.x2, r.y2);
  }
  return out;
}

std::string encodeBuildingFile(const BuildingFile& file) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kBuildingFileTag);
  w.f64(file.plotLength);
  w.f64(file.plotWidth);
  // An empty list is written as -1, which the parser reads back as no records.
  w.i32(static_cast<std::int32_t>(file.records.size()) - 1);
  for (const BuildingRecord& r : file.records) {
    w.u16(r.kind);
    w.u16(r.segment);
    w.u8(static_cast<std::uint8_t>(r.side));
    w.u8(r.state);
    w.zeros(2);
    for (float v : {r.x1, r.y1, r.x2, r.y2}) w.f32(v);
  }
  return out;
}

}  // namespace kvo1make
