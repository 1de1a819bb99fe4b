#include <gtest/gtest.h>

#include <cstring>

#include <cluster/ClusterFrame.h>

namespace {

vorn::FramePayload sample() {
  vorn::FramePayload f;
  f.frame = 42;
  f.time = 1.25;
  f.actions = {{1, std::string("\0\1abc", 5)}, {26, "\4\0\0\0"}, {2, ""}};
  f.objects = {"abc", "", std::string(100, 'z')};
  f.panel = std::string(16, '\7');
  f.hasView = true;
  for (int i = 0; i < 16; ++i) f.view[i] = i * 0.5;
  return f;
}

TEST(ClusterFrame, RoundTrip) {
  const vorn::FramePayload f = sample();
  const std::string bytes = vorn::encodeFrame(f);
  vorn::FramePayload g;
  std::string why;
  ASSERT_TRUE(vorn::decodeFrame(bytes.data(), bytes.size(), g, &why)) << why;
  EXPECT_EQ(g.kind, vorn::FrameKind::Frame);
  EXPECT_EQ(g.frame, 42u);
  EXPECT_EQ(g.time, 1.25);
  ASSERT_EQ(g.actions.size(), 3u);
  EXPECT_EQ(g.actions[0].id, 1);
  EXPECT_EQ(g.actions[0].data, f.actions[0].data);
  EXPECT_EQ(g.actions[2].data, "");
  EXPECT_EQ(g.objects, f.objects);
  EXPECT_EQ(g.panel, f.panel);
  EXPECT_TRUE(g.hasView);
  EXPECT_EQ(std::memcmp(g.view, f.view, sizeof f.view), 0);
  EXPECT_EQ(vorn::encodeFrame(g), bytes);
}

TEST(ClusterFrame, EveryCutAndEveryTrailingByteIsRefused) {
  const std::string bytes = vorn::encodeFrame(sample());
  for (size_t n = 0; n < bytes.size(); ++n) {
    vorn::FramePayload g;
    EXPECT_FALSE(vorn::decodeFrame(bytes.data(), n, g)) << n;
  }
  vorn::FramePayload g;
  const std::string longer = bytes + "x";
  EXPECT_FALSE(vorn::decodeFrame(longer.data(), longer.size(), g));
}

TEST(ClusterFrame, HugeCountsAndSizesAreRefusedBeforeUse) {
  vorn::FramePayload f;
  f.actions = {{1, "ab"}};
  std::string bytes = vorn::encodeFrame(f);
  // header 4+1+1+2+8+8 = 24, then the action count
  std::string b = bytes;
  const std::uint32_t huge = 0xFFFFFFFFu;
  std::memcpy(&b[24], &huge, 4);
  vorn::FramePayload g;
  std::string why;
  EXPECT_FALSE(vorn::decodeFrame(b.data(), b.size(), g, &why));
  EXPECT_EQ(why, "bad action count");
  b = bytes;
  std::memcpy(&b[24 + 4 + 4], &huge, 4);  // the action's size
  EXPECT_FALSE(vorn::decodeFrame(b.data(), b.size(), g, &why));
  EXPECT_EQ(why, "bad action size");
  b = bytes;
  b[0] = 'X';
  EXPECT_FALSE(vorn::decodeFrame(b.data(), b.size(), g, &why));
  b = bytes;
  b[5] = 7;  // kind
  EXPECT_FALSE(vorn::decodeFrame(b.data(), b.size(), g, &why));
}

}  // namespace
