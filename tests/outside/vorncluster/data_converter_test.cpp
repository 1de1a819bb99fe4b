#include <gtest/gtest.h>

#include <cluster/DataConverter.h>
#include <kvo/bytes.h>

namespace {

TEST(DataConverter, EveryFormReadsBackInOrder) {
  DataConverter w;
  w.write1(200);
  w.write2(-1234);
  w.write4(std::int32_t(-7));
  w.write4(std::uint32_t(4000000000u));
  w.write4(1.5f);
  w.write8(-2.25);
  w.write(osg::Vec3f(1, 2, 3));
  w.write(osg::Quat(0.1, 0.2, 0.3, 0.9));
  osg::Matrixd m = osg::Matrixd::rotate(0.5, 0, 0, 1) * osg::Matrixd::translate(4, 5, 6);
  w.write(m);
  w.writeBytes("xyz", 3);
  EXPECT_EQ(w.size(), 1u + 2 + 4 + 4 + 4 + 8 + 12 + 32 + 128 + 3);

  DataConverter r;
  r.load(w.bytes());
  EXPECT_EQ(r.read1(), 200);
  EXPECT_EQ(r.read2(), -1234);
  EXPECT_EQ(r.read4(), -7);
  EXPECT_EQ(static_cast<std::uint32_t>(r.read4()), 4000000000u);
  EXPECT_EQ(r.read4f(), 1.5f);
  EXPECT_EQ(r.read8(), -2.25);
  EXPECT_EQ(r.readVec3(), osg::Vec3f(1, 2, 3));
  EXPECT_EQ(r.readQuat(), osg::Quat(0.1, 0.2, 0.3, 0.9));
  EXPECT_EQ(r.readMatrix(), m);
  char b[3];
  EXPECT_TRUE(r.readBytes(b, 3));
  EXPECT_EQ(std::string(b, 3), "xyz");
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_FALSE(r.overrun());
}

TEST(DataConverter, LittleEndianOnTheWire) {
  DataConverter w;
  w.write4(std::int32_t(0x01020304));
  w.write2(0x0506);
  EXPECT_EQ(w.bytes(), std::string("\x04\x03\x02\x01\x06\x05", 6));
}

// Every form's bytes, spelled value by value with the byte writer: a Vec3
// as three float32, a quaternion x y z w and a matrix row by row as float64.
TEST(DataConverter, EveryFormHasTheBytesOfItsValues) {
  const osg::Vec3f v(1.5f, -2.25f, 1e-3f);
  const osg::Quat q(0.1, -0.2, 0.3, 0.9);
  const osg::Matrixd m = osg::Matrixd::rotate(0.5, 0, 0, 1) * osg::Matrixd::translate(4, 5, 6);
  const osg::Matrixf mf(m);
  DataConverter w;
  w.write1(0xfe);
  w.write2(-3);
  w.write4(std::int32_t(-7));
  w.write4(std::uint32_t(0x89abcdefu));
  w.write4(-0.75f);
  w.write8(1.0 / 3);
  w.write(v);
  w.write(q);
  w.write(m);
  w.write(mf);
  w.writeMatrix(m);
  w.writeBytes("\0\1\2", 3);

  std::string want;
  kvo::ByteWriter b(want);
  b.u8(0xfe);
  b.i16(-3);
  b.i32(-7);
  b.u32(0x89abcdefu);
  b.f32(-0.75f);
  b.f64(1.0 / 3);
  for (int i = 0; i < 3; ++i) b.f32(v[i]);
  for (int i = 0; i < 4; ++i) b.f64(q[i]);
  for (int i = 0; i < 16; ++i) b.f64(m.ptr()[i]);
  for (int i = 0; i < 16; ++i) b.f64(static_cast<double>(mf.ptr()[i]));
  for (int i = 0; i < 16; ++i) b.f64(m.ptr()[i]);
  b.bytes("\0\1\2", 3);
  EXPECT_EQ(w.bytes(), want);
  // A second stream after reset: the same bytes again.
  w.reset();
  w.write(v);
  w.write(q);
  EXPECT_EQ(w.bytes(), want.substr(1 + 2 + 4 + 4 + 4 + 8, 12 + 32));
}

TEST(DataConverter, ReadingPastTheEndAnswersZeroAndIsReported) {
  DataConverter r("short");
  r.load("\x01\x00", 2);
  EXPECT_EQ(r.read4(), 0);  // two bytes left: nothing consumed
  EXPECT_TRUE(r.overrun());
  EXPECT_EQ(r.position(), 0u);
  EXPECT_EQ(r.read2(), 1);
  EXPECT_EQ(r.read8(), 0.0);
  EXPECT_EQ(r.readVec3(), osg::Vec3f());
  EXPECT_EQ(r.readQuat(), osg::Quat());
  EXPECT_EQ(r.readMatrix(), osg::Matrixd::identity());
  char b[4] = {'a', 'b', 'c', 'd'};
  EXPECT_FALSE(r.readBytes(b, 4));
  EXPECT_EQ(b[0], 'a');
  std::int32_t v = 5;
  EXPECT_FALSE(r.read4(v));
  // An empty stream: the state of a process that got no bytes.
  DataConverter e;
  e.load("", 0);
  EXPECT_EQ(e.read8(), 0.0);
  EXPECT_TRUE(e.overrun());
}

// A peer that sends a short stream with every frame is said once in the
// stream's life, not once a frame: the log of a slave stays bounded.
TEST(DataConverter, AStreamSaysItsFirstFaultOnly) {
  DataConverter r("object 3");
  std::string said;
  for (int frame = 0; frame < 50; ++frame) {
    r.load("\x01\x00", 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.read4(), 0);
    EXPECT_EQ(r.read8(), 0.0);
    char b[4];
    EXPECT_FALSE(r.readBytes(b, 4));
    EXPECT_TRUE(r.overrun()) << "each frame's fault is still seen by the reader";
    said += testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(said,
            "message: cluster stream \"object 3\": read4 past the end (4 bytes wanted, 2 left); later faults of "
            "this stream are not said\n");
}

TEST(DataConverter, WritesStopAtTheLimit) {
  DataConverter w;
  std::string big(DataConverter::kMaxSize - 2, 'x');
  w.writeBytes(big.data(), big.size());
  w.write4(std::int32_t(1));
  EXPECT_EQ(w.size(), big.size());
  EXPECT_TRUE(w.overrun());
  w.reset();
  EXPECT_FALSE(w.overrun());
  EXPECT_EQ(w.size(), 0u);
}

}  // namespace
