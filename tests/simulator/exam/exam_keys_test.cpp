// The instructor's keys of the exam ground, driven by synthetic events.
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarPhysicsOld4.h>

#include <hud/VornHUD.h>
#include <kvo/world.h>
#include "exam/TukInputHandler.h"
#include "no_actions.h"
#include "sim_test_util.h"

namespace {

using Exam = vorn::ExamGroundState;

// Sends made-up key and frame events to a TukInputHandler and checks what they leave behind: the
// file perakpos.txt, the start position in the car manager, and the texts on the HUD. The key "="
// stores the exam car's pose as the start position, "^" deletes it, and "%" shows or hides the
// exam protocol. The handler gets no car or result passed in; tests set these on the shared exam
// state, and SetUp puts the manager, the run state and the HUD in place before it makes the
// handler.
class ExamKeys : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    exam = Exam::instance();
    manager = VornCarManager::instance();
    // One start position, away from the origin, so that a test can tell it untouched from a stored
    // pose and from the reset to (0, 0, 0).
    manager->setHomePositions({{osg::Vec3f(5, 6, 0), osg::Quat()}});
    // A plain run state, without the settings files a program reads.
    sim = new GlobalCarSimState;
    sim->setHUD(hud.get());
    GlobalCarSimState::setInstanceForTest(sim);
    handler = new TukInputHandler(true);
  }
  // Returns what the handler answered.
  bool key(int k) {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
    ea->setKey(k);
    return handler->handle(*ea, aa);
  }
  // A shown status is taken away on a frame, not on a key, so a test that moves the car must call
  // this to see the effect.
  void frame() {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::FRAME);
    handler->handle(*ea, aa);
  }
  // The rotation is a turn of about 60 degrees about z, since sin(30 degrees) is 0.5 and cos(30
  // degrees) is about 0.866.
  void placeCar(float x, float y, float z) {
    exam->examCarPose.position.set(x, y, z);
    exam->examCarPose.rotation.set(0, 0, 0.5, 0.866);
  }
  std::string text(const std::string& name) const {
    const osgText::Text* t = hud->getText(name);
    return t ? t->getText().createUTF8EncodedString() : "<none>";
  }
  // A missing text gives -1 in each component, which equals none of the expected colours.
  osg::Vec4f colour(const std::string& name) const {
    const osgText::Text* t = hud->getText(name);
    return t ? t->getColor() : osg::Vec4f(-1, -1, -1, -1);
  }

  // The test's exam-ground state, car manager and run state.
  kvo::World world;
  osg::ref_ptr<Exam> exam;
  osg::ref_ptr<VornCarManager> manager;
  GlobalCarSimState* sim = nullptr;
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  osg::ref_ptr<TukInputHandler> handler;
  kvotest::NoActions aa;
};

TEST_F(ExamKeys, StoreRefusedAboveLevelGround) {
  struct Case {
    float z;
    bool stored;
    const char* element;
  };
  // The height limit is 0.01 and belongs to the allowed side: 0.01 is stored, 0.0101 is refused.
  for (const Case& c : {Case{0.01f, true, "addst"}, Case{0.0101f, false, "badst"}}) {
    SCOPED_TRACE(c.z);
    clear();
    // A handler whose status is still shown draws no new text, so each case starts with a new
    // handler, and with a new HUD on which no text exists yet.
    handler = new TukInputHandler(true);
    hud = new VornHUD;
    sim->setHUD(hud.get());
    manager->setHomePos(0, osg::Vec3f(5, 6, 0), osg::Quat());
    placeCar(1.5f, -2.25f, c.z);
    // The handler answers false even when it has acted on the key, which leaves the event to other
    // handlers.
    EXPECT_FALSE(key('='));
    EXPECT_EQ(has("perakpos.txt"), c.stored);
    EXPECT_NE(text(c.element), "<none>");
    // The start position must have left (5, 6, 0) exactly when the pose was stored.
    EXPECT_EQ(manager->getHomePositions()[0] == osg::Vec3f(5, 6, 0), !c.stored);
  }
  EXPECT_EQ(handler->statusKind(), TukInputHandler::NOT_LEVEL);
  EXPECT_EQ(colour("badst"), osg::Vec4f(1, 0, 0, 1));
}

TEST_F(ExamKeys, StoreWritesTheSevenValuesAndSetsTheStartPosition) {
  placeCar(1.5f, -2.25f, 0);
  key('=');
  // The position x, y, z comes first, then the quaternion x, y, z, w, one value a line with six
  // decimals.
  EXPECT_EQ(get("perakpos.txt"),
            "1.500000\n-2.250000\n0.000000\n0.000000\n0.000000\n0.500000\n0.866000\n");
  EXPECT_EQ(manager->getHomePositions()[0], osg::Vec3f(1.5f, -2.25f, 0));
  EXPECT_NEAR(manager->getHomeRotations()[0].z(), 0.5, 1e-6);
  EXPECT_EQ(colour("addst"), osg::Vec4f(0, 1, 0, 1));
  EXPECT_EQ(handler->statusKind(), TukInputHandler::STORED);
}

