/*
 * Builds OSG state sets for the grid and keeps the files behind them in a cache per world, so that
 * many cells can share one image, shader text or program. State set functions ask the cache for a
 * texture, image or program, and it reads the files on first use. Cached objects come back as raw
 * pointers that the cache owns, while the make functions return new state sets that the caller has
 * to take into a ref_ptr.
 */
#include "grid/SceneStateSets.h"

#include <osg/Notify>
#include <osg/PolygonOffset>
#include <osg/TexGen>
#include <osgDB/FileUtils>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include <kvo/display.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

namespace scenecache {
namespace {

struct Cache {
  std::map<std::string, osg::ref_ptr<osg::Image>> images;
  std::map<std::tuple<std::string, int, int>, osg::ref_ptr<osg::Texture2D>> textures;
  std::map<std::string, osg::ref_ptr<osg::Texture2DArray>> arrays;
  std::map<std::string, std::pair<bool, std::string>> shaders;
  std::map<std::string, osg::ref_ptr<osg::Program>> programs;
  Stats stats;
};

Cache& cache() { return kvo::World::current().slot<Cache>(); }

}  // namespace

// A failed read is stored as null, so a missing file is tried once and then answered from the map
// until clear.
osg::Image* image(const std::string& name) {
  Cache& c = cache();
  auto it = c.images.find(name);
  if (it != c.images.end()) return it->second.get();
  kvo::registerImageAliases();
  ++c.stats.imageReads;
  osg::ref_ptr<osg::Image> img = kvo::readImageFile(kvo::nativePath(name));
  c.images[name] = img;
  return img.get();
}

// The wrap modes are part of the key because they are set on the shared texture object; the same
// file with other modes gets its own texture but the same image. A missing image still yields a
// texture, just without pixels.
osg::Texture2D* texture2D(const std::string& name, osg::Texture::WrapMode s,
                          osg::Texture::WrapMode t) {
  Cache& c = cache();
  const auto key = std::make_tuple(name, static_cast<int>(s), static_cast<int>(t));
  auto it = c.textures.find(key);
  if (it != c.textures.end()) return it->second.get();
  osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D;
  tex->setWrap(osg::Texture::WRAP_S, s);
  tex->setWrap(osg::Texture::WRAP_T, t);
  if (osg::Image* img = image(name)) tex->setImage(img);
  c.textures[key] = tex;
  return tex.get();
}

osg::Texture2DArray* texture2DArray(const std::vector<std::string>& layers, int width,
                                    int height, osg::Texture::WrapMode s,
                                    osg::Texture::WrapMode t) {
  Cache& c = cache();
  // Size, wrap modes and the ordered layer names make the key, for example
  // 256x256:10497:10497|a.bmp|b.bmp with REPEAT both ways.
  std::ostringstream key;
  key << width << 'x' << height << ':' << s << ':' << t;
  for (const auto& l : layers) key << '|' << l;
  auto it = c.arrays.find(key.str());
  if (it != c.arrays.end()) return it->second.get();
  osg::ref_ptr<osg::Texture2DArray> tex = new osg::Texture2DArray;
  tex->setTextureSize(width, height, static_cast<int>(layers.size()));
  tex->setWrap(osg::Texture::WRAP_S, s);
  tex->setWrap(osg::Texture::WRAP_T, t);
  // A layer whose image is missing is left empty, and the later ones keep their index.
  for (unsigned i = 0; i < layers.size(); ++i)
    if (osg::Image* img = image(layers[i])) tex->setImage(i, img);
  c.arrays[key.str()] = tex;
  return tex.get();
}

bool shaderSource(const std::string& name, std::string& source) {
  Cache& c = cache();
  auto it = c.shaders.find(name);
  if (it == c.shaders.end()) {
    ++c.stats.shaderReads;
    // The OSG data path is searched first, the native path only when that finds nothing.
    std::string path = osgDB::findDataFile(name);
    if (path.empty()) {
      const std::string native = kvo::nativePath(name);
      if (kvo::fileExists(native)) path = native;
    }
    std::pair<bool, std::string> entry{false, ""};
    if (!path.empty() && kvo::readFile(path, entry.second)) entry.first = true;
    if (!entry.first) {
      // Reported once per file: every cell asks for the same sources.
      OSG_WARN << "File \"" << name << "\" not found." << std::endl;
      std::printf("shader %s not found\n", name.c_str());
      std::fflush(stdout);
    }
    it = c.shaders.emplace(name, entry).first;
  }
  // Written on failure too, so callers have to test the return value before they use the text.
  source = it->second.second;
  return it->second.first;
}

osg::Program* program(const std::string& name, const std::string& vert, const std::string& frag) {
  Cache& c = cache();
  const std::string key = name + '|' + vert + '|' + frag;
  auto it = c.programs.find(key);
  if (it != c.programs.end()) return it->second.get();
  osg::ref_ptr<osg::Shader> vs = new osg::Shader(osg::Shader::VERTEX);
  osg::ref_ptr<osg::Shader> fs = new osg::Shader(osg::Shader::FRAGMENT);
  loadShaderSource(vs.get(), vert);
  loadShaderSource(fs.get(), frag);
  osg::ref_ptr<osg::Program> p = new osg::Program;
  p->setName(name);
  p->addShader(vs.get());
  p->addShader(fs.get());
  c.programs[key] = p;
  return p.get();
}

Stats stats() { return cache().stats; }

// Drops the cache's references; objects still held by state sets live on. Remembered failures go
// as well, so those files are tried again.
void clear() {
  Cache& c = cache();
  c.images.clear();
  c.textures.clear();
  c.arrays.clear();
  c.shaders.clear();
  c.programs.clear();
  c.stats = Stats{};
}

}  // namespace scenecache

