// The city judge's frame: scoring, logging, recording and speaking the
// incidents that scripted checkers push, the exam-mode maximum, replay,
// and the two message queues on the silent sound layer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <kvo/clock.h>
#include <kvo/world.h>
#include <osgAudio/SoundManager.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <sound/VornSound.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/RulesManager.h>
#include <vorncar/VornCarEntity.h>
#include "Kvo2ParmTesting.h"

#include "model_fixture.h"
#include "test_util.h"
#include "wave_match.h"

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

using Frame = std::vector<Incident>;

// Builds one scripted incident. With an empty text the printed line carries just the table's own
// message; a text given here is printed before that message, joined by a dash.
Incident rule(std::int32_t id, std::string text = "", bool fatal = false, bool urgent = false) {
  return Incident{id, std::move(text), fatal, urgent};
}

// Pushes one scripted frame of incidents per call and notes what it saw.
class ScriptedChecker : public RuleChecker {
 public:
  // The call and its arguments are noted before the script is looked at, so a frame without
  // incidents still counts as a call. One scripted frame is used up per call: when the manager
  // skips judging, the script stays as it was and its next frame waits for the next judged step.
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override {
    ++calls;
    seenCar = car;
    seenSegment = segment;
    seenOrder = order;
    seenAlong = along;
    seenLane = lane;
    if (script.empty()) return;
    for (const Incident& i : script.front()) context->pushRule(i.id, i.text, i.fatal, i.urgent);
    script.pop_front();
  }
  void reset() override { ++resets; }

  // The front is what the next call pushes; an empty inner frame or an empty deque pushes nothing.
  std::deque<Frame> script;
  int calls = 0;
  int resets = 0;
  const VornCarEntity* seenCar = nullptr;
  const zelvutils::VornStreetSegment* seenSegment = nullptr;
  bool seenOrder = false, seenAlong = false;
  // A value no test passes as a lane, so a call that never came cannot look like a match.
  std::int32_t seenLane = -7;

 protected:
  // Protected because the checkers are reference counted: they are released through osg::ref_ptr
  // and cannot be deleted directly or put on the stack.
  ~ScriptedChecker() override = default;
};

// The rule whose message file is left out.
constexpr int kSilentRule = 24;
// The wall clock at the start of a test. step() adds the whole seconds passed since kStart, so an
// incident in a first step of one second is logged at kT0 + 1.
constexpr std::time_t kT0 = 1700000000;
// SetUp puts this into the exam-ground state, and every expected log record repeats it.
constexpr std::int16_t kRestarts = 2;

// The message files, written once per process: a twelve-second tone each,
// longer than any rule's message time, so only the manager ends them.
const std::string& soundFolder() {
  // The folder object is declared before the path that is built from it, so it exists when the
  // lambda runs and is destroyed after the path.
  static kvotest::WorkFolder dir;
  static const std::string folder = [] {
    const std::string f = dir / "vornData/carSounds/ErrMsg01";
    std::filesystem::create_directories(f);
    // 12 * 8000 samples at 8000 samples a second make the twelve seconds.
    const std::string wav = kvotest::pcmWave(8000, kvotest::squareTone(12 * 8000));
    for (int n = 0; n < RulesManager::kNumRules; ++n)
      if (n != kSilentRule) kvotest::writeText(f + "/" + std::to_string(n) + ".wav", wav);
    return dir.path() + "/vornData";
  }();
  return folder;
}

// One 24-byte record of the city exercise log.
std::string record(std::int32_t msg, std::int64_t t, std::int32_t delta) {
  // The delta is in seconds since the record before. A first record at kT0 + 1 has delta 1, and
  // two records of the same frame give the second one delta 0.
  return kvotest::logRecord(msg, 0, kRestarts, t, delta);
}

using kvotest::loggedIds;

