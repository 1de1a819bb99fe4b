#pragma once
// The record keys: F2 starts and stops a manual recording, F3 replays it,
// 'z' replays the last 10 seconds, 'q' leaves a replay (or drops a prepared
// demonstration) and 'd' prepares the demonstration replay. Keys act on
// release; every event is passed on to the other handlers.
#include <osgGA/GUIEventHandler>

#include <string>

class StateRecordHandler : public osgGA::GUIEventHandler {
 public:
  explicit StateRecordHandler(bool option = false);
  StateRecordHandler(const StateRecordHandler& other,
                     const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);

  bool getEnabled() const { return enabled; }
  void setEnabled(bool value);

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using osgGA::GUIEventHandler::handle;

  // Copies demonstration record number (a folder under "kamdem01") in place
  // of the manual recording and waits for F3 (what 'd' does once its
  // conditions hold).
  static void prepareDemonstration(int number);
  static bool isDemoPending();

 protected:
  ~StateRecordHandler() override = default;

 private:
  bool option;
  bool enabled;
};
