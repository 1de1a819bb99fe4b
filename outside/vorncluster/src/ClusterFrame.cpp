#include "ClusterFrame.h"

#include <cstring>

namespace vorn {
namespace {

const char kMagic[4] = {'K', 'V', 'C', 'F'};
constexpr std::uint8_t kVersion = 1;

template <typename T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void putBytes(std::string& out, const std::string& bytes) {
  put(out, static_cast<std::uint32_t>(bytes.size()));
  out += bytes;
}

class Reader {
 public:
  Reader(const void* data, size_t size) : p_(static_cast<const char*>(data)), left_(size) {}
  template <typename T>
  bool get(T& v) {
    if (left_ < sizeof v) return false;
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    left_ -= sizeof v;
    return true;
  }
  bool bytes(std::string& out, std::uint32_t n) {
    if (n > left_) return false;
    out.assign(p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  size_t left() const { return left_; }

 private:
  const char* p_;
  size_t left_;
};

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::string encodeFrame(const FramePayload& f) {
  std::string out;
  out.append(kMagic, 4);
  put(out, kVersion);
  put(out, static_cast<std::uint8_t>(f.kind));
  put(out, static_cast<std::uint16_t>(0));
  put(out, f.frame);
  put(out, f.time);
  put(out, static_cast<std::uint32_t>(f.actions.size()));
  for (const FrameAction& a : f.actions) {
    put(out, a.id);
    putBytes(out, a.data);
  }
  put(out, static_cast<std::uint32_t>(f.objects.size()));
  for (const std::string& o : f.objects) putBytes(out, o);
  putBytes(out, f.panel);
  put(out, static_cast<std::uint8_t>(f.hasView ? 1 : 0));
  if (f.hasView)
    for (double v : f.view) put(out, v);
  return out;
}

bool decodeFrame(const void* data, size_t size, FramePayload& out, std::string* error) {
  if (data == nullptr && size != 0) return fail(error, "no data");
  if (size > kMaxFrameBytes) return fail(error, "frame too large");
  Reader r(data, size);
  char magic[4];
  std::uint8_t version = 0, kind = 0;
  std::uint16_t reserved = 0;
  if (!r.get(magic) || std::memcmp(magic, kMagic, 4) != 0) return fail(error, "not a frame");
  if (!r.get(version) || version != kVersion) return fail(error, "unknown frame version");
  if (!r.get(kind) || (kind != 1 && kind != 2)) return fail(error, "unknown frame kind");
  if (!r.get(reserved) || reserved != 0) return fail(error, "bad frame header");
  FramePayload f;
  f.kind = static_cast<FrameKind>(kind);
  if (!r.get(f.frame) || !r.get(f.time)) return fail(error, "short frame header");

  std::uint32_t count = 0;
  if (!r.get(count)) return fail(error, "short action count");
  // Each action needs at least 8 bytes: refuse counts the frame cannot hold.
  if (count > kMaxFrameItems || count > r.left() / 8) return fail(error, "bad action count");
  f.actions.resize(count);
  for (FrameAction& a : f.actions) {
    std::uint32_t n = 0;
    if (!r.get(a.id) || !r.get(n)) return fail(error, "short action");
    if (n > r.left() || n > static_cast<std::uint32_t>(INT32_MAX)) return fail(error, "bad action size");
    r.bytes(a.data, n);
  }
  if (!r.get(count)) return fail(error, "short object count");
  if (count > kMaxFrameItems || count > r.left() / 4) return fail(error, "bad object count");
  f.objects.resize(count);
  for (std::string& o : f.objects) {
    std::uint32_t n = 0;
    if (!r.get(n)) return fail(error, "short object");
    if (!r.bytes(o, n)) return fail(error, "bad object size");
  }
  std::uint32_t n = 0;
  if (!r.get(n) || !r.bytes(f.panel, n)) return fail(error, "bad panel stream");
  std::uint8_t hasView = 0;
  if (!r.get(hasView) || hasView > 1) return fail(error, "bad view flag");
  f.hasView = hasView == 1;
  if (f.hasView)
    for (double& v : f.view)
      if (!r.get(v)) return fail(error, "short view");
  if (r.left() != 0) return fail(error, "trailing bytes after frame");
  out = std::move(f);
  return true;
}

}  // namespace vorn
