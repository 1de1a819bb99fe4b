/*
 * Turns lawn zones and tree rows into bytes and back, either behind the scene tag or bare, as the
 * caller's tagged flag says. Neither file holds a count of its records, so both parsers open the
 * bytes through attachOpen, take whole records until the bytes run out and report what is left
 * over as a cut. A lawn zone has a fixed size; a tree row is a fixed head with its tree count,
 * followed by that many points. The encoders write the fields in the order in which the readers
 * take them, and the two must be changed together.
 */
#include <scene/AttachmentCodec.h>

#include <algorithm>

#include <kvo/bytes.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

namespace {

template <std::size_t N>
bool attachSameFloats(const float (&a)[N], const float (&b)[N]) {
  return std::equal(a, a + N, b, [](float u, float v) { return sameValue(u, v); });
}

// The built-in == on two arrays would compare their addresses, so the elements are compared.
template <class T, std::size_t N>
bool attachSameArray(const T (&a)[N], const T (&b)[N]) {
  return std::equal(a, a + N, b);
}

// The tag of a tagged file, then a reader after it. False with the
// refusal when the tag is not this file's.
bool attachOpen(std::string_view bytes, bool tagged, Refusal& refusal, kvo::ByteReader& in) {
  in = kvo::ByteReader(bytes);
  // Without a tag, no bytes at all is a cut file; a tagged file that ends right after its tag
  // passes and gives no records.
  if (!tagged) {
    if (bytes.empty()) refusal = {5, "", true};
    return !bytes.empty();
  }
  refusal = tagRefusal(bytes, kSceneFileTag);
  // A tag cut short is a file cut before its first record.
  refusal.cut = refusal.box == 5;
  in.skip(4);
  return refusal.box == 0;
}

void attachReadZone(kvo::ByteReader& in, LawnZone& z) {
  in.i16s(z.lawn, z.spare);
  z.closeEnd = in.i32();
  z.fences = in.i32();
  z.closeStart = in.i32();
  // The corners stand in the file as x, y pairs, while the zone holds one array of x and one of y.
  for (int k = 0; k < 4; ++k) in.f32s(z.x[k], z.y[k]);
}

// Reads what follows the tree count in a row's head, so the caller must have skipped those 4
// bytes. Each table is stored whole before the next.
void attachReadRowHead(kvo::ByteReader& in, TreeRow& r) {
  for (std::uint8_t* tab : {r.kindOn, r.kindSw1, r.kindSw2, r.kindSw3})
    for (int k = 0; k < 4; ++k) tab[k] = in.u8();
  for (float* tab : {r.kindSize1, r.kindSize2})
    for (int k = 0; k < 4; ++k) tab[k] = in.f32();
  for (auto& tab : r.kindPct)
    for (std::int16_t& v : tab) v = in.i16();
}

void attachStartFile(std::string& out, bool tagged) {
  if (tagged) kvo::ByteWriter(out).i32(kSceneFileTag);
}

}  // namespace

bool LawnZone::operator==(const LawnZone& o) const {
  return lawn == o.lawn && spare == o.spare && closeEnd == o.closeEnd && fences == o.fences &&
         closeStart == o.closeStart && attachSameFloats(x, o.x) && attachSameFloats(y, o.y);
}

bool TreeRow::operator==(const TreeRow& o) const {
  bool pct = true;
  for (int i = 0; i < 6; ++i) pct = pct && attachSameArray(kindPct[i], o.kindPct[i]);
  return attachSameArray(kindOn, o.kindOn) && attachSameArray(kindSw1, o.kindSw1) &&
         attachSameArray(kindSw2, o.kindSw2) && attachSameArray(kindSw3, o.kindSw3) &&
         attachSameFloats(kindSize1, o.kindSize1) && attachSameFloats(kindSize2, o.kindSize2) && pct &&
         trees == o.trees && noTreeCount == o.noTreeCount;
}

Parsed<LawnZoneFile> parseLawnZones(std::string_view bytes, bool tagged) {
  Parsed<LawnZoneFile> p;
  kvo::ByteReader in;
  if (!attachOpen(bytes, tagged, p.refusal, in)) return p;
  p.file.zones.resize(in.remaining() / LawnZone::kSize);
  for (LawnZone& z : p.file.zones) {
    kvo::ByteReader rec = in.sub(LawnZone::kSize);
    attachReadZone(rec, z);
  }
  if (in.remaining() > 0) p.refusal = {5, "", true};
  return p;
}

std::string encodeLawnZones(const LawnZoneFile& file, bool tagged) {
  std::string out;
  attachStartFile(out, tagged);
  kvo::ByteWriter w(out);
  for (const LawnZone& z : file.zones) {
    w.i16(z.lawn);
    w.i16(z.spare);
    w.i32(z.closeEnd);
    w.i32(z.fences);
    w.i32(z.closeStart);
    for (int k = 0; k < 4; ++k) {
      w.f32(z.x[k]);
      w.f32(z.y[k]);
    }
  }
  return out;
}

Parsed<TreeRowFile> parseTreeRows(std::string_view bytes, bool tagged) {
  Parsed<TreeRowFile> p;
  kvo::ByteReader in;
  if (!attachOpen(bytes, tagged, p.refusal, in)) return p;
  while (in.remaining() > 0) {
    // Leaving the loop here or below keeps the unread row in the reader, and the test after the
    // loop turns it into a cut.
    if (!in.has(TreeRow::kHeadSize)) break;
    // Only a look ahead: the reader stays at the row's start, so a row that does not fit is left
    // untouched.
    const std::int32_t count = in.i32At(in.position());
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    // The trees are counted against the bytes before any is taken.
    if ((in.remaining() - TreeRow::kHeadSize) / TreeRow::kPointSize < n) break;
    kvo::ByteReader head = in.sub(TreeRow::kHeadSize);
    head.skip(4);
    TreeRow r;
    attachReadRowHead(head, r);
    // A count of 0 or below is kept as it was read, so that encodeTreeRows can write it back: -1
    // gives no trees and is written as -1 again. With trees present the count comes from the list
    // instead.
    if (n == 0) r.noTreeCount = count;
    r.trees.resize(n);
    for (TreePoint& t : r.trees) in.f32s(t.x, t.y);
    p.file.rows.push_back(std::move(r));
  }
  if (in.remaining() > 0) p.refusal = {5, "", true};
  return p;
}

std::string encodeTreeRows(const TreeRowFile& file, bool tagged) {
  std::string out;
  attachStartFile(out, tagged);
  kvo::ByteWriter w(out);
  for (const TreeRow& r : file.rows) {
    w.i32(r.trees.empty() ? r.noTreeCount : static_cast<std::int32_t>(r.trees.size()));
    for (const std::uint8_t* tab : {r.kindOn, r.kindSw1, r.kindSw2, r.kindSw3})
      for (int k = 0; k < 4; ++k) w.u8(tab[k]);
    for (const float* tab : {r.kindSize1, r.kindSize2})
      for (int k = 0; k < 4; ++k) w.f32(tab[k]);
    for (const auto& tab : r.kindPct)
      for (std::int16_t v : tab) w.i16(v);
    for (const TreePoint& t : r.trees) {
      w.f32(t.x);
      w.f32(t.y);
    }
  }
  return out;
}

}  // namespace kvo1make
