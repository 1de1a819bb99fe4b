#pragma once
// Keyboard guards of a master: Esc twice within three seconds ends the run;
// the key sequence "qbzt" switches the scene graph's debugging keys.
#include <osgGA/GUIEventHandler>
#include <osgGA/StateSetManipulator>
#include <osgViewer/View>
#include <osgViewer/ViewerBase>
#include <osgViewer/ViewerEventHandlers>

#include <functional>
#include <string>

// The scene graph's window-size handler with 'f' (full screen) alone: its
// default '>' and '<' change the window's resolution as they are let go,
// and they are the keyboard car's gear keys and the sign editor's scale
// keys.
osg::ref_ptr<osgViewer::WindowSizeHandler> fullScreenKeyOnly();

class ExitHandler : public osgGA::GUIEventHandler {
 public:
  // Writes a named text on the head-up display (red, left base line).
  using TextWriter = std::function<void(const std::string& name, double x, double y,
                                        const std::string& text, double size)>;
  // Seconds since the scene graph's timer started.
  using Clock = std::function<double()>;
  // Asked at the second Esc: false keeps the run going (an editor with
  // edits no save has written asks its author).
  using MayEnd = std::function<bool()>;

  ExitHandler(osgViewer::ViewerBase* viewer, TextWriter writer, Clock clock = {}, MayEnd mayEnd = {});

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  bool isArmed() const { return armed; }

 private:
  void clearTexts();
  double now() const;

  bool armed = false;
  double armedTime = 0.0;
  osgViewer::ViewerBase* viewer;  // not owned
  TextWriter writer;
  Clock clock;
  MayEnd mayEnd;
};

class SystemKeysHandler : public osgGA::GUIEventHandler {
 public:
  // Told the new state each time the whole sequence has been typed.
  using DebugModeSink = std::function<void(bool)>;

  SystemKeysHandler(osgViewer::View* view, DebugModeSink sink = {});
  ~SystemKeysHandler() override;

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  bool isActive() const { return active; }

 private:
  void toggle();

  const std::string sequence = "qbzt";
  std::string typed;
  bool active = false;
  bool togglePending = false;
  osgViewer::View* view;  // not owned
  osg::ref_ptr<osgGA::StateSetManipulator> stateSetManipulator;
  osg::ref_ptr<osgViewer::WindowSizeHandler> windowSizeHandler;
  DebugModeSink sink;
};
