#pragma once
// Scene-graph files (models, images, shaders) are handed to the scene-graph
// readers only when they are regular files: a FIFO or a device named where
// a model is expected would block the reader or never end.
#include <osg/Image>
#include <osg/Node>
#include <osg/Shader>
#include <osg/ref_ptr>
#include <osgDB/Options>

#include <cstddef>
#include <string>

namespace kvo {

// The file the scene-graph readers would open for name (found as they find
// it), when that is a regular file; "" otherwise (missing, a FIFO, a device,
// a socket or a folder).
std::string sceneFileToRead(const std::string& name, const osgDB::Options* options = nullptr);

// Reads a model or an image as the scene-graph library would, with its
// registry's options when none are given; null when the file is missing, no
// regular file or unreadable. The files that a model itself names (its
// textures) are held to the same rule.
osg::ref_ptr<osg::Node> readNodeFile(const std::string& name, const osgDB::Options* options = nullptr);
osg::ref_ptr<osg::Image> readImageFile(const std::string& name, const osgDB::Options* options = nullptr);

// A shader's source from a text file of at most limit bytes, as a shader of
// the given type; null when the file is missing, refused or empty.
osg::ref_ptr<osg::Shader> readShaderFile(osg::Shader::Type type, const std::string& path,
                                         std::size_t limit = std::size_t{256} << 10);

// Holds every read of the scene-graph registry to the regular-file rule
// (installed by the readers above; safe to call more than once).
void guardSceneGraphReads();

}  // namespace kvo
