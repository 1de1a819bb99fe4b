// The building library's list. Its answers, from the command line and from
// the dialog, are tested with the profile-code dialog's in choice_test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>

#include "BldLibrary.h"
#include "test_util.h"

namespace {

// The list offers, in order, the drawn kinds and those whose model the
// installation holds: a kind it cannot show would stop the town's
// buildings being built.
TEST(BldLibrary, TheListOffersTheInstalledKindsInOrder) {
  kvotest::WorkFolder home;
  ::setenv("KVO_HOME", home.path().c_str(), 1);
  kvo::resetPathRoots();
  ASSERT_TRUE(kvo::makeDirs(home / "drive_d/dat_qvkvo/kvo_dat01/_bld_ive"));
  ASSERT_TRUE(home.write("drive_d/dat_qvkvo/kvo_dat01/_bld_ive/bld00007.ive", "model"));
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  std::vector<int> expected;
  for (int k = 0; k < 256; ++k)
    if (parm.bldKind[k].bld_band_h > 0 || k == 7) expected.push_back(k);
  ASSERT_FALSE(parm.bldKind[7].bld_band_h > 0) << "kind 7 must stand for a modelled kind";

  const std::vector<choice::Line> kinds = bldlib::buildingKinds();
  std::vector<int> offered;
  for (const choice::Line& line : kinds) {
    offered.push_back(line.value);
    EXPECT_EQ(line.text.rfind(std::to_string(line.value) + ":", 0), 0u) << line.text;
  }
  EXPECT_EQ(offered, expected);
  ::unsetenv("KVO_HOME");
  kvo::resetPathRoots();
}

}  // namespace
