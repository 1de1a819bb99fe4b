// The profile-code dialog's list. Its answers, from the command line and
// from the dialog, are tested with the building library's in choice_test.
#include <gtest/gtest.h>

#include <string>

#include "Kwb10.h"

namespace {

TEST(Kwb10, TheListOffersEveryMedianKindAndTheOrdinaryValues) {
  std::string codes;
  for (const choice::Line& p : kwb10::profileCodes()) {
    codes += std::to_string(p.value) + " ";
    EXPECT_EQ(p.text.rfind(std::to_string(p.value) + ":", 0), 0u) << p.text;
  }
  EXPECT_EQ(codes, "-8 -7 -6 -5 -4 -3 -2 -1 0 1 2 3 ");
}

}  // namespace
