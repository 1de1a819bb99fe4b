// The fixed screen-test camera: the trackball's pose without its movement.
#include <manipulators/KVO_st_MAN.h>

#include <kvo01sys/TukSysClass.h>

using osgGA::GUIEventAdapter;

// A fixed camera on top of OrbitCamera: home sets one constant pose, and its key handler takes
// only F1, which shows a help box.
KVO_st_MAN::KVO_st_MAN() = default;

KVO_st_MAN::KVO_st_MAN(const KVO_st_MAN& other)
    : osg::Object(other, osg::CopyOp::SHALLOW_COPY),
      osg::Callback(other, osg::CopyOp::SHALLOW_COPY),
      OrbitCamera(other) {}

KVO_st_MAN::~KVO_st_MAN() = default;

void KVO_st_MAN::setTrackballSize(float size) { storeTrackballSize(size, "KVO_st_MAN::setTrackballSize(float)"); }

void KVO_st_MAN::home(double) {
  // The eye looks straight down the Z axis, so up has to be another axis; Y puts north at the top.
  computePosition(osg::Vec3f(0.0f, 0.0f, 2093.0f), osg::Vec3f(0.0f, 0.0f, 0.0f), osg::Vec3f(0.0f, 1.0f, 0.0f));
  thrown = false;
}

bool KVO_st_MAN::handleKey(const GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  if (ea.getKey() != GUIEventAdapter::KEY_F1) return false;
  TukSysClass::tukBox0("Это сетка для тестирования экрана.\n\nДля выхода из программы нажмите <Esc>.");
  return true;
}
