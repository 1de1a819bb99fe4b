/*
 * Reads the sign file front to back in one pass: head, pairs, segment ranges, references, posts
 * and, if present, beams. No part carries a marker of its own, so the order and widths of the
 * reads are the format. The three last indexes in the head are checked against the bytes left
 * before a list is sized, and a failed check returns its status with out partly filled.
 */
#include "signs/SignFile.h"

#include <kvo/bytes.h>
#include <scene/SceneFileFit.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

SignFile::Status parseSignFile(const std::string& bytes, int segments, SignFile& out) {
  out = SignFile{};
  kvo::ByteReader in(bytes);
  if (bytes.size() < 16) return SignFile::NoHeader;
  switch (checkFileTag(in.i32(), kSignFileTag)) {
    case FileTag::NotFamily: return SignFile::BadPrefix;
    case FileTag::OtherKind: return SignFile::OtherTag;
    default: break;
  }
  out.lastPost = in.i32();
  out.lastPair = in.i32();
  out.lastRef = in.i32();
  // Read with another network's count every part after the lists would
  // be read as something else: such a file is refused whole.
  out.why = signFileMisfit(bytes, segments);
  if (!out.why.empty()) return SignFile::Misfit;
  if (out.lastPost < 0) return SignFile::NoPosts;

  // Last indexes become counts in 64 bits, so the largest index cannot overflow.
  const std::int64_t pairs = out.lastPair < 0 ? 0 : std::int64_t{out.lastPair} + 1;
  const std::int64_t refs = out.lastRef < 0 ? 0 : std::int64_t{out.lastRef} + 1;
  const std::int64_t posts = std::int64_t{out.lastPost} + 1;
  const std::int64_t segs = segments < 0 ? 0 : segments;
  // Three pairs, two segments, four references and one post need 6 + 8 + 8 + 32 = 54 bytes.
  const std::int64_t need = 2 * pairs + 4 * segs + 2 * refs + 32 * posts;
  if (need > static_cast<std::int64_t>(in.remaining())) return SignFile::Short;

  out.pairG.resize(static_cast<std::size_t>(pairs));
  out.pairN.resize(static_cast<std::size_t>(pairs));
  for (std::int64_t k = 0; k < pairs; ++k) {
    out.pairG[k] = in.i8();
    out.pairN[k] = in.i8();
  }
  out.zbeg.resize(static_cast<std::size_t>(segs));
  out.zend.resize(static_cast<std::size_t>(segs));
  for (std::int64_t i = 0; i < segs; ++i) {
    out.zbeg[i] = in.i16();
    out.zend[i] = in.i16();
  }
  out.zref.resize(static_cast<std::size_t>(refs));
  for (std::uint16_t& r : out.zref) r = in.u16();
  out.posts.resize(static_cast<std::size_t>(posts));
  for (SignPost& p : out.posts) {
    // A reader of its own keeps the fields of one post within its 32 bytes.
    kvo::ByteReader r = in.sub(32);
    r.f32s(p.x, p.y);
    r.skip(4);
    p.a = r.f32();
    p.seg = r.i32();
    r.i8s(p.count, p.g1, p.n1, p.g2, p.n2, p.g3, p.n3, p.end, p.place);
    r.skip(1);
    p.number = r.i16();
  }

  // The beam part may be missing altogether: then there are no beams.
  if (in.remaining() < 4) return SignFile::Ok;
  const std::int32_t lastBeam = in.i32();
  if (lastBeam < 0) return SignFile::Ok;
  const std::int64_t announced = std::int64_t{lastBeam} + 1;
  // With 50 bytes left and five beams announced, two are read and beamsShort is set.
  const std::int64_t held = static_cast<std::int64_t>(in.remaining() / 20);
  out.beamsShort = held < announced;
  out.beams.resize(static_cast<std::size_t>(held < announced ? held : announced));
  for (SignBeam& b : out.beams) {
    kvo::ByteReader r = in.sub(20);
    b.number = r.i16();
    r.skip(2);
    r.f32s(b.x1, b.y1, b.x2, b.y2);
  }
  return SignFile::Ok;
}

}  // namespace kvo1make
