// Half an hour of simulated traffic at a fixed frame step, from a fixed
// seed: 300 city cars (and trams where the layout has tram routes) kept by
// the swarm around a standing user car, with lights, give-way signs and
// equal roads at the crossings. Every half second the run checks that no
// two cars overlap (a coupled tram pair is one vehicle), that no car stands
// first at a lit stop line through two whole cycles of its light, and that
// none waits at a junction without light (or inside any junction) over two
// minutes.
#include <gtest/gtest.h>

#include <osg/Timer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <kvo/rand15.h>
#include <vorncar/BaseIntersectionController.h>
#include <vorncar/RegulableIntersectionController.h>
#include <vorncar/Swarm.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornCompDriver3.h>
#include <vorncar/VornTramwayDriver.h>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>
#include "drivers_fixture.h"
#include "traffic_crossings.h"

using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {

constexpr double kStep = 0.05;          // s per frame
constexpr double kRunSeconds = 30 * 60;
constexpr int kCheckEvery = 10;         // frames between checks
constexpr int kCars = 300;
constexpr double kPriorityWait = 120.0;  // s
constexpr double kStandingSpeed = 0.1;   // units/s
constexpr double kAtStopLine = 6.0;      // front within this of the approach's end
constexpr double kTramLength = 12.0;

osg::Timer_t tickAt(double seconds) {
  const osg::Timer* timer = osg::Timer::instance();
  return timer->getStartTick() + static_cast<osg::Timer_t>(seconds / timer->getSecondsPerTick());
}

// Drivers on the run's clock.
class RunCar : public VornCompDriver3 {
 public:
  RunCar(VornCarModel* model, const double* clock) : VornCompDriver3(model), clock_(clock) {}

 protected:
  osg::Timer_t currentTick() const override { return tickAt(*clock_); }

 private:
  const double* clock_;
};

class RunTram : public VornTramwayDriver {
 public:
  RunTram(VornCarModel* model, const double* clock) : VornTramwayDriver(model), clock_(clock) {}

 protected:
  osg::Timer_t currentTick() const override { return tickAt(*clock_); }

 private:
  const double* clock_;
};

class TrafficRunTest : public drivertest::DriverTest {
 protected:
  void SetUp() override {
    drivertest::DriverTest::SetUp();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    kvo::srand15(2024);
    std::srand(2024);
  }
  void TearDown() override {
    for (VornStreetCorner* c : zelvutils::VornStreetManager::instance()->getCorners())
      if (c) c->setTrafficLight(nullptr);
    drivertest::DriverTest::TearDown();
  }

  void addCar(bool tram, int route) {
    osg::ref_ptr<VornCarPhysicsComp> model =
        compCar(static_cast<int>(cars_.size()) + 1, tram ? kTramLength : drivertest::kCarLength, tram ? 2.4 : 1.8);
    model->getCarState()->setCarType(tram ? VornCarState::TRAM : VornCarState::CAR);
    osg::ref_ptr<VornTrafficBaseCompDriver> driver;
    if (tram) {
      osg::ref_ptr<RunTram> t = new RunTram(model.get(), &clock_);
      t->setRouteNum(route);
      driver = t;
    } else {
      driver = new RunCar(model.get(), &clock_);
    }
    models_.push_back(model);
    cars_.push_back(kvotest::carEntity(model.get(), driver.get(), tram ? route : -1));
    drivers_.push_back(driver.get());
  }

  struct Report {
    int checks = 0;
    int placed = 0;  // cars on the road at the end
    std::vector<std::string> faults;
    void fault(const std::string& what) {
      if (faults.size() < 12) faults.push_back(what);
    }
  };

  // The whole run; the user car stands at the start of the longest street.
  Report run(int trams, bool overlaps) {
    crossings_.equip();
    TrafficManager* traffic = TrafficManager::instance();
    traffic->createIntersectionControllers();
    for (VornStreetCorner* c : zelvutils::VornStreetManager::instance()->getCorners())
      if (BaseIntersectionController* controller = traffic->getIntersectionController(c))
        controller->setClock([this] { return clock_; });
    for (int i = 0; i < kCars; ++i) addCar(i < trams, i < trams ? i % routes() : -1);

    const VornStreetSegment* street = kvotest::longestStreet();
    Report report;
    if (!street) {
      report.fault("no street for the user car");
      return report;
    }
    const osg::Vec2f dir = street->getDir(true);
    const osg::Vec2f at = street->getBeginPoint(true) + dir * 1.0f;
    const osg::Vec3f user(at.x(), at.y(), 0.f);
    const osg::Quat rotation(std::atan2(dir.y(), dir.x()), osg::Vec3f(0, 0, 1));
    osg::ref_ptr<Swarm> swarm = new Swarm(cars_, user, rotation);
    stamp_->setReferenceTime(0.0);
    for (VornTrafficBaseCompDriver* d : drivers_) d->update(stamp_.get());

    struct Standing {
      const RoadElement* element = nullptr;
      double since = 0.0;
    };
    std::vector<Standing> standing(drivers_.size());
    const int frames = static_cast<int>(kRunSeconds / kStep);
    for (int f = 1; f <= frames; ++f) {
      clock_ = f * kStep;
      stamp_->setReferenceTime(clock_);
      crossings_.update(clock_);
      traffic->updateIntersections();
      for (VornTrafficBaseCompDriver* d : drivers_) d->update(stamp_.get());
      swarm->update(user, rotation);
      if (f % kCheckEvery == 0) {
        ++report.checks;
        if (overlaps) checkOverlaps(report);
        checkWaits(report, standing);
      }
    }
    for (VornTrafficBaseCompDriver* d : drivers_) report.placed += d->isInit() ? 1 : 0;
    return report;
  }

  int routes() const {
    int n = 0;
    for (const VornStreetSegment* s : zelvutils::VornStreetManager::instance()->getSegments())
      while (s && s->hasTramRoute(n)) ++n;
    return std::max(n, 1);
  }

  // The vehicle a car belongs to: a coupled tram pair is one.
  const VornDriver* vehicleOf(const VornTrafficBaseCompDriver* d) const {
    if (const auto* t = dynamic_cast<const VornTramwayDriver*>(d))
      if (t->getConnectionRole() == VornTramwayDriver::FRONT && t->getPartner()) return t->getPartner();
    return d;
  }

  void checkOverlaps(Report& report) {
    std::unordered_map<long long, std::vector<std::size_t>> cells;
    std::vector<drivertest::Footprint> boxes(drivers_.size());
    constexpr float kCell = 16.f;
    const auto key = [](int x, int y) { return (static_cast<long long>(x) << 32) ^ static_cast<unsigned>(y); };
    for (std::size_t i = 0; i < drivers_.size(); ++i) {
      if (!drivers_[i]->isInit()) continue;
      const VornCarModel* m = drivers_[i]->getCarModel();
      const osg::Vec3f p = m->getPosition();
      // A hand's breadth of slack: bodies that touch do not overlap.
      boxes[i] = drivertest::footprintOf(m, m->getLength(), m->getWidth(), 0.1);
      cells[key(static_cast<int>(std::floor(p.x() / kCell)), static_cast<int>(std::floor(p.y() / kCell)))].push_back(i);
    }
    for (const auto& cell : cells) {
      const int cx = static_cast<int>(cell.first >> 32);
      const int cy = static_cast<int>(static_cast<std::int32_t>(cell.first & 0xffffffff));
      for (std::size_t i : cell.second)
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy) {
            auto other = cells.find(key(cx + dx, cy + dy));
            if (other == cells.end()) continue;
            for (std::size_t j : other->second) {
              if (j <= i || vehicleOf(drivers_[i]) == vehicleOf(drivers_[j])) continue;
              if (!drivertest::overlap(boxes[i], boxes[j])) continue;
              std::ostringstream out;
              out << "t=" << clock_ << " cars " << i + 1 << " and " << j + 1 << " overlap at " << boxes[i].centre.x() << ","
                  << boxes[i].centre.y() << " / " << boxes[j].centre.x() << "," << boxes[j].centre.y() << " on "
                  << describe(drivers_[i]) << " / " << describe(drivers_[j]);
              report.fault(out.str());
            }
          }
    }
  }

  static std::string describe(const VornTrafficBaseCompDriver* d) {
    std::ostringstream out;
    const RoadElementPosition* p = d->getRoadPosition();
    const RoadElement* e = p ? p->getRoadElement() : nullptr;
    if (!e) return "nothing";
    out << (e->isIntersection() ? "junction " : "lane ") << (e->segment() ? e->segment()->getId() : -1) << "/"
        << e->order() << "/" << e->lane() << " t=" << p->getT() << " v=" << p->getSpeed();
    if (p->isLaneChanging()) out << " changing";
    if (const RoadElement* n = p->getNextElement()) out << " next#" << n->id();
    if (const BaseIntersectionController* c = d->getController())
      if (const RoadElement* r = c->getRegisteredElement(const_cast<RoadElementPosition*>(p))) out << " reg#" << r->id();
    if (e->isIntersection())
      out << " turn " << e->intersectionTurnType() << " from " << e->startPoint().x() << "," << e->startPoint().y()
          << " to " << e->endPoint().x() << "," << e->endPoint().y() << " len " << e->getLength();
    if (const BaseIntersectionController* c = d->getController()) {
      const VornStreetCorner* corner = c->getCorner();
      out << " [" << (corner->hasTrafficLight() ? "light" : corner->hasEquivalentSegments() ? "equal" : "signed")
          << " "
          << const_cast<BaseIntersectionController*>(c)->getInfoMessage(const_cast<RoadElementPosition*>(p)) << "]";
    }
    return out.str();
  }

  // Standing first at an approach's end: through two cycles of its light,
  // or two minutes without light; standing inside a junction: two minutes.
  template <class S>
  void checkWaits(Report& report, std::vector<S>& standing) {
    for (std::size_t i = 0; i < drivers_.size(); ++i) {
      VornTrafficBaseCompDriver* d = drivers_[i];
      const RoadElementPosition* p = d->getRoadPosition();
      const RoadElement* e = d->isInit() && p ? p->getRoadElement() : nullptr;
      double limit = -1.0;
      if (e && std::abs(p->getSpeed()) < kStandingSpeed) {
        if (e->isIntersection()) {
          limit = kPriorityWait;
        } else if (e->nextSize() > 0 && e->next(0) && e->next(0)->isIntersection() &&
                   e->getLength() - (p->getT() + d->getCarModel()->getLength()) < kAtStopLine) {
          const BaseIntersectionController* c = d->getController();
          const VornStreetCorner* corner = c ? c->getCorner() : nullptr;
          if (corner && corner->hasTrafficLight())
            limit = 2 * corner->getTrafficLight()->getCycle();
          else if (corner)
            limit = kPriorityWait;
        }
      }
      S& s = standing[i];
      if (limit < 0) {
        s.element = nullptr;
        continue;
      }
      if (s.element != e) {
        s.element = e;
        s.since = clock_;
        continue;
      }
      if (clock_ - s.since > limit) {
        std::ostringstream out;
        out << "t=" << clock_ << " car " << i + 1 << " waits " << clock_ - s.since << " s on " << describe(d);
        if (const BaseIntersectionController* c = d->getController())
          out << ": " << const_cast<BaseIntersectionController*>(c)->getInfoMessage(
                             const_cast<RoadElementPosition*>(p));
        report.fault(out.str());
        s.since = clock_;  // one report per limit
      }
    }
  }

  // Half an hour on the demo town (with trams) and on a lattice of
  // junctions 100 units apart.
  enum Layouts { kTown = 1, kLattice = 2 };
  void runLayouts(int layouts, bool overlaps) {
    struct Case {
      const char* name;
      scenegen::Network net;
      int trams;
    };
    std::vector<Case> cases;
    if (layouts & kTown) cases.push_back(Case{"demo town", scenegen::town(), 8});
    if (layouts & kLattice) cases.push_back(Case{"lattice", scenegen::gridNetwork(1000, 100, 1), 0});
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(install(c.net));
      const Report r = run(c.trams, overlaps);
      EXPECT_EQ(static_cast<int>(kRunSeconds / kStep) / kCheckEvery, r.checks);
      EXPECT_GT(r.placed, kCars / 2);
      for (const std::string& f : r.faults) ADD_FAILURE() << f;
      // Fresh cars and traffic for the next layout.
      cars_.clear();
      drivers_.clear();
      models_.clear();
      TrafficManager::setInstanceForTest(nullptr);
      for (VornStreetCorner* corner : zelvutils::VornStreetManager::instance()->getCorners())
        if (corner) corner->setTrafficLight(nullptr);
      crossings_.lights.clear();
      clock_ = 0.0;
    }
  }

  Swarm::CarList cars_;
  std::vector<VornTrafficBaseCompDriver*> drivers_;
  kvotest::Crossings crossings_;
};

// The town keeps moving for half an hour (about 25 s on one core), and so
// does the lattice (about 30 s).
TEST_F(TrafficRunTest, HalfAnHourKeepsEveryCarInTheTownMoving) { runLayouts(kTown, false); }
TEST_F(TrafficRunTest, HalfAnHourKeepsEveryCarOnTheLatticeMoving) { runLayouts(kLattice, false); }

// Both layouts again, checking that no two cars overlap (about 70 s).
TEST_F(TrafficRunTest, HalfAnHourKeepsCarsApart) { runLayouts(kTown | kLattice, true); }

}  // namespace