// Each test gets a working folder, a simulated clock in t_, a fresh run state and a fresh manager
// with two scripted checkers. Nothing moves by itself: step() advances the time and runs one
// frame. Tests with a table of cases call TearDown() and SetUp() themselves to start a case
// afresh, so the two must stay repeatable on one fixture object.
class RulesManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sounds = soundFolder();
    ASSERT_TRUE(dir_.enter());
    t_ = kStart;
    // Creating the link fails if the name is taken, so a link left there goes first. This removes
    // the link, not the shared sound files behind it.
    std::filesystem::remove("vornData");
    std::filesystem::create_directory_symlink(sounds, "vornData");

    // Made here, so its own messages stay out of what a test captures.
    zelvutils::VornStreetManager::instance()->getTrainingArea();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    osgAudio::SoundManager* sm = osgAudio::SoundManager::instance();
    sm->init(32);
    sm->forgetSamplesForTest();  // other suites cache their own sounds under the same names
    // Message times run on t_, so a message ages only when step() moves the clock. The lambda
    // holds the fixture's address, which is why TearDown has to replace it before the fixture is
    // gone.
    sm->setClockForTest([this] { return t_; });

    // A plain run state, without the settings files a program reads; the
    // fixture's World takes it.
    global_ = new GlobalCarSimState;
    global_->reset();
    GlobalCarSimState::setInstanceForTest(global_.get());
    global_->setClock([this] { return t_; });
    global_->setCheckMaxPenalty(false);  // the tests that want exam mode say so
    StateRecorder::instance();
    vorn::ExamGroundState::instance()->restartCounter = kRestarts;

    kvo2parm::resetSharedStateForTest();
    // The wall clock stands at kT0 before the log is set up below; the tests count the first
    // record's delta from that moment.
    kvo::setClockForTest(kT0);
    kvotest::writeText("db2.out", ">\n");
    // A run of its own: the last one's log was taken into the journal.
    std::remove("db3c.out");
    Kvo2ParmClass().KVO2_opn_fdbc();

    // The recorded incidents and the position of the spoken message are both checked against this
    // place.
    model_ = new TestCarModel;
    model_->setPosition(osg::Vec3f(10, 20, 0));
    car_ = new VornCarEntity;
    car_->setPhysics(model_.get());
    car_->setState(model_->getCarState());
    street_.segment = &segment_;
    street_.order = true;
    street_.headingAlong = true;
    street_.lane = 1;

    // The constructor reports the table size and missing sounds. Taking that output here lets one
    // test check it and keeps it out of the others. GoogleTest allows one capture per stream at a
    // time, so each capture must be fetched before the next begins.
    CaptureStdout();
    CaptureStderr();
    // Built after the folder link and the sound manager are ready, because the constructor already
    // looks up the message files.
    manager_ = new RulesManager;
    constructionOut_ = GetCapturedStdout();
    constructionErr_ = GetCapturedStderr();
    first_ = new ScriptedChecker;
    second_ = new ScriptedChecker;
    // The order of adding is the order of judging: within one frame first_'s incidents come before
    // second_'s in the log, the sums and the queue.
    manager_->addChecker(first_.get());
    manager_->addChecker(second_.get());
  }

  void TearDown() override {
    // reset() empties the queues and silences the message in play, so no sound of this manager
    // carries on in the shared sound manager.
    manager_->reset();
    manager_ = nullptr;
    kvo2parm::resetSharedStateForTest();
    // The clocks are shared by the process, so they are given back here and do not reach into the
    // next test.
    kvo::setClockForTest(std::nullopt);
    osgAudio::SoundManager::instance()->setClockForTest({});
    ASSERT_TRUE(dir_.leave());
  }

  // One frame dt seconds after the last, ordered as the simulator runs
  // it: the recorder's frame, the events, then sounds and judging.
  void step(double dt = 1.0, const std::function<void()>& events = {}) {
    t_ += dt;
    // The cast drops fractions: after steps of 1.0 and 0.5 the wall clock still shows kT0 + 1,
    // while t_ is 101.5.
    kvo::setClockForTest(kT0 + static_cast<std::time_t>(t_ - kStart));
    recorder()->startFrame(t_);
    if (events) events();
    // Sounds come before judging, so an incident found in this frame is queued at its end and is
    // first spoken in the next step. The expected timings of the queue tests rest on this order.
    manager_->updateSounds(car_.get());
    manager_->check(car_.get(), street_);
  }

  // The rule whose message plays now, -1 for none (at most one may play).
  int playing() const {
    // The loop goes on after a hit so that a second playing message fails the test instead of
    // staying hidden.
    int found = -1;
    for (int n = 0; n < RulesManager::kNumRules; ++n) {
      VornSoundState* s = manager_->getRules()[n].sound.get();
      // The rule without a message file has a null sound.
      if (s && s->isPlaying()) {
        EXPECT_EQ(-1, found) << "two messages play: " << found << " and " << n;
        found = n;
      }
    }
    return found;
  }

  std::vector<std::int32_t> normalQueue() const {
    return {manager_->getNormalQueue().begin(), manager_->getNormalQueue().end()};
  }
  std::vector<std::int32_t> urgentQueue() const {
    return {manager_->getUrgentQueue().begin(), manager_->getUrgentQueue().end()};
  }
  StateRecorder* recorder() const { return StateRecorder::instance(); }
  std::string log() const { return kvotest::readText("db3c.out"); }
  void startManualRecording() {
    // The recorder learns the current time before the recording starts, and recorded times count
    // from there: an incident in a following step(1.0) is stored at 1.0, not at 101.
    recorder()->setStarted(true);
    recorder()->startFrame(t_);
    recorder()->startManualRecord();
  }

  static constexpr double kStart = 100.0;
  double t_ = kStart;
  kvotest::WorkFolder dir_;
  // The test's run state, recorder, exam-ground state and street network.
  kvo::World world_;
  osg::ref_ptr<GlobalCarSimState> global_;
  osg::ref_ptr<TestCarModel> model_;
  osg::ref_ptr<VornCarEntity> car_;
  zelvutils::VornStreetSegment segment_{zelvutils::SegmentInfo(1, 2, 0, 0.1, 0, 0, 0, 100, 0, 4, false, false, false, false, false)};
  StreetPosition street_;
  osg::ref_ptr<RulesManager> manager_;
  osg::ref_ptr<ScriptedChecker> first_, second_;
  std::string constructionOut_, constructionErr_;
};

