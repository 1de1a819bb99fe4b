// The demo town judged: in a trainee run the user car, driven by synthetic
// keys, crosses the solid line before a stop line of the avenue and passes
// its red light; both are logged, scored and spoken, and the run's sound,
// written by the audio device to a wave file, holds both messages. Each
// rule's words are printed, written to the process log and shown on the
// driver's display under the penalty sum.
#include <gtest/gtest.h>

#include <osg/Timer>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundRoot.h>
#include <osgAudio/SoundState.h>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <cluster/CompositeClusterViewer.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/BipedManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/RulesManager.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>
#include "demo_install.h"
#include "test_util.h"
#include "views/RoleViews.h"
#include "wave_match.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;
using kvotest::findMessage;
using kvotest::loggedIds;
using kvotest::Match;
using kvotest::readWave;
using kvotest::resampled;
using kvotest::Wave;

namespace {

constexpr int kWidth = 640, kHeight = 480;

// ---- the run -----------------------------------------------------------------

class RulesGL : public DrivenTownGL {
 protected:
  void SetUp() override {
    DrivenTownGL::SetUp();
    // The sound layer's device writes what it mixes to a wave file.
    wave_ = root() + "/out.wav";
    kvotest::writeText(root() + "/alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + wave_ + "\n");
    ::setenv("ALSOFT_CONF", (root() + "/alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    ::unsetenv("KVO_NO_AUDIO");
    // The set-up program's mark of a trainee's run: the exercise log is kept.
    kvotest::writeText(root() + "/db2.out", ">\n");
  }
  void TearDown() override {
    closeTown();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    DrivenTownGL::TearDown();
  }

  bool startRun() {
    // The sound layer as the program's start-up opens it for the driving
    // seat, before the car world loads its sounds.
    osgAudio::SoundManager* sound = osgAudio::SoundManager::instance();
    sound->init(128, 343.0f, false);
    sound->getEnvironment()->setDistanceModel(osgAudio::AudioEnvironment::InverseDistance);
    deviceOpened_ = osg::Timer::instance()->time_s();
    if (!openTown(kWidth, kHeight, grab_.get())) return false;
    town_->world.modelNode->addChild(new osgAudio::SoundRoot(town_->window.view->getCamera()));
    town_->start();
    return true;
  }

  double heading() {
    const osg::Vec3f h = userCar()->getRotation() * osg::Vec3f(1, 0, 0);
    return std::atan2(h.y(), h.x());
  }
  double kmh() { return Units::getRealSpeedKMH(userCar()->getCarState()->getSpeed()); }

  // One frame of a driver holding about `speed` km/h and steering by the
  // arrow keys towards the line y = lane, heading east.
  void driveFrame(double lane, double speed) {
    const double y = userCar()->getPosition().y();
    const double want = std::clamp(0.08 * (lane - y), -0.12, 0.12);
    const double err = want - heading();
    key(osgGA::GUIEventAdapter::KEY_Left, err > 0.01);
    key(osgGA::GUIEventAdapter::KEY_Right, err < -0.01);
    key(osgGA::GUIEventAdapter::KEY_Up, kmh() < speed);
    frame();
    noteMessages();
    noteShown();
  }
  // When the messages of rules 13 and 17 began to play (timer seconds).
  void noteMessages() {
    for (int id : {13, 17}) {
      osgAudio::SoundState* s = osgAudio::SoundManager::instance()->findSoundState("errmsg " + std::to_string(id));
      if (s && s->getPlay() && spoken_.count(id) == 0) spoken_[id] = osg::Timer::instance()->time_s();
    }
  }
  // The rule texts the driver's display showed, in order.
  void noteShown() {
    const osgText::Text* t = town_->world.hud->getText("ruleText");
    const std::string text = t ? t->getText().createUTF8EncodedString() : "";
    if (text.empty() || (!shown_.empty() && shown_.back() == text)) return;
    shown_.push_back(text);
    // The frame just drawn shows it: kept to be looked at.
    keepShot(*grab_->image, shown_.size() == 1 ? "rules-first-text" : "rules-second-text");
  }
  void releaseAll() {
    while (!down_.empty()) key(down_.back(), false);
  }

  std::string wave_;
  std::map<int, double> spoken_;
  std::vector<std::string> shown_;
  osg::ref_ptr<LastFrame> grab_ = new LastFrame;
  double deviceOpened_ = 0;
};

TEST_F(RulesGL, ACrossedSolidLineAndARedLightAreLoggedScoredAndSpoken) {
  if (!startRun()) KVO_NO_GL("no graphics context");
  // The listener's speed is estimated from frame to frame; on a loaded
  // machine that estimate jumps, and the Doppler shift of the messages with
  // it. What is spoken, not its pitch, is checked here.
  osgAudio::SoundManager::instance()->getEnvironment()->setDopplerFactor(0.0f);
  ASSERT_FALSE(town_->world.backdropShown());
  VornCarModel* car = userCar();
  ASSERT_NE(nullptr, car);
  GlobalCarSimState* global = GlobalCarSimState::instance();
  // A trainee run: judged, never stopped for the points.
  global->setCheckMaxPenalty(false);
  Kvo2ParmClass().KVO2_opn_fdbc();
  // No computer traffic: nothing queues at the red light in the car's way.
  VornCarManager::instance()->setNumberOfCars(0);
  // No pedestrians: at a low frame rate one can step into the waiting car,
  // and the incident would end the drive before the line is crossed.
  zelvutils::BipedManager::instance()->setOn(false);

  // The avenue's second segment, driven eastwards towards its lit
  // crossing; a solid piece of the line between its two lanes leads up to
  // the stop line.
  zelvutils::VornStreetManager* streets = zelvutils::VornStreetManager::instance();
  zelvutils::VornStreetSegment* avenue = streets->getSegments()[1];
  ASSERT_EQ(osg::Vec2f(0, 0), avenue->getEndPoint(true));
  zelvutils::TrafficLight* light = avenue->getEndCorner(true)->getTrafficLight();
  ASSERT_NE(nullptr, light);
  const double stopLine = avenue->getDistanceToStopline(true, osg::Vec2f(0, 0));  // its x
  const double laneLine = -(avenue->getDemarcationHalfWidth() + avenue->getLaneWidth());
  // Close to the line in the kerb lane, so that the change is quick.
  const double kerbLane = laneLine - 1.2, innerLane = laneLine + avenue->getLaneWidth() / 2;
  bool solidBeforeStop = false;
  for (std::size_t i = 0; i < avenue->getLineStartInStreetCoord().size(); ++i) {
    const osg::Vec2f a = avenue->getLineStartInStreetCoord()[i], b = avenue->getLineEndInStreetCoord()[i];
    if (std::fabs(a.y() - laneLine) < 0.5 && b.x() > avenue->getLength() - 60) solidBeforeStop = true;
  }
  ASSERT_TRUE(solidBeforeStop);

  // In the kerb lane 40 m before the stop line (the solid piece begins
  // 15 m before it), engine running, dipped lights on; the car waits for
  // the red light.
  car->setNewPositionAndInit(osg::Vec3f(static_cast<float>(stopLine - 40), static_cast<float>(kerbLane), 0),
                             osg::Quat());
  startEngine();
  VornCarManager::instance()->setUserLight(VornCarState::HEADLIGHT_DIPPED);
  ASSERT_TRUE(car->getCarState()->isStarted());
  auto red = [&] { return light->getTrafficState(avenue) == zelvutils::TrafficLight::Red; };
  for (int i = 0; i < 3000 && red(); ++i) frame();
  for (int i = 0; i < 3000 && !red(); ++i) frame();
  ASSERT_TRUE(red());

  // Off with the left indicator, into the inner lane over the solid line
  // in the last metres before the stop line, and on through the red light.
  tap(',');
  const std::string log = "db3c.out";
  const std::string processLog = root() + "/run.log";
  ::setenv("KVO_LOG", processLog.c_str(), 1);
  ::testing::internal::CaptureStdout();
  auto x = [&] { return car->getPosition().x(); };
  auto blocked = [&] { return global->isIncidentGlobalBlock(); };
  for (int i = 0; i < 3000 && !blocked() && x() < stopLine - 18; ++i) driveFrame(kerbLane, 12);
  for (int i = 0; i < 3000 && !blocked() && x() < stopLine + 14; ++i) driveFrame(innerLane, 12);
  tap(',');
  // On along the avenue while the messages are spoken.
  const double until = global->now() + 8.0;
  for (int i = 0; i < 3000 && !blocked() && global->now() < until; ++i) driveFrame(innerLane, 20);
  releaseAll();
  frames(2);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ::unsetenv("KVO_LOG");
  std::vector<std::int32_t> ids;
  for (std::int32_t id : loggedIds(kvotest::readText(log)))
    if (id >= 0) ids.push_back(id);
  EXPECT_EQ((std::vector<std::int32_t>{13, 17}), ids);
  EXPECT_EQ(10, global->getPenalty());
  EXPECT_FALSE(global->isIncidentGlobalBlock());

  // Each rule by its words: on standard output, in the process log with
  // the points and the sum, and on the display under the sum.
  const std::string solidLine = "Пересечение сплошной линии разметки.";
  const std::string redLight = "Проезд на запрещающий сигнал светофора.";
  EXPECT_NE(std::string::npos, printed.find("Incident 13: Near stop line — " + solidLine + "\n")) << printed;
  EXPECT_NE(std::string::npos, printed.find("Incident 17: " + redLight + "\n")) << printed;
  const std::string logged = kvotest::readText(processLog);
  EXPECT_NE(std::string::npos, logged.find("rules: Incident 13: Near stop line — " + solidLine + " (+5, sum 5)\n"))
      << logged;
  EXPECT_NE(std::string::npos, logged.find("rules: Incident 17: " + redLight + " (+5, sum 10)\n")) << logged;
  EXPECT_EQ((std::vector<std::string>{solidLine, redLight}), shown_);

  // The device mixed the run into the wave file: sound, not silence.
  osgAudio::SoundManager::instance()->shutdown();
  const Wave out = readWave(wave_);
  ASSERT_GT(out.rate, 0);
  float peak = 0;
  for (float v : out.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f);

  // Both messages were played and both are in the mix: each is found near
  // the time it was started (within 4 s: under load the device's clock
  // drifts from the timer), the two about as far apart as they were
  // started, and where each is found no other message of the table matches
  // as well.
  ASSERT_EQ(1u, spoken_.count(13));
  ASSERT_EQ(1u, spoken_.count(17));
  constexpr int kRate = 5512;
  const std::vector<float> mix = resampled(out, kRate);
  auto message = [&](int id) {
    std::vector<float> m = resampled(readWave("vornData/carSounds/ErrMsg01/" + std::to_string(id) + ".wav"), kRate);
    m.resize(std::min(m.size(), static_cast<std::size_t>(2.2 * kRate)));
    return m;
  };
  std::map<int, Match> found;
  for (int id : {13, 17}) {
    const long expected = std::lround((spoken_[id] - deviceOpened_) * kRate);
    found[id] = findMessage(mix, message(id), expected - 4 * kRate, expected + 4 * kRate);
    EXPECT_GT(found[id].score, 0.1) << "message " << id;
    long rivalAt = -1;
    double rival = 0;
    for (int other = 0; other < 46; ++other) {
      if (other == id) continue;
      const Match m = findMessage(mix, message(other), found[id].at - kRate / 4, found[id].at + kRate / 4);
      if (m.score > rival) std::tie(rival, rivalAt) = std::make_pair(m.score, static_cast<long>(other));
    }
    EXPECT_GT(found[id].score, rival) << "message " << id << " at " << double(found[id].at) / kRate
                                      << " s; message " << rivalAt << " matches better there";
  }
  const double gap = double(found[17].at - found[13].at) / kRate;
  EXPECT_NEAR(spoken_[17] - spoken_[13], gap, 1.0);
}

}  // namespace
