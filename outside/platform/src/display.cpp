/*
 * Answers the screen size and the native window handle under X11, and lets the scene-graph library
 * load dds images that carry other extensions. The added reader decodes nothing itself: it finds
 * the file and passes an open stream to the library's dds reader. registerImageAliases has to run
 * before such images are read through the registry.
 */
#include <kvo/display.h>
#include <kvo/files.h>

#include <osg/GraphicsContext>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/Registry>

#include <cstdint>
#include <cstdlib>
#include <fstream>

// Last: the X headers define macros that the scene-graph headers above use
// as names.
#include <osgViewer/api/X11/GraphicsWindowX11>

namespace kvo {

void monitorSize(int& width, int& height) {
  width = 1024;
  height = 768;
  // Without a display the windowing system is not asked at all, and the 1024 x 768 set above
  // stands.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  osg::GraphicsContext::WindowingSystemInterface* wsi =
      osg::GraphicsContext::getWindowingSystemInterface();
  if (!wsi || wsi->getNumScreens() == 0) return;
  osg::GraphicsContext::ScreenSettings s;
  wsi->getScreenSettings(osg::GraphicsContext::ScreenIdentifier(0), s);
  if (s.width > 0 && s.height > 0) {
    width = s.width;
    height = s.height;
  }
}

void* nativeWindowHandle(osg::GraphicsContext* window) {
  // A null window, one of another kind and one without an X window yet all give null. The result
  // is an X id carried in a pointer, not an address to dereference.
  auto* x11 = dynamic_cast<osgViewer::GraphicsWindowX11*>(window);
  if (!x11 || !x11->getWindow()) return nullptr;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(x11->getWindow()));
}

namespace {

// Reads ".dnz" and ".dnw" files with the dds reader: the dds reader itself
// refuses names whose extension it does not know.
class DdsSynonymReader : public osgDB::ReaderWriter {
 public:
  DdsSynonymReader() {
    supportsExtension("dnz", "dds image under another name");
    supportsExtension("dnw", "dds image under another name");
  }
  const char* className() const override { return "dds synonyms"; }

  ReadResult readImage(const std::string& file, const Options* options) const override {
    if (!acceptsExtension(osgDB::getLowerCaseFileExtension(file))) return ReadResult::FILE_NOT_HANDLED;
    const std::string path = osgDB::findDataFile(file, options);
    if (path.empty()) return ReadResult::FILE_NOT_FOUND;
    osgDB::ReaderWriter* dds = osgDB::Registry::instance()->getReaderWriterForExtension("dds");
    if (!dds) return ReadResult::ERROR_IN_READING_FILE;
    if (!isRegularFile(path)) return ReadResult::ERROR_IN_READING_FILE;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::ERROR_IN_READING_FILE;
    ReadResult rr = dds->readImage(in, options);
    // A stream has no name, so the image gets the one asked for, not the path found.
    if (rr.validImage()) rr.getImage()->setFileName(file);
    return rr;
  }
};

}  // namespace

void registerImageAliases() {
  // Keeps a second call from adding another reader; the registry holds the reader by reference
  // count and frees it.
  static bool done = false;
  if (done) return;
  done = true;
  osgDB::Registry::instance()->addReaderWriter(new DdsSynonymReader);
}

}  // namespace kvo
