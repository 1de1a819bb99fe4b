#pragma once
// Computer traffic on the process's street network: the lights and
// give-way signs of its crossings (the scene would bring them), a car put
// together around its model and driver, and the street the user car
// stands on. Needs no test framework: the benchmarks drive with it too.
#include <cmath>
#include <memory>
#include <vector>

#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornDriver.h>

namespace kvotest {

// Of the four-way corners in turn: one under a light (streets along x in
// its first direction), one whose streets across x give way, one of equal
// roads. The lights and signs live as long as this.
struct Crossings {
  std::vector<std::unique_ptr<zelvutils::TrafficLight>> lights;
  std::vector<std::unique_ptr<zelvutils::VornStreetSign>> signs;

  void equip() {
    int k = 0;
    for (zelvutils::VornStreetCorner* c : zelvutils::VornStreetManager::instance()->getCorners()) {
      if (!c || c->getSegments().size() != 4 || c->hasTrafficLight()) continue;
      const int kind = k++ % 3;
      if (kind == 2) continue;
      zelvutils::TrafficLight* light = nullptr;
      if (kind == 0) {
        lights.emplace_back(new zelvutils::TrafficLight);
        light = lights.back().get();
      }
      for (zelvutils::VornStreetSegment* s : c->getSegments()) {
        const bool in = !c->getOutOrder(s);
        const bool alongX = std::abs(s->getDir(in).x()) > std::abs(s->getDir(in).y());
        if (light) {
          light->addSegmentToDir(alongX ? 0 : 1, s, in);
        } else if (!alongX) {
          const osg::Vec2f at = s->getBeginPoint(in) + s->getDir(in) * (s->getLength() / 3) - s->getNorm(in) * 1.0f;
          signs.emplace_back(new zelvutils::VornStreetSign(s, at.x(), at.y(), 2, 6, 0, 0, 0, 0, in, false,
                                                           zelvutils::VornStreetSign::nolane));
          s->info().signs.push_back(signs.back().get());
        }
      }
      if (light) {
        light->init();
        c->setTrafficLight(light);
      } else {
        c->initEquivalent();
      }
    }
  }
  void update(double t) {
    for (const auto& l : lights) l->update(t);
  }
};

// A car of the traffic: model, state and driver joined as the car manager
// joins them.
inline osg::ref_ptr<VornCarEntity> carEntity(VornCarModel* model, VornDriver* driver) {
  model->setCarDriver(driver);
  osg::ref_ptr<VornCarEntity> car = new VornCarEntity;
  car->setPhysics(model);
  car->setState(model->getCarState());
  car->setDriver(driver);
  return car;
}

// The same with a shell, on tram route tramRoute (-1: no tram).
inline osg::ref_ptr<VornCarEntity> carEntity(VornCarModel* model, VornDriver* driver, int tramRoute) {
  osg::ref_ptr<VornCarEntity> car = carEntity(model, driver);
  osg::ref_ptr<VornCarShell> shell = new VornCarShell;
  shell->setTramRouteNumber(tramRoute);
  car->setShell(shell.get());
  return car;
}

// The longest street that is no dead end; null when there is none.
inline const zelvutils::VornStreetSegment* longestStreet() {
  const zelvutils::VornStreetSegment* best = nullptr;
  for (const zelvutils::VornStreetSegment* s : zelvutils::VornStreetManager::instance()->getSegments())
    if (s && !s->isDeadEnd() && (!best || s->getLength() > best->getLength())) best = s;
  return best;
}

}  // namespace kvotest
