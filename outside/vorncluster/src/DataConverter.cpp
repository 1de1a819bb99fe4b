/*
 * A growing byte buffer with a read position, holding numbers, vectors and raw blocks in
 * little-endian order without tags or lengths, so a reader must ask for the same types in the
 * order they were written. Writes go through put(), which appends a value whole or drops it at the
 * size limit. Reads go through take() or next(), which move the position only when enough bytes
 * are left. The first failure sets the overrun flag, which lasts until reset() or load() starts
 * new content.
 */
#include <cluster/DataConverter.h>

#include <cstdio>

#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>

namespace {
void report(const std::string& line) {
  std::fprintf(stderr, "message: %s\n", line.c_str());
  TukSysClass::log(line);
}
}  // namespace

// Values go in and out through the bytes layer's unchecked fast path: put()
// and take() check the room of each value or block once, and a stream
// holds thousands of values a frame.
using kvo::loadLe;
using kvo::storeLe;

void DataConverter::say(const std::string& what) {
  // Once in the stream's life: a peer that sends the same fault with every
  // frame must not fill the log.
  if (said_) return;
  // reset() and load() leave this flag alone, while they clear overrun_ for each new content.
  said_ = true;
  report("cluster stream \"" + name_ + "\": " + what + "; later faults of this stream are not said");
}

void DataConverter::reset() {
  buf_.clear();
  pos_ = 0;
  overrun_ = false;
}

void DataConverter::load(const void* data, size_t size) {
  // An empty block may come with a null pointer, as when applyFrame() has no stream for an object,
  // so data is not touched here.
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

// Repeats the test of room() so that a value that fits costs one comparison; room() is called only
// to record and report the drop.
inline void DataConverter::put(const char* bytes, size_t size, const char* what) {
  if (buf_.size() + size <= kMaxSize)
    buf_.append(bytes, size);
  else
    room(size, what);
}

// On a shortage the position stays where it is: with 3 bytes left a 4-byte read fails, yet a
// 2-byte read after it still succeeds.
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

// The pointer leads into the buffer itself, so it must be used before the next write, load() or
// reset(). Null means too few bytes, and callers turn it into their default value.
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
  // The cast keeps the bit pattern, so -2 goes out as the bytes FE FF and read2() casts it back.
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
  storeLe(b, v);
  put(b, 4, "write4");
}
void DataConverter::write8(double v) {
  char b[8];
  storeLe(b, v);
  put(b, 8, "write8");
}

void DataConverter::write(const osg::Vec3f& v) {
  char b[12];
  for (int i = 0; i < 3; ++i) storeLe(b + 4 * i, v[i]);
  put(b, sizeof b, "write vec");
}

void DataConverter::write(const osg::Quat& q) {
  char b[32];
  for (int i = 0; i < 4; ++i) storeLe(b + 8 * i, q[i]);
  put(b, sizeof b, "write quat");
}

// The 16 doubles go out in the order of osg's own array, which readMatrix() hands back to the
// constructor unchanged.
void DataConverter::write(const osg::Matrixd& m) {
  char b[128];
  for (int i = 0; i < 16; ++i) storeLe(b + 8 * i, m.ptr()[i]);
  put(b, sizeof b, "write matrix");
}

void DataConverter::writeBytes(const void* data, size_t size) {
  // An action without data passes a null pointer with size 0, which must not reach append().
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
  return p ? loadLe<float>(p) : 0.0f;
}
double DataConverter::read8() {
  const char* p = take(8, "read8");
  return p ? loadLe<double>(p) : 0.0;
}

// Unlike the form that returns the value, this one tells a stored zero from a missing value;
// ClusterAction::read() needs that for its id and size.
bool DataConverter::read4(std::int32_t& out) {
  const char* p = take(4, "read4");
  out = p ? static_cast<std::int32_t>(loadLe<std::uint32_t>(p)) : 0;
  return p != nullptr;
}
bool DataConverter::read4(float& out) {
  const char* p = take(4, "read4");
  out = p ? loadLe<float>(p) : 0.0f;
  return p != nullptr;
}
bool DataConverter::read8(double& out) {
  const char* p = take(8, "read8");
  out = p ? loadLe<double>(p) : 0.0;
  return p != nullptr;
}

osg::Vec3f DataConverter::readVec3() {
  const char* p = take(12, "read vec");
  if (!p) return osg::Vec3f(0, 0, 0);
  return osg::Vec3f(loadLe<float>(p), loadLe<float>(p + 4), loadLe<float>(p + 8));
}

osg::Quat DataConverter::readQuat() {
  const char* p = take(32, "read quat");
  // The default quaternion is the identity, no rotation, rather than four zeros.
  if (!p) return osg::Quat();
  return osg::Quat(loadLe<double>(p), loadLe<double>(p + 8), loadLe<double>(p + 16), loadLe<double>(p + 24));
}

osg::Matrixd DataConverter::readMatrix() {
  const char* p = take(128, "read matrix");
  if (!p) return osg::Matrixd::identity();
  double d[16];
  for (int i = 0; i < 16; ++i) d[i] = loadLe<double>(p + 8 * i);
  return osg::Matrixd(d);
}

bool DataConverter::readBytes(void* out, size_t size) {
  // Checked before next() so that a short stream leaves out untouched and the message names this
  // call.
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