TEST_F(RulesManagerTest, TheTableHasFortySixRulesEachWithItsMessage) {
  EXPECT_EQ("RulesManager: number of rules 46\n", constructionOut_);
  EXPECT_EQ("Failed to find sound for rule 24\n", constructionErr_);
  const std::vector<RuleDescription>& rules = manager_->getRules();
  ASSERT_EQ(46u, rules.size());
  struct Row {
    int id, points;
    double seconds;
  };
  // A sample of rows, chosen by id; the totals further down cover the rules not listed here.
  for (const Row& r : {Row{0, 0, 8}, Row{1, 0, 7}, Row{3, 5, 7}, Row{5, 3, 6}, Row{8, 1, 6}, Row{13, 5, 6},
                       Row{16, 5, 9}, Row{17, 5, 5}, Row{18, 1, 3}, Row{29, 0, 6}, Row{33, 3, 4},
                       Row{37, 5, 6}, Row{39, 0, 9}, Row{41, 3, 5}, Row{45, 5, 10}}) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(r.points, rules[r.id].penalty);
    EXPECT_EQ(r.seconds, rules[r.id].duration);
  }
  // Every rule says something, in Russian, and no two say the same.
  EXPECT_EQ("Пересечение сплошной линии разметки.", rules[13].message);
  EXPECT_EQ("Проезд на запрещающий сигнал светофора.", rules[17].message);
  std::set<std::string> messages;
  for (const RuleDescription& d : rules) {
    EXPECT_NE(std::string::npos, d.message.find("\xD0")) << d.message;  // a Cyrillic letter
    messages.insert(d.message);
  }
  EXPECT_EQ(rules.size(), messages.size());
  int points = 0;
  double seconds = 0;
  for (const RuleDescription& d : rules) {
    EXPECT_EQ("", d.name);
    points += d.penalty;
    seconds += d.duration;
  }
  // A changed score or duration in any single rule moves these totals, so they have to be updated
  // together with the table.
  EXPECT_EQ(134, points);
  EXPECT_EQ(269, seconds);

  EXPECT_EQ(nullptr, rules[kSilentRule].sound.get());
  ASSERT_NE(nullptr, rules[3].sound.get());
  const osgAudio::SoundState* s = rules[3].sound->getSoundState();
  EXPECT_EQ("errmsg 3", s->getName());
  EXPECT_TRUE(s->getSample() && s->getSample()->valid());
  EXPECT_EQ(10.0f, s->getGain());
  EXPECT_EQ(1.0f, s->getPitch());
  EXPECT_EQ(2.0f, s->getRolloffFactor());
  EXPECT_EQ(10.0f, s->getReferenceDistance());
  EXPECT_FALSE(s->getLooping());
  EXPECT_FALSE(s->getPlay());
  // Every message found is registered with the sound manager.
  const std::size_t states = osgAudio::SoundManager::instance()->numSoundStates();
  CaptureStdout();
  CaptureStderr();
  osg::ref_ptr<RulesManager> another = new RulesManager;
  GetCapturedStdout();
  GetCapturedStderr();
  // 46 rules less the one without a file. The second manager registers states of its own although
  // the names are the same.
  EXPECT_EQ(states + 45, osgAudio::SoundManager::instance()->numSoundStates());
  // -1 means no incident yet, as opposed to a sum of 0 after an incident without points.
  EXPECT_EQ(-1, global_->getPenalty());
  EXPECT_FALSE(manager_->isBlocked());
}

