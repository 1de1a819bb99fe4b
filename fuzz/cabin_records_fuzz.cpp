// fuzz-libs: vornCar vornCar_internal vornMake kvoPlatform
// Arbitrary control records through every cabin driver's interpreter:
// never a crash, and the car always gets pedals in 0..1 and a wheel in
// -1..1, whatever the floats, gears and switches hold.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <kvo/paths.h>
#include <roadnet/StateRecorder.h>
#include <vorncar/CabinUserDrivers.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include "fuzz_folder.h"

namespace {

// A car without physics, so that every control value a driver hands it is checked at the moment of
// the call. The overrides with a fixed range abort when a value is outside it; the others do
// nothing or return a constant.
class FuzzCar : public VornCarModel {
 public:
  FuzzCar() {
    osg::ref_ptr<VornCarState> s = new VornCarState;
    s->setCarMode(VornCarState::USER_CAR);
    setCarState(s.get());
  }
  void update(double) override {}
  void turnWheels(double steer) override {
    // Written as a negated range test because every comparison with NaN is false: NaN fails the
    // inner test and aborts, while steer < -1 || steer > 1 would let it through.
    if (!(steer >= -1 && steer <= 1)) std::abort();
  }
  void applyForce(double gas, double brake, double clutch, double handBrake) override {
    for (double v : {gas, brake, clutch, handBrake})
      if (!(v >= 0 && v <= 1)) std::abort();
  }
  void reSetup() override {}
  void stop() override {}
  void setGearNum(int gear) override {
    // Both ends are allowed: -1 and getNumOfGears() itself pass, one step beyond either aborts.
    if (gear < -1 || gear > getNumOfGears()) std::abort();
  }
  // Unlike the other overrides, this one keeps something: the flag goes into the car state, which
  // all the drivers share, so a start or stop in one record is still there for the next record and
  // the next input.
  void setStarted(bool on, bool, int, VornCarState::DisabledEngineReason) override { getCarState()->setStarted(on); }
  void setStartedLong(bool, int) override {}
  osg::Quat getRotation() const override { return osg::Quat(); }
  void setRotation(osg::Quat) override {}
  void setSpeed(double) override {}
  double getSkidVelocity() override { return -1.0; }
};

// Tests the values a driver keeps in itself, whether or not it passed them on to the car. NaN
// fails here too, in the loop through the negation and in the return through the false comparison.
bool sane(double gas, double brake, double clutch, double handBrake, double steering) {
  for (double v : {gas, brake, clutch, handBrake})
    if (!(v >= 0 && v <= 1)) return false;
  return steering >= -1 && steering <= 1;
}

// The drivers with their control values in reach.
struct Com : TrenerUserDriver {
  using TrenerUserDriver::TrenerUserDriver;
  bool ok() const { return sane(gas, brake, clutch, handBrake, steering); }
};
struct Usb : TrenerUserDriver2 {
  using TrenerUserDriver2::TrenerUserDriver2;
  bool ok() const { return sane(gas, brake, clutch, handBrake, steering); }
};

struct Car : DalskUserDriver {
  using DalskUserDriver::DalskUserDriver;
  bool ok() const { return sane(gas, brake, clutch, handBrake, steering); }
};
struct Truck : DalskVodezUserDriver {
  using DalskVodezUserDriver::DalskVodezUserDriver;
  bool ok() const { return sane(gas, brake, clutch, handBrake, steering); }
};
struct Halvet : HalvetUserDriver {
  using HalvetUserDriver::HalvetUserDriver;
  bool ok() const { return sane(gas, brake, clutch, handBrake, steering); }
};

void writeFile(const std::string& path, const char* text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) std::abort();
  std::fputs(text, f);
  std::fclose(f);
}

