#pragma once
// The byte stream of one active object (or of the panel, or of an action)
// in one frame. Values are little-endian; a Vec3 is three float32, a
// quaternion four float64, a matrix sixteen float64 in row order.
//
// A read past the end answers zero, moves nothing, and is reported once
// in the stream's life (the first fault; later frames' faults are not
// said): a short or missing stream from another process can never make a
// reader run off its buffer, nor fill the log frame after frame.
#include <osg/Matrixd>
#include <osg/Matrixf>
#include <osg/Quat>
#include <osg/Vec3f>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvo {
class ByteReader;
}

class DataConverter {
 public:
  // Upper bound of one stream; writes beyond it are dropped and reported.
  static constexpr size_t kMaxSize = 16u << 20;

  DataConverter() = default;
  explicit DataConverter(std::string name) : name_(std::move(name)) {}

  // Writing: start an empty stream.
  void reset();
  // Reading: take a copy of bytes and read from their start.
  void load(const void* data, size_t size);
  void load(const std::string& bytes) { load(bytes.data(), bytes.size()); }

  const std::string& bytes() const { return buf_; }
  size_t size() const { return buf_.size(); }
  size_t position() const { return pos_; }
  size_t remaining() const { return buf_.size() - pos_; }
  // A read went past the end (or a write past kMaxSize) since reset/load.
  bool overrun() const { return overrun_; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }

  void write1(std::uint8_t v);
  void write2(std::int16_t v);
  void write4(std::int32_t v);
  void write4(std::uint32_t v);
  void write4(float v);
  void write8(double v);
  void write(const osg::Vec3f& v);
  void write(const osg::Quat& q);
  void write(const osg::Matrixd& m);
  void write(const osg::Matrixf& m) { write(osg::Matrixd(m)); }
  void writeMatrix(const osg::Matrixd& m) { write(m); }
  void writeBytes(const void* data, size_t size);

  std::uint8_t read1();
  std::int16_t read2();
  std::int32_t read4();
  float read4f();
  double read8();
  bool read4(std::int32_t& out);
  bool read4(float& out);
  bool read8(double& out);
  osg::Vec3f readVec3();
  osg::Quat readQuat();
  osg::Matrixd readMatrix();
  // Copies size bytes; false (out untouched) when fewer are left.
  bool readBytes(void* out, size_t size);

 private:
  // The next size bytes, or an empty reader (reported once) when fewer are left.
  kvo::ByteReader next(size_t size, const char* what);
  // The next size bytes to decode in place, or nullptr (reported once) when
  // fewer are left.
  const char* take(size_t size, const char* what);
  // Whether size more bytes stay within kMaxSize (reported once when not).
  bool room(size_t size, const char* what);
  // Appends a value's bytes in one block, or drops them past kMaxSize.
  void put(const char* bytes, size_t size, const char* what);
  // Reports a fault of the stream, the first one only.
  void say(const std::string& what);

  std::string name_;
  std::string buf_;
  size_t pos_ = 0;
  bool overrun_ = false;
  bool said_ = false;  // a fault was reported
};