// The sum starts at -1, and the first incident counts from 0: rule 17 with 5 points gives 5, where
// plain addition would give 4.
TEST_F(RulesManagerTest, TheFirstIncidentScoresFromMinusOneAndCheckersSeeTheStreetUnchanged) {
  street_.order = true;
  street_.headingAlong = false;
  // Values different from the fixture's, to show that the manager hands them on without checking
  // or changing them.
  street_.lane = 100;
  first_->script = {{rule(17)}};
  CaptureStdout();
  step();
  EXPECT_EQ("Incident 17: Проезд на запрещающий сигнал светофора.\n", GetCapturedStdout());
  EXPECT_EQ(5, global_->getPenalty());  // not 4
  for (ScriptedChecker* c : {first_.get(), second_.get()}) {
    EXPECT_EQ(1, c->calls);
    EXPECT_EQ(car_.get(), c->seenCar);
    EXPECT_EQ(&segment_, c->seenSegment);
    EXPECT_TRUE(c->seenOrder);
    EXPECT_FALSE(c->seenAlong);
    EXPECT_EQ(100, c->seenLane);
  }
  EXPECT_EQ(std::vector<std::int32_t>{17}, normalQueue());
  // The context is emptied once the frame is judged; incidents left in it would count again in the
  // next frame.
  EXPECT_TRUE(manager_->getContext()->getPushedRules().empty());
  EXPECT_EQ(record(17, kT0 + 1, 1), log());
}

