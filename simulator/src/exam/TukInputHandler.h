#pragma once
// The exam ground's instructor keys: "=" stores the car's place as the
// exam's start position, "^" deletes it, "%" shows or hides the exam
// protocol on the head-up display. A short status text follows each
// start-position key and goes again once the car has moved away.
#include <osgGA/GUIEventHandler>
#include <osg/Vec4f>

#include <string>
#include <vector>

class VornHUD;

class TukInputHandler : public osgGA::GUIEventHandler {
 public:
  // keysActive: the keys act (the exam-ground edition); without it only the
  // status clearing runs.
  explicit TukInputHandler(bool keysActive = true);
  TukInputHandler(const TukInputHandler& other,
                  const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  // Always false: the event stays with the other handlers.
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // The file of the stored start position, in the working folder.
  static const char* startPositionFile() { return "perakpos.txt"; }

  // Status kinds: which status element was shown last.
  enum StatusKind : short { DELETED = 0x79, NOT_LEVEL = 0x7a, STORED = 0x7b, FAILED = 0x7c };
  bool statusShown() const { return statusShown_; }
  bool statusCleared() const { return statusCleared_; }
  short statusKind() const { return statusKind_; }
  // The protocol flag lives in the exam state: a new car clears it.
  bool protocolShown() const;

  // One protocol line as drawn: element "pk<i>", its text and colour.
  struct ProtocolLine {
    std::string text;
    osg::Vec4f colour;
  };

 protected:
  ~TukInputHandler() override = default;

 private:
  void clearStatusWhenMoved(VornHUD* hud);
  void deleteStartPosition(VornHUD* hud);
  void storeStartPosition(VornHUD* hud);
  void toggleProtocol(VornHUD* hud);
  void showStatus(VornHUD* hud, StatusKind kind);

  bool keysActive_;
  bool statusShown_ = false;
  bool statusCleared_ = false;
  short statusKind_ = 0;
  float statusPlace_[2] = {0, 0};
};

// The lines of the exam protocol for the process's exam state (empty when
// there is nothing to show), in the order "pk0", "pk1", ...
std::vector<TukInputHandler::ProtocolLine> examProtocolLines();
