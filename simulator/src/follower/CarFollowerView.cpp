/*
 * Opens an extra window the size of one screen and points its camera at the user car.
 * createCarFollowerView checks the windowing system, the screen number and the screen's size
 * before it asks for a window, and gives up with null at the first failure. Once the context
 * exists it goes onto the view's camera, the projection is fitted to the screen, and a
 * CarFollowerManipulator supplies the view matrix. The manipulator reads the car's pose at each
 * call, so nothing has to push positions into the view. readSideViewScreen answers -1 for no
 * screen, a number createCarFollowerView turns into a null view.
 */
#include "follower/CarFollowerView.h"

#include <osg/DisplaySettings>
#include <osg/Group>
#include <osg/Notify>
#include <osg/Viewport>
#include <osgViewer/GraphicsWindow>
#include <osgViewer/ViewerEventHandlers>

#include <cmath>
#include <cstdio>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <vorncar/VornCarShell.h>

#include "startup/ScreenConfig.h"

CarFollowerManipulator::CarFollowerManipulator(VornCarShell* car) : car(car) {}

CarFollowerManipulator::~CarFollowerManipulator() = default;

osg::Matrixd CarFollowerManipulator::getMatrix() const {
  return osg::Matrixd::inverse(
      osg::Matrixd::lookAt(osg::Vec3d(0, -100, 10), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1)));
}

// The offset turns with the car before p is added: for p = (100, 0, 0) and no rotation the eye is
// (90, 5, 2).
osg::Vec3d CarFollowerManipulator::eyeFor(const osg::Vec3d& p, const osg::Quat& q) {
  return p + q * osg::Vec3d(-10, 5, 2);
}

osg::Matrixd CarFollowerManipulator::getInverseMatrix() const {
  // getMatrix is itself the inverse of a view matrix, so inverting it again gives the fixed view
  // from (0, -100, 10) towards the origin.
  if (!car) return osg::Matrixd::inverse(getMatrix());
  const osg::Vec3d p = car->getPosition();
  return osg::Matrixd::lookAt(eyeFor(p, car->getAttitude()), p, osg::Vec3d(0, 0, 1));
}

namespace {

// Returns null so that a failed check can report and leave in one statement.
osg::ref_ptr<osgViewer::View> noView(const char* why, int screenNum) {
  OSG_NOTICE << "Follower view on screen " << screenNum << ": " << why << "; no view." << std::endl;
  return nullptr;
}

}  // namespace

osg::ref_ptr<osgViewer::View> createCarFollowerView(int screenNum, osg::Node* sceneNode,
                                                    VornCarShell* carShell,
                                                    osgViewer::View* sharedView) {
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  osg::GraphicsContext* shared = sharedView ? sharedView->getCamera()->getGraphicsContext() : nullptr;

  osg::GraphicsContext::WindowingSystemInterface* wsi =
      osg::GraphicsContext::getWindowingSystemInterface();
  if (!wsi) {
    OSG_NOTICE << "View::setUpViewOnSingleScreen() : Error, no WindowSystemInterface available, "
                  "cannot create windows."
               << std::endl;
    return nullptr;
  }

  osg::GraphicsContext::ScreenIdentifier si;
  si.readDISPLAY();
  if (si.displayNum < 0) si.displayNum = 0;
  // Asking a missing screen for its size reads past the display's list;
  // the display is counted through its first screen.
  si.screenNum = 0;
  if (screenNum < 0 || static_cast<unsigned>(screenNum) >= wsi->getNumScreens(si))
    return noView("no such screen", screenNum);
  si.screenNum = screenNum;
  // Both start at 0, so a call that leaves them unset is treated like a screen without a size.
  unsigned int width = 0, height = 0;
  wsi->getScreenResolution(si, width, height);
  if (width == 0 || height == 0) return noView("the screen reports no size", screenNum);

  osg::ref_ptr<osg::GraphicsContext::Traits> traits =
      new osg::GraphicsContext::Traits(osg::DisplaySettings::instance().get());
  traits->hostName = si.hostName;
  traits->displayNum = si.displayNum;
  fillScreenTraits(*traits, screenNum, width, height, shared);
  osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
  // The first test is for a null pointer, the second asks the context itself whether it is usable.
  if (!gc.valid() || !gc->valid()) {
    OSG_NOTICE << "  GraphicsWindow has not been created successfully." << std::endl;
    return noView("its window cannot be made", screenNum);
  }
  osg::Camera* camera = view->getCamera();
  camera->setGraphicsContext(gc.get());
  if (auto* gw = dynamic_cast<osgViewer::GraphicsWindow*>(gc.get())) {
    OSG_INFO << "View::setUpViewOnSingleScreen - GraphicsWindow has been created successfully."
             << std::endl;
    gw->getEventQueue()->getCurrentEventState()->setWindowRectangle(0, 0, width, height);
  }

  double fovy, aspect, zNear, zFar;
  // aspect is read only after the call has succeeded in filling it. Scaling x alone keeps the
  // vertical field of view: from aspect 4:3 to a 1920 x 1080 screen c is 1.333, so x shrinks to
  // 0.75.
  if (camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar) && aspect > 0) {
    const double c = (static_cast<double>(width) / height) / aspect;
    if (c != 1.0) camera->getProjectionMatrix() *= osg::Matrixd::scale(1.0 / c, 1.0, 1.0);
  }
  camera->setViewport(new osg::Viewport(0, 0, width, height));
  const GLenum buffer = GL_BACK;
  camera->setDrawBuffer(buffer);
  camera->setReadBuffer(buffer);

  view->setCameraManipulator(new CarFollowerManipulator(carShell));
  view->addEventHandler(new osgViewer::WindowSizeHandler);
  view->addEventHandler(new osgViewer::StatsHandler);

  // A group of its own takes the car's outside body, so the caller's sceneNode gains no child.
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  if (sceneNode) scene->addChild(sceneNode);
  if (carShell && carShell->getOutsideNodeClone()) scene->addChild(carShell->getOutsideNodeClone());
  view->setSceneData(scene.get());
  return view;
}

// The file name is appended to dir as it stands, so a folder must come with its trailing
// separator.
int readSideViewScreen(const std::string& dir) {
  // One number, 0 or 1: only the head of a longer file is looked at.
  constexpr std::size_t kHead = 64;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFileHead(kvo::nativePath(dir + "_sideView.txt"), text, kHead, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, "_sideView.txt");
    return -1;
  }
  int value = -1;
  return kvo::parseInt(text, 0, 1, value) == kvo::NumberParse::Ok ? value : -1;
}
