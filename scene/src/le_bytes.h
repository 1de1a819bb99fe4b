#pragma once
// Little-endian fields from a byte buffer; the caller checks sizes first.
#include <cstdint>
#include <cstring>
#include <string>

namespace kvo1make {

inline std::int32_t getI32(const char* p) {
  std::uint32_t v = static_cast<std::uint8_t>(p[0]) | static_cast<std::uint8_t>(p[1]) << 8 |
                    static_cast<std::uint8_t>(p[2]) << 16 |
                    static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[3])) << 24;
  return static_cast<std::int32_t>(v);
}
inline std::int16_t getI16(const char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(p[0]) |
                                   static_cast<std::uint8_t>(p[1]) << 8);
}
inline float getF32(const char* p) {
  std::uint32_t v = static_cast<std::uint32_t>(getI32(p));
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Reads exactly n bytes from f into out; false on a short read.
bool readBytes(std::FILE* f, std::size_t n, std::string& out);

}  // namespace kvo1make
