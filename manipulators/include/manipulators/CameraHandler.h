#pragma once
// An event handler beside the camera manipulators of the top and driving
// views that lets every event pass on.
#include <osgGA/GUIEventHandler>

class CameraHandler : public osgGA::GUIEventHandler {
 public:
  CameraHandler() = default;
  CameraHandler(const CameraHandler& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY)
      : osg::Object(other, op), osg::Callback(other, op), osgGA::GUIEventHandler(other, op) {}

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

 protected:
  ~CameraHandler() override = default;
};
