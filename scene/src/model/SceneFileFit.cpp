#include <scene/SceneFileFit.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <kvo/bytes.h>
#include <scene/SignCodec.h>

namespace kvo1make {

namespace {

constexpr std::size_t kSignHead = SignFileHead::kSize, kSignRecord = SignPostRecord::kSize,
                      kBeamRecord = SignBeamRecord::kSize;
// Where a post record holds its segment.
constexpr std::size_t kSignSegOffset = 16;
constexpr std::size_t kNameHead = 20, kPlateRecord = 32;
// Per segment: the street shown (2 bytes), the first label (16), the
// second label (16, may be missing altogether).
constexpr std::size_t kNameIds = 2, kNameLabel = 16;

std::int64_t entries(std::int32_t last) { return last < 0 ? 0 : std::int64_t{last} + 1; }

std::string said(const char* format, long long a, long long b = 0, long long c = 0, long long d = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

std::string misfit(int segments, const std::string& what) {
  return said("its lists do not fit the network's %lld segments: ", segments) + what;
}

}  // namespace

std::string signFileMisfit(std::string_view bytes, int segments) {
  kvo::ByteReader in(bytes);
  if (bytes.size() < kSignHead) return "";
  in.skip(4);
  const std::int32_t lastPost = in.i32(), lastPair = in.i32(), lastRef = in.i32();
  if (const char* why = signCountsMisfit(lastPost, lastPair, lastRef)) return why;
  const std::int64_t posts = entries(lastPost), pairs = entries(lastPair), refs = entries(lastRef);
  const std::int64_t segs = std::max(segments, 0);
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  const std::int64_t lists = kSignHead + 2 * pairs;  // the per-segment lists
  const std::int64_t signs = lists + 4 * segs + 2 * refs;  // the sign records
  const std::int64_t end = signs + static_cast<std::int64_t>(kSignRecord) * posts;
  // A file cut short is the codec's to refuse; the lists it holds are
  // checked first: shifted lists would shift the signs.
  if (signs > size) return "";

  // Every list reaches only list entries, every entry a sign, and every
  // sign listed for a segment (as far as the file holds it) is that
  // segment's.
  std::vector<std::int16_t> ref(static_cast<std::size_t>(refs));
  for (std::int64_t k = 0; k < refs; ++k) ref[k] = in.i16At(static_cast<std::size_t>(signs - 2 * refs + 2 * k));
  for (std::int64_t k = 0; k < refs; ++k)
    if (ref[k] < 0 || ref[k] >= posts)
      return misfit(segments, said("list entry %lld names sign %lld of %lld", k, ref[k], posts));
  for (std::int64_t j = 0; j < segs; ++j) {
    const std::int16_t b = in.i16At(static_cast<std::size_t>(lists + 4 * j));
    const std::int16_t e = in.i16At(static_cast<std::size_t>(lists + 4 * j + 2));
    if (b > e) continue;
    if (b < 0 || e >= refs)
      return misfit(segments, said("segment %lld lists entries %lld..%lld of %lld", j + 1, b, e, refs));
    for (std::int64_t k = b; k <= e; ++k) {
      const std::int64_t at = signs + static_cast<std::int64_t>(kSignRecord) * ref[k] + kSignSegOffset;
      if (at + 4 > size) continue;
      const std::int32_t seg = in.i32At(static_cast<std::size_t>(at));
      if (seg != j + 1)
        return misfit(segments, said("segment %lld lists sign %lld of segment %lld", j + 1, ref[k], seg));
    }
  }
  if (end > size) return "";
  // The file ends after its signs, or after the whole overhead part (or
  // inside it: the codec's cut).
  const std::int64_t tail = size - end;
  if (tail >= 4) {
    const std::int32_t lastBeam = in.i32At(static_cast<std::size_t>(end));
    if (lastBeam < -1) return "count below -1";
    if (lastBeam > kMaxSignIndex) return "count beyond its table";
    const std::int64_t beams = 4 + static_cast<std::int64_t>(kBeamRecord) * entries(lastBeam);
    if (tail > beams) return misfit(segments, said("%lld bytes after the overhead signs", tail - beams));
  }

  return "";
}

std::string streetNameFileMisfit(std::string_view bytes, int segments) {
  kvo::ByteReader in(bytes);
  if (bytes.size() < kNameHead) return "";
  in.skip(4);
  const std::int32_t lastName = in.i32(), lastChar = in.i32(), lastOver = in.i32(), lastAlone = in.i32();
  if (lastName < -1 || lastChar < -1 || lastOver < -1 || lastAlone < -1) return "count below -1";
  if (lastName > kMaxStreetNameIndex || lastChar > kMaxStreetNameChar || lastOver > kMaxNamePlateIndex ||
      lastAlone > kMaxNamePlateIndex)
    return "count beyond its table";
  const std::int64_t names = entries(lastName);
  const std::int64_t ids = kNameHead + 2 * names + entries(lastChar) +
                           static_cast<std::int64_t>(kPlateRecord) * (entries(lastOver) + entries(lastAlone)) +
                           2 * names;
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  if (ids > size) return "";
  const std::int64_t segs = std::max(segments, 0);
  // The second labels may be missing, or cut at a segment's boundary. A
  // file cut before them is the reader's to refuse (keeping what it holds)
  // once the names it holds for the segments are names it has.
  const std::int64_t tail = size - ids;
  const std::int64_t without = static_cast<std::int64_t>(kNameIds + kNameLabel) * segs;
  const std::int64_t with = without + static_cast<std::int64_t>(kNameLabel) * segs;
  const bool cut = tail < without;
  if (!cut && (tail > with || (tail - without) % static_cast<std::int64_t>(kNameLabel) != 0))
    return misfit(segments, said("%lld bytes of per-segment parts, not %lld to %lld", tail, without, with));
  for (std::int64_t j = 0; j < segs && ids + 2 * j + 2 <= size; ++j) {
    const std::int16_t id = in.i16At(static_cast<std::size_t>(ids + 2 * j));
    // -1 no name, -2 marked by a naming search left unfinished.
    if (id < -2 || id > std::max<std::int64_t>(names - 1, -1))
      return misfit(segments, said("segment %lld shows street %lld of %lld", j + 1, id, names));
  }
  return "";
}

}  // namespace kvo1make