TEST_F(ExamKeys, DeleteRemovesTheFileAndResetsTheStartPosition) {
  placeCar(3, 4, 0);
  key('^');  // no file: nothing, not even a status
  EXPECT_FALSE(handler->statusShown());
  EXPECT_EQ(text("delst"), "<none>");
  EXPECT_EQ(manager->getHomePositions()[0], osg::Vec3f(5, 6, 0));

  put("perakpos.txt", "1\n2\n0\n0\n0\n0\n1\n");
  key('^');
  EXPECT_FALSE(has("perakpos.txt"));
  // Deleting goes back to the origin, not to the position the manager held before.
  EXPECT_EQ(manager->getHomePositions()[0], osg::Vec3f(0, 0, 0));
  // A w of 0.707 is a turn of about 90 degrees.
  EXPECT_NEAR(manager->getHomeRotations()[0].w(), 0.707, 1e-6);
  EXPECT_EQ(colour("delst"), osg::Vec4f(1, 1, 0, 1));
}

TEST_F(ExamKeys, WithoutAStartPositionTheKeysShowTheFailureStatus) {
  // With an empty list there is no entry 0 to change; both keys must notice that before they touch
  // the file.
  manager->setHomePositions({});
  put("perakpos.txt", "old");
  placeCar(1, 1, 0);
  for (int k : {'=', '^'}) {
    SCOPED_TRACE(k);
    handler = new TukInputHandler(true);
    EXPECT_NO_THROW(key(k));
    EXPECT_EQ(get("perakpos.txt"), "old");
    EXPECT_EQ(handler->statusKind(), TukInputHandler::FAILED);
    EXPECT_EQ(colour("nonst"), osg::Vec4f(1, 0, 0, 1));
  }
}

TEST_F(ExamKeys, AFailedWriteKeepsTheFileAndShowsTheFailureStatus) {
  // A folder of the file's name cannot be replaced by a file.
  put("perakpos.txt/keep", "x");
  placeCar(2, 2, 0);
  key('=');
  EXPECT_EQ(handler->statusKind(), TukInputHandler::FAILED);
  EXPECT_NE(text("nonst"), "<none>");
  EXPECT_EQ(get("perakpos.txt/keep"), "x");
  // The start position is set before the file is written, and a failed write does not take it
  // back.
  EXPECT_EQ(manager->getHomePositions()[0], osg::Vec3f(2, 2, 0)) << "memory already changed";
}

TEST_F(ExamKeys, StatusGoesAfterMotionAndASecondKeyDrawsNone) {
  placeCar(10, 10, 0);
  key('=');
  const std::string shown = text("addst");
  // The limit holds for each axis by itself: x and y are both just under 0.2 away, and the status
  // stays although the straight distance is about 0.28.
  placeCar(10.2f, 9.8f, 0);  // not more than 0.2 away
  frame();
  EXPECT_EQ(text("addst"), shown);
  key('=');  // a second key while the status is shown: file changes, no new text
  // The first 19 characters are the lines for x and y, ten and nine characters with their line
  // ends.
  EXPECT_EQ(get("perakpos.txt").substr(0, 19), "10.200000\n9.800000\n");
  EXPECT_EQ(text("addst"), shown);
  // Now y alone is 0.21 away, enough to clear the status.
  placeCar(10, 10.21f, 0);  // measured from where the status was shown
  frame();
  EXPECT_EQ(text("addst"), " ");
  EXPECT_FALSE(handler->statusShown());
  EXPECT_TRUE(handler->statusCleared());
}

TEST_F(ExamKeys, KeysInactiveOutsideTheExamGround) {
  handler = new TukInputHandler(false);
  placeCar(1, 1, 0);
  key('=');
  // A passed exercise gives "%" something to show, so that the missing text is due to the inactive
  // handler.
  exam->exerciseResult[2] = 1;
  key('%');
  EXPECT_FALSE(has("perakpos.txt"));
  EXPECT_EQ(text("pk0"), "<none>");
}

TEST_F(ExamKeys, WithoutADisplayTheKeysStillStore) {
  // Storing does not depend on the HUD; without one only the flags for shown texts stay false.
  sim->setHUD(nullptr);
  placeCar(1, 1, 0);
  key('=');
  EXPECT_TRUE(has("perakpos.txt"));
  EXPECT_FALSE(handler->statusShown());
  exam->exerciseResult[1] = 1;
  key('%');
  EXPECT_FALSE(handler->protocolShown());
}

const osg::Vec4f kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kMagenta(1, 0, 1, 1), kYellow(1, 1, 0, 1);
const char* kLegend0 = "________________________________________________________________________";