// Everything the drivers need, built once per process. The order in the constructor matters:
// folder, environment and calibration files first, then the global state and the manager with its
// user car, and the drivers last, since their constructors may look at any of these.
struct World {
  World() {
    const std::string& dir = fuzzfolder::enter();
    // A sink of its own, emptied after each input.
    std::cout.rdbuf(sink.rdbuf());
    std::cerr.rdbuf(sink.rdbuf());
    const std::string c = dir + "/drive_c";
    ::setenv("KVO_DRIVE_C", c.c_str(), 1);
    ::mkdir(c.c_str(), 0700);
    ::mkdir((c + "/sys_pemo").c_str(), 0700);
    // The truck cabin refuses to start without sound calibration files.
    writeFile(c + "/sys_pemo/calib5us.out", "900\n100\n800\n200\n800\n200\n800\n200\n800\n200\n");
    writeFile(c + "/sys_pemo/calibkpp.out",
              "500\n500\n800\n800\n500\n800\n500\n200\n200\n800\n200\n200\n800\n200\n");
    ::setenv("KVO_NO_AUDIO", "1", 1);
    kvo::resetPathRoots();
    global = new GlobalCarSimState();
    GlobalCarSimState::setInstanceForTest(global.get());
    manager = new VornCarManager();
    VornCarManager::setInstanceForTest(manager.get());
    entity = new VornCarEntity();
    entity->setPhysics(car.get());
    entity->setState(car->getCarState());
    manager->setUserCar(entity.get());
    // No device program here: every driver's link stays down.
    com = new Com(car.get());
    usb = new Usb(car.get());
    // The empty file is made between the two constructions on purpose: usb is built before this
    // call and usbAuto after it, so the pair covers the same class without and with the file.
    // Moving either line loses one of the two cases.
    std::fclose(std::fopen("trnAutoTr", "w"));
    usbAuto = new Usb(car.get());
    dalsk = new Car(car.get(), nullptr);
    truck = new Truck(car.get(), nullptr);
    halvet = new Halvet(car.get());
  }
  // Releases the drivers while the car, the entity, the manager and the global state they were
  // built on are still members in place.
  ~World() {
    com = nullptr;
    usb = usbAuto = nullptr;
    dalsk = nullptr;
    truck = nullptr;
    halvet = nullptr;
  }
  std::ostringstream sink;
  osg::ref_ptr<GlobalCarSimState> global;
  osg::ref_ptr<VornCarManager> manager;
  // Made by its initializer, so it exists before the constructor body hands it to the entity and
  // to all six drivers.
  osg::ref_ptr<FuzzCar> car = new FuzzCar;
  osg::ref_ptr<VornCarEntity> entity;
  osg::ref_ptr<Com> com;
  osg::ref_ptr<Usb> usb, usbAuto;
  osg::ref_ptr<Car> dalsk;
  osg::ref_ptr<Truck> truck;
  osg::ref_ptr<Halvet> halvet;
  // One clock for all drivers. It is not reset between inputs, so a driver never sees time run
  // backwards.
  double time = 0;
};

}  // namespace

// The first byte picks the driver and the rest is cut into records of that driver's size. A tail
// shorter than a record is ignored: with records of 10 bytes, an input of 26 gives two records, at
// 1 and 11, and leaves 5 bytes unused.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Lives across inputs, so the drivers and the car keep their state from earlier ones, and a
  // failure may need the inputs before it to show again.
  static World w;
  w.sink.str(std::string());
  if (size == 0) return 0;
  // Values 1 and 2 both read TrenerUserDriver2 records and differ only in the driver object. A
  // first byte of 8 gives 2, which is usbAuto.
  const int which = data[0] % 6;
  const std::size_t sizes[] = {TrenerUserDriver::kInSize, TrenerUserDriver2::kInSize,    TrenerUserDriver2::kInSize,
                               DalskUserDriver::kInSize,  DalskVodezUserDriver::kInSize, HalvetUserDriver::kInSize};
  const std::size_t record = sizes[which];
  // The Halvet records: the first is the identity, each later one answers a
  // scrambled panel packet.
  halvet::Scrambler scrambler;
  for (std::size_t at = 1; at + record <= size; at += record) {
    if (which == 5) {
      std::uint8_t packet[HalvetUserDriver::kInSize];
      std::memcpy(packet, data + at, sizeof packet);
      // The identity record only sets up the scrambler: nothing is interpreted and the clock
      // stands still, so an input needs at least two whole records to reach the driver.
      if (at == 1) {
        halvet::initScrambler(scrambler, packet, sizeof packet);
        continue;
      }
      std::uint8_t out[HalvetUserDriver::kOutSize];
      // The bytes in out are not used. The call is made for the scrambler, which the parse below
      // shares, so the two must stay in this order.
      halvet::buildOutputPacket(scrambler, halvet::Panel(), out, sizeof out, nullptr);
      halvet::Input in;
      halvet::parseInputPacket(scrambler, in, packet, sizeof packet, nullptr);
      w.time += 0.02;
      w.halvet->interpret(in, w.time);
      if (!w.halvet->ok()) std::abort();
      continue;
    }
    w.time += 0.02;
    bool ok = true;
    // The comma keeps both steps under the one condition: interpret first, then ok() on the values
    // it left. Here which is 0 to 4, so exactly one of these five lines runs.
    if (which == 0) w.com->interpret(data + at, w.time), ok = w.com->ok();
    if (which == 1) w.usb->interpret(data + at, w.time), ok = w.usb->ok();
    if (which == 2) w.usbAuto->interpret(data + at, w.time), ok = w.usbAuto->ok();
    if (which == 3) w.dalsk->interpret(data + at, w.time), ok = w.dalsk->ok();
    if (which == 4) w.truck->interpret(data + at, w.time), ok = w.truck->ok();
    // Checked after each record, so that a bad value cannot be overwritten by a later record
    // before it is noticed.
    if (!ok) std::abort();
  }
  return 0;
}
