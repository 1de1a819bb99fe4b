/*
 * Moves bytes, floats and whole blocks in and out of memory under bounds checks. A read that does
 * not fit calls fail() and gives zeros, an empty view or a failed sub-reader; a writer grows the
 * string it was given, or fills a fixed buffer and sets failed_ when room runs out.
 */
#include <kvo/bytes.h>

#include <algorithm>
#include <cstring>

namespace kvo {

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE-754 sizes");

namespace {
// memcpy keeps the bit pattern without the aliasing trouble of a pointer cast.
float asFloat(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
double asDouble(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
}  // namespace

float ByteReader::f32() { return asFloat(u32()); }
double ByteReader::f64() { return asDouble(u64()); }
float ByteReader::f32At(std::size_t at) { return asFloat(u32At(at)); }
double ByteReader::f64At(std::size_t at) { return asDouble(takeAt<std::uint64_t>(at)); }

bool ByteReader::read(void* out, std::size_t n) {
  if (!has(n)) {
    // A failed read leaves zeros in out, not stale bytes. The checks on n keep null pointers away
    // from memset and memcpy.
    if (n) std::memset(out, 0, n);
    fail();
    return false;
  }
  if (n) std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return true;
}

std::string_view ByteReader::view(std::size_t n) {
  if (!has(n)) {
    fail();
    return {};
  }
  const std::string_view v(here(), n);
  pos_ += n;
  return v;
}

ByteReader ByteReader::sub(std::size_t n) {
  if (!has(n)) {
    fail();
    ByteReader none;
    none.failed_ = true;
    return none;
  }
  ByteReader r(data_ + pos_, n);
  // The parent steps over the whole block at once, whatever the sub-reader later leaves unread.
  pos_ += n;
  return r;
}

bool ByteReader::skip(std::size_t n) {
  if (!has(n)) {
    fail();
    return false;
  }
  pos_ += n;
  return true;
}

bool ByteReader::seek(std::size_t position) {
  if (position > size_) {
    fail();
    return false;
  }
  pos_ = position;
  return true;
}

bool ByteWriter::seek(std::size_t position) {
  const std::size_t end = out_ ? out_->size() : size_;
  if (position > end) {
    failed_ = true;
    return false;
  }
  pos_ = position;
  return true;
}

void ByteWriter::f32(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  put(u);
}

void ByteWriter::f64(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  put(u);
}

void ByteWriter::bytes(const void* data, std::size_t n) {
  if (n == 0) return;
  if (out_) {
    // Inside the string, bytes are overwritten and the rest appended: 4 bytes at position 8 of 10
    // replace two and grow it to 12.
    if (pos_ == out_->size())
      out_->append(static_cast<const char*>(data), n);
    else
      out_->replace(pos_, std::min(n, out_->size() - pos_), static_cast<const char*>(data), n);
    pos_ += n;
    return;
  }
  // Comparing with the room left cannot wrap, as pos_ + n could; a block that does not fit is not
  // written in part.
  if (pos_ > size_ || size_ - pos_ < n) {
    failed_ = true;
    return;
  }
  std::memcpy(fixed_ + pos_, data, n);
  pos_ += n;
}

void ByteWriter::zeros(std::size_t n) {
  static const unsigned char kZero[64] = {};
  while (n > 0) {
    const std::size_t k = n < sizeof kZero ? n : sizeof kZero;
    bytes(kZero, k);
    n -= k;
  }
}

}  // namespace kvo
