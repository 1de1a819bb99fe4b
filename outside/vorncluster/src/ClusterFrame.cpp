/*
 * Writes a cluster frame to bytes and reads it back. FrameWriter appends each part straight to the
 * caller's string, and encodeFrame drives it through the wire order for a whole payload. Decoding
 * goes through one checked parser, which fills a FrameView whose streams point into the input; the
 * payload overload runs that parser and then copies the streams out. A change to the layout has to
 * be made in the writer and the parser together.
 */
#include <cluster/ClusterFrame.h>

#include <cstring>

#include <kvo/bytes.h>

namespace vorn {
namespace {

const char kMagic[4] = {'K', 'V', 'C', 'F'};
constexpr std::uint8_t kVersion = 1;

// A size and its bytes.
void putStream(std::string& out, const void* data, size_t size) {
  kvo::ByteWriter w(out);
  w.u32(static_cast<std::uint32_t>(size));
  w.bytes(data, size);
}

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// The header comes to 24 bytes: four of magic, version, kind, two reserved zero bytes, then frame
// number and time at eight each.
FrameWriter::FrameWriter(std::string& out, FrameKind kind, std::uint64_t frame, double time) : out_(out) {
  out_.clear();
  kvo::ByteWriter w(out_);
  w.bytes(kMagic, sizeof kMagic);
  w.u8(kVersion);
  w.u8(static_cast<std::uint8_t>(kind));
  w.u16(0);
  w.u64(frame);
  w.f64(time);
}

// The count goes out before its items and is not compared with them, so exactly that many action()
// calls must follow, or the decoder reads the next part at the wrong place.
void FrameWriter::actions(std::uint32_t count) { kvo::ByteWriter(out_).u32(count); }

void FrameWriter::action(std::int32_t id, const void* data, size_t size) {
  kvo::ByteWriter(out_).i32(id);
  putStream(out_, data, size);
}

void FrameWriter::objects(std::uint32_t count) { kvo::ByteWriter(out_).u32(count); }

void FrameWriter::object(const void* data, size_t size) { putStream(out_, data, size); }

void FrameWriter::panel(const void* data, size_t size) { putStream(out_, data, size); }

// Without a matrix the frame ends in a single 0 byte; with one it ends in 129 bytes, the flag and
// sixteen doubles.
void FrameWriter::view(const double* matrix) {
  kvo::ByteWriter w(out_);
  w.u8(matrix ? 1 : 0);
  if (matrix)
    for (int k = 0; k < 16; ++k) w.f64(matrix[k]);
}

std::string encodeFrame(const FramePayload& f) {
  std::string out;
  FrameWriter w(out, f.kind, f.frame, f.time);
  w.actions(static_cast<std::uint32_t>(f.actions.size()));
  for (const FrameAction& a : f.actions) w.action(a.id, a.data.data(), a.data.size());
  w.objects(static_cast<std::uint32_t>(f.objects.size()));
  for (const std::string& o : f.objects) w.object(o.data(), o.size());
  w.panel(f.panel.data(), f.panel.size());
  w.view(f.hasView ? f.view : nullptr);
  return out;
}

bool decodeFrame(const void* data, size_t size, FrameView& f, std::string* error) {
  if (data == nullptr && size != 0) return fail(error, "no data");
  if (size > kMaxFrameBytes) return fail(error, "frame too large");
  kvo::ByteReader r(data, size);
  // A field is read only while the reader holds it: ok() says it was there.
  auto got = [&r] { return r.ok(); };
  // kMagic has no terminating null, so the length 4 must be given for the comparison.
  if (r.view(4) != std::string_view(kMagic, 4)) return fail(error, "not a frame");
  const std::uint8_t version = r.u8();
  if (!got() || version != kVersion) return fail(error, "unknown frame version");
  const std::uint8_t kind = r.u8();
  if (!got() || (kind != 1 && kind != 2)) return fail(error, "unknown frame kind");
  const std::uint16_t reserved = r.u16();
  if (!got() || reserved != 0) return fail(error, "bad frame header");
  f.kind = static_cast<FrameKind>(kind);
  f.frame = r.u64();
  f.time = r.f64();
  if (!got()) return fail(error, "short frame header");

  std::uint32_t count = r.u32();
  if (!got()) return fail(error, "short action count");
  // Each action needs at least 8 bytes: refuse counts the frame cannot hold.
  if (count > kMaxFrameItems || count > r.remaining() / 8) return fail(error, "bad action count");
  // The count was bounded by the bytes left, so the resize stays in proportion to the frame: with
  // 80 bytes left, 10 actions pass and 11 are refused.
  f.actions.resize(count);
  for (FrameView::Action& a : f.actions) {
    a.id = r.i32();
    const std::uint32_t n = r.u32();
    if (!got()) return fail(error, "short action");
    // The upper limit keeps the size within the int that ClusterAction stores it in.
    if (n > r.remaining() || n > static_cast<std::uint32_t>(INT32_MAX)) return fail(error, "bad action size");
    a.data = r.view(n);
  }
  count = r.u32();
  if (!got()) return fail(error, "short object count");
  // An object needs at least its four-byte size, even when its stream is empty, so 80 bytes left
  // allow at most 20 objects.
  if (count > kMaxFrameItems || count > r.remaining() / 4) return fail(error, "bad object count");
  f.objects.resize(count);
  for (std::string_view& o : f.objects) {
    const std::uint32_t n = r.u32();
    if (!got()) return fail(error, "short object");
    o = r.view(n);
    if (!got()) return fail(error, "bad object size");
  }
  const std::uint32_t n = r.u32();
  f.panel = r.view(n);
  if (!got()) return fail(error, "bad panel stream");
  const std::uint8_t hasView = r.u8();
  if (!got() || hasView > 1) return fail(error, "bad view flag");
  // Without a matrix f.view is not cleared: a reused FrameView still holds the previous one, so
  // hasView must be tested before it is read.
  f.hasView = hasView == 1;
  if (f.hasView)
    for (double& v : f.view) {
      v = r.f64();
      if (!got()) return fail(error, "short view");
    }
  if (r.remaining() != 0) return fail(error, "trailing bytes after frame");
  return true;
}

// Works on a local view and payload and moves the result into out at the end, so a refused frame
// leaves out as it was. The strings are copies and may outlive data.
bool decodeFrame(const void* data, size_t size, FramePayload& out, std::string* error) {
  FrameView v;
  if (!decodeFrame(data, size, v, error)) return false;
  FramePayload f;
  f.kind = v.kind;
  f.frame = v.frame;
  f.time = v.time;
  f.actions.resize(v.actions.size());
  for (size_t i = 0; i < v.actions.size(); ++i) {
    f.actions[i].id = v.actions[i].id;
    f.actions[i].data.assign(v.actions[i].data);
  }
  f.objects.assign(v.objects.begin(), v.objects.end());
  f.panel.assign(v.panel);
  f.hasView = v.hasView;
  // The copy is right without a view too: v is new here, so its matrix is then all zeros.
  std::memcpy(f.view, v.view, sizeof f.view);
  out = std::move(f);
  return true;
}

}  // namespace vorn
