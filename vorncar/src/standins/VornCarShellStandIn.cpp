// The car body until its node tree is built: it keeps the model, the body
// mode and the driver's eye, and draws nothing.
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>

VornCarShell::VornCarShell() = default;

VornCarShell::VornCarShell(VornCarModel* model) : carModel(model) {}

VornCarShell::VornCarShell(const VornCarShell& other)
    : osg::Group(other),
      carModel(other.carModel),
      bodyMode(other.bodyMode),
      driverPosition(other.driverPosition),
      insideCarPosition(other.insideCarPosition),
      insideCarZRotationAngle(other.insideCarZRotationAngle),
      insideCarYRotationAngle(other.insideCarYRotationAngle),
      driverInHomePosition(other.driverInHomePosition) {}

VornCarShell::~VornCarShell() = default;

void VornCarShell::showInsideBody() { bodyMode = INSIDE_BODY; }

void VornCarShell::showOutsideBody() { bodyMode = OUTSIDE_BODY; }

osg::Quat VornCarShell::getInsideCarZRotation() const {
  return osg::Quat(insideCarZRotationAngle, osg::Vec3d(0.0, 0.0, 1.0));
}
