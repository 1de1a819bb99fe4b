// The building library's list. Its answers, from the command line and from
// the dialog, are tested with the profile-code dialog's in choice_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BldLibrary.h"

namespace {

TEST(BldLibrary, TheListOffersEveryKindInOrder) {
  const std::vector<choice::Line> kinds = bldlib::buildingKinds();
  ASSERT_EQ(kinds.size(), 256u);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(kinds[k].value, k);
    EXPECT_EQ(kinds[k].text.rfind(std::to_string(k) + ":", 0), 0u) << kinds[k].text;
  }
}

}  // namespace
