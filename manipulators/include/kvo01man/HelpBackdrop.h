#pragma once
// The one backdrop quad behind the help texts of the free view, the
// driving camera and the helicopter mode: whichever shows help first makes
// it, and every help screen of the process adds the same node.
#include <osg/Geode>
#include <osg/ref_ptr>

class HelpBackdrop {
 public:
  static HelpBackdrop& instance();

  // The backdrop, made on the first call.
  osg::Geode* get();
  bool exists() const { return quad_.valid(); }

 private:
  osg::ref_ptr<osg::Geode> quad_;
};
