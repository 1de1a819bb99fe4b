// The driving camera until the driving issue: it sits at its home pose.
#include <kvo01man/KVO_dr_MAN.h>

KVO_dr_MAN::KVO_dr_MAN(bool roadGripKey, bool cullingOff) : roadGripKey(roadGripKey), cullingOff(cullingOff) {}

void KVO_dr_MAN::home(double) {
  osg::Vec3d eye, centre, up;
  getHomePosition(eye, centre, up);
  if (eye == centre) return;
  matrix = osg::Matrixd::inverse(osg::Matrixd::lookAt(eye, centre, up));
}

void KVO_dr_MAN::home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  home(ea.getTime());
  aa.requestRedraw();
}
