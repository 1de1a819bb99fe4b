#include <gtest/gtest.h>

#include <cluster/DataConverter.h>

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
