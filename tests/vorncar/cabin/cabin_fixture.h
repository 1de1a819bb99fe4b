#pragma once
// A user car whose model lists what a cabin driver asks of it, held by a
// fresh car manager and simulation state in a fresh working folder that is
// also the installation (its run folder holds the links) and drive C (the
// calibration file); the device stand-in is installed there on request.
#include <osg/FrameStamp>
#include <osg/ref_ptr>

#include <string>
#include <vector>

#include <vorncar/CabinUserDrivers.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>

#include "cabin/CabinShared.h"
#include "listing_car.h"
#include "recorder_fixture.h"

class CabinCar : public kvotest::ListingCar {
 public:
  CabinCar();
  void setGearNum(int gear) override;
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  osg::Quat getRotation() const override { return rotation; }
  void setRotation(osg::Quat q) override { rotation = q; }

  osg::Quat rotation;

 protected:
  ~CabinCar() override = default;
};

// The drivers with their link in reach.
class UsbDriver : public TrenerUserDriver2 {
 public:
  using TrenerUserDriver2::TrenerUserDriver2;
  using TrenerUserDriver2::gas;
  using TrenerUserDriver2::gearLever;
  using TrenerUserDriver2::shared;
  using TrenerUserDriver2::steering;
};
class ComDriver : public TrenerUserDriver {
 public:
  using TrenerUserDriver::TrenerUserDriver;
  using TrenerUserDriver::gas;
  using TrenerUserDriver::gearLever;
  using TrenerUserDriver::ready;
  using TrenerUserDriver::shared;
};

class CarCabinDriver : public DalskUserDriver {
 public:
  using DalskUserDriver::DalskUserDriver;
  using DalskUserDriver::gas;
  using DalskUserDriver::gearLever;
  using DalskUserDriver::shared;
  using DalskUserDriver::steering;
};

class TruckCabinDriver : public DalskVodezUserDriver {
 public:
  using DalskVodezUserDriver::DalskVodezUserDriver;
  using DalskVodezUserDriver::gas;
  using DalskVodezUserDriver::gearLever;
  using DalskVodezUserDriver::shared;
  using DalskVodezUserDriver::steering;
  using DalskVodezUserDriver::truckEdition;
};

class HalvetDriver : public HalvetUserDriver {
 public:
  using HalvetUserDriver::HalvetUserDriver;
  using HalvetUserDriver::gas;
  using HalvetUserDriver::gearLever;
  using HalvetUserDriver::scrambler;
  using HalvetUserDriver::shared;
  using HalvetUserDriver::steering;
};

class CabinTest : public RecorderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The stand-in under a device program's name, with its script.
  void installDevice(const std::string& program, const std::string& script);
  void writeCalibration(const std::string& text);
  // Remembers a driver's device program, ended and reaped at tear-down.
  void track(const CabinShared& s) { children_.push_back(s.link.child()); }
  // The next frame's stamp (a frame is 0.02 s).
  const osg::FrameStamp* nextFrame();
  // The device waits stretched by factor over the run's own time scale
  // (which a loaded test machine may have raised); put back at tear-down.
  void scaleWaits(double factor);
  // The stand-in's log lines that begin with prefix.
  std::vector<std::string> deviceLines(const std::string& log, const std::string& prefix) const;
  // Waits (at most 10 s, times the run's time scale) until the stand-in has logged a line beginning
  // with prefix.
  bool waitForDeviceLine(const std::string& log, const std::string& prefix) const;

  // What the run has been told of a lost cabin since the last call: the
  // numbered messages, whether the display shows the line, and the
  // exercise log's marks (each carrying the run's start number).
  struct LostReport {
    std::vector<std::string> messages;
    bool onScreen = false;
    int marks = 0;
  };
  LostReport takeLostReport();

  osg::ref_ptr<GlobalCarSimState> global_;
  osg::ref_ptr<vorn::ExamGroundState> exam_;
  osg::ref_ptr<VornCarManager> manager_;
  osg::ref_ptr<CabinCar> car_;
  osg::ref_ptr<VornCarEntity> entity_;
  osg::ref_ptr<osg::FrameStamp> stamp_ = new osg::FrameStamp;
  double time_ = 0;
  std::vector<pid_t> children_;
  std::vector<std::string> boxes_;
  const char* const scaleName_ = "KVO_TIME_SCALE";
  std::string scale_;  // as the test found it; "" when unset
  double baseScale_ = 1.0;
  std::size_t marksSeen_ = 0;
};
