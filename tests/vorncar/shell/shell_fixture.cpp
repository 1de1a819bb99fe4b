/*
 * Builds a small car out of coloured boxes and steps its scene graph without a viewer. The model
 * gets its measures first, the shell is then created on it and filled with boxes, and the returned
 * TestCar keeps references to the parts that tests look at.
 */
#include "shell_fixture.h"

#include <osg/FrameStamp>
#include <osg/ShapeDrawable>
#include <osgUtil/UpdateVisitor>

namespace shelltest {

osg::ref_ptr<osg::Geode> box(const osg::Vec3& centre, const osg::Vec3& half, const osg::Vec4& colour) {
  // osg::Box takes full edge lengths, hence the doubling: a half size of 0.3 gives an edge of 0.6.
  osg::ref_ptr<osg::ShapeDrawable> d =
      new osg::ShapeDrawable(new osg::Box(centre, 2 * half.x(), 2 * half.y(), 2 * half.z()));
  d->setColor(colour);
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(d.get());
  // Without lighting the drawn pixels keep the given colour, so tests can compare against it.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

TestCar makeTestCar(VornCarState::CarMode mode) {
  TestCar car;
  car.model = new TestCarModel(mode);
  car.model->setFrontWheelDist(kWheelBase);
  car.model->setRearWheelDist(kWheelBase);
  car.model->setLateralWheelDist(kTrack);
  car.model->setWheelRadius(kWheelRadius);
  car.model->finishInitialization();
  car.model->setPosition(osg::Vec3f(0, 0, 0));

  car.body = box(osg::Vec3(0, 0, 0.65f), osg::Vec3(kBodyHalfLength, kBodyHalfWidth, 0.35f), kBodyColour);
  // Centred on its own origin; with kTrack 0.7 and half width 0.1 a wheel starts at 0.6, just
  // clear of the body's side.
  car.wheel = box(osg::Vec3(), osg::Vec3(0.3f, 0.1f, 0.3f), kWheelColour);
  // The rear lamps stand just behind the body, seen from above.
  const osg::Vec3 rear(-kBodyHalfLength - 0.1f, 0, 0.7f), lampHalf(0.1f, 0.5f, 0.1f);
  car.rearOff = box(rear, lampHalf, kRearOffColour);
  car.rearOn = box(rear, lampHalf, kRearOnColour);
  const osg::Vec4 amberOff(0.3f, 0.2f, 0.f, 1.f), amberOn(1.f, 0.6f, 0.f, 1.f);
  const osg::Vec3 left(kBodyHalfLength, 0.5f, 0.5f), right(kBodyHalfLength, -0.5f, 0.5f), small(0.05f, 0.05f, 0.05f);

  car.shell = new VornCarShell(car.model.get());
  car.shell->setBody(car.body.get());
  car.shell->setWheels(car.wheel.get());
  // The indicator boxes' temporaries die after this statement, so only references taken during the
  // call keep them alive.
  car.shell->setLights(box(left, small, amberOff).get(), box(left, small, amberOn).get(),
                       box(right, small, amberOff).get(), box(right, small, amberOn).get(), car.rearOff.get(),
                       car.rearOn.get());
  return car;
}

void updateAt(osg::Node* node, double t) {
  osg::ref_ptr<osgUtil::UpdateVisitor> uv = new osgUtil::UpdateVisitor;
  osg::ref_ptr<osg::FrameStamp> fs = new osg::FrameStamp;
  // Both clocks get t, so callbacks reading either one agree.
  fs->setReferenceTime(t);
  fs->setSimulationTime(t);
  uv->setFrameStamp(fs.get());
  node->accept(*uv);
}

}  // namespace shelltest
