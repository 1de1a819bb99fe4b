#pragma once
// A post of three signs as the choice dialog answers it (4-17 over 3-11
// over 2-1), and the post the sign file gives back for it, for the suites
// that follow a chosen sign from the dialog into the file.
#include <gtest/gtest.h>

#include <scene/SignCodec.h>

namespace signtest {

inline constexpr char kThreeSigns[] = "4-17;\n3-11;\n2-1;\n";

inline void expectThreeSigns(const kvo1make::SignPostRecord& p) {
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.g1, 4);
  EXPECT_EQ(p.n1, 17);
  EXPECT_EQ(p.g2, 3);
  EXPECT_EQ(p.n2, 11);
  EXPECT_EQ(p.g3, 2);
  EXPECT_EQ(p.n3, 1);
}

}  // namespace signtest
