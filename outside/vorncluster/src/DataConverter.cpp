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

bool DataConverter::room(size_t size, const char* what) {
  if (buf_.size() + size <= kMaxSize) return true;
  if (!overrun_) {
    overrun_ = true;
    report("cluster stream \"" + name_ + "\": " + what + " beyond " + std::to_string(kMaxSize) +
           " bytes dropped");
  }
  return false;
}

kvo::ByteReader DataConverter::next(size_t size, const char* what) {
  if (size > remaining()) {
    if (!overrun_) {
      overrun_ = true;
      report("cluster stream \"" + name_ + "\": " + what + " past the end (" + std::to_string(size) +
             " bytes wanted, " + std::to_string(remaining()) + " left)");
    }
    // Every read from an empty reader answers zero.
    return kvo::ByteReader();
  }
  kvo::ByteReader r(buf_.data() + pos_, size);
  pos_ += size;
  return r;
}

void DataConverter::write1(std::uint8_t v) {
  if (room(1, "write1")) kvo::ByteWriter(buf_).u8(v);
}
void DataConverter::write2(std::int16_t v) {
  if (room(2, "write2")) kvo::ByteWriter(buf_).i16(v);
}
void DataConverter::write4(std::int32_t v) {
  if (room(4, "write4")) kvo::ByteWriter(buf_).i32(v);
}
void DataConverter::write4(std::uint32_t v) {
  if (room(4, "write4")) kvo::ByteWriter(buf_).u32(v);
}
void DataConverter::write4(float v) {
  if (room(4, "write4")) kvo::ByteWriter(buf_).f32(v);
}
void DataConverter::write8(double v) {
  if (room(8, "write8")) kvo::ByteWriter(buf_).f64(v);
}

void DataConverter::write(const osg::Vec3f& v) {
  if (!room(12, "write vec")) return;
  kvo::ByteWriter w(buf_);
  for (int i = 0; i < 3; ++i) w.f32(v[i]);
}

void DataConverter::write(const osg::Quat& q) {
  if (!room(32, "write quat")) return;
  kvo::ByteWriter w(buf_);
  for (double d : {q.x(), q.y(), q.z(), q.w()}) w.f64(d);
}

void DataConverter::write(const osg::Matrixd& m) {
  if (!room(128, "write matrix")) return;
  kvo::ByteWriter w(buf_);
  for (int i = 0; i < 16; ++i) w.f64(m.ptr()[i]);
}

void DataConverter::writeBytes(const void* data, size_t size) {
  if (size > 0 && room(size, "write bytes")) kvo::ByteWriter(buf_).bytes(data, size);
}

std::uint8_t DataConverter::read1() { return next(1, "read1").u8(); }
std::int16_t DataConverter::read2() { return next(2, "read2").i16(); }
std::int32_t DataConverter::read4() { return next(4, "read4").i32(); }
float DataConverter::read4f() { return next(4, "read4").f32(); }
double DataConverter::read8() { return next(8, "read8").f64(); }

bool DataConverter::read4(std::int32_t& out) {
  kvo::ByteReader r = next(4, "read4");
  out = r.i32();
  return r.ok();
}
bool DataConverter::read4(float& out) {
  kvo::ByteReader r = next(4, "read4");
  out = r.f32();
  return r.ok();
}
bool DataConverter::read8(double& out) {
  kvo::ByteReader r = next(8, "read8");
  out = r.f64();
  return r.ok();
}

osg::Vec3f DataConverter::readVec3() {
  kvo::ByteReader r = next(12, "read vec");
  const float x = r.f32(), y = r.f32(), z = r.f32();
  return osg::Vec3f(x, y, z);
}

osg::Quat DataConverter::readQuat() {
  kvo::ByteReader r = next(32, "read quat");
  double d[4];
  for (double& v : d) v = r.f64();
  if (!r.ok()) return osg::Quat();
  return osg::Quat(d[0], d[1], d[2], d[3]);
}

osg::Matrixd DataConverter::readMatrix() {
  kvo::ByteReader r = next(128, "read matrix");
  double d[16];
  for (double& v : d) v = r.f64();
  if (!r.ok()) return osg::Matrixd::identity();
  return osg::Matrixd(d);
}

bool DataConverter::readBytes(void* out, size_t size) {
  if (size > remaining()) {
    if (!overrun_) {
      overrun_ = true;
      report("cluster stream \"" + name_ + "\": read bytes past the end (" + std::to_string(size) +
             " bytes wanted, " + std::to_string(remaining()) + " left)");
    }
    return false;
  }
  return next(size, "read bytes").read(out, size);
}
