/*
 * Feeds hand-built events straight into ExitHandler and SystemKeysHandler, so no window, real
 * clock or event loop is involved. In the exit tests a helper sends a key or frame event, the
 * handler reads the time from the fixture's now, and its effect is read back from the recorded
 * texts, isArmed() and the viewer's done(). The key-code tests type characters as press and
 * release pairs, then check the view's handler list and the recorded mode changes. Time moves only
 * when a test assigns now, and a FRAME event must follow for an arming to expire.
 */
#include <gtest/gtest.h>

#include <osgViewer/CompositeViewer>

#include <map>

#include "no_actions.h"
#include "views/SimHandlers.h"

namespace {

// Returns an owning pointer, so in calls such as handle(*event(...), aa) the temporary keeps the
// event alive until handle has returned.
osg::ref_ptr<osgGA::GUIEventAdapter> event(osgGA::GUIEventAdapter::EventType type, int key = 0) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(type);
  ea->setKey(key);
  return ea;
}

struct Texts {
  struct Item {
    double x, y, size;
    std::string text;
  };
  std::map<std::string, Item> items;
  // The returned function holds a pointer to this object, so a Texts has to stay where it is while
  // a handler writes through it. Writing a name again replaces its item: tests see the last text,
  // position and size only. The text comes before the size in the call but after it in Item.
  ExitHandler::TextWriter writer() {
    return [this](const std::string& n, double x, double y, const std::string& t, double s) {
      items[n] = Item{x, y, s, t};
    };
  }
};

class ExitTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer = new osgViewer::CompositeViewer;
    // The clock function reads now at each call, so a test changes the handler's time by plain
    // assignment.
    handler = new ExitHandler(viewer.get(), texts.writer(), [this] { return now; });
  }
  bool key(int k, osgGA::GUIEventAdapter::EventType type = osgGA::GUIEventAdapter::KEYUP) {
    return handler->handle(*event(type, k), aa);
  }
  // The time is set before the event because the handler compares it with the arming time while it
  // handles the frame.
  void frameAt(double t) {
    now = t;
    handler->handle(*event(osgGA::GUIEventAdapter::FRAME), aa);
  }
  osg::ref_ptr<osgViewer::CompositeViewer> viewer;
  osg::ref_ptr<ExitHandler> handler;
  Texts texts;
  kvotest::NoActions aa;
  // A first Esc at this start time arms at 10.0, which puts the limit at 13.0 in the tests below.
  double now = 10.0;
};

constexpr int kEsc = osgGA::GUIEventAdapter::KEY_Escape;
constexpr int kEnter = osgGA::GUIEventAdapter::KEY_Return;

}  // namespace

TEST_F(ExitTiming, SecondEscWithinThreeSecondsEnds) {
  EXPECT_TRUE(key(kEsc));
  EXPECT_TRUE(handler->isArmed());
  EXPECT_FALSE(viewer->done());
  EXPECT_EQ(texts.items["exit1"].text, "Для выхода нажмите Esc повторно");
  EXPECT_EQ(texts.items["exit1"].x, 260);
  EXPECT_EQ(texts.items["exit1"].y, 600);
  EXPECT_EQ(texts.items["exit1"].size, 32);
  EXPECT_EQ(texts.items["exit2"].text, "Для отмены выхода нажмите Enter");
  EXPECT_EQ(texts.items["exit2"].y, 570);
  EXPECT_EQ(texts.items["exit2"].size, 24);
  frameAt(12.9);
  EXPECT_TRUE(handler->isArmed());
  now = 12.9;
  EXPECT_TRUE(key(kEsc));
  EXPECT_TRUE(viewer->done());
}

TEST_F(ExitTiming, ArmingIsForgottenAfterThreeSeconds) {
  key(kEsc);
  frameAt(13.0);  // exactly 3 s: still armed
  EXPECT_TRUE(handler->isArmed());
  // 13.01 - 10.0 is just over 3 s, so this frame disarms, blanks both lines and moves them to
  // other positions.
  frameAt(13.01);
  EXPECT_FALSE(handler->isArmed());
  EXPECT_EQ(texts.items["exit1"].text, "");
  EXPECT_EQ(texts.items["exit1"].x, 150);
  EXPECT_EQ(texts.items["exit2"].y, 200);
  key(kEsc);  // arms again only
  EXPECT_FALSE(viewer->done());
  EXPECT_TRUE(handler->isArmed());
}

TEST_F(ExitTiming, WithoutFramesTheLateEscStillEnds) {
  // The arming is dropped by a frame event only.
  key(kEsc);
  now = 20.0;
  key(kEsc);
  EXPECT_TRUE(viewer->done());
}