osg::StateSet* makeUnlitStateSet() {
  osg::StateSet* ss = new osg::StateSet;
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return ss;
}

osg::StateSet* makeLitStateSet() {
  osg::StateSet* ss = new osg::StateSet;
  ss->setMode(GL_LIGHTING, osg::StateAttribute::ON);
  return ss;
}

namespace {

// Makes a new texture on each call but takes the image from the cache. If the image is missing,
// the warning is repeated on each call and the state set is still returned.
osg::StateSet* textureStateSet(const std::string& file, bool lit) {
  osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D;
  tex->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
  tex->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  tex->setWrap(osg::Texture::WRAP_R, osg::Texture::REPEAT);
  osg::Image* img = scenecache::image(file);
  if (!img) {
    const std::string text = "Warning! Program cannot find image file <" + file + ">.";
    TukSysClass::tukBox0(text.c_str());
  }
  tex->setImage(img);
  osg::StateSet* ss = new osg::StateSet;
  ss->setTextureAttributeAndModes(0, tex.get(), osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, lit ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  return ss;
}

}  // namespace

osg::StateSet* makeUnlitTextureStateSet(const std::string& file) {
  return textureStateSet(file, false);
}

osg::StateSet* makeLitTextureStateSet(const std::string& file) {
  return textureStateSet(file, true);
}

void loadShaderSource(osg::Shader* s, const std::string& name) {
  std::string source;
  if (scenecache::shaderSource(name, source) && s) s->setShaderSource(source);
}

osg::StateSet* makeGazonStateSet(const kvo1make::SceneEnv& env, float angle, bool flat,
                                 const std::string& texName) {
  const double a = angle;
  osg::Texture2D* tex = scenecache::texture2D(flat ? std::string("_kvo_texu/gazmag01.bmp") : texName,
                                              osg::Texture::REPEAT, osg::Texture::REPEAT);
  osg::ref_ptr<osg::TexGen> gen = new osg::TexGen;
  // Texture coordinates come from object coordinates, turned by the angle in radians: t runs along
  // that direction and s across it. With angle 0, ga_tex1 = 4 and ga_tex2 = 2, the vertex (8, 3)
  // gets s = 3 / 2 + 0.7 = 2.2 and t = 8 / 4 = 2. Both ga_tex values are divisors and must not be
  // zero.
  gen->setMode(osg::TexGen::OBJECT_LINEAR);
  gen->setPlane(osg::TexGen::S,
                osg::Plane(-std::sin(a) / env.ga_tex2, std::cos(a) / env.ga_tex2, 0.0, 0.7));
  gen->setPlane(osg::TexGen::T,
                osg::Plane(std::cos(a) / env.ga_tex1, std::sin(a) / env.ga_tex1, 0.0, 0.0));
  osg::StateSet* ss = new osg::StateSet;
  ss->setTextureAttributeAndModes(0, tex, osg::StateAttribute::ON);
  ss->setTextureAttributeAndModes(0, gen.get(), osg::StateAttribute::ON);
  setOnRoadState(ss, env.nightScene, -0.5f, "gazonShader", "gazon");
  return ss;
}

// Lighting follows the nightScene argument, but the shader program depends on gridenv::night(). A
// negative offset pulls the surface towards the viewer in depth, so it wins over one at the same
// height. The stem gives the file names: gazon becomes _kvo_shad/night/gazon.vert and gazon.frag.
void setOnRoadState(osg::StateSet* ss, bool nightScene, float offset, const std::string& key,
                    const std::string& stem) {
  ss->setMode(GL_LIGHTING, nightScene ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  ss->setAttributeAndModes(new osg::PolygonOffset(offset, offset), osg::StateAttribute::ON);
  if (gridenv::night())
    ss->setAttributeAndModes(scenecache::program(key, "_kvo_shad/night/" + stem + ".vert",
                                                 "_kvo_shad/night/" + stem + ".frag"),
                             osg::StateAttribute::ON);
}

osg::StateSet* Kvo1MakeClass::initGazonCreation(int i) const {
  // Direction of segment i in radians; atan2 also copes with equal x values. From (0, 0) to (3, 3)
  // it is about 0.785.
  const float a = static_cast<float>(std::atan2(y2st[i] - y1st[i], x2st[i] - x1st[i]));
  return makeGazonStateSet(*env_, a, tuning.ga_flat, build_->gazTexName);
}
