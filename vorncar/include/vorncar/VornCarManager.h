#pragma once
// The owner of every car of the run: the user car, the computer cars with
// their drivers and the parked cars, the user car's start positions and
// headlights, and the cars taken out of the traffic. On the primary master
// it runs the car world's frame update and writes what the slaves need;
// the slaves read it.
#include <osg/Group>
#include <osg/LightSource>
#include <osg/Quat>
#include <osg/StateSet>
#include <osg/Uniform>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarState.h>

class VornCarFactory;
namespace zelvutils {
class StreetLamps;
class VornStreetSegment;
}  // namespace zelvutils

// One parked car.
struct StaticCarDescription {
  int type = 0;
  osg::Vec3f position;
  osg::Quat rotation;  // heading only
  osg::Quat attitude;  // heading with the kerb tilt
  double width = 0.0;
  double length = 0.0;
  // position + rotation * (l/2, w/2), (l/2, -w/2), (-l/2, -w/2), (-l/2, w/2)
  osg::Vec3f corners[4];
};

// The parked-car density of "kwb09.out"'s parked-car level.
struct StaticCarDensity {
  double gapBefore = 1.0;    // A
  double spread = 2.0;       // B
  double groupGap = 25.0;    // C
  int groupDivisor = 6;      // N; 0: no parked cars
};

// A rectangle of "Scene000.x03" in which no car may be parked.
struct NoParkingArea {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

namespace vorn {
class CarStreetGrid;
}

class VornCarManager : public osg::Group, public ISerializable {
 public:
  typedef std::pair<osg::Vec3f, osg::Quat> HomePosition;
  typedef std::vector<osg::ref_ptr<VornCarEntity>> CarList;

  static VornCarManager* instance();
  // Replaces the process's manager (tests); null makes the next instance()
  // build a fresh one.
  static void setInstanceForTest(VornCarManager* manager);

