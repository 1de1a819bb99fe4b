#include <cluster/ClusterFrame.h>

#include <cstring>

#include <kvo/bytes.h>

namespace vorn {
namespace {

const char kMagic[4] = {'K', 'V', 'C', 'F'};
constexpr std::uint8_t kVersion = 1;

// Appends v little-endian in one block; on a little-endian machine a
// value's own bytes are its wire bytes.
template <typename U>
void putLe(std::string& out, U v) {
  char b[sizeof(U)];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(b, &v, sizeof v);
#else
  for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<char>(v >> (8 * i));
#endif
  out.append(b, sizeof b);
}

void putF64(std::string& out, double v) {
  putLe(out, kvo::bitCast<std::uint64_t>(v));
}

// A size and its bytes.
void putStream(std::string& out, const void* data, size_t size) {
  putLe(out, static_cast<std::uint32_t>(size));
  if (size > 0) out.append(static_cast<const char*>(data), size);
}

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

FrameWriter::FrameWriter(std::string& out, FrameKind kind, std::uint64_t frame, double time) : out_(out) {
  out_.clear();
  char head[8] = {kMagic[0], kMagic[1], kMagic[2], kMagic[3], static_cast<char>(kVersion),
                  static_cast<char>(kind), 0, 0};
  out_.append(head, sizeof head);
  putLe(out_, frame);
  putF64(out_, time);
}

void FrameWriter::actions(std::uint32_t count) { putLe(out_, count); }

void FrameWriter::action(std::int32_t id, const void* data, size_t size) {
  putLe(out_, static_cast<std::uint32_t>(id));
  putStream(out_, data, size);
}

void FrameWriter::objects(std::uint32_t count) { putLe(out_, count); }

void FrameWriter::object(const void* data, size_t size) { putStream(out_, data, size); }

void FrameWriter::panel(const void* data, size_t size) { putStream(out_, data, size); }

void FrameWriter::view(const double* matrix) {
  if (matrix == nullptr) {
    out_ += '\0';
    return;
  }
  char b[1 + 16 * 8];
  b[0] = 1;
  for (int k = 0; k < 16; ++k) {
    const std::uint64_t u = kvo::bitCast<std::uint64_t>(matrix[k]);
    for (int i = 0; i < 8; ++i) b[1 + 8 * k + i] = static_cast<char>(u >> (8 * i));
  }
  out_.append(b, sizeof b);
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
  f.actions.resize(count);
  for (FrameView::Action& a : f.actions) {
    a.id = r.i32();
    const std::uint32_t n = r.u32();
    if (!got()) return fail(error, "short action");
    if (n > r.remaining() || n > static_cast<std::uint32_t>(INT32_MAX)) return fail(error, "bad action size");
    a.data = r.view(n);
  }
  count = r.u32();
  if (!got()) return fail(error, "short object count");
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
  f.hasView = hasView == 1;
  if (f.hasView)
    for (double& v : f.view) {
      v = r.f64();
      if (!got()) return fail(error, "short view");
    }
  if (r.remaining() != 0) return fail(error, "trailing bytes after frame");
  return true;
}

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
  std::memcpy(f.view, v.view, sizeof f.view);
  out = std::move(f);
  return true;
}

}  // namespace vorn
