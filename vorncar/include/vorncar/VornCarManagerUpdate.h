#pragma once
// The car world's frame on the primary master: the car manager's update
// callback moves every car through its driver, places the user car on the
// street network, keeps the swarm, records or replays the cars, runs the
// rules for the user car, feeds the pedestrians and writes the panel.
#include <osg/NodeCallback>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstdint>

namespace osg {
class FrameStamp;
}
class RulesManager;
class StateRecorder;
class Swarm;
class VornCarEntity;
class VornCarManager;
class VornCarState;
struct StreetPosition;

class VornCarManagerUpdate : public osg::NodeCallback {
 public:
  VornCarManagerUpdate();
  VornCarManagerUpdate(const VornCarManagerUpdate& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
  // After the user car was put on a start position.
  void reInit();

  bool isInitialized() const { return initialized; }
  RulesManager* getRulesManager() const { return rulesManager.get(); }
  Swarm* getSwarm() const { return swarm.get(); }

 protected:
  ~VornCarManagerUpdate() override;

 private:
  void initialize();
  void frame(const osg::FrameStamp* stamp);
  void recordFlags(VornCarState* userState);
  void recordHeadlight(VornCarManager* manager, VornCarState* userState);
  void moveCars(VornCarManager* manager, const osg::FrameStamp* stamp, VornCarEntity* userCar,
                const osg::Vec3f& userPosition, const osg::Vec3f& before);
  void recordCars(VornCarManager* manager, StateRecorder* recorder, double dt);
  static bool replayHeaderMatches(StateRecorder* recorder, std::int32_t count);
  void feedBipeds(VornCarManager* manager, const osg::FrameStamp* stamp, const osg::Vec3f& userPosition,
                  const StreetPosition& street);
  static void writePanel(VornCarState* userState);

  bool initialized = false;
  bool bipedsPending = true;
  osg::ref_ptr<RulesManager> rulesManager;
  osg::ref_ptr<Swarm> swarm;
  double lastTime = 0.0;
  int lastFrameNumber = 0;
};
