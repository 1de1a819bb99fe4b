#include <cluster/DataConverter.h>

#include <cstdio>
#include <cstring>

#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>

namespace {
void report(const std::string& line) {
  std::fprintf(stderr, "message: %s\n", line.c_str());
  TukSysClass::log(line);
}
}  // namespace

namespace {
// Little-endian values into and out of raw bytes: one value as one block.
// On a little-endian machine a value's own bytes are its wire bytes.
template <typename U>
void storeLe(char* p, U v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &v, sizeof v);
#else
  for (size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<char>(v >> (8 * i));
#endif
}
template <typename U>
U loadLe(const char* p) {
  // The compiler makes one load of the byte loop on a little-endian machine.
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i)
    v |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(p[i])) << (8 * i));
  return v;
}
void storeF32(char* p, float v) {
  storeLe(p, kvo::bitCast<std::uint32_t>(v));
}
void storeF64(char* p, double v) {
  storeLe(p, kvo::bitCast<std::uint64_t>(v));
}
float loadF32(const char* p) {
  return kvo::bitCast<float>(loadLe<std::uint32_t>(p));
}
double loadF64(const char* p) {
  return kvo::bitCast<double>(loadLe<std::uint64_t>(p));
}
}  // namespace

void DataConverter::say(const std::string& what) {
  // Once in the stream's life: a peer that sends the same fault with every
  // frame must not fill the log.
  if (said_) return;
  said_ = true;
  report("cluster stream \"" + name_ + "\": " + what + "; later faults of this stream are not said");
}

void DataConverter::reset() {
  buf_.clear();
  pos_ = 0;
  overrun_ = false;
}

void DataConverter::load(const void* data, size_t size) {
  if (size == 0)
    buf_.clear();
  else
    buf_.assign(static_cast<const char*>(data), size);
  pos_ = 0;
  overrun_ = false;
}

bool DataConverter::room(size_t size, const char* what) {
  if (buf_.size() + size <= kMaxSize) return true;
  if (!overrun_) {
    overrun_ = true;
    say(std::string(what) + " beyond " + std::to_string(kMaxSize) + " bytes dropped");
  }
  return false;
}

inline void DataConverter::put(const char* bytes, size_t size, const char* what) {
  if (buf_.size() + size <= kMaxSize)
    buf_.append(bytes, size);
  else
    room(size, what);
}

kvo::ByteReader DataConverter::next(size_t size, const char* what) {
  if (size > remaining()) {
    if (!overrun_) {
      overrun_ = true;
      say(std::string(what) + " past the end (" + std::to_string(size) + " bytes wanted, " +
          std::to_string(remaining()) + " left)");
    }
    // Every read from an empty reader answers zero.
    return kvo::ByteReader();
  }
  kvo::ByteReader r(buf_.data() + pos_, size);
  pos_ += size;
  return r;
}

inline const char* DataConverter::take(size_t size, const char* what) {
  if (size > remaining()) {
    next(size, what);  // reports
    return nullptr;
  }
  const char* p = buf_.data() + pos_;
  pos_ += size;
  return p;
}

void DataConverter::write1(std::uint8_t v) {
  const char b = static_cast<char>(v);
  put(&b, 1, "write1");
}
void DataConverter::write2(std::int16_t v) {
  char b[2];
  storeLe(b, static_cast<std::uint16_t>(v));
  put(b, 2, "write2");
}
void DataConverter::write4(std::int32_t v) {
  char b[4];
  storeLe(b, static_cast<std::uint32_t>(v));
  put(b, 4, "write4");
}
void DataConverter::write4(std::uint32_t v) {
  char b[4];
  storeLe(b, v);
  put(b, 4, "write4");
}
void DataConverter::write4(float v) {
  char b[4];
  storeF32(b, v);
  put(b, 4, "write4");
}
void DataConverter::write8(double v) {
  char b[8];
  storeF64(b, v);
  put(b, 8, "write8");
}

void DataConverter::write(const osg::Vec3f& v) {
  char b[12];
  for (int i = 0; i < 3; ++i) storeF32(b + 4 * i, v[i]);
  put(b, sizeof b, "write vec");
}

void DataConverter::write(const osg::Quat& q) {
  char b[32];
  for (int i = 0; i < 4; ++i) storeF64(b + 8 * i, q[i]);
  put(b, sizeof b, "write quat");
}

void DataConverter::write(const osg::Matrixd& m) {
  char b[128];
  for (int i = 0; i < 16; ++i) storeF64(b + 8 * i, m.ptr()[i]);
  put(b, sizeof b, "write matrix");
}

void DataConverter::writeBytes(const void* data, size_t size) {
  if (size > 0) put(static_cast<const char*>(data), size, "write bytes");
}

std::uint8_t DataConverter::read1() {
  const char* p = take(1, "read1");
  return p ? static_cast<std::uint8_t>(*p) : 0;
}
std::int16_t DataConverter::read2() {
  const char* p = take(2, "read2");
  return p ? static_cast<std::int16_t>(loadLe<std::uint16_t>(p)) : 0;
}
std::int32_t DataConverter::read4() {
  const char* p = take(4, "read4");
  return p ? static_cast<std::int32_t>(loadLe<std::uint32_t>(p)) : 0;
}
float DataConverter::read4f() {
  const char* p = take(4, "read4");
  return p ? loadF32(p) : 0.0f;
}
double DataConverter::read8() {
  const char* p = take(8, "read8");
  return p ? loadF64(p) : 0.0;
}

bool DataConverter::read4(std::int32_t& out) {
  const char* p = take(4, "read4");
  out = p ? static_cast<std::int32_t>(loadLe<std::uint32_t>(p)) : 0;
  return p != nullptr;
}
bool DataConverter::read4(float& out) {
  const char* p = take(4, "read4");
  out = p ? loadF32(p) : 0.0f;
  return p != nullptr;
}
bool DataConverter::read8(double& out) {
  const char* p = take(8, "read8");
  out = p ? loadF64(p) : 0.0;
  return p != nullptr;
}

osg::Vec3f DataConverter::readVec3() {
  const char* p = take(12, "read vec");
  if (!p) return osg::Vec3f(0, 0, 0);
  return osg::Vec3f(loadF32(p), loadF32(p + 4), loadF32(p + 8));
}

osg::Quat DataConverter::readQuat() {
  const char* p = take(32, "read quat");
  if (!p) return osg::Quat();
  return osg::Quat(loadF64(p), loadF64(p + 8), loadF64(p + 16), loadF64(p + 24));
}

osg::Matrixd DataConverter::readMatrix() {
  const char* p = take(128, "read matrix");
  if (!p) return osg::Matrixd::identity();
  double d[16];
  for (int i = 0; i < 16; ++i) d[i] = loadF64(p + 8 * i);
  return osg::Matrixd(d);
}

bool DataConverter::readBytes(void* out, size_t size) {
  if (size > remaining()) {
    if (!overrun_) {
      overrun_ = true;
      say("read bytes past the end (" + std::to_string(size) + " bytes wanted, " + std::to_string(remaining()) +
          " left)");
    }
    return false;
  }
  return next(size, "read bytes").read(out, size);
}
