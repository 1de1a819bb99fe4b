#pragma once
// The car world's frame on the primary master: the car manager's update
// callback moves every car through its driver, places the user car on the
// street network, keeps the swarm, records or replays the cars, runs the
// rules for the user car, feeds the pedestrians and writes the panel.
#include <osg/NodeCallback>
#include <osg/ref_ptr>

class RulesManager;
class Swarm;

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

  bool initialized = false;
  bool bipedsPending = true;
  osg::ref_ptr<RulesManager> rulesManager;
  osg::ref_ptr<Swarm> swarm;
  double lastTime = 0.0;
  int lastFrameNumber = 0;
};
