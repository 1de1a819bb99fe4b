// A release carries the key its press gave, whatever modifiers were let go
// first.
#include <osgGA/EventQueue>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cluster/KeyReleases.h>

namespace {

using E = osgGA::GUIEventAdapter;
constexpr int kShift = E::KEY_Shift_L;

struct Key {
  bool down;
  int key, unmodified;
};

osgGA::EventQueue::Events eventsOf(const std::vector<Key>& keys) {
  osg::ref_ptr<osgGA::EventQueue> q = new osgGA::EventQueue;
  for (const Key& k : keys) {
    if (k.down) q->keyPress(k.key, k.unmodified);
    else q->keyRelease(k.key, k.unmodified);
  }
  osgGA::EventQueue::Events events;
  q->takeEvents(events);
  return events;
}

std::string releases(const osgGA::EventQueue::Events& events) {
  std::string out;
  for (const auto& e : events) {
    const E* g = e->asGUIEventAdapter();
    if (g->getEventType() != E::KEYUP) continue;
    out += g->getKey() == kShift ? std::string("^") : std::string(1, static_cast<char>(g->getKey()));
  }
  return out;
}

TEST(KeyReleases, EachReleaseCarriesTheKeyOfItsPress) {
  const Key shiftDown{true, kShift, kShift}, shiftUp{false, kShift, kShift};
  struct Case {
    const char* what;
    std::vector<Key> keys;
    const char* released;
  } cases[] = {
      {"Shift let go before Z", {shiftDown, {true, 'Z', 'z'}, shiftUp, {false, 'z', 'z'}}, "^Z"},
      {"Z let go before Shift", {shiftDown, {true, 'Z', 'z'}, {false, 'Z', 'z'}, shiftUp}, "Z^"},
      {"z alone", {{true, 'z', 'z'}, {false, 'z', 'z'}}, "z"},
      {"'>' on the full-stop key", {shiftDown, {true, '>', '.'}, shiftUp, {false, '.', '.'}}, "^>"},
      {"Z held on after Shift repeats as z", {shiftDown, {true, 'Z', 'z'}, shiftUp, {true, 'z', 'z'}, {false, 'z', 'z'}},
       "^Z"},
      {"two keys let go crosswise",
       {shiftDown, {true, 'Q', 'q'}, {true, 'Z', 'z'}, shiftUp, {false, 'z', 'z'}, {false, 'q', 'q'}}, "^ZQ"},
      {"the same key again without Shift", {shiftDown, {true, 'Z', 'z'}, shiftUp, {false, 'z', 'z'}, {true, 'z', 'z'},
                                            {false, 'z', 'z'}},
       "^Zz"},
      {"a release whose press came before", {{false, 'q', 'q'}}, "q"},
      {"keys the program made (no unmodified key)", {{true, 'Z', 0}, {false, 'z', 0}}, "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyReleaseMatcher m;
    osgGA::EventQueue::Events events = eventsOf(c.keys);
    m.match(events);
    EXPECT_EQ(releases(events), c.released);
  }
}

TEST(KeyReleases, EventsLeftInTheQueueAreMatchedOnce) {
  // A queue read whole each frame keeps the events after the frame's time:
  // the next call meets them again with the newer ones behind.
  KeyReleaseMatcher m;
  osgGA::EventQueue::Events all =
      eventsOf({{true, 'Z', 'z'}, {false, 'z', 'z'}, {true, 'z', 'z'}, {false, 'z', 'z'}, {true, 'Q', 'q'}});
  osgGA::EventQueue::Events first(all.begin(), std::next(all.begin(), 3));
  m.match(first);
  m.match(all);
  EXPECT_EQ(releases(all), "Zz");
  // The press of the last call is released in a later one.
  osgGA::EventQueue::Events later = eventsOf({{false, 'q', 'q'}});
  m.match(later);
  EXPECT_EQ(releases(later), "Q");
  // Events dropped after a call leave their memory to newer ones, which
  // are new all the same.
  for (int round = 0; round < 4; ++round) {
    osgGA::EventQueue::Events again = eventsOf({{true, 'Z', 'z'}, {false, 'z', 'z'}});
    m.match(again);
    EXPECT_EQ(releases(again), "Z") << "round " << round;
  }
}

}  // namespace