  VornCarManager();
  VornCarManager(const VornCarManager& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  void init(bool withUpdate);
  bool isInit() const { return initDone; }
  bool hasUpdate() const { return withUpdate; }

  VornCarEntity* buildUserCar(const std::string& carType);
  void setLandscape(osg::Node* landscape);
  void setStreetLamps(zelvutils::StreetLamps* lamps);
  VornCarFactory* getFactory() const { return factory.get(); }
  // Tests give the manager a factory of their own.
  void setFactory(VornCarFactory* f);

  void createCars(int n);
  void addCar(VornCarEntity* car);
  const CarList& getCars() const { return cars; }
  unsigned getNumCars() const { return static_cast<unsigned>(cars.size()); }
  VornCarEntity* getCar(unsigned i) const { return i < cars.size() ? cars[i].get() : nullptr; }
  int getCarIndex(const VornCarEntity* car) const;
  int getCurrentNumberOfCars() const { return static_cast<int>(cars.size() - hiddenCars.size()); }
  void setNumberOfCars(int n);
  osg::Group* getCarsGroup() const { return carsGroup.get(); }
  osg::Group* getStaticCarsGroup() const { return staticCarsGroup.get(); }

  // The user car (null before the cars are created).
  VornCarEntity* getUserCar() const { return userCar.get(); }
  void setUserCar(VornCarEntity* car) { userCar = car; }

  bool readCarPosition(const char* path);
  // Why the city start-position file of the last readCarPosition was not
  // read: Missing, or the refusal of a file that is there (None when read).
  kvo::ReadFault startFileFault() const { return startFileFault_; }
  // The message that refused the bytes of a file read (0 for none), and
  // what it adds after the file's name.
  int startFileRefusal() const { return startFileRefusal_; }
  const std::string& startFileRefusalDetail() const { return startFileRefusalDetail_; }
  void setHomePos(unsigned i, const osg::Vec3f& position, const osg::Quat& rotation);
  void setHomePositions(std::vector<HomePosition> positions);
  size_t getNumHomePositions() const { return homePositions.size(); }
  const std::vector<osg::Vec3f>& getHomePositions() const { return homePositions; }
  const std::vector<osg::Quat>& getHomeRotations() const { return homeRotations; }
  void adjustCarPosition(double width);
  void reInit(unsigned i);
  unsigned getPositionNum() const { return positionNum; }
  // What ends the process after message box 55 of the start files (the
  // exit code is 0); tests put a function of their own that returns, and
  // readCarPosition then answers false. Null puts back the process's end.
  void setProcessEnd(std::function<void(int)> end);

  zelvutils::VornStreetSegment* calcCarStreet(const VornCarEntity* car, bool& order, int& lane,
                                              bool& sameDirection) const;

  void createStaticCars();
  const std::vector<StaticCarDescription>& getStaticCarDescriptions() const { return staticCarDescriptions; }
  const StaticCarDensity& getStaticCarDensity() const { return density; }
  const std::vector<NoParkingArea>& getNoParkingAreas() const { return noParkingAreas; }

  void initLights(osg::StateSet* stateSet);
  void initLight2(osg::Group* group);
  void setUserLight(VornCarState::HeadlightMode mode);
  void setCompCarsLightsEnabled(bool ignored);
  bool isCompCarsLighstEnabled() const { return compCarsLightsEnabled; }
  osg::Uniform* getUserCarLightUniform() const { return userCarLightUniform.get(); }
  osg::LightSource* getUserLight1() const { return userLight1.get(); }
  osg::LightSource* getUserLight2() const { return userLight2.get(); }

  void showNormalUserCarBody();
  void showStaticUserCarBody();

  // The truck's restart request, raised when its ignition goes off (the
  // keyboard's key or the truck cabin's switch): the tuning handler
  // restarts the exercise at its start position on its next frame.
  bool isReplaceRequested() const { return replaceRequested; }
  void setReplaceRequested(bool v) { replaceRequested = v; }

  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  // The truck exercise number of the island's start files (0 until read).
  short getTruckExercise() const { return truckExercise; }

  // Public as the simulator program sets it after buildUserCar.
  osg::ref_ptr<VornCarEntity> userCar;

 protected:
  ~VornCarManager() override;

  int createStaticCars(zelvutils::VornStreetSegment* segment, bool dir);
  void disposeStaticCarsGroupedAlongTheStreet(zelvutils::VornStreetSegment* segment, bool dir, double A, double B,
                                              double C, int N, std::vector<osg::Vec2f>& positions,
                                              std::vector<int>& types) const;
  void addStaticCar(int type, zelvutils::VornStreetSegment* segment, bool dir, double along, double lateral,
                    bool lodSwitch, double lodRange);
  // The vehicle is the truck of the island edition.
  virtual bool isTruck() const;

 private:
  void readStaticCarDensity();
  void readNoParkingAreas();
  osg::Node* makeStaticCarNode(int type, const osg::Vec3f& position, const osg::Quat& attitude, bool lodSwitch,
                               double lodRange);
  // The parked-car types of positive length.
  std::vector<int> usableStaticCarTypes() const;
  bool readCityPositions(const char* path);
  void readTextPosition(const char* path, bool appendDefaultWhenMissing);
  // Shows message box 55 with the text and ends the process; false when
  // the ending returned (tests).
  bool endWithMessage(const char* text);
  int perakMarker();

  std::vector<osg::Vec3f> homePositions;
  std::vector<osg::Quat> homeRotations;
  kvo::ReadFault startFileFault_ = kvo::ReadFault::None;
  int startFileRefusal_ = 0;
  std::string startFileRefusalDetail_;
  bool initDone = false;
  bool withUpdate = false;
  osg::ref_ptr<VornCarFactory> factory;
  CarList cars;
  CarList hiddenCars;
  osg::ref_ptr<osg::Group> carsGroup;
  osg::ref_ptr<osg::Group> staticCarsGroup;
  unsigned positionNum = 0;
  std::vector<StaticCarDescription> staticCarDescriptions;
  bool staticCarsChanged = false;
  bool insideBodyPending = false;
  bool outsideBodyPending = false;
  osg::ref_ptr<osg::StateSet> lightStateSet;
  osg::ref_ptr<osg::Group> light2Group;
  osg::ref_ptr<osg::LightSource> userLight1;
  osg::ref_ptr<osg::LightSource> userLight2;
  osg::ref_ptr<osg::Uniform> userCarLightUniform;
  bool compCarsLightsEnabled = false;
  osg::ref_ptr<zelvutils::StreetLamps> streetLamps;
  StaticCarDensity density;
  bool replaceRequested = false;
  short truckExercise = 0;
  std::vector<NoParkingArea> noParkingAreas;
  std::function<void(int)> processEnd;
  int cachedPerakMarker = 0;
  bool perakMarkerRead = false;
  // The street search of calcCarStreet, built on first use for the
  // network's segment list of that time.
  mutable std::shared_ptr<vorn::CarStreetGrid> streetGrid;
};
