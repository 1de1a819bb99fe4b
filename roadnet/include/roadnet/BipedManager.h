#pragma once
// Every pedestrian of a run: a fixed crowd kept around the user car (one
// crossing outside any zebra, twenty at the stops and in the buses and
// trams, the rest walking the pavements), moved back near the car when it
// falls behind. A scene group of their sprites and an active object of the
// cluster: the primary master runs them, the other processes follow.
#include <osg/Group>
#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <cluster/VornCluster.h>
#include <roadnet/Biped.h>
#include <roadnet/BipedAnimation.h>
#include <roadnet/VornStreetSegment.h>

namespace osgAudio {
class SoundState;
}

namespace zelvutils {

class StreetZebra;

class BipedManager : public osg::Group, public ISerializable {
 public:
  static BipedManager* instance();
  // Replaces the process's manager (tests); null makes the next instance()
  // build a fresh one.
  static void setInstanceForTest(BipedManager* manager);

  BipedManager();

  void init(bool isPrimaryMaster);
  virtual bool isInit() const { return initialized; }
  void initBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order);
  void updateBipeds(double simTime, osg::Vec3f carPos, const VornStreetSegment* segment, bool order);
  void setBusInfo(int n, osg::Vec3f position, osg::Quat rotation, double length, double width, double floorHeight,
                  const VornStreetSegment* segment, bool order, StopStationType stopType, bool atStop, double speed);
  void setBusInfoValid(int n, bool valid);
  void setNumberOfBipeds(unsigned n);
  unsigned currentNumberOfBipeds() const { return static_cast<unsigned>(activeBipeds.size()); }
  unsigned numberOfBipeds() const { return static_cast<unsigned>(activeBipeds.size() + spareBipeds.size()); }
  void setOn(bool v);
  bool getOn() const { return on; }
  void setBipedOnRoadProbability(double p) { bipedOnRoadProbability = p; }
  // The pedestrian crossing outside any zebra; null before the pedestrians exist.
  virtual const BipedWildStrategy* getWildBiped() const { return wildStrategy.get(); }
  // The first enabled, placed pedestrian in the corridor from from to to of
  // that width: it waits to be placed again and hit is its position.
  virtual bool checkImpact(osg::Vec3f from, osg::Vec3f to, double width, osg::Vec3f& hitPosition);
  // Pedestrians crossing at zebra on the right half of the road for order.
  virtual int bipedsNumOnZebraRightSide(const StreetZebra* zebra, bool order) const;

  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  // Set-up for tests: the timer (seconds since its start), the kinds the
  // pedestrians take in turn, and init with those kinds and a number of
  // walking pedestrians in place of the data folder and the settings.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  void addKind(BipedDescription* description, BipedAnimationsFactory* factory);
  void initWith(bool isPrimaryMaster, int walking);

 protected:
  ~BipedManager() override;

  void initGlobals();
  void makeBipeds();
  void makeBipeds(int walking);
  // Puts a walking pedestrian at a whole-unit distance within length of from
  // on s in direction o (either way, either pavement); false on a stretch
  // of 1 unit or less.
  bool setBipedPosition(BipedWalkStrategy* strategy, const VornStreetSegment* s, bool o, double from, double length);
  void placeWalkBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order);
  void repositionWalkBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order);
  void repositionWildBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order);
  void repositionStopBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order);
  void repositionBusBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order);
  void updateBusBipeds();

  double now() const;
  // Applies one pedestrian's pose from a stream or a record.
  void applyPose(Biped* b, const osg::Vec3f& p, const osg::Vec3f& d, int animation, int frame);

  bool initialized = false;
  bool primaryMaster = false;
  bool on = false;
  std::vector<osg::ref_ptr<Biped>> activeBipeds;
  std::vector<osg::ref_ptr<Biped>> spareBipeds;
  std::set<osg::ref_ptr<Biped>> unplacedBipeds;
  std::vector<osg::ref_ptr<BipedDescription>> descriptions;
  std::vector<osg::ref_ptr<BipedAnimationsFactory>> factories;
  double lastTime = 0.0;  // timer seconds of the previous updateBipeds
  osg::Vec3f carPosition;
  const VornStreetSegment* stopSegment = nullptr;
  osg::ref_ptr<Biped> wildBiped;
  osg::ref_ptr<BipedWildStrategy> wildStrategy;
  std::map<int, std::unique_ptr<BusInfo>> busInfos;  // never removed: riders point at them
  osg::ref_ptr<osgAudio::SoundState> crowdSound;
  double bipedOnRoadProbability = 1.0;
  double lastWildTime = 0.0;
  std::function<double()> clock_;
};

}  // namespace zelvutils
