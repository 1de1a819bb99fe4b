// Scene-graph files reach the scene-graph readers only when they are
// regular files: a FIFO, a device or a folder named where a model, an
// image or a shader is expected gives nothing, at once.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <kvo/scenefiles.h>
#include "hostile_files.h"
#include "test_util.h"

namespace {

TEST(SceneFiles, ModelsImagesAndShadersOnlyFromRegularFiles) {
  kvotest::WorkFolder dir;
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setName("model");
  ASSERT_TRUE(osgDB::writeNodeFile(*g, dir / "model.osgt"));
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
  ASSERT_TRUE(osgDB::writeImageFile(*img, dir / "image.rgb"));
  kvotest::writeText(dir / "shader.vert", "void main() { gl_Position = ftransform(); }\n");

  osg::ref_ptr<osg::Node> n = kvo::readNodeFile(dir / "model.osgt");
  ASSERT_TRUE(n.valid());
  EXPECT_EQ(n->getName(), "model");
  EXPECT_TRUE(kvo::readImageFile(dir / "image.rgb").valid());
  osg::ref_ptr<osg::Shader> sh = kvo::readShaderFile(osg::Shader::VERTEX, dir / "shader.vert");
  ASSERT_TRUE(sh.valid());
  EXPECT_EQ(sh->getType(), osg::Shader::VERTEX);
  EXPECT_NE(sh->getShaderSource().find("gl_Position"), std::string::npos);
  EXPECT_EQ(kvo::sceneFileToRead(dir / "model.osgt"), dir / "model.osgt");
  EXPECT_FALSE(kvo::readNodeFile(dir / "missing.osgt").valid());

  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    for (const char* name : {"odd.osgt", "odd.rgb", "odd.vert"}) ASSERT_TRUE(kvotest::plant(dir / name, k));
    EXPECT_EQ(kvo::sceneFileToRead(dir / "odd.osgt"), "");
    EXPECT_FALSE(kvo::readNodeFile(dir / "odd.osgt").valid());
    EXPECT_FALSE(kvo::readImageFile(dir / "odd.rgb").valid());
    EXPECT_FALSE(kvo::readShaderFile(osg::Shader::FRAGMENT, dir / "odd.vert").valid());
    // Once guarded, the registry's own readers (those a model calls for its
    // textures) refuse them too.
    EXPECT_FALSE(osgDB::readRefImageFile(dir / "odd.rgb").valid());
    EXPECT_FALSE(osgDB::readRefNodeFile(dir / "odd.osgt").valid());
  }
}

}  // namespace
