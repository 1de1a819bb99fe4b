#include <cluster/ClusterFrame.h>

#include <cstring>

#include <kvo/bytes.h>

namespace vorn {
namespace {

const char kMagic[4] = {'K', 'V', 'C', 'F'};
constexpr std::uint8_t kVersion = 1;

void putBytes(kvo::ByteWriter& w, const std::string& bytes) {
  w.u32(static_cast<std::uint32_t>(bytes.size()));
  w.bytes(bytes);
}

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::string encodeFrame(const FramePayload& f) {
  std::string out;
  kvo::ByteWriter w(out);
  w.bytes(kMagic, 4);
  w.u8(kVersion);
  w.u8(static_cast<std::uint8_t>(f.kind));
  w.u16(0);
  w.u64(f.frame);
  w.f64(f.time);
  w.u32(static_cast<std::uint32_t>(f.actions.size()));
  for (const FrameAction& a : f.actions) {
    w.i32(a.id);
    putBytes(w, a.data);
  }
  w.u32(static_cast<std::uint32_t>(f.objects.size()));
  for (const std::string& o : f.objects) putBytes(w, o);
  putBytes(w, f.panel);
  w.u8(f.hasView ? 1 : 0);
  if (f.hasView)
    for (double v : f.view) w.f64(v);
  return out;
}

bool decodeFrame(const void* data, size_t size, FramePayload& out, std::string* error) {
  if (data == nullptr && size != 0) return fail(error, "no data");
  if (size > kMaxFrameBytes) return fail(error, "frame too large");
  kvo::ByteReader r(data, size);
  // A field is read only while the reader holds it: ok() says it was there.
  auto got = [&r] { return r.ok(); };
  if (r.view(4) != std::string_view(kMagic, 4)) return fail(error, "not a frame");
  const std::uint8_t version = r.u8();
  if (!got() || version != kVersion) return fail(error, "unknown frame version");
  const std::uint8_t kind = r.u8();
  if (!got() || (kind != 1 && kind != 2)) return fail(error, "unknown frame kind");
  const std::uint16_t reserved = r.u16();
  if (!got() || reserved != 0) return fail(error, "bad frame header");
  FramePayload f;
  f.kind = static_cast<FrameKind>(kind);
  f.frame = r.u64();
  f.time = r.f64();
  if (!got()) return fail(error, "short frame header");

  std::uint32_t count = r.u32();
  if (!got()) return fail(error, "short action count");
  // Each action needs at least 8 bytes: refuse counts the frame cannot hold.
  if (count > kMaxFrameItems || count > r.remaining() / 8) return fail(error, "bad action count");
  f.actions.resize(count);
  for (FrameAction& a : f.actions) {
    a.id = r.i32();
    const std::uint32_t n = r.u32();
    if (!got()) return fail(error, "short action");
    if (n > r.remaining() || n > static_cast<std::uint32_t>(INT32_MAX)) return fail(error, "bad action size");
    a.data = r.string(n);
  }
  count = r.u32();
  if (!got()) return fail(error, "short object count");
  if (count > kMaxFrameItems || count > r.remaining() / 4) return fail(error, "bad object count");
  f.objects.resize(count);
  for (std::string& o : f.objects) {
    const std::uint32_t n = r.u32();
    if (!got()) return fail(error, "short object");
    o = r.string(n);
    if (!got()) return fail(error, "bad object size");
  }
  const std::uint32_t n = r.u32();
  f.panel = r.string(n);
  if (!got()) return fail(error, "bad panel stream");
  const std::uint8_t hasView = r.u8();
  if (!got() || hasView > 1) return fail(error, "bad view flag");
  f.hasView = hasView == 1;
  if (f.hasView)
    for (double& v : f.view) {
      v = r.f64();
      if (!got()) return fail(error, "short view");
    }
  if (r.remaining() != 0) return fail(error, "trailing bytes after frame");
  out = std::move(f);
  return true;
}

}  // namespace vorn