TEST_F(ExamKeys, ProtocolHeadersDecideInOrder) {
  struct Case {
    std::vector<std::pair<int, int>> results;
    int abort;
    std::string header;
  };
  // The order of precedence: the failed exercise with the lowest number names the header, as in
  // the first case, where 1 and 2 both failed. A failed exercise goes before an abort, and the
  // abort state chooses the header only when no exercise failed.
  const Case cases[] = {
      {{{1, -1}, {2, -1}}, 0, "Упражнение \"Остановка и трогание на подъеме\" не выполнено, экзамен не сдан."},
      {{{1, 1}, {2, -1}}, 1, "Упражнение \"Разворот\" не выполнено, экзамен не сдан."},
      {{{3, -1}}, 0, "Упражнение \"Параллельная парковка\" не выполнено, экзамен не сдан."},
      {{{4, -1}}, 2, "Упражнение \"Въезд в бокс\" не выполнено, экзамен не сдан."},
      {{{5, -1}}, 0, "Упражнение \"Змейка\" не выполнено, экзамен не сдан."},
      {{{1, 1}}, 1, "Экзамен не сдан, автомобиль задел посторонний предмет."},
      {{{1, 1}}, 2, "Экзамен не сдан, автомобиль сбил элемент разметочного оборудования."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    exam = new Exam;
    // examProtocolLines() takes no argument and reads the shared instance, so each case puts a new
    // one in place and no results carry over.
    Exam::setInstanceForTest(exam.get());
    for (auto [k, r] : c.results) exam->exerciseResult[k] = static_cast<std::int16_t>(r);
    exam->abortState = static_cast<std::int16_t>(c.abort);
    const auto lines = examProtocolLines();
    // A failed exam gives the header alone; exercise 1, passed in some of the cases, gets no line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.header);
    EXPECT_EQ(lines[0].colour, kRed);
  }
}

TEST_F(ExamKeys, ProtocolShowsPassedExercisesAndTheLegend) {
  exam->restartCounter = 2;
  exam->exerciseResult[1] = 1;
  exam->automaticUsed[1] = 1;
  exam->exerciseResult[3] = 4;  // one tolerated stall, then finished
  exam->threePointError[3] = 1;
  exam->exerciseResult[5] = 1;
  key('%');
  EXPECT_TRUE(handler->protocolShown());
  // Exercises 2 and 4 have no result and leave no gap: the lines are numbered as they come, so
  // exercise 5 stands in pk3. An exercise passed with an error is magenta instead of blue.
  const std::vector<std::pair<std::string, osg::Vec4f>> expected = {
      {"Количество повторных стартов: 2", kBlue},
      {"Упражнение \"Остановка и трогание на подъеме\" выполнено, коробка передач: автоматическая, ошибки: нет", kBlue},
      {"Упражнение \"Параллельная парковка\" выполнено, коробка передач: механическая, ошибки: № 1", kMagenta},
      {"Упражнение \"Змейка\" выполнено, коробка передач: механическая, ошибки: нет", kBlue},
      {kLegend0, kRed},
      {"Номера ошибок: 1-заглох двигатель, 2-не вкл.нейтральная передача после остановки,", kRed},
      {"3-не вкл.ручной тормоз после остановки, 4-повторное использование заднего хода", kYellow},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string name = "pk" + std::to_string(i);
    SCOPED_TRACE(name);
    EXPECT_EQ(text(name), expected[i].first);
    EXPECT_EQ(colour(name), expected[i].second);
    EXPECT_EQ(hud->getText(name)->getPosition().y() > 0, true);
  }
  EXPECT_EQ(text("pk7"), "<none>") << "lines not in use are not touched";

  key('%');
  EXPECT_FALSE(handler->protocolShown());
  // Hiding blanks all nine lines, also pk7 and pk8, which the protocol did not use.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(text("pk" + std::to_string(i)), "");
}

// The protocol flag outlives restarts; a new exam-ground car clears it, so
// the next "%" shows the new run's protocol instead of blanking the old.
TEST_F(ExamKeys, ProtocolFlagSurvivesRestartsAndANewCarClearsIt) {
  exam->exerciseResult[2] = 1;
  key('%');
  ASSERT_TRUE(handler->protocolShown());
  exam->restartReset();
  EXPECT_TRUE(handler->protocolShown());

  exam->exerciseResult[2] = 1;
  osg::ref_ptr<VornCarPhysicsOld4> car = new VornCarPhysicsOld4;
  EXPECT_FALSE(handler->protocolShown());
  // The result is set again after the restart and after the new car, so that "%" has a passed
  // exercise to show whatever those two reset.
  exam->exerciseResult[2] = 1;
  key('%');
  EXPECT_TRUE(handler->protocolShown());
  // Line pk0 holds the count of restarts, so the first exercise is in pk1.
  EXPECT_EQ(text("pk1"), "Упражнение \"Разворот\" выполнено, коробка передач: механическая, ошибки: нет");
}

TEST_F(ExamKeys, ProtocolWithNothingPassedShowsNothing) {
  key('%');
  // The flag stays false when there is nothing to show, so the next "%" tries to show the protocol
  // and does not blank it.
  EXPECT_FALSE(handler->protocolShown());
  EXPECT_EQ(text("pk0"), "<none>");
}

}  // namespace