TEST_F(RulesManagerTest, NothingIsJudgedWhileABlockHolds) {
  struct Case {
    const char* name;
    std::function<void()> set;
  };
  const Case cases[] = {
      {"incident block", [this] { global_->setIncidentGlobalBlock(true); }},
      {"replay block", [this] { global_->setReplayGlobalBlock(true); }},
      {"figure recording",
       [] { zelvutils::VornStreetManager::instance()->getTrainingArea()->setFigurRecording(true); }},
      {"off the streets", [this] { street_.segment = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the sum and the blocks set by the case before, so that each case tests its own
    // obstacle alone.
    global_->reset();
    zelvutils::VornStreetManager::instance()->getTrainingArea()->setFigurRecording(false);
    street_.segment = &segment_;
    c.set();
    // The checker is not called at all, rather than called and ignored. Its script therefore stays
    // unused and is simply replaced in the next case.
    const int before = first_->calls;
    first_->script = {{rule(17)}};
    step();
    EXPECT_EQ(before, first_->calls);
    EXPECT_EQ(-1, global_->getPenalty());
    EXPECT_TRUE(normalQueue().empty());
  }
  zelvutils::VornStreetManager::instance()->getTrainingArea()->setFigurRecording(false);
  EXPECT_EQ("", log());
}

// The block takes effect between frames, not within one: rule 2 adds 0 points and blocks, yet rule
// 13 of the same frame still brings the sum to 5. The recorder is stricter and stops at rule 2.
TEST_F(RulesManagerTest, AFatalIncidentFirstStillLetsTheSecondOfTheFrameCountThenJudgingStops) {
  startManualRecording();
  recorder()->startContinuousRecording();
  // The second frame, rule 9, is not reached while the manager is blocked; it is what the judging
  // after the restart finds.
  first_->script = {{rule(2, "", true)}, {rule(9)}};
  second_->script = {{rule(13, "Cross single solid line")}};
  CaptureStdout();
  step();
  EXPECT_EQ(
      "Incident 2: Столкновение с транспортным средством или препятствием. Движение прекращено.\n"
      "Incident 13: Cross single solid line — Пересечение сплошной линии разметки.\n",
      GetCapturedStdout());
  EXPECT_EQ(5, global_->getPenalty());
  EXPECT_EQ((std::vector<std::int32_t>{2, 13}), loggedIds(log()));
  EXPECT_EQ((std::vector<std::int32_t>{2, 13}), normalQueue());
  // The recordings stop at the fatal incident: only it was recorded.
  EXPECT_FALSE(recorder()->isManualRecording());
  EXPECT_FALSE(recorder()->isContinuousRecording());
  ASSERT_EQ(1u, recorder()->getManualSounds().size());
  EXPECT_EQ(2, recorder()->getManualSounds()[0].id);
  // The parameter is the sum after the incident: rule 2 carries no points, so the sum went from -1
  // to 0.
  EXPECT_EQ(0, recorder()->getManualSounds()[0].parameter);
  EXPECT_TRUE(global_->isIncidentGlobalBlock());
  EXPECT_TRUE(manager_->isBlocked());
  EXPECT_TRUE(model_->isBlocked());
  EXPECT_EQ(std::vector<std::string>{"00 0 3"}, model_->ignition);

  step();
  EXPECT_EQ(1, first_->calls);
  EXPECT_EQ(5, global_->getPenalty());

  // A restart judges again.
  manager_->reset();
  EXPECT_EQ(1, first_->resets);
  EXPECT_EQ(1, second_->resets);
  EXPECT_FALSE(manager_->isBlocked());
  EXPECT_TRUE(normalQueue().empty());
  EXPECT_EQ(-1, playing());
  // The block in the run state is separate from the manager's own flag and is lifted here before
  // judging can go on.
  global_->setIncidentGlobalBlock(false);
  CaptureStdout();
  step();
  GetCapturedStdout();
  EXPECT_EQ(2, first_->calls);
  // The manager's reset keeps the sum, so the 5 points of rule 9 come on top of the earlier 5.
  EXPECT_EQ(10, global_->getPenalty());
}

// With exam mode on, reaching 5 points ends the exam. Rule 1 is then added by the manager itself:
// it is logged and queued after the incident that filled the sum, but it is not printed as an
// incident and not recorded.
TEST_F(RulesManagerTest, TheExamMaximumStopsJudgingOnceWithRuleOneLoggedAndSpokenLast) {
  struct Case {
    const char* name;
    std::deque<Frame> frames;
    std::vector<std::int32_t> queue;
    std::vector<std::string> ignition;
  };
  // Rules 6, 8 and 32 give 3, 4 and 5, so the maximum falls in the third frame; rule 37 reaches it
  // alone. Each case expects a single ignition command.
  const Case cases[] = {
      {"3 + 1 + 1", {{rule(6)}, {rule(8)}, {rule(32, "Horn")}}, {6, 8, 32, 1}, {"00 1 3"}},
      // The fatal incident has switched the engine off already.
      {"fatal of 5", {{rule(37, "Counter lane movement", true)}}, {37, 1}, {"00 0 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    global_->setCheckMaxPenalty(true);
    startManualRecording();
    first_->script = c.frames;
    const int n = static_cast<int>(c.frames.size());
    CaptureStdout();
    // Two steps more than there are frames, to show that calls, sum and log stay as they were
    // after the maximum.
    for (int i = 0; i < n + 2; ++i) step();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(std::string::npos, out.find("Incident 1:")) << out;
    EXPECT_EQ(5, global_->getPenalty());
    EXPECT_TRUE(manager_->isBlocked());
    EXPECT_TRUE(manager_->isMaxPenaltyReached());
    EXPECT_EQ(n, first_->calls);  // nothing judged after the maximum
    EXPECT_EQ(c.queue, normalQueue());
    EXPECT_EQ(c.ignition, model_->ignition);
    std::string expected;
    // The queue lists the incidents in order with rule 1 behind them at index n, so the loop
    // leaves rule 1 out; its record is added separately, in the same second and therefore with
    // delta 0.
    for (int i = 0; i < n; ++i) expected += record(c.queue[i], kT0 + i + 1, 1);
    expected += record(1, kT0 + n, 0);
    EXPECT_EQ(expected, log());
    if (n > 1) {
      const std::vector<RecordedSound>& sounds = recorder()->getManualSounds();
      ASSERT_EQ(3u, sounds.size());  // rule 1 is not recorded
      const int sums[] = {3, 4, 5};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.queue[i], sounds[i].id);
        EXPECT_EQ(sums[i], sounds[i].parameter);
      }
    }
  }
}

// The lines of the process log, less their time and process stamps.
std::vector<std::string> logLines(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(kvotest::readText(path));
  for (std::string line; std::getline(in, line);) {
    // A line without the stamp is kept whole, so it shows up in a failed comparison instead of
    // vanishing.
    const std::size_t at = line.find("] ");
    out.push_back(at == std::string::npos ? line : line.substr(at + 2));
  }
  return out;
}

TEST_F(RulesManagerTest, EachIncidentAndTheExamMaximumAreLoggedAndNotedWithTheirRulesWords) {
  const std::string logFile = dir_.path() + "/run.log";
  ::setenv("KVO_LOG", logFile.c_str(), 1);
  global_->setCheckMaxPenalty(true);
  EXPECT_EQ(-1, global_->getRuleNotice().id);
  first_->script = {{rule(6)}, {rule(13, "Cross single solid line")}};
  CaptureStdout();
  step();
  // Copied, because the next step overwrites the notice in the run state.
  const RuleNotice first = global_->getRuleNotice();
  step(0.5);
  const RuleNotice last = global_->getRuleNotice();
  GetCapturedStdout();
  ::unsetenv("KVO_LOG");

  EXPECT_EQ(6, first.id);
  EXPECT_EQ("Перестроение без указателя поворота.", first.text);
  EXPECT_DOUBLE_EQ(kStart + 1.0, first.at);
  // The maximum reached in the same frame is what the display shows last.
  EXPECT_EQ(1, last.id);
  EXPECT_EQ("Набрано предельное количество штрафных баллов. Экзамен окончен.", last.text);
  EXPECT_DOUBLE_EQ(kStart + 1.5, last.at);
  // Rule 6 brings 3 and rule 13 another 5, which makes 8. The line for rule 1 repeats 8 because
  // that rule adds no points.
  EXPECT_EQ((std::vector<std::string>{
                "rules: Incident 6: Перестроение без указателя поворота. (+3, sum 3)",
                "rules: Incident 13: Cross single solid line — Пересечение сплошной линии разметки. (+5, sum 8)",
                "rules: rule 1: Набрано предельное количество штрафных баллов. Экзамен окончен. (sum 8)",
            }),
            logLines(logFile));

  // A new run shows nothing until its first incident.
  global_->reset();
  EXPECT_EQ(-1, global_->getRuleNotice().id);
  EXPECT_EQ("", global_->getRuleNotice().text);
}

TEST_F(RulesManagerTest, WithoutExamModeTheSumGrowsPastFiveAndEveryIncidentIsRecordedInPushOrder) {
  startManualRecording();
  first_->script = {{rule(9)}, {rule(16)}};
  second_->script = {{rule(13, "Near stop line")}};
  CaptureStdout();
  step(1.0);
  step(0.5);
  // The scripts are used up, but the checkers must still be called: judging has not stopped at 15
  // points.
  step(0.5);
  GetCapturedStdout();
  EXPECT_EQ(15, global_->getPenalty());
  EXPECT_FALSE(manager_->isBlocked());
  EXPECT_EQ(3, first_->calls);
  EXPECT_TRUE(model_->ignition.empty());
  const std::vector<RecordedSound>& sounds = recorder()->getManualSounds();
  ASSERT_EQ(3u, sounds.size());
  struct Sound {
    int id, sum;
    double time;
  };
  // Three incidents of 5 points each. Times count from the start of the recording: both checkers'
  // incidents of the first step at 1.0, the next after the half-second step at 1.5.
  const Sound want[] = {{9, 5, 1.0}, {13, 10, 1.0}, {16, 15, 1.5}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].id, sounds[i].id);
    EXPECT_EQ(want[i].sum, sounds[i].parameter);
    EXPECT_DOUBLE_EQ(want[i].time, sounds[i].time);
    EXPECT_EQ(10.f, sounds[i].pos[0]);
    EXPECT_EQ(20.f, sounds[i].pos[1]);
  }
}

