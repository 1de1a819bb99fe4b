// The help backdrop every help screen of the library shares.
#include <kvo01man/HelpBackdrop.h>

#include <VornHUD.h>

HelpBackdrop& HelpBackdrop::instance() {
  static HelpBackdrop backdrop;
  return backdrop;
}

osg::Geode* HelpBackdrop::get() {
  if (!quad_.valid())
    quad_ = createSreenAlignedQuad(10.0, 10.0, 1014.0, 758.0, -0.5, osg::Vec4f(1.f, 1.f, 1.f, 0.8f), true);
  return quad_.get();
}
