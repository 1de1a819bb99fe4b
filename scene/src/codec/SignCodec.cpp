/*
 * Turns the bytes of a sign file into a SignFile and back. After a head of tag and three last
 * indexes come type pairs, one range per segment, refs, posts and an optional beam part. The
 * number of segments is not stored, so the parser needs it from the caller and asks signFileMisfit
 * before it fills the lists. On a cut, what was taken before it goes back along with the refusal.
 * The encoder writes the parts in the order the parser reads them.
 */
#include <scene/SignCodec.h>

#include <algorithm>

#include <kvo/bytes.h>
#include <scene/SceneFileFit.h>
#include <scene/TaggedFile.h>
#include "codec/RecordFiles.h"

namespace kvo1make {

bool SignPostRecord::operator==(const SignPostRecord& o) const {
  return sameValue(x, o.x) && sameValue(y, o.y) && sameValue(z, o.z) && sameValue(a, o.a) &&
         segment == o.segment && count == o.count && g1 == o.g1 && n1 == o.n1 && g2 == o.g2 &&
         n2 == o.n2 && g3 == o.g3 && n3 == o.n3 && end == o.end && place == o.place &&
         number == o.number;
}

bool SignBeamRecord::operator==(const SignBeamRecord& o) const {
  return number == o.number && sameValue(x1, o.x1) && sameValue(y1, o.y1) && sameValue(x2, o.x2) &&
         sameValue(y2, o.y2);
}

bool SignFile::operator==(const SignFile& o) const {
  return pairs == o.pairs && ranges == o.ranges && refs == o.refs && posts == o.posts &&
         beamPart == o.beamPart && beams == o.beams;
}

namespace {

// Every reader of this file names a file cut short, or not fitting the
// network, with message 30.
const Refusal kCut{30, ""};

// The file stores the last index, not the size: -1 gives 0 entries and 4 gives 5.
std::size_t count(std::int32_t last) { return last < 0 ? 0 : static_cast<std::size_t>(last) + 1; }

// Sixteen bytes of floats, four of segment and nine single bytes end at offset 29; the skipped
// byte brings number to offset 30. encodeSignFile writes a zero there, so both must change
// together.
SignPostRecord readPost(kvo::ByteReader in) {
  SignPostRecord p;
  in.f32s(p.x, p.y, p.z, p.a);
  p.segment = in.i32();
  in.i8s(p.count, p.g1, p.n1, p.g2, p.n2, p.g3, p.n3, p.end, p.place);
  in.skip(1);
  p.number = in.i16();
  return p;
}

SignBeamRecord readBeam(kvo::ByteReader in) {
  SignBeamRecord b;
  b.number = in.i16();
  in.skip(2);
  in.f32s(b.x1, b.y1, b.x2, b.y2);
  return b;
}

// The tag and the counts; a refusal for a head cut short.
Refusal readHead(std::string_view bytes, SignFileHead& head) {
  Refusal r = tagRefusal(bytes, kSignFileTag);
  // Box 5 from tagRefusal and a matching tag without a full head both become message 30; other tag
  // refusals pass through unchanged.
  if (r.box == 5 || (r.box == 0 && bytes.size() < SignFileHead::kSize)) return kCut;
  if (r.box != 0) return r;
  kvo::ByteReader in(bytes);
  in.skip(4);
  head.lastPost = in.i32();
  head.lastPair = in.i32();
  head.lastRef = in.i32();
  return {};
}

}  // namespace

// Returns null when the counts fit, else a literal that parseSignFileHead puts in brackets after
// its message. An empty table has -1, the lowest value taken.
const char* signCountsMisfit(std::int32_t lastPost, std::int32_t lastPair, std::int32_t lastRef) {
  if (lastPost < -1 || lastPair < -1 || lastRef < -1) return "count below -1";
  if (lastPost > kMaxSignIndex || lastPair > kMaxSignPairIndex || lastRef > kMaxSignRefIndex)
    return "count beyond its table";
  return nullptr;
}

Parsed<SignFileHead> parseSignFileHead(std::string_view bytes) {
  Parsed<SignFileHead> out;
  if (bytes.empty()) return out;
  out.refusal = readHead(bytes, out.file);
  if (!out.ok()) return out.file = {}, out;
  const SignFileHead& h = out.file;
  // Counts that size tables must be counts of a file the editor writes.
  if (const char* why = signCountsMisfit(h.lastPost, h.lastPair, h.lastRef)) {
    // The head was already filled, so it is reset to keep refused counts from sizing a caller's
    // tables.
    out.file = {};
    out.refusal = {kCut.box, std::string(" (") + why + ")"};
  }
  return out;
}

Parsed<SignFile> parseSignFile(std::string_view bytes, int segments) {
  Parsed<SignFile> out;
  if (bytes.empty()) return out.file.beamPart = false, out;
  SignFileHead head;
  out.refusal = readHead(bytes, head);
  if (!out.ok()) return out;
  // Read with another network's count every part after the lists would
  // be read as something else: such a file is refused whole.
  if (std::string misfit = signFileMisfit(bytes, segments); !misfit.empty()) {
    out.refusal = {30, " (" + misfit + ")"};
    return out;
  }
  kvo::ByteReader in(bytes);
  in.skip(SignFileHead::kSize);
  SignFile& f = out.file;
  f.beamPart = false;
  // The parts read so far stay in out and go back with the refusal.
  const auto cut = [&out] { return out.refusal = {kCut.box, "", true}, out; };
  // With 3 pairs, 10 segments and 5 refs the lists need 6 + 40 + 10 = 56 bytes.
  const std::size_t pairs = count(head.lastPair), segs = static_cast<std::size_t>(std::max(segments, 0)),
                    refs = count(head.lastRef), posts = count(head.lastPost);
  // The lists name the posts by their place: they are taken whole or not
  // at all, and a file cut inside them gives no post.
  if (!in.has(pairs * 2 + segs * 4 + refs * 2)) return cut();
  f.pairs.resize(pairs);
  for (SignTypePair& p : f.pairs) in.i8s(p.group, p.number);
  f.ranges.resize(segs);
  for (SignRange& r : f.ranges) in.i16s(r.first, r.last);
  f.refs.resize(refs);
  for (std::int16_t& r : f.refs) r = in.i16();
  // Dividing the bytes left by the record size bounds the loop, so a large count in a short file
  // reserves room only for the posts present.
  const std::size_t wholePosts = std::min(posts, in.remaining() / SignPostRecord::kSize);
  f.posts.reserve(wholePosts);
  for (std::size_t k = 0; k < wholePosts; ++k) f.posts.push_back(readPost(in.sub(SignPostRecord::kSize)));
  if (wholePosts < posts) return cut();
  // The overhead part may be missing altogether.
  if (in.remaining() == 0) return out;
  if (!in.has(4)) return cut();
  // Set before the beams are read, so a cut among them still reports the part as present, with the
  // whole beams before it.
  f.beamPart = true;
  const std::size_t beams = count(in.i32());
  const std::size_t wholeBeams = std::min(beams, in.remaining() / SignBeamRecord::kSize);
  f.beams.reserve(wholeBeams);
  for (std::size_t k = 0; k < wholeBeams; ++k) f.beams.push_back(readBeam(in.sub(SignBeamRecord::kSize)));
  if (wholeBeams < beams) return cut();
  return out;
}

std::string encodeSignFileHead(const SignFileHead& head) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kSignFileTag);
  w.i32(head.lastPost);
  w.i32(head.lastPair);
  w.i32(head.lastRef);
  return out;
}

