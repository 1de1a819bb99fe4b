#pragma once
// What the master publishes once per frame, and its wire form.
//
//   "KVCF" u8 version=1 u8 kind u16 0
//   u64 frame  f64 time
//   u32 actions   { i32 id, u32 size, bytes }...
//   u32 objects   { u32 size, bytes }...
//   u32 panel size, bytes
//   u8 view flag  [16 f64 view matrix]
//
// Little-endian throughout. The decoder checks every count and size
// against the bytes left before it uses them and refuses trailing bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class FrameKind : std::uint8_t { Frame = 1, End = 2 };

struct FrameAction {
  std::int32_t id = 0;
  std::string data;
};

struct FramePayload {
  FrameKind kind = FrameKind::Frame;
  std::uint64_t frame = 0;
  double time = 0.0;
  std::vector<FrameAction> actions;
  std::vector<std::string> objects;  // one stream per active object
  std::string panel;
  bool hasView = false;
  double view[16] = {};
};

constexpr size_t kMaxFrameBytes = 64u << 20;
constexpr std::uint32_t kMaxFrameItems = 1u << 20;

std::string encodeFrame(const FramePayload& frame);
// false with a reason when the bytes are not a whole, well-formed frame.
bool decodeFrame(const void* data, size_t size, FramePayload& out, std::string* error = nullptr);

// Writes a frame into a buffer its owner keeps: a publisher reuses one
// allocation frame after frame and copies each stream in one block. The
// parts go in wire order: actions, objects, panel, then view ends it.
class FrameWriter {
 public:
  // Starts a frame in out; out's old bytes go, its storage stays.
  FrameWriter(std::string& out, FrameKind kind, std::uint64_t frame, double time);
  void actions(std::uint32_t count);
  void action(std::int32_t id, const void* data, size_t size);
  void objects(std::uint32_t count);
  void object(const void* data, size_t size);
  void panel(const void* data, size_t size);
  // The view matrix, or nullptr for none.
  void view(const double* matrix);

 private:
  std::string& out_;
};

// A decoded frame whose streams still lie in the bytes it was decoded
// from: a receiver applies them without copying each, and keeps the view
// to reuse its storage. Valid only while those bytes are.
struct FrameView {
  struct Action {
    std::int32_t id = 0;
    std::string_view data;
  };
  FrameKind kind = FrameKind::Frame;
  std::uint64_t frame = 0;
  double time = 0.0;
  std::vector<Action> actions;
  std::vector<std::string_view> objects;
  std::string_view panel;
  bool hasView = false;
  double view[16] = {};
};

// The same checks and reasons as for a payload; on false out holds
// whatever was decoded before the fault.
bool decodeFrame(const void* data, size_t size, FrameView& out, std::string* error = nullptr);

}  // namespace vorn
