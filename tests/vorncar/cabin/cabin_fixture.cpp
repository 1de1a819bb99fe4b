#include "cabin_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <osg/Timer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <kvo/bytes.h>
#include <kvo/clock.h>
#include <kvo/exercise_record.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/VornCarShell.h>
#include "Kvo2ParmTesting.h"

#include "cabin/CabinLink.h"

CabinCar::CabinCar() {
  osg::ref_ptr<VornCarState> s = new VornCarState;
  s->setCarMode(VornCarState::USER_CAR);
  setCarState(s.get());
  setModelName("demo");
}

void CabinCar::setGearNum(int gear) {
  getCarState()->setGearNum(gear);
  calls.push_back("gear " + std::to_string(gear));
}

// The two flags are joined without a space: started, quiet, gear 0 and reason 1 give "started 11 0
// 1".
void CabinCar::setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) {
  getCarState()->setStarted(started);
  calls.push_back("started " + std::to_string(started) + std::to_string(quiet) + " " + std::to_string(gear) + " " +
                  std::to_string(static_cast<int>(reason)));
}

void CabinTest::SetUp() {
  RecorderTest::SetUp();
  setenv("KVO_NO_AUDIO", "1", 1);
  setenv("KVO_HOME", dir_.path().c_str(), 1);
  setenv("KVO_DRIVE_C", (dir_ / "drive_c").c_str(), 1);
  kvo::resetPathRoots();
  kvotest::useCarWorld(global_, exam_, manager_);
  manager_->init(true);
  car_ = new CabinCar;
  entity_ = new VornCarEntity();
  entity_->setPhysics(car_.get());
  entity_->setState(car_->getCarState());
  manager_->setUserCar(entity_.get());
  // Copied here because scaleWaits overwrites the variable; the base scale is likewise read before
  // a test can stretch it.
  if (const char* scale = std::getenv(scaleName_)) scale_ = scale;
  baseScale_ = kvo::timeScale();
  // A trainee's run: its exercise log is open, its display is there and
  // its numbered messages are kept.
  exam_->restartCounter = 2;
  kvo2parm::resetSharedStateForTest();
  kvotest::writeText(dir_ / "db2.out", ">\n");
  Kvo2ParmClass().KVO2_opn_fdbc();
  global_->setHUD(hud_.get());
  // The callback captures this, so TearDown must replace it before the fixture goes. Boxes with a
  // negative number are not kept.
  TukSysClass::setPresenter([this](const TukSysClass::Box& box) {
    if (box.number >= 0) boxes_.push_back(std::to_string(box.number) + ": " + box.text);
    return 0;
  });
}

void CabinTest::TearDown() {
  for (pid_t pid : children_)
    if (pid > 0) kvotest::waitForExit(pid, 3000);
  TukSysClass::setPresenter({});
  if (scale_.empty())
    unsetenv(scaleName_);
  else
    setenv(scaleName_, scale_.c_str(), 1);
  kvo2parm::resetSharedStateForTest();
  unsetenv("KVO_DRIVE_C");
  unsetenv("KVO_HOME");
  kvo::resetPathRoots();
  RecorderTest::TearDown();
}

void CabinTest::installDevice(const std::string& program, const std::string& script) {
  namespace fs = std::filesystem;
  fs::copy_file(KVO_CABIN_STANDIN, dir_ / program, fs::copy_options::overwrite_existing);
  ::chmod((dir_ / program).c_str(), 0755);
  kvotest::writeText(dir_ / "cabinstandin.txt", script);
}

void CabinTest::writeCalibration(const std::string& text) {
  std::filesystem::create_directories(dir_ / "drive_c/sys_pemo");
  kvotest::writeText(dir_ / "drive_c/sys_pemo/calib5us.out", text);
}

const osg::FrameStamp* CabinTest::nextFrame() {
  // The drivers start their frame clock at the scene-graph timer's now.
  time_ = std::max(time_, osg::Timer::instance()->time_s()) + 0.02;
  stamp_->setReferenceTime(time_);
  return stamp_.get();
}

std::vector<std::string> CabinTest::deviceLines(const std::string& log, const std::string& prefix) const {
  std::vector<std::string> out;
  std::istringstream in(kvotest::readText(dir_ / log));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

bool CabinTest::waitForDeviceLine(const std::string& log, const std::string& prefix) const {
  kvotest::Limits limits;
  // Both limits are set alike, so that a log that does not grow ends the wait no sooner than the
  // overall limit.
  limits.stallS = limits.overallS = 10.0;
  return kvotest::waitUntil([&] { return !deviceLines(log, prefix).empty(); }, {dir_ / log}, limits);
}

// Reporting consumes: the boxes are swapped out, the display line is cleared and marksSeen_ moves
// to the end of the log, so a second call shows only new signs.
CabinTest::LostReport CabinTest::takeLostReport() {
  LostReport r;
  r.messages.swap(boxes_);
  r.onScreen = hud_->hasText(cabin::LostCabin::kHudName);
  if (r.onScreen) {
    EXPECT_EQ(text(cabin::LostCabin::kHudName), "Связь с кабиной тренажёра потеряна");
    hud_->clearText(cabin::LostCabin::kHudName);
  }
  const std::string log = kvotest::readText(dir_ / "db3c.out");
  kvo::ByteReader in(log);
  std::vector<ExerciseEventRecord> records;
  ExerciseEventRecord e;
  while (kvo::decodeExerciseRecord(in, e)) records.push_back(e);
  for (std::size_t i = marksSeen_; i < records.size(); ++i) {
    if (records[i].msg_nom != cabin::LostCabin::kLogMark) continue;
    ++r.marks;
    EXPECT_EQ(records[i].n_start, exam_->restartCounter);
  }
  marksSeen_ = records.size();
  return r;
}

void CabinTest::scaleWaits(double factor) {
  // Multiplies the base and not the current value, so calls do not pile up: 0.2 and then 1.0 ends
  // at the base scale.
  setenv(scaleName_, std::to_string(baseScale_ * factor).c_str(), 1);
}
