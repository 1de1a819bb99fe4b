/*
 * Gives a key release the key value its press reported, pairing the two by unmodified key.
 */
#include <cluster/KeyReleases.h>

#include <osgGA/GUIEventAdapter>

#include <utility>

void KeyReleaseMatcher::match(const osgGA::EventQueue::Events& events) {
  using E = osgGA::GUIEventAdapter;
  std::set<osg::ref_ptr<osgGA::Event>> seen;
  for (const osg::ref_ptr<osgGA::Event>& event : events) {
    seen.insert(event);
    // Events still queued since the last call come again and must not be matched twice.
    if (seen_.count(event) != 0) continue;
    E* e = event.valid() ? event->asGUIEventAdapter() : nullptr;
    if (e == nullptr || e->getUnmodifiedKey() == 0) continue;
    if (e->getEventType() == E::KEYDOWN) {
      // emplace() keeps the first press, so a repeated one changes nothing.
      held_.emplace(e->getUnmodifiedKey(), e->getKey());
    } else if (e->getEventType() == E::KEYUP) {
      auto it = held_.find(e->getUnmodifiedKey());
      if (it == held_.end()) continue;
      e->setKey(it->second);
      held_.erase(it);
    }
  }
  seen_ = std::move(seen);
}