std::string encodeSignFile(const SignFile& file) {
  const auto last = [](std::size_t n) { return static_cast<std::int32_t>(n) - 1; };
  std::string out = encodeSignFileHead({last(file.posts.size()), last(file.pairs.size()), last(file.refs.size())});
  kvo::ByteWriter w(out);
  for (const SignTypePair& p : file.pairs) {
    w.i8(p.group);
    w.i8(p.number);
  }
  codec::writeRangedList(w, file.ranges, file.refs);
  for (const SignPostRecord& p : file.posts) {
    for (float v : {p.x, p.y, p.z, p.a}) w.f32(v);
    w.i32(p.segment);
    for (std::int8_t v : {p.count, p.g1, p.n1, p.g2, p.n2, p.g3, p.n3, p.end, p.place}) w.i8(v);
    w.zeros(1);
    w.i16(p.number);
  }
  // Without the beam part the file ends after the posts; with it but no beams a last index of -1
  // follows, so the parser can tell the two apart.
  if (!file.beamPart) return out;
  w.i32(last(file.beams.size()));
  for (const SignBeamRecord& b : file.beams) {
    w.i16(b.number);
    w.zeros(2);
    for (float v : {b.x1, b.y1, b.x2, b.y2}) w.f32(v);
  }
  return out;
}

}  // namespace kvo1make
