#pragma once
// Turns car types into cars: the physics model with its state, the visible
// body, the sound (only where the run is led) and the entity that holds
// them, registered with the cluster. Parked-car models are loaded at
// construction, the computer-car types at the first computer car, the user
// car's folder at every user car.
#include <osg/Group>
#include <osg/LOD>
#include <osg/Node>
#include <osg/Switch>
#include <osg/ref_ptr>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <vorncar/CarNodesTypeDescription.h>
#include <vorncar/VornCarState.h>

class VornCarEntity;
class VornCarModel;
class VornCarShell;
class VornCluster;

// A parked-car model, shared by every parked car of its type.
struct StaticCarTypeDescription {
  osg::ref_ptr<osg::Node> node;
  double width = 0.0;   // twice the largest y of the model's box
  double length = 0.0;  // twice the largest x of the model's box
};

class VornCarFactory : public osg::Group {
 public:
  enum LightType {
    LEFT_INDICATOR_ON = 0,
    LEFT_INDICATOR_OFF = 1,
    RIGHT_INDICATOR_ON = 2,
    RIGHT_INDICATOR_OFF = 3,
    REAR_LAMPS_ON = 4,
    REAR_LAMPS_OFF = 5
  };

  // What a car's body is given besides the description's own models: the
  // chosen body variant, the tram's route and plate, the interior's
  // level-of-detail node and the user car's needles and training figure.
  struct ShellParts {
    osg::ref_ptr<osg::Node> body;
    int bodyIndex = -1;
    int tramRoute = -1;
    osg::ref_ptr<osg::Node> number;
    int numberIndex = -1;
    osg::ref_ptr<osg::LOD> interior;
    osg::ref_ptr<osg::Node> speedArrow;
    osg::ref_ptr<osg::Node> tachoArrow;
    osg::ref_ptr<osg::Node> kvaziDr;
  };

  // Registers the cars with the process's cluster.
  VornCarFactory();
  explicit VornCarFactory(VornCluster& cluster);
  VornCarFactory(const VornCarFactory& other);

  // The training car "vornData/vornCarData/usercars/<name>", read afresh.
  // Null for a name that is no plain folder name or a folder that makes no
  // car.
  VornCarEntity* buildUserCar(const std::string& name);
  // A car of the stored computer-car type name; null for "patrol" and for
  // unknown names (the types are not loaded here).
  VornCarEntity* buildCompCar(const std::string& name, VornCarState::CarMode mode);
  // The i-th of n computer cars, its type dealt out by the types' weights
  // (or read from a loaded recording); null when no type fits.
  VornCarEntity* buildCompCar(int i, int n);
  // Assembles one car; null, with a message, when the type cannot make one
  // (no body variant, a tram without tram routes).
  VornCarEntity* buildCar(const std::string& name, CarNodesTypeDescription& description,
                          VornCarState::CarMode mode);

  // 0 <= index < getNumStaticCarTypes().
  StaticCarTypeDescription& buildStaticCar(int index);
  int getNumStaticCarTypes() const { return static_cast<int>(staticCarTypes.size()); }
  // A parked-car type of the caller's (tests, tools).
  void addStaticCarType(const StaticCarTypeDescription& type) { staticCarTypes.push_back(type); }

  void setLandscape(osg::Node* node);
  osg::Node* getLandscape() const { return landscape.get(); }

  bool areStaticCarsEnabled() const { return staticCarsEnabled; }
  bool areDynamicCarsEnabled() const { return dynamicCarsEnabled; }
  const std::string& getStaticCarsFolder() const { return staticCarsFolder; }
  const std::string& getDynamicCarsFolder() const { return dynamicCarsFolder; }
  const std::map<std::string, CarNodesTypeDescription>& getCompCarTypes() const { return compCarTypes; }
  // The parts the last car built was given.
  const ShellParts& getLastShellParts() const { return lastShellParts; }
  // Trams built so far (they take the routes in turn) and computer cars
  // built from a loaded recording so far.
  std::uint32_t getTramCounter() const { return tramCounter; }
  std::uint32_t getReplayCarCounter() const { return replayCarCounter; }

 protected:
  ~VornCarFactory() override;

 private:
  void loadStaticCars();
  void loadDynamicCars();
  VornCarModel* makePhysics(const std::string& name, CarNodesTypeDescription& description,
                            VornCarState::CarMode mode);
  VornCarShell* makeShell(const std::string& name, CarNodesTypeDescription& description,
                          VornCarState::CarMode mode, VornCarModel* model);
  void attachSoundNode(const std::string& name, CarNodesTypeDescription& description, VornCarShell* shell);
  // The exam grounds' voice prompts.
  void attachPerakSoundNode(const std::string& name, CarNodesTypeDescription& description, VornCarShell* shell);
  void attachVodezSoundNode(const std::string& name, CarNodesTypeDescription& description, VornCarShell* shell);

  osg::LOD* getInterior(const std::string& name, CarNodesTypeDescription& description, VornCarState::CarMode mode,
                        int index);
  osg::Node* getBody(const std::string& name, CarNodesTypeDescription& description, VornCarState::CarMode mode,
                     int index);
  osg::Node* getWheel(const std::string& name, CarNodesTypeDescription& description, VornCarState::CarMode mode);
  osg::Node* getSteeringWheel(const std::string& name, CarNodesTypeDescription& description,
                              VornCarState::CarMode mode);
  osg::Switch* getMigalka(const std::string& name, CarNodesTypeDescription& description,
                          VornCarState::CarMode mode);
  osg::Node* getLight(const std::string& name, CarNodesTypeDescription& description, VornCarState::CarMode mode,
                      LightType type);

  // True where the run is led (a single or primary master): only there
  // are cars heard.
  bool leadsRun() const;

  VornCluster* cluster;
  std::int32_t nextModelId = 0;
  osg::ref_ptr<osg::Node> landscape;
  bool staticCarsEnabled = true;
  bool dynamicCarsEnabled = true;
  std::string staticCarsFolder;
  std::string dynamicCarsFolder;
  std::vector<StaticCarTypeDescription> staticCarTypes;
  std::map<std::string, CarNodesTypeDescription> compCarTypes;
  std::uint32_t tramCounter = 0;
  std::uint32_t replayCarCounter = 0;
  ShellParts lastShellParts;
};