TEST_F(RulesManagerTest, AReplayShowsTheRecordedSumsAndGivesTheLiveSumBack) {
  startManualRecording();
  first_->script = {{rule(9)}, {rule(13)}};
  CaptureStdout();
  step();
  step();
  // A damaged record may hold any id.
  step(1.0, [this] { recorder()->putSound(t_, -3, 7, osg::Vec3f()); });
  // The recording now holds sum 5 at 1.0, sum 10 at 2.0 and the odd entry with 7 at 3.0.
  step(1.0, [this] { recorder()->stopManualRecord(); });
  // Judged after the recording ended, so its point is in the live sum (5 + 5 + 1 = 11) but never
  // appears in the replay.
  first_->script = {{rule(18)}};
  step();
  GetCapturedStdout();
  ASSERT_EQ(11, global_->getPenalty());
  const int judged = first_->calls;

  CaptureStderr();
  step(1.0, [this] { recorder()->startManualReplay(); });
  EXPECT_TRUE(normalQueue().empty());  // the live messages are dropped
  EXPECT_EQ(-1, global_->getRuleNotice().id);  // and so are their words
  EXPECT_EQ(-1, playing());
  std::vector<int> sums{global_->getPenalty()};
  std::vector<std::vector<std::int32_t>> queues{normalQueue()};
  std::vector<int> noted;
  for (int i = 0; i < 4; ++i) {
    // The samples fall at 1.5, 2.5, 3.5 and 4.5 seconds of the replay. The last lies behind every
    // recorded event, so the sum stays at 7.
    step(i == 0 ? 1.5 : 1.0);  // half-way between the recorded events
    sums.push_back(global_->getPenalty());
    queues.push_back(normalQueue());
    noted.push_back(global_->getRuleNotice().id);
  }
  EXPECT_EQ(judged, first_->calls);
  EXPECT_EQ((std::vector<int>{0, 5, 10, 7, 7}), sums);
  // Without exam mode the newer message cuts the older one off; the
  // unknown id is dropped with its message.
  const std::vector<std::vector<std::int32_t>> wantQueues{{}, {9}, {9, 13}, {13, -3}, {}};
  EXPECT_EQ(wantQueues, queues);
  // The display names each replayed rule; an unknown id leaves the last.
  EXPECT_EQ((std::vector<int>{9, 13, 13, 13}), noted);
  EXPECT_EQ("Rules: there is no such rule -3\n", GetCapturedStderr());

  // The live sum returns in the very step that ends the replay, and the checkers are called again
  // in that same step.
  step(1.0, [this] { recorder()->stopManualReplay(); });
  EXPECT_EQ(11, global_->getPenalty());
  EXPECT_EQ(judged + 1, first_->calls);
}

