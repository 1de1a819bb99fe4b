// The help backdrop every help screen of the library shares.
#include <manipulators/HelpBackdrop.h>

#include <hud/VornHUD.h>
#include <kvo/world.h>

const osg::Vec4f HelpBackdrop::kColour(0.04f, 0.04f, 0.08f, 0.8f);
const osg::Vec4f HelpBackdrop::kPlateColour(1.f, 1.f, 1.f, 0.95f);

HelpBackdrop& HelpBackdrop::instance() {
  return kvo::World::current().slot<HelpBackdrop>([] { return HelpBackdrop(); });
}

osg::Geode* HelpBackdrop::get() {
  if (!quad_.valid()) quad_ = createSreenAlignedQuad(10.0, 10.0, 1014.0, 758.0, -0.5, kColour, true);
  return quad_.get();
}

void HelpBackdrop::showPlate(double y0, double y1) {
  get();
  hidePlate();
  // Drawables of one geode are drawn in their order: the plate after the
  // quad. A moved plate is a new drawable, so a frame still being drawn
  // keeps the old one whole.
  osg::ref_ptr<osg::Geode> made = createSreenAlignedQuad(12.0, y0, 1012.0, y1, -0.5, kPlateColour, true);
  plate_ = made->getDrawable(0);
  made->removeDrawable(plate_.get());
  quad_->addDrawable(plate_.get());
}

void HelpBackdrop::hidePlate() {
  if (quad_.valid() && plate_.valid()) quad_->removeDrawable(plate_.get());
  plate_ = nullptr;
}
