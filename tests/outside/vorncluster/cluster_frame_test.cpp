/*
 * Tests the byte form of a cluster frame, from a filled payload through encodeFrame() to
 * decodeFrame() and back. One test compares the bytes with a form written out by hand, so a change
 * made to encoder and decoder alike still shows. The others damage a good encoding by cutting it,
 * lengthening it or overwriting single fields, and expect a refusal. The offsets used there follow
 * from the field order in the hand-written form.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <cluster/ClusterFrame.h>

namespace {

vorn::FramePayload sample() {
  vorn::FramePayload f;
  f.frame = 42;
  f.time = 1.25;
  // The first action's length is given because its data starts with a zero byte, where a plain
  // literal would end at once.
  f.actions = {{1, std::string("\0\1abc", 5)}, {26, "\4\0\0\0"}, {2, ""}};
  f.objects = {"abc", "", std::string(100, 'z')};
  f.panel = std::string(16, '\7');
  f.hasView = true;
  for (int i = 0; i < 16; ++i) f.view[i] = i * 0.5;
  return f;
}

// Turns pairs of hex digits into bytes: "1a00" gives 26 and 0. An odd digit at the end is dropped,
// and a pair that does not start with a hex digit makes stoi throw.
std::string fromHex(const char* hex) {
  std::string out;
  for (const char* p = hex; p[0] && p[1]; p += 2)
    out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  return out;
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
  // Encoding the decoded frame again also covers the fields not compared one by one above.
  EXPECT_EQ(vorn::encodeFrame(g), bytes);
}

// The wire form spelled out byte by byte: what every process of a run
// reads, whatever writes it.
TEST(ClusterFrame, BytesOnTheWire) {
  vorn::FramePayload f;
  f.frame = 7;
  f.time = 0.5;
  f.actions = {{-3, "ab"}, {26, ""}};
  f.objects = {"xyz", ""};
  f.panel = "p";
  f.hasView = true;
  for (int i = 0; i < 16; ++i) f.view[i] = i * 0.25;
  std::string want = fromHex(
      "4b564346" "01" "01" "0000"                 // magic, version, kind, reserved
      "0700000000000000" "000000000000e03f"       // frame 7, time 0.5
      "02000000"                                  // two actions
      "fdffffff" "02000000" "6162"                // -3, "ab"
      "1a000000" "00000000"                       // 26, empty
      "02000000"                                  // two objects
      "03000000" "78797a" "00000000"              // "xyz", empty
      "01000000" "70"                             // panel "p"
      "01");                                      // a view follows
  for (int i = 0; i < 16; ++i) {
    const double v = i * 0.25;
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    // The lowest byte goes first whatever the machine's order: 0.25 has the bits 3fd0000000000000
    // and is sent as six zeros, d0, 3f.
    for (int k = 0; k < 8; ++k) want += static_cast<char>(u >> (8 * k));
  }
  EXPECT_EQ(vorn::encodeFrame(f), want);
  f.hasView = false;
  // 129 is the view flag and 16 doubles of 8 bytes. Without a view just the flag remains, as zero.
  EXPECT_EQ(vorn::encodeFrame(f), want.substr(0, want.size() - 129) + '\0');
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
  // Offset 32: the header of 24, the action count and the action's id come before the size.
  std::memcpy(&b[24 + 4 + 4], &huge, 4);  // the action's size
  EXPECT_FALSE(vorn::decodeFrame(b.data(), b.size(), g, &why));
  EXPECT_EQ(why, "bad action size");
  b = bytes;
  b[0] = 'X';
  EXPECT_FALSE(vorn::decodeFrame(b.data(), b.size(), g, &why));
  b = bytes;
  // The kind is byte 5, after four bytes of magic and one of version.
  b[5] = 7;  // kind
  EXPECT_FALSE(vorn::decodeFrame(b.data(), b.size(), g, &why));
}

}  // namespace
