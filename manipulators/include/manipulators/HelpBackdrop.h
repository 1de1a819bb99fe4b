#pragma once
// The one backdrop quad behind the help texts of the free view, the
// driving camera and the helicopter mode: whichever shows help first makes
// it, and every help screen of the process adds the same node.
//
// The help lines are yellow, white, orange, lilac, green and cyan, which a
// light backdrop washes out, and blue, which a dark one swallows: the
// backdrop is dark, and a page with blue lines (the version block) puts a
// light plate behind just those rows.
#include <osg/Geode>
#include <osg/Vec4f>
#include <osg/ref_ptr>

class HelpBackdrop {
 public:
  static HelpBackdrop& instance();

  // The backdrop, made on the first call.
  osg::Geode* get();
  bool exists() const { return quad_.valid(); }

  // A light plate across the backdrop from y0 to y1 (display units), drawn
  // over the backdrop and under the texts; a new call moves it. A screen
  // that shows it hides it again when its page closes.
  void showPlate(double y0, double y1);
  void hidePlate();
  const osg::Drawable* plate() const { return plate_.get(); }

  // The colours, for the screens that check what their lines stand on.
  static const osg::Vec4f kColour;
  static const osg::Vec4f kPlateColour;

 private:
  osg::ref_ptr<osg::Geode> quad_;
  osg::ref_ptr<osg::Drawable> plate_;
};