TEST_F(RulesManagerTest, AnUrgentMessageCutsOffTheNormalOneInTheNextFrame) {
  first_->script = {{rule(13)}, {rule(38, "Route start", false, true)}};
  CaptureStdout();
  step();
  step();
  GetCapturedStdout();
  // Rule 38 was pushed after this frame's sounds had been updated, so the normal message is still
  // heard here.
  EXPECT_EQ(13, playing());
  EXPECT_TRUE(manager_->isNormalPlaying());
  step(0.25);
  EXPECT_EQ(38, playing());
  EXPECT_TRUE(normalQueue().empty());  // 13 is gone, not spoken again
  EXPECT_EQ(std::vector<std::int32_t>{38}, urgentQueue());
  EXPECT_TRUE(manager_->isUrgentPlaying());
  EXPECT_FALSE(manager_->isNormalPlaying());
  // The message started a quarter second after the second step. At exactly 4.0 seconds it still
  // plays; it ends in the first frame past its duration.
  step(4.0);  // exactly its four seconds
  EXPECT_EQ(38, playing());
  step(0.25);
  EXPECT_EQ(-1, playing());
  EXPECT_TRUE(urgentQueue().empty());
  EXPECT_FALSE(manager_->isUrgentPlaying());
}

TEST_F(RulesManagerTest, TwoNormalMessagesOfOneFrameCutShortOnlyWithoutExamMode) {
  struct Case {
    bool exam;
    std::vector<int> heard;  // from the frame after the incidents, 1 s apart
  };
  // Rule 8 lasts 6 seconds and rule 18 lasts 3. A message still plays at its exact duration, so
  // with steps of 1 s rule 18 is heard in 4 frames and an uncut rule 8 in 7. Without exam mode
  // rule 8 is cut off after one frame. In both cases the next message starts in the frame that
  // ends the last.
  const Case cases[] = {
      {false, {8, 18, 18, 18, 18, -1}},
      {true, {8, 8, 8, 8, 8, 8, 8, 18, 18, 18, 18, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exam ? "exam mode" : "no exam mode");
    TearDown();
    SetUp();
    global_->setCheckMaxPenalty(c.exam);
    first_->script = {{rule(8), rule(18)}};
    CaptureStdout();
    step();
    GetCapturedStdout();
    std::vector<int> heard;
    for (std::size_t i = 0; i < c.heard.size(); ++i) {
      step();
      heard.push_back(playing());
    }
    EXPECT_EQ(c.heard, heard);
    EXPECT_TRUE(normalQueue().empty());
  }
}

TEST_F(RulesManagerTest, AMessageFollowsTheCar) {
  first_->script = {{rule(13)}};
  CaptureStdout();
  step();
  GetCapturedStdout();
  step();
  ASSERT_EQ(13, playing());
  const osgAudio::SoundState* s = manager_->getRules()[13].sound->getSoundState();
  EXPECT_EQ(osg::Vec3(10, 20, 0), s->getPosition());
  // The car moves while the message plays; the same sound state has to take the new place in the
  // next sound update.
  model_->setPosition(osg::Vec3f(30, 40, 0));
  step();
  EXPECT_EQ(osg::Vec3(30, 40, 0), s->getPosition());
}

TEST_F(RulesManagerTest, ARuleWithoutSoundIsPassedOverAtOnce) {
  first_->script = {{rule(kSilentRule, "Safety belt"), rule(13)}};
  CaptureStdout();
  step();
  GetCapturedStdout();
  EXPECT_EQ((std::vector<std::int32_t>{kSilentRule, 13}), normalQueue());
  // The soundless rule leaves the queue without using up a frame, so rule 13 behind it starts in
  // this very step.
  step();
  EXPECT_EQ(13, playing());
  EXPECT_EQ(std::vector<std::int32_t>{13}, normalQueue());
}

TEST_F(RulesManagerTest, IdsOutsideTheTableAreDroppedWithTheirMessage) {
  startManualRecording();
  // 46 is the first id past the table and -1 the last before it. The second one also carries both
  // flags, to show that neither blocks the car nor enters the urgent queue.
  first_->script = {{rule(46), rule(-1, "", true, true)}};
  CaptureStdout();
  CaptureStderr();
  step();
  // A second frame, in which a wrongly queued id would reach the sound update; each complaint must
  // still appear once.
  step();
  EXPECT_EQ("", GetCapturedStdout());
  EXPECT_EQ("Rules: there is no such rule 46\nRules: there is no such rule -1\n", GetCapturedStderr());
  EXPECT_EQ(-1, global_->getPenalty());
  EXPECT_FALSE(manager_->isBlocked());
  EXPECT_TRUE(normalQueue().empty());
  EXPECT_TRUE(urgentQueue().empty());
  EXPECT_TRUE(recorder()->getManualSounds().empty());
  EXPECT_TRUE(recorder()->isManualRecording());  // the fatal flag of an unknown id counts for nothing
  EXPECT_TRUE(model_->ignition.empty());
  EXPECT_EQ("", log());
}

// The copy shares the context, the checkers and the sound objects but keeps queues of its own.
// Judging through the copy therefore uses up the shared script, while the message lands in the
// copy's queue alone.
TEST_F(RulesManagerTest, ACopySharesTheContextAndTheCheckers) {
  osg::ref_ptr<RulesManager> copy = new RulesManager(*manager_);
  EXPECT_EQ(manager_->getContext(), copy->getContext());
  EXPECT_EQ(46u, copy->getRules().size());
  EXPECT_EQ(manager_->getRules()[3].sound.get(), copy->getRules()[3].sound.get());
  first_->script = {{rule(13)}};
  CaptureStdout();
  copy->check(car_.get(), street_);
  GetCapturedStdout();
  EXPECT_EQ(1, first_->calls);
  EXPECT_EQ(std::vector<std::int32_t>{13}, std::vector<std::int32_t>(copy->getNormalQueue().begin(),
                                                                      copy->getNormalQueue().end()));
  EXPECT_TRUE(normalQueue().empty());
  // Resetting the copy reaches the shared checkers, so it also clears what they remember for the
  // manager it was copied from.
  copy->reset();
  EXPECT_EQ(1, first_->resets);
}

}  // namespace
