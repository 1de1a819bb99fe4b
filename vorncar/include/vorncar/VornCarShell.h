#pragma once
// The visible body of one car and the driver's eye inside it. Only the
// parts the car entity, the car manager and the tuning keys use are
// declared so far; the node tree and its per-frame update come with the
// body itself.
#include <osg/Group>
#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/ref_ptr>

class VornCarModel;

class VornCarShell : public osg::Group {
 public:
  enum CarBodyMode { INSIDE_BODY = 0, OUTSIDE_BODY = 1 };

  VornCarShell();
  explicit VornCarShell(VornCarModel* model);
  VornCarShell(const VornCarShell& other);

  VornCarModel* getCarModel() const { return carModel.get(); }

  CarBodyMode getBodyMode() const { return bodyMode; }
  void showInsideBody();
  void showOutsideBody();

  osg::Vec3f getDriverPosition() const { return driverPosition; }
  void setDriverPosition(const osg::Vec3f& p) { driverPosition = p; }
  // The eye's offset in the cabin from the driver position.
  osg::Vec3f getInsideCarPosition() const { return insideCarPosition; }
  void setInsideCarPosition(const osg::Vec3f& p) { insideCarPosition = p; }
  // The head's turn (about Z) and tilt (about the car's Y), radians.
  double getInsideCarZRotationAngle() const { return insideCarZRotationAngle; }
  void setInsideCarZRotationAngle(double a) { insideCarZRotationAngle = a; }
  double getInsideCarYRotationAngle() const { return insideCarYRotationAngle; }
  void setInsideCarYRotationAngle(double a) { insideCarYRotationAngle = a; }
  osg::Quat getInsideCarZRotation() const;
  bool isDriverInHomePosition() const { return driverInHomePosition; }
  void setDriverInHomePosition(bool v) { driverInHomePosition = v; }

 protected:
  ~VornCarShell() override;

 private:
  osg::ref_ptr<VornCarModel> carModel;
  CarBodyMode bodyMode = INSIDE_BODY;
  osg::Vec3f driverPosition;
  osg::Vec3f insideCarPosition;
  double insideCarZRotationAngle = 0.0;
  double insideCarYRotationAngle = 0.0;
  bool driverInHomePosition = true;
};
