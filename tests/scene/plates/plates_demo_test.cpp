// The demo installation's street-name file builds its plates and gantry
// from the generated models.
#include <cstdio>

#include <kvo/files.h>
#include "demo_install.h"
#include "plates_fixture.h"

TEST_F(PlatesTest, DemoTownShowsItsPlatesAndGantry) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  std::FILE* f = std::fopen("Scene000.kvo1", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(m.KVOreadScene(1, "Scene000.kvo1", f), 0);
  std::fclose(f);
  std::string bytes;
  ASSERT_TRUE(kvo::readFile("Scene000.kvo5", bytes));
  bool done = false;
  std::string messages;
  osg::ref_ptr<osg::Node> root = build(bytes, &done, &messages);
  ASSERT_TRUE(done) << messages;
  EXPECT_EQ(messages, "");
  EXPECT_EQ(root->asGroup()->getNumChildren(), 6u);
  osg::Node* gantry = platetest::findNamed(root.get(), "v~TAP00001");
  ASSERT_TRUE(gantry);
  EXPECT_TRUE(platetest::findNamed(root.get(), "v~TAS00005"));
  EXPECT_TRUE(kvo::fileExists("_kvo_font/courbd.ttf"));
}
