// Stand-in until the keyboard commands land: only the view moves.
#include <manipulators/KVO_zn_MAN.h>

bool KVO_zn_MAN::keyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  return moveKey(ea.getKey(), true);
}
