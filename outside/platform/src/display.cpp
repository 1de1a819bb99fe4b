#include "kvo/display.h"

#include <osg/GraphicsContext>
#include <osgDB/Registry>

#include <cstdlib>

namespace kvo {

void monitorSize(int& width, int& height) {
  width = 1024;
  height = 768;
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

void registerImageAliases() {
  osgDB::Registry* r = osgDB::Registry::instance();
  r->addFileExtensionAlias("dnz", "dds");
  r->addFileExtensionAlias("dnw", "dds");
}

}  // namespace kvo
