#pragma once
// The navigator input mode: Tab lends a few keys to the navigator (map
// mode, zoom, pan, whole map, window size) until Tab is pressed again. The
// window size follows Page Up and Page Down every frame, whatever the mode.
#include <osg/NodeCallback>
#include <osg/Timer>

class Navigator;

class NavigatorEventCallback : public osg::NodeCallback {
 public:
  static constexpr double kResizeSpeed = 50;  // map-area pixels per second
  static constexpr double kZoom = 0.8;
  static constexpr double kMinViewHeight = 100;
  static constexpr double kPan = 50;

  NavigatorEventCallback();

  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

  // One frame event dt seconds after the previous one.
  void frame(Navigator& nav, double dt);
  void keyDown(Navigator& nav, int key);
  void keyUp(Navigator& nav, int key);

  bool isInputMode() const { return inputMode; }
  bool isModeLineHidden() const { return modeLineHidden; }

 private:
  void showModeLine(Navigator& nav, bool on) const;
  void zoomOrPan(Navigator& nav, int key);

  bool growHeld = false;
  bool shrinkHeld = false;
  bool sizeChanged = false;
  osg::Timer_t lastTick;
  bool inputMode = false;
  bool modeLineHidden = false;
};
