// The demo installation's street-name file builds every plate and gantry
// in it from the generated models.
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include "demo_install.h"
#include "plates_fixture.h"
#include "scene_network.h"

TEST_F(PlatesTest, DemoTownShowsItsPlatesAndGantry) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  ASSERT_EQ(kvotest::readNetwork(m), 0);
  std::string bytes;
  ASSERT_TRUE(kvo::readFile("Scene000.kvo5", bytes));
  bool done = false;
  std::string messages;
  osg::ref_ptr<osg::Node> root = build(bytes, &done, &messages);
  ASSERT_TRUE(done) << messages;
  EXPECT_EQ(messages, "");

  // The plate numbers of both tables: each stands in the group by its
  // number, gantries ("v~TAP") first.
  kvo::ByteReader in(bytes);
  in.i32();
  const int lastName = in.i32(), lastChar = in.i32(), lastGantry = in.i32(), lastPlate = in.i32();
  ASSERT_GE(lastGantry, 0);
  ASSERT_GE(lastPlate, 0);
  in.skip(2 * static_cast<std::size_t>(lastName + 1) + static_cast<std::size_t>(lastChar + 1));
  std::vector<std::string> names;
  for (int k = 0; k <= lastGantry + 1 + lastPlate; ++k) {
    kvo::ByteReader r = in.sub(32);
    r.skip(24);
    char name[16];
    std::snprintf(name, sizeof name, "v~TA%c%05d", k <= lastGantry ? 'P' : 'S', r.i16());
    names.push_back(name);
  }
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(root->asGroup()->getNumChildren(), names.size());
  for (const std::string& name : names) EXPECT_TRUE(platetest::findNamed(root.get(), name)) << name;
  EXPECT_TRUE(kvo::fileExists("_kvo_font/courbd.ttf"));
}
