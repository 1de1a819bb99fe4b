/*
 * Reads and writes the street network: five header floats, three counts, the segments, the node
 * references with their node lists, and an optional block of codes. parseNetworkFile checks the
 * tag, has takeParts split the bytes into raw parts of the announced lengths, passes these to
 * checkNetwork, and only then decodes them into the file's vectors. The codes alone may be missing
 * or cut short; a fault in anything before them refuses the file. parseNetworkHead stops after the
 * header floats.
 */
#include <scene/NetworkCodec.h>

#include <kvo/bytes.h>
#include <scene/TaggedFile.h>
#include "codec/RecordFiles.h"

namespace kvo1make {

bool NetworkSegment::operator==(const NetworkSegment& o) const {
  return sameValue(x1, o.x1) && sameValue(y1, o.y1) && sameValue(x2, o.x2) && sameValue(y2, o.y2) &&
         lanes == o.lanes && t2 == o.t2 && t3 == o.t3 && c1 == o.c1 && c2 == o.c2;
}

bool NetworkFile::operator==(const NetworkFile& o) const {
  for (int i = 0; i < 5; ++i)
    if (!sameValue(hdr[i], o.hdr[i])) return false;
  return segments == o.segments && refs == o.refs && nodes == o.nodes && codeCount == o.codeCount &&
         firsts == o.firsts && pool == o.pool;
}

// The length of a file filled to the limits. The 2 beside the segment size is the segment's first
// code index, stored apart from the segments, and the lone 4 is the code count.
std::size_t networkFileBytes(const NetworkLimits& limits) {
  const auto n = [](int v) { return static_cast<std::size_t>(v); };
  return NetworkFile::kHeadSize + n(limits.segments) * (NetworkSegment::kSize + 2) + n(limits.refs) * 4 +
         n(limits.nodes) * 2 + 4 + n(limits.codes) * 4;
}

namespace {

// The parts of a file whose tag passed, as checkNetwork takes them, and
// whether the code count is there; the refusal when a count is out of
// range or a part is cut short (cut when only the codes are).
Refusal takeParts(kvo::ByteReader& in, const NetworkLimits& limits, NetworkBytes& n, bool& codeCount) {
  for (float& h : n.hdr) h = in.f32();
  n.l_st = in.i32();
  n.l_uref = in.i32();
  n.l_uzel = in.i32();
  if (!in.ok()) return {5, ""};
  // A network needs at least one segment. The counts are bounded here before they are multiplied
  // into part lengths.
  if (n.l_st <= 0 || n.l_st > limits.segments) return {7, ""};
  // Each segment end has at most one reference.
  if (n.l_uref < 0 || n.l_uref > 2 * n.l_st || n.l_uref > limits.refs)
    return {7, " (node reference count out of range)"};
  if (n.l_uzel < 0 || n.l_uzel > limits.nodes) return {7, " (node list length out of range)"};
  n.segs = in.string(static_cast<std::size_t>(n.l_st) * NetworkSegment::kSize);
  n.refs = in.string(static_cast<std::size_t>(n.l_uref) * 4);
  n.nodes = in.string(static_cast<std::size_t>(n.l_uzel) * 2);
  if (!in.ok()) return {5, ""};
  n.l_stip = -1;
  // Remembers whether the file had this number at all, so that encodeNetworkFile can leave it out
  // again. A file may end right after its node lists.
  codeCount = in.remaining() >= 4;
  if (codeCount) n.l_stip = in.i32();
  // A missing count and a negative one both mean no codes and become -1, the value checkNetwork
  // takes as a sign to leave firsts and pool alone.
  if (n.l_stip < 0) {
    n.l_stip = -1;
    return {};
  }
  // The number is a last index, so with a limit of 100 codes 99 passes and 100 does not.
  if (n.l_stip >= limits.codes) return {7, " (code count out of range)"};
  n.firsts = in.string(static_cast<std::size_t>(n.l_st) * 2);
  n.pool = in.string((static_cast<std::size_t>(n.l_stip) + 1) * 4);
  if (!in.ok()) {
    // The network is whole without its codes, which are taken whole or
    // not at all: a chain cut short would lead out of the pool.
    n.l_stip = -1;
    n.firsts.clear();
    n.pool.clear();
    return {5, "", true};
  }
  return {};
}

}  // namespace

Parsed<NetworkFile> parseNetworkFile(std::string_view bytes, const NetworkLimits& limits) {
  Parsed<NetworkFile> out;
  out.refusal = tagRefusal(bytes, kSceneFileTag);
  if (!out.ok()) return out;
  kvo::ByteReader in(bytes);
  in.skip(4);
  NetworkBytes n;
  bool codeCount = false;
  out.refusal = takeParts(in, limits, n, codeCount);
  // Asks taken and not ok, so that a network with only its codes cut goes on. Its codeCount stays
  // true with an empty pool, and encodeNetworkFile then writes -1 for it.
  if (!out.taken()) return out;
  // Runs on the raw parts before out.file is touched, so a refused network leaves the file empty.
  // A fault found here also replaces an earlier cut.
  if (const std::string why = checkNetwork(n); !why.empty()) {
    out.refusal = {7, " (" + why + ")"};
    return out;
  }
  NetworkFile& f = out.file;
  for (int i = 0; i < 5; ++i) f.hdr[i] = n.hdr[i];
  f.segments.resize(static_cast<std::size_t>(n.l_st));
  kvo::ByteReader segs(n.segs), refs(n.refs), nodes(n.nodes), firsts(n.firsts), pool(n.pool);
  // A segment is 23 bytes without filler: four floats, three single bytes, two int16. checkNetwork
  // reads the same fields at fixed offsets, so the layout must change in both.
  for (NetworkSegment& s : f.segments) {
    segs.f32s(s.x1, s.y1, s.x2, s.y2);
    s.lanes = segs.u8();
    s.t2 = segs.i8();
    s.t3 = segs.u8();
    segs.i16s(s.c1, s.c2);
  }
  f.refs.resize(static_cast<std::size_t>(n.l_uref));
  for (NetworkNodeRef& r : f.refs) refs.i16s(r.first, r.last);
  f.nodes.resize(static_cast<std::size_t>(n.l_uzel));
  for (std::int16_t& e : f.nodes) e = nodes.i16();
  f.codeCount = codeCount;
  if (n.l_stip >= 0) {
    f.firsts.resize(static_cast<std::size_t>(n.l_st));
    for (std::int16_t& h : f.firsts) h = firsts.i16();
    f.pool.resize(static_cast<std::size_t>(n.l_stip) + 1);
    for (NetworkCode& c : f.pool) pool.i16s(c.link, c.code);
  }
  return out;
}

// The floats are given as read: neither their values nor the counts after them are tested, unlike
// in parseNetworkFile.
Parsed<NetworkHead> parseNetworkHead(std::string_view bytes) {
  Parsed<NetworkHead> out;
  out.refusal = tagRefusal(bytes, kSceneFileTag);
  if (!out.ok()) return out;
  if (bytes.size() < NetworkHead::kSize) {
    out.refusal = {5, ""};
    return out;
  }
  kvo::ByteReader in(bytes.substr(4, NetworkHead::kSize - 4));
  for (float& h : out.file.hdr) h = in.f32();
  return out;
}

std::string encodeNetworkFile(const NetworkFile& file) {
  std::string out;
  // Exact for a file with codes, and a little more than needed for one without.
  out.reserve(NetworkFile::kHeadSize + file.segments.size() * (NetworkSegment::kSize + 2) + file.refs.size() * 4 +
              file.nodes.size() * 2 + 4 + file.pool.size() * 4);
  kvo::ByteWriter w(out);
  w.i32(kSceneFileTag);
  for (float v : file.hdr) w.f32(v);
  w.i32(static_cast<std::int32_t>(file.segments.size()));
  w.i32(static_cast<std::int32_t>(file.refs.size()));
  w.i32(static_cast<std::int32_t>(file.nodes.size()));
  for (const NetworkSegment& s : file.segments) {
    for (float v : {s.x1, s.y1, s.x2, s.y2}) w.f32(v);
    w.u8(s.lanes);
    w.i8(s.t2);
    w.u8(s.t3);
    w.i16(s.c1);
    w.i16(s.c2);
  }
  codec::writeRangedList(w, file.refs, file.nodes);
  if (!file.codeCount) return out;
  w.i32(static_cast<std::int32_t>(file.pool.size()) - 1);
  // After -1 the parser looks for no first indexes, so none are written even if the list holds
  // some.
  if (file.pool.empty()) return out;
  for (std::int16_t h : file.firsts) w.i16(h);
  for (const NetworkCode& c : file.pool) {
    w.i16(c.link);
    w.i16(c.code);
  }
  return out;
}

}  // namespace kvo1make
