/*
 * Turns the bytes of a street name file into a StreetNameFile and back. The head holds the tag and
 * the last indexes for names, characters and the two plate tables; the later parts store no count
 * of their own and follow the number of names or of segments, which the caller supplies. One
 * reader runs through the parts in order, so a part read at the wrong length would shift those
 * after it. On a cut, the whole entries already read go back with the refusal.
 */
#include <scene/StreetNameCodec.h>

#include <algorithm>

#include <kvo/bytes.h>
#include <scene/SceneFileFit.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

// flags and nt are arrays, so std::equal compares their elements; == would compare addresses.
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

// The argument is 64 bits wide so that adding one to the largest int32 cannot overflow; -1 gives
// no entries.
std::size_t entries(std::int64_t last) { return last < 0 ? 0 : static_cast<std::size_t>(last + 1); }

// Takes the reader by reference and moves it on by 1 + 1 + 2 + 12 + 1 + 7 + 2 + 6 = 32 bytes,
// which has to agree with StreetNamePlate::kSize, the size used to count whole plates.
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
  StreetNameFile& f = out.file;
  const auto cutShort = [&out] { return out.refusal = {41, "", true}, out; };
  // Each part in order, its whole entries before a cut; read(n, size, one)
  // answers whether all n were there.
  const auto read = [&in](std::size_t n, std::size_t size, auto one) {
    const std::size_t whole = std::min(n, in.remaining() / size);
    for (std::size_t k = 0; k < whole; ++k) one();
    return whole == n;
  };
  // The names are their ends and their characters together: taken whole
  // or not at all.
  const std::size_t names = entries(lastName), chars = entries(lastChar);
  if (!in.has(2 * names + chars)) return cutShort();
  f.ends.resize(names);
  for (std::int16_t& e : f.ends) e = in.i16();
  f.chars = in.string(chars);
  // Overhead plates come first in the file, then standing ones, so the order of this list matters.
  for (auto [last, table] : {std::pair{lastOver, &f.overhead}, std::pair{lastStand, &f.standing}})
    if (!read(entries(last), StreetNamePlate::kSize, [&] { table->push_back(readPlate(in)); })) return cutShort();
  // second has one entry for each name, so it reuses names as its count.
  if (!read(names, 2, [&] { f.second.push_back(in.i16()); })) return cutShort();
  const std::size_t segs = static_cast<std::size_t>(std::max(segments, 0));
  if (!read(segs, 2, [&] { f.segmentStreet.push_back(in.i16()); })) return cutShort();
  if (!read(segs, 16, [&] { f.firstLabels.push_back(readLabel(in)); })) return cutShort();
  // The second labels may end at any segment's boundary (anywhere else
  // the file does not fit the network: SceneFileFit.h).
  read(segs, 16, [&] { f.secondLabels.push_back(readLabel(in)); });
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
  // No counts go out for these parts: second must be as long as ends, and segmentStreet and
  // firstLabels as long as the network has segments, or the parser takes one part's bytes for
  // another's.
  for (std::int16_t s : file.second) w.i16(s);
  for (std::int16_t s : file.segmentStreet) w.i16(s);
  for (const auto* labels : {&file.firstLabels, &file.secondLabels})
    for (const StreetNameLabel& l : *labels)
      for (float v : {l.f, l.a, l.x, l.y}) w.f32(v);
  return out;
}

}  // namespace kvo1make
