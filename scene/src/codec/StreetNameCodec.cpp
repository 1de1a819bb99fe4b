#include <scene/StreetNameCodec.h>

#include <algorithm>

#include <kvo/bytes.h>
#include <scene/SceneFileFit.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

bool StreetNamePlate::operator==(const StreetNamePlate& o) const {
  return lead == o.lead && mod == o.mod && segment == o.segment && sameValue(x, o.x) &&
         sameValue(y, o.y) && sameValue(a, o.a) && state == o.state &&
         std::equal(flags, flags + 7, o.flags) && nom == o.nom && std::equal(nt, nt + 3, o.nt);
}

bool StreetNameLabel::operator==(const StreetNameLabel& o) const {
  return sameValue(f, o.f) && sameValue(a, o.a) && sameValue(x, o.x) && sameValue(y, o.y);
}

bool StreetNameFile::operator==(const StreetNameFile& o) const {
  return ends == o.ends && chars == o.chars && overhead == o.overhead && standing == o.standing &&
         second == o.second && segmentStreet == o.segmentStreet && firstLabels == o.firstLabels &&
         secondLabels == o.secondLabels;
}

namespace {

// The number of entries a last index announces, or SIZE_MAX when the
// bytes left cannot hold them.
std::size_t entries(const kvo::ByteReader& in, std::int64_t last, std::size_t size) {
  if (last < -1) return SIZE_MAX;
  const std::size_t n = static_cast<std::size_t>(last + 1);
  return n <= in.remaining() / size ? n : SIZE_MAX;
}

StreetNamePlate readPlate(kvo::ByteReader& in) {
  StreetNamePlate p;
  p.lead = in.u8();
  p.mod = in.u8();
  p.segment = in.i16();
  p.x = in.f32();
  p.y = in.f32();
  p.a = in.f32();
  p.state = in.u8();
  for (std::uint8_t& f : p.flags) f = in.u8();
  p.nom = in.i16();
  for (std::int16_t& n : p.nt) n = in.i16();
  return p;
}

StreetNameLabel readLabel(kvo::ByteReader& in) {
  StreetNameLabel l;
  l.f = in.f32();
  l.a = in.f32();
  l.x = in.f32();
  l.y = in.f32();
  return l;
}

}  // namespace

Parsed<StreetNameFile> parseStreetNameFile(std::string_view bytes, int segments) {
  Parsed<StreetNameFile> out;
  // Every reader of this file names a file cut short, or not fitting the
  // network, with message 41.
  const Refusal cut{41, ""};
  out.refusal = tagRefusal(bytes, kStreetNameFileTag);
  if (out.refusal.box == 5) out.refusal = cut;
  if (!out.ok()) return out;
  if (bytes.size() < StreetNameFile::kHeadSize) {
    out.refusal = cut;
    return out;
  }
  // A file saved for another network would be read shifted: refused whole.
  if (std::string misfit = streetNameFileMisfit(bytes, segments); !misfit.empty()) {
    out.refusal = {41, " (" + misfit + ")"};
    return out;
  }
  kvo::ByteReader in(bytes);
  in.skip(4);
  const std::int32_t lastName = in.i32(), lastChar = in.i32(), lastOver = in.i32(),
                     lastStand = in.i32();
  StreetNameFile f;
  const std::size_t names = entries(in, lastName, 2);
  if (names == SIZE_MAX) return out.refusal = cut, out;
  f.ends.resize(names);
  for (std::int16_t& e : f.ends) e = in.i16();
  const std::size_t chars = entries(in, lastChar, 1);
  if (chars == SIZE_MAX) return out.refusal = cut, out;
  f.chars = in.string(chars);
  for (auto [last, table] : {std::pair{lastOver, &f.overhead}, std::pair{lastStand, &f.standing}}) {
    const std::size_t n = entries(in, last, StreetNamePlate::kSize);
    if (n == SIZE_MAX) return out.refusal = cut, out;
    table->reserve(n);
    for (std::size_t k = 0; k < n; ++k) table->push_back(readPlate(in));
  }
  if (entries(in, lastName, 2) == SIZE_MAX) return out.refusal = cut, out;
  f.second.resize(names);
  for (std::int16_t& s : f.second) s = in.i16();
  const std::int64_t segs = std::max(segments, 0);
  if (entries(in, segs - 1, 2) == SIZE_MAX) return out.refusal = cut, out;
  f.segmentStreet.resize(static_cast<std::size_t>(segs));
  for (std::int16_t& s : f.segmentStreet) s = in.i16();
  if (entries(in, segs - 1, 16) == SIZE_MAX) return out.refusal = cut, out;
  f.firstLabels.resize(static_cast<std::size_t>(segs));
  for (StreetNameLabel& l : f.firstLabels) l = readLabel(in);
  while (f.secondLabels.size() < static_cast<std::size_t>(segs) && in.remaining() > 0) {
    if (!in.has(16)) return out.refusal = cut, out;
    f.secondLabels.push_back(readLabel(in));
  }
  out.file = std::move(f);
  return out;
}

std::string encodeStreetNameFile(const StreetNameFile& file) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kStreetNameFileTag);
  w.i32(static_cast<std::int32_t>(file.ends.size()) - 1);
  w.i32(static_cast<std::int32_t>(file.chars.size()) - 1);
  w.i32(static_cast<std::int32_t>(file.overhead.size()) - 1);
  w.i32(static_cast<std::int32_t>(file.standing.size()) - 1);
  for (std::int16_t e : file.ends) w.i16(e);
  w.bytes(file.chars);
  for (const auto* table : {&file.overhead, &file.standing})
    for (const StreetNamePlate& p : *table) {
      w.u8(p.lead);
      w.u8(p.mod);
      w.i16(p.segment);
      for (float v : {p.x, p.y, p.a}) w.f32(v);
      w.u8(p.state);
      for (std::uint8_t f : p.flags) w.u8(f);
      w.i16(p.nom);
      for (std::int16_t n : p.nt) w.i16(n);
    }
  for (std::int16_t s : file.second) w.i16(s);
  for (std::int16_t s : file.segmentStreet) w.i16(s);
  for (const auto* labels : {&file.firstLabels, &file.secondLabels})
    for (const StreetNameLabel& l : *labels)
      for (float v : {l.f, l.a, l.x, l.y}) w.f32(v);
  return out;
}

}  // namespace kvo1make
