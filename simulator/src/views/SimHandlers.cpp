/*
 * Turns key events into two switches: ending the run and turning debugging keys on and off. A
 * first Esc arms the exit and shows a prompt through the given writer; a second one asks the
 * optional question and marks the viewer as done, while frame events disarm it by the clock. The
 * other handler compares typed keys with a fixed sequence and adds or removes two further handlers
 * on the view at its next event.
 */
#include "views/SimHandlers.h"

#include <osg/Timer>

#include <algorithm>

namespace {
const char* const kExit1 = "exit1";
const char* const kExit2 = "exit2";
}  // namespace

ExitHandler::ExitHandler(osgViewer::ViewerBase* v, TextWriter w, Clock c, MayEnd m)
    : viewer(v), writer(std::move(w)), clock(std::move(c)), mayEnd(std::move(m)) {}

double ExitHandler::now() const {
  if (clock) return clock();
  const osg::Timer* t = osg::Timer::instance();
  return t->delta_s(t->getStartTick(), t->tick());
}

void ExitHandler::clearTexts() {
  if (!writer) return;
  writer(kExit1, 150, 200, "", 32);
  writer(kExit2, 150, 200, "", 24);
}

osg::ref_ptr<osgViewer::WindowSizeHandler> fullScreenKeyOnly() {
  osg::ref_ptr<osgViewer::WindowSizeHandler> h = new osgViewer::WindowSizeHandler;
  h->setKeyEventWindowedResolutionUp(0);
  h->setKeyEventWindowedResolutionDown(0);
  return h;
}

bool ExitHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME) {
    // The limit is tested at frame events alone and must be passed, not just reached: armed at
    // 10.0, a frame at 13.0 keeps the prompt and one at 13.1 drops it.
    if (armed && now() - armedTime > 3.0) {
      armed = false;
      clearTexts();
    }
    return false;
  }
  if (ea.getEventType() != osgGA::GUIEventAdapter::KEYUP) return false;
  switch (ea.getKey()) {
    case osgGA::GUIEventAdapter::KEY_Escape:
      if (armed) {
        if (!mayEnd || mayEnd()) {
          if (viewer) viewer->setDone(true);
        } else {
          // A refused end disarms as well, so Esc has to be pressed twice again before the
          // question is repeated.
          armed = false;
          clearTexts();
        }
        return true;
      }
      armed = true;
      armedTime = now();
      if (writer) {
        writer(kExit1, 260, 600, "Для выхода нажмите Esc повторно", 32);
        writer(kExit2, 260, 570, "Для отмены выхода нажмите Enter", 24);
      }
      return true;
    case osgGA::GUIEventAdapter::KEY_Return:
    case osgGA::GUIEventAdapter::KEY_KP_Enter:
      armed = false;
      clearTexts();
      // Enter is left unhandled, so it still reaches the other handlers.
      return false;
    default:
      return false;
  }
}

SystemKeysHandler::SystemKeysHandler(osgViewer::View* v, DebugModeSink s)
    : view(v), sink(std::move(s)) {
  stateSetManipulator =
      new osgGA::StateSetManipulator(view ? view->getCamera()->getOrCreateStateSet() : nullptr);
  windowSizeHandler = fullScreenKeyOnly();
}

// The view owns this handler, so it may already be going away here: only
// our references to the two debugging handlers are let go.
SystemKeysHandler::~SystemKeysHandler() = default;

bool SystemKeysHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  // The debugging handlers join or leave at the event after the code: the
  // viewer hands the code's last key to handlers added while it runs, and
  // 't' would switch the textures off as they arrive.
  if (togglePending) {
    togglePending = false;
    toggle();
  }
  if (ea.getEventType() != osgGA::GUIEventAdapter::KEYDOWN) return false;
  // The length typed so far is the index of the key that must follow: after "qb" it is 2, and only
  // 'z' carries on.
  if (typed.size() < sequence.size() && ea.getKey() == sequence[typed.size()]) {
    typed += static_cast<char>(ea.getKey());
  } else {
    typed.clear();
    return false;
  }
  if (typed == sequence) {
    typed.clear();
    togglePending = true;
  }
  return false;
}

void SystemKeysHandler::toggle() {
  if (view) {
    if (!active) {
      view->addEventHandler(stateSetManipulator.get());
      view->addEventHandler(windowSizeHandler.get());
    } else {
      view->removeEventHandler(stateSetManipulator.get());
      view->removeEventHandler(windowSizeHandler.get());
    }
  }
  active = !active;
  if (sink) sink(active);
}
