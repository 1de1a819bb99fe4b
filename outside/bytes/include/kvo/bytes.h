#pragma once
// Little-endian values in byte buffers: the one reader and writer of every
// binary file and stream.
//
// A read past the end never touches memory outside the buffer: it answers
// 0, marks the reader failed (ok() false) and leaves it at the end, so every
// later read fails too. Callers check ok() (or remaining()/has() before a
// block) before they commit what they read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace kvo {

// The bits of a value as another type of the same size (a float as its
// uint32, a double as its uint64, and back): how the writers and readers
// put floating-point values on the wire.
template <typename To, typename From>
To bitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "bitCast between types of one size");
  To to;
  std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof to);
  return to;
}

// The unchecked fast path under ByteReader and ByteWriter: one value's
// little-endian bytes loaded from, or stored at, p with no bounds check.
// Only for a hot loop whose caller has checked the room for a whole block
// once (the cluster's per-frame streams, thousands of values a frame);
// every other reader and writer goes through ByteReader and ByteWriter,
// which check each value and build on these two. T is an integer type,
// float or double (put on the wire as its bits).
template <typename T>
T loadLe(const void* p) {
  if constexpr (std::is_floating_point_v<T>) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "float32 or float64");
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    return bitCast<T>(loadLe<U>(p));
  } else {
    using U = std::make_unsigned_t<T>;
    // The compiler makes one load of the byte loop on a little-endian machine.
    const unsigned char* b = static_cast<const unsigned char*>(p);
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
    return static_cast<T>(v);
  }
}
template <typename T>
void storeLe(void* p, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "float32 or float64");
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    storeLe(p, bitCast<U>(value));
  } else {
    const auto v = static_cast<std::make_unsigned_t<T>>(value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A value's own bytes are its wire bytes: one store.
    std::memcpy(p, &v, sizeof v);
#else
    unsigned char* b = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < sizeof v; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
#endif
  }
}

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0) {}
  // The bytes must outlive the reader.
  explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return !failed_; }
  std::size_t size() const { return size_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  bool has(std::size_t n) const { return n <= remaining(); }
  // Where the next read starts (nullptr for an empty buffer).
  const char* here() const { return reinterpret_cast<const char*>(data_ + pos_); }

  std::uint8_t u8() { return take<std::uint8_t>(); }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::uint16_t u16() { return take<std::uint16_t>(); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() { return take<std::uint32_t>(); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::uint64_t u64() { return take<std::uint64_t>(); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  float f32();
  double f64();

  // Runs of fields of one width, read in order into the given places
  // (each converted to its place's type): a record's floats, its flags.
  template <typename... T>
  void f32s(T&... out) {
    ((out = f32()), ...);
  }
  template <typename... T>
  void i8s(T&... out) {
    ((out = i8()), ...);
  }
  template <typename... T>
  void i16s(T&... out) {
    ((out = i16()), ...);
  }

  // n raw bytes into out; on a short buffer out is zeroed and false answered.
  bool read(void* out, std::size_t n);
  // The next n bytes as they lie; empty (and failed) when fewer remain.
  std::string_view view(std::size_t n);
  std::string string(std::size_t n) { return std::string(view(n)); }
  // A reader over the next n bytes (a record); failed when fewer remain.
  ByteReader sub(std::size_t n);
  bool skip(std::size_t n);
  // Moves to an absolute position; past the end fails.
  bool seek(std::size_t position);

  // Fields at an offset from the start of the buffer; the position stays.
  // An offset past the end answers 0 and fails the reader.
  std::uint8_t u8At(std::size_t at) { return takeAt<std::uint8_t>(at); }
  std::int8_t i8At(std::size_t at) { return static_cast<std::int8_t>(u8At(at)); }
  std::uint16_t u16At(std::size_t at) { return takeAt<std::uint16_t>(at); }
  std::int16_t i16At(std::size_t at) { return static_cast<std::int16_t>(u16At(at)); }
  std::uint32_t u32At(std::size_t at) { return takeAt<std::uint32_t>(at); }
  std::int32_t i32At(std::size_t at) { return static_cast<std::int32_t>(u32At(at)); }
  float f32At(std::size_t at);
  double f64At(std::size_t at);
  // A big-endian field at an offset, for the device packets that carry them.
  std::uint16_t u16BeAt(std::size_t at) {
    const std::uint16_t v = u16At(at);
    return static_cast<std::uint16_t>(v >> 8 | v << 8);
  }

 private:
  template <typename U>
  U takeAt(std::size_t at) {
    if (at > size_ || size_ - at < sizeof(U)) {
      failed_ = true;
      return 0;
    }
    return loadLe<U>(data_ + at);
  }
  template <typename U>
  U take() {
    if (!has(sizeof(U))) {
      fail();
      return 0;
    }
    const U v = takeAt<U>(pos_);
    pos_ += sizeof(U);
    return v;
  }
  void fail() {
    failed_ = true;
    pos_ = size_;
  }

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// Appends little-endian values to a string, or writes them into a buffer of
// fixed size. In a fixed buffer a value that does not fit is not written
// and the writer fails (ok() false).
class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(&out), pos_(out.size()) {}
  ByteWriter(void* data, std::size_t size) : fixed_(static_cast<unsigned char*>(data)), size_(size) {}

  bool ok() const { return !failed_; }
  std::size_t position() const { return pos_; }
  // Later writes go to position (in a string, at most its size).
  bool seek(std::size_t position);

  void u8(std::uint8_t v) { put(v); }
  void i8(std::int8_t v) { put(static_cast<std::uint8_t>(v)); }
  void u16(std::uint16_t v) { put(v); }
  void i16(std::int16_t v) { put(static_cast<std::uint16_t>(v)); }
  void u32(std::uint32_t v) { put(v); }
  void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v) { put(v); }
  void i64(std::int64_t v) { put(static_cast<std::uint64_t>(v)); }
  void f32(float v);
  void f64(double v);
  void bytes(const void* data, std::size_t n);
  void bytes(std::string_view b) { bytes(b.data(), b.size()); }
  void zeros(std::size_t n);

 private:
  template <typename U>
  void put(U v) {
    unsigned char b[sizeof(U)];
    storeLe(b, v);
    bytes(b, sizeof b);
  }

  std::string* out_ = nullptr;
  unsigned char* fixed_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace kvo