TEST_F(ExitTiming, EnterCancels) {
  key(kEsc);
  // Enter cancels yet is reported as not handled, unlike Esc, whose release returns true.
  EXPECT_FALSE(key(kEnter));
  EXPECT_FALSE(handler->isArmed());
  EXPECT_EQ(texts.items["exit2"].text, "");
  // Had Enter left the handler armed, this Esc would count as the second and end the run.
  key(kEsc);
  EXPECT_FALSE(viewer->done());
  EXPECT_TRUE(handler->isArmed());
}

// An editor with unsaved edits is asked at the second Esc: a no keeps the
// run going, disarmed; a yes ends it.
TEST_F(ExitTiming, TheSecondEscAsksWhetherTheRunMayEnd) {
  int asked = 0;
  bool answer = false;
  // Replaces the fixture's handler by one with a fourth argument, the question. It captures asked
  // and answer by reference, so changing answer later changes the reply of the same handler.
  handler = new ExitHandler(viewer.get(), texts.writer(), [this] { return now; }, [&] {
    ++asked;
    return answer;
  });
  key(kEsc);
  EXPECT_EQ(asked, 0) << "the first Esc only arms";
  key(kEsc);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(viewer->done());
  EXPECT_FALSE(handler->isArmed());
  EXPECT_EQ(texts.items["exit1"].text, "");
  key(kEsc);
  EXPECT_EQ(asked, 1) << "a refused end starts over";
  answer = true;
  key(kEsc);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(viewer->done());
}

TEST_F(ExitTiming, OnlyReleasesCount) {
  // If presses counted, these two would arm the handler and then end the run.
  EXPECT_FALSE(key(kEsc, osgGA::GUIEventAdapter::KEYDOWN));
  EXPECT_FALSE(key(kEsc, osgGA::GUIEventAdapter::KEYDOWN));
  EXPECT_FALSE(handler->isArmed());
  EXPECT_FALSE(key('a'));
  EXPECT_FALSE(viewer->done());
}

namespace {

class SystemKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new osgViewer::View;
    handler = new SystemKeysHandler(view.get(), [this](bool on) { modes.push_back(on); });
    // The handler is itself in the view's list, so handlers() starts at 1 and becomes 3 when the
    // two debug handlers join. The tests still call handle directly; the list is only counted.
    view->addEventHandler(handler.get());
  }
  void type(const std::string& keys) {
    for (char c : keys) {
      // Each press must come back as not handled, even one that belongs to the code.
      EXPECT_FALSE(handler->handle(*event(osgGA::GUIEventAdapter::KEYDOWN, c), aa));
      handler->handle(*event(osgGA::GUIEventAdapter::KEYUP, c), aa);  // releases do not count
    }
  }
  size_t handlers() const { return view->getEventHandlers().size(); }
  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<SystemKeysHandler> handler;
  // One entry for each call of the mode callback, so a repeated or missing switch shows as a wrong
  // length.
  std::vector<bool> modes;
  kvotest::NoActions aa;
};

}  // namespace

TEST_F(SystemKeys, SequenceTogglesDebugHandlers) {
  type("qbzt");
  EXPECT_TRUE(handler->isActive());
  EXPECT_EQ(handlers(), 3u);
  type("qbzt");
  EXPECT_FALSE(handler->isActive());
  EXPECT_EQ(handlers(), 1u);
  EXPECT_EQ(modes, (std::vector<bool>{true, false}));
}

TEST_F(SystemKeys, TheKeyThatCompletesTheCodeDoesNotReachTheDebugHandlers) {
  // The viewer hands an event to handlers added while it is handled: the
  // state-set keys must join only after the code's last key, or its 't'
  // switches the textures off.
  type("qbz");
  EXPECT_FALSE(handler->handle(*event(osgGA::GUIEventAdapter::KEYDOWN, 't'), aa));
  EXPECT_EQ(1u, handlers());
  EXPECT_FALSE(handler->isActive());
  handler->handle(*event(osgGA::GUIEventAdapter::KEYUP, 't'), aa);
  EXPECT_EQ(3u, handlers());
  EXPECT_TRUE(handler->isActive());
  EXPECT_EQ(modes, (std::vector<bool>{true}));
}

TEST_F(SystemKeys, WrongCharacterRestarts) {
  // Traced: q and b match, the second q resets the progress without counting as a first letter,
  // and b, z, t then each fail against the expected q.
  type("qbqbzt");  // the wrong 'q' does not begin a new attempt
  EXPECT_FALSE(handler->isActive());
  type("qbxzt");
  EXPECT_FALSE(handler->isActive());
  // The x fails at the start and costs nothing, so the full code right after it still works.
  type("xqbzt");
  EXPECT_TRUE(handler->isActive());
  EXPECT_EQ(modes, (std::vector<bool>{true}));
}
