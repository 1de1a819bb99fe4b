#include "DataConverter.h"

#include <cstdio>
#include <cstring>

#include "TukSysClass.h"

namespace {
// The machine is little-endian (x86-64, arm64 as configured); the wire
// form is defined as little-endian, so values are copied as they lie.
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE sizes");
}  // namespace

void DataConverter::reset() {
  buf_.clear();
  pos_ = 0;
  overrun_ = false;
}

void DataConverter::load(const void* data, size_t size) {
  buf_.assign(static_cast<const char*>(data), size);
  pos_ = 0;
  overrun_ = false;
}

void DataConverter::put(const void* data, size_t size, const char* what) {
  if (buf_.size() + size > kMaxSize) {
    if (!overrun_) {
      overrun_ = true;
      const std::string line = "cluster stream \"" + name_ + "\": " + what + " beyond " +
                               std::to_string(kMaxSize) + " bytes dropped";
      std::fprintf(stderr, "message: %s\n", line.c_str());
      TukSysClass::log(line);
    }
    return;
  }
  buf_.append(static_cast<const char*>(data), size);
}

bool DataConverter::take(void* out, size_t size, const char* what) {
  if (size > remaining()) {
    std::memset(out, 0, size);
    if (!overrun_) {
      overrun_ = true;
      const std::string line = "cluster stream \"" + name_ + "\": " + what + " past the end (" +
                               std::to_string(size) + " bytes wanted, " +
                               std::to_string(remaining()) + " left)";
      std::fprintf(stderr, "message: %s\n", line.c_str());
      TukSysClass::log(line);
    }
    return false;
  }
  std::memcpy(out, buf_.data() + pos_, size);
  pos_ += size;
  return true;
}

void DataConverter::write1(std::uint8_t v) { put(&v, 1, "write1"); }
void DataConverter::write2(std::int16_t v) { put(&v, 2, "write2"); }
void DataConverter::write4(std::int32_t v) { put(&v, 4, "write4"); }
void DataConverter::write4(std::uint32_t v) { put(&v, 4, "write4"); }
void DataConverter::write4(float v) { put(&v, 4, "write4"); }
void DataConverter::write8(double v) { put(&v, 8, "write8"); }

void DataConverter::write(const osg::Vec3f& v) {
  float f[3] = {v.x(), v.y(), v.z()};
  put(f, sizeof f, "write vec");
}

void DataConverter::write(const osg::Quat& q) {
  double d[4] = {q.x(), q.y(), q.z(), q.w()};
  put(d, sizeof d, "write quat");
}

void DataConverter::write(const osg::Matrixd& m) {
  put(m.ptr(), 16 * sizeof(double), "write matrix");
}

void DataConverter::writeBytes(const void* data, size_t size) {
  if (size > 0) put(data, size, "write bytes");
}

std::uint8_t DataConverter::read1() {
  std::uint8_t v;
  take(&v, 1, "read1");
  return v;
}
std::int16_t DataConverter::read2() {
  std::int16_t v;
  take(&v, 2, "read2");
  return v;
}
std::int32_t DataConverter::read4() {
  std::int32_t v;
  take(&v, 4, "read4");
  return v;
}
float DataConverter::read4f() {
  float v;
  take(&v, 4, "read4");
  return v;
}
double DataConverter::read8() {
  double v;
  take(&v, 8, "read8");
  return v;
}
bool DataConverter::read4(std::int32_t& out) { return take(&out, 4, "read4"); }
bool DataConverter::read4(float& out) { return take(&out, 4, "read4"); }
bool DataConverter::read8(double& out) { return take(&out, 8, "read8"); }

osg::Vec3f DataConverter::readVec3() {
  float f[3];
  take(f, sizeof f, "read vec");
  return osg::Vec3f(f[0], f[1], f[2]);
}

osg::Quat DataConverter::readQuat() {
  double d[4];
  if (!take(d, sizeof d, "read quat")) return osg::Quat();
  return osg::Quat(d[0], d[1], d[2], d[3]);
}

osg::Matrixd DataConverter::readMatrix() {
  double d[16];
  if (!take(d, sizeof d, "read matrix")) return osg::Matrixd::identity();
  return osg::Matrixd(d);
}

bool DataConverter::readBytes(void* out, size_t size) {
  if (size > remaining()) {
    if (!overrun_) {
      overrun_ = true;
      const std::string line = "cluster stream \"" + name_ + "\": read bytes past the end (" +
                               std::to_string(size) + " bytes wanted, " +
                               std::to_string(remaining()) + " left)";
      std::fprintf(stderr, "message: %s\n", line.c_str());
      TukSysClass::log(line);
    }
    return false;
  }
  return take(out, size, "read bytes");
}
