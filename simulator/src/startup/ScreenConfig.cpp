/*
 * Turns the interface file and the shared screen table into the screen fields of StartState, and
 * lays out the viewer from them. readInterfaceConfig has to run before layoutMainView, which picks
 * the layout by view_mode and takes the screen for layout 2 from iscreen_num. The three-camera
 * layout narrows the main camera's frustum and adds slave cameras, whose offset matrices are
 * applied on top of the main view and projection.
 */
#include "startup/ScreenConfig.h"

#include <osg/GraphicsContext>
#include <osg/Notify>

#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string_view>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include "startup/TextLines.h"

void readInterfaceConfig(StartState& s, char drive) {
  const auto lines = readTextLines(s.config_dir + "_iconfig.txt", 256, 6);
  if (!lines)
    TukSysClass::fatal0(
        "Программа не может найти файл <_iconfig.txt>.\nДальнейшая работа невозможна...");
  // Defaults for lines the file does not have. A line that is present but holds no number does not
  // keep its default: it counts as 0.
  int value[6] = {2, 0, 0, -1, 2, 0};
  for (size_t i = 0; i < lines->size() && i < 6; ++i) {
    // Read as atoi reads it (no number is 0), but a value no int holds is
    // refused rather than wrapped.
    int v = 0;
    const kvo::NumberParse r = kvo::parseInt((*lines)[i], INT_MIN, INT_MAX, v);
    if (r == kvo::NumberParse::TooSmall || r == kvo::NumberParse::TooLarge)
      TukSysClass::fatal(7, ("_iconfig.txt, line " + std::to_string(i + 1)).c_str());
    value[i] = v;
  }
  // Clamped to 0..3, so a line with 9 selects layout 3 and one with -2 selects layout 0.
  s.view_mode = value[0] < 0 ? 0 : (value[0] > 3 ? 3 : value[0]);
  s.iscreen_num = value[1];
  s.info_screen = value[2];
  s.viewer_arg1 = value[3];
  s.viewer_arg2 = value[4];
  const int entry = value[5];
  if (entry < 1 || entry > 4 || s.no_screen_config) return;

  const std::string table = systemFolder(drive) + "screen_config.txt";
  std::string text;
  kvo::ReadFault fault;
  if (!kvo::readFile(kvo::nativePath(table), text, kvo::kTextFileLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::fatal(5, table.c_str());
    TukSysClass::fatal0(
        "Программа не может найти файл <screen_config.txt>.\nДальнейшая работа невозможна...");
  }
  // Integers separated by white space, read as "%d" reads them; a screen
  // number is stored less one, so the smallest int is refused too.
  std::string_view rest = kvo::skipByteOrderMark(text);
  int screen = -1;
  int read = 0;
  // Walks the table up to the wanted entry; each pass keeps the latest number, so the last one
  // read is the answer. Text that is no number ends the walk just as the end of the table does,
  // and the count then shows whether the entry was reached.
  while (read < entry) {
    std::size_t used = 0;
    int v = 0;
    const kvo::NumberParse r = kvo::parseInt(rest, INT_MIN + 1, INT_MAX, v, &used);
    if (r == kvo::NumberParse::NoNumber) break;
    if (r != kvo::NumberParse::Ok)
      TukSysClass::fatal(7, ("screen_config.txt, entry " + std::to_string(read + 1)).c_str());
    screen = v;
    // Drops what was just parsed, so that the next pass starts behind it.
    rest.remove_prefix(used);
    ++read;
  }
  if (read < entry) {
    // A table shorter than the entry asked for gives no screen for this
    // process: it keeps the one of its interface file.
    std::fprintf(stderr, "screen_config.txt holds %d entries, entry %d asked; screen %d kept\n",
                 read, entry, s.iscreen_num);
    return;
  }
  // The table counts screens from 1 and the viewer from 0: with "2 1 3" and entry 3 the result is
  // screen 2. A table value of -1 leaves the interface file's screen in place.
  if (screen != -1) s.iscreen_num = screen - 1;
}

void fillScreenTraits(osg::GraphicsContext::Traits& traits, int screen, unsigned width, unsigned height,
                      osg::GraphicsContext* shared) {
  traits.screenNum = screen;
  traits.x = 0;
  traits.y = 0;
  traits.width = static_cast<int>(width);
  traits.height = static_cast<int>(height);
  traits.windowDecoration = false;
  traits.doubleBuffer = true;
  traits.sharedContext = shared;
}

osg::ref_ptr<osg::Camera> createSlaveCamera(int screen) {
  osg::GraphicsContext::WindowingSystemInterface* wsi =
      osg::GraphicsContext::getWindowingSystemInterface();
  if (!wsi) {
    osg::notify(osg::NOTICE)
        << "Error, no WindowSystemInterface available, cannot create windows." << std::endl;
    return nullptr;
  }
  unsigned width = 0, height = 0;
  // The size is taken from screen 0 whichever screen the window goes to, so the windows of the
  // layout all have the same size.
  wsi->getScreenResolution(osg::GraphicsContext::ScreenIdentifier(0), width, height);

  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  fillScreenTraits(*traits, screen, width, height, nullptr);

  osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
  // A window that could not be made is only reported; null is returned solely when there is no
  // windowing system.
  if (gc.valid())
    osg::notify(osg::INFO) << "  GraphicsWindow has been created successfully." << std::endl;
  else
    osg::notify(osg::NOTICE) << "  GraphicsWindow has not been created successfully." << std::endl;

  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setGraphicsContext(gc.get());
  camera->setViewport(new osg::Viewport(0, 0, traits->width, traits->height));
  // With double buffering the drawing goes to the back buffer, which the swap then shows.
  const GLenum buffer = traits->doubleBuffer ? GL_BACK : GL_FRONT;
  camera->setDrawBuffer(buffer);
  camera->setReadBuffer(buffer);
  return camera;
}

// Matrices apply from left to right here, so the scale acts before the shift. In the main view's
// normalised coordinates x becomes 0.5x - 1 on screen 0, x - 2 on screen 1 and 1.5x + 1 on the
// last. Their windows thus cover x from 0 to 4, from 1 to 3 and from -4/3 to 0.
osg::Matrixd threeCameraProjectionOffset(int screen) {
  switch (screen) {
    case 0: return osg::Matrixd::scale(0.5, 0.5, 1.0) * osg::Matrixd::translate(-1.0, 0.0, 0.0);
    case 1: return osg::Matrixd::translate(-2.0, 0.0, 0.0);
    default: return osg::Matrixd::scale(1.5, 1.5, 1.0) * osg::Matrixd::translate(1.0, 0.0, 0.0);
  }
}

// The turn is about the eye's vertical axis and follows the main view matrix: screen 0 looks a
// quarter turn to the left, screen 1 straight ahead and the last a quarter turn to the right.
osg::Matrixd threeCameraViewOffset(int screen) {
  switch (screen) {
    case 0: return osg::Matrixd::rotate(-osg::PI_2, 0.0, 1.0, 0.0);
    case 1: return osg::Matrixd::identity();
    default: return osg::Matrixd::rotate(osg::PI_2, 0.0, 1.0, 0.0);
  }
}

void applyThreeCameraLayout(osgViewer::View& view) {
  // Comes first because it sets up the main camera, whose projection is read and replaced below.
  view.setUpViewOnSingleScreen(3);
  osg::Camera* cam = view.getCamera();
  double left, right, bottom, top, zNear, zFar;
  if (cam->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar) &&
      top != bottom) {
    // The new frustum is as wide as its near distance, about 53 degrees across, and keeps the
    // aspect: near 1 and aspect 2 give ±0.5 by ±0.25. A projection that is not a perspective one
    // is left as it is.
    const double aspect = (right - left) / (top - bottom);
    cam->setProjectionMatrixAsFrustum(-0.5 * zNear, 0.5 * zNear, -0.5 * zNear / aspect,
                                      0.5 * zNear / aspect, zNear, zFar);
  }
  for (int screen = 0; screen < 3; ++screen) {
    osg::ref_ptr<osg::Camera> slave = createSlaveCamera(screen);
    // The final true makes the slave draw the main view's scene instead of one of its own.
    if (slave.valid())
      view.addSlave(slave.get(), threeCameraProjectionOffset(screen), threeCameraViewOffset(screen),
                    true);
  }
}

// The caller casts the result to unsigned, where -1 would become a huge screen number. A 0 in the
// screen table leads to such a -1.
int singleScreenNumber(int iscreen_num) {
  if (iscreen_num >= 0) return iscreen_num;
  std::cerr << "ERROR!!!!! iscreen_num is wrong " << iscreen_num << std::endl;
  return 0;  // the scene-graph library would be handed a screen that cannot exist
}

void layoutMainView(osgViewer::View& view, const StartState& s, int monX, int monY,
                    bool threeCameras) {
  switch (s.view_mode) {
    case 0: view.setUpViewAcrossAllScreens(); break;
    case 1: view.setUpViewInWindow(0, 0, monX, monY, 0); break;
    case 2: view.setUpViewOnSingleScreen(static_cast<unsigned>(singleScreenNumber(s.iscreen_num))); break;
    // Layout 3 without the three cameras leaves the view untouched.
    default:
      if (threeCameras) applyThreeCameraLayout(view);
      break;
  }
}
