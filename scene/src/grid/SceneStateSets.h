#pragma once
// State sets, textures and shader sources shared by the builders and the
// cell geodes of the scene grid.
#include <osg/Image>
#include <osg/Program>
#include <osg/Shader>
#include <osg/StateSet>
#include <osg/Texture>
#include <osg/Texture2D>
#include <osg/Texture2DArray>

#include <string>
#include <vector>

namespace kvo1make {
struct SceneEnv;
}

// New state sets, lighting off / on.
osg::StateSet* makeUnlitStateSet();
osg::StateSet* makeLitStateSet();
// New state sets with the repeating texture of an image file on unit 0; a
// missing image is reported with a warning box and leaves the texture
// without image.
osg::StateSet* makeUnlitTextureStateSet(const std::string& file);
osg::StateSet* makeLitTextureStateSet(const std::string& file);

// Loads the source of shader s from the data file name; a missing file is
// reported and leaves the shader without source.
void loadShaderSource(osg::Shader* s, const std::string& name);

// The lawn state set of a segment whose direction is angle (radians): the
// texture runs along the segment, scaled and lit as env says. flat: the
// flat-lawn texture instead of texName.
osg::StateSet* makeGazonStateSet(const kvo1make::SceneEnv& env, float angle, bool flat,
                                 const std::string& texName);

// Lawns and markings laid on the road: lit only in a night scene, drawn
// offset towards the eye by offset (factor and units) over the road below,
// and in the night view with the program key of the night shader files
// _kvo_shad/night/<stem>.vert and .frag.
void setOnRoadState(osg::StateSet* ss, bool nightScene, float offset, const std::string& key,
                    const std::string& stem);

// Loaded images, textures and shader sources, shared by every cell of every
// grid of the process: a big scene reads each file once.
namespace scenecache {

// Image of a data file (Windows or relative name), or null; a failed read
// is remembered too.
osg::Image* image(const std::string& name);
// One texture per (file, wrap s, wrap t); its image may be null.
osg::Texture2D* texture2D(const std::string& name, osg::Texture::WrapMode s,
                          osg::Texture::WrapMode t);
// One array texture per (layer files, size, wrap s, wrap t).
osg::Texture2DArray* texture2DArray(const std::vector<std::string>& layers, int width,
                                    int height, osg::Texture::WrapMode s,
                                    osg::Texture::WrapMode t);
// Source of a shader data file; false when it cannot be found.
bool shaderSource(const std::string& name, std::string& source);
// One program per (name, vertex file, fragment file).
osg::Program* program(const std::string& name, const std::string& vert, const std::string& frag);

struct Stats {
  int imageReads = 0;   // files the image reader was asked for
  int shaderReads = 0;  // shader files looked up
};
Stats stats();
// Forgets everything (tests).
void clear();

}  // namespace scenecache
