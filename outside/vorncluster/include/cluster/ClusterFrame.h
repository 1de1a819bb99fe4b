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

}  // namespace vorn
