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

#include <kvo/paths.h>
#include <vorncar/VornCarShell.h>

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
  global_ = new GlobalCarSimState();
  GlobalCarSimState::setInstanceForTest(global_.get());
  exam_ = new vorn::ExamGroundState();
  vorn::ExamGroundState::setInstanceForTest(exam_.get());
  manager_ = new VornCarManager();
  VornCarManager::setInstanceForTest(manager_.get());
  manager_->init(true);
  car_ = new CabinCar;
  entity_ = new VornCarEntity();
  entity_->setPhysics(car_.get());
  entity_->setState(car_->getCarState());
  manager_->setUserCar(entity_.get());
}

void CabinTest::TearDown() {
  for (pid_t pid : children_)
    if (pid > 0) kvotest::waitForExit(pid, 3000);
  VornCarManager::setInstanceForTest(nullptr);
  vorn::ExamGroundState::setInstanceForTest(nullptr);
  GlobalCarSimState::setInstanceForTest(nullptr);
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
