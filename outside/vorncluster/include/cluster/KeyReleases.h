#pragma once
// A key's release carries the key its press gave.
//
// The window system reports a release with the modifiers held when the key
// comes up, not when it went down: Shift+Z with Shift let go first comes
// back as a press of 'Z' and a release of 'z', and the handlers that act on
// the release take it for another key ('Z' lets the clutch in, 'z' replays
// the last ten seconds). The matcher gives each release the key of the
// press that began it, found by the unmodified key, which both ends share.
// A key held down repeats its press; the first press of the hold counts.
// Events without an unmodified key (made by the program itself) pass as
// they are.
#include <osgGA/EventQueue>

#include <map>
#include <set>

class KeyReleaseMatcher {
 public:
  // Rewrites the releases among `events`, in order; the presses are
  // remembered across calls until their release comes. A window's queue is
  // read whole each frame and keeps what came after the frame's time for
  // the next one: events met in the previous call are passed over, so each
  // counts once.
  void match(const osgGA::EventQueue::Events& events);

 private:
  std::map<int, int> held_;  // unmodified key -> the key its press gave
  // The previous call's events, held so that none of their addresses can
  // be taken by a newer event meanwhile.
  std::set<osg::ref_ptr<osgGA::Event>> seen_;
};
