// The trackball's scene-tuning keys until they are built: no key is taken.
#include <kvo01man/KVO_tb_MAN.h>

bool KVO_tb_MAN::handleTuningKey(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }

bool KVO_tb_MAN::TBgeodeColorIntens(bool, int, unsigned char, unsigned char, unsigned char, std::string) {
  return false;
}

bool KVO_tb_MAN::TBskyColorIntens(int, float, float, float) { return false; }

bool KVO_tb_MAN::TBskyMaxColorIntens() { return false; }
