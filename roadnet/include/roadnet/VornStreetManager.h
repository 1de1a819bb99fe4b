#pragma once
// The street network of the running scene: one process-wide object that
// builds street segments and corners from the scene model's arrays, keeps
// them for the whole run and answers which segment lies under a point,
// which segment has a number, which segments make up a bus route and
// whether a segment carries an attribute code. The attribute steps
// (init*) decorate the segments after init.
//
// Coordinates are those of the scene model's street network (the plan
// editor's metres), taken unscaled.
#include <osg/Node>
#include <osg/Referenced>
#include <osg/Vec2f>
#include <osg/ref_ptr>

#include <cstdint>
#include <memory>
#include <vector>

#include <roadnet/TrafficLight.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>

class Kvo1MakeClass;

namespace zelvutils {

class StreetIndex;

class VornStreetManager : public osg::Referenced {
 public:
  static VornStreetManager* instance();

  VornStreetManager(const VornStreetManager& other);
  VornStreetManager& operator=(const VornStreetManager& other);

  void init(Kvo1MakeClass* scene);
  bool isInit() const { return initialized; }
  unsigned getMaxTramRoutes() const { return maxTramRoutes; }

  VornStreetSegment* getSegmentById(unsigned id) const;
  const std::vector<VornStreetSegment*>& getSegments() const { return segments; }
  const std::vector<VornStreetCorner*>& getCorners() const { return corners; }
  const std::vector<BuildingRect>& getBuildings() const { return buildings; }
  Kvo1MakeClass* getScene() const { return scene; }

  // Nearest segment whose span holds the point's projection; answers as the
  // scan over every segment in list order does, through a grid.
  VornStreetSegment* findNearestSegment(osg::Vec2f p, bool& dir) const;
  VornStreetSegment* findSegment(const VornStreetSegment* hint, osg::Vec2f p, bool& dir) const;
  // The reference scans (no grid), for checks and comparisons.
  VornStreetSegment* findNearestSegmentLinear(osg::Vec2f p, bool& dir) const;
  VornStreetSegment* findSegmentLinear(const VornStreetSegment* hint, osg::Vec2f p, bool& dir) const;

  bool getLinesCross(osg::Vec2f p1, osg::Vec2f p2, osg::Vec2f d1, osg::Vec2f d2, double& t1,
                     double& t2) const;
  static short TUKchkW4(int segment, short from, short to);
  static bool TUKhasArrowLeftRed(int segment, int dir);
  static bool TUKhasArrowLeftGreen(int segment, int dir);

  void getAllRouteSegments(const VornStreetSegment* start, bool dir, int route,
                           std::vector<const VornStreetSegment*>& segs, std::vector<bool>& dirs) const;
  osg::Node* makeDebugNode() const;
  // The run's traffic-light timing: kept for the next init and handed to
  // the light of every corner that has one.
  void setTrafficLightSettings(TrafficLightSettings settings);
  const TrafficLightSettings& getTrafficLightSettings() const { return trafficLightSettings; }
  // The network's exam-ground apparatus (never null).
  TrainingArea* getTrainingArea() const { return trainingArea.get(); }
  void setTrainingArea(TrainingArea* area) { trainingArea = area ? area : new TrainingArea; }
  // The searches' grid is rebuilt on the next search: for callers that
  // change a segment's geometry, lanes or islands through info().
  void geometryChanged() const { dropIndex(); }
  // Lives as long as the searches' grid: expires when the network or its
  // geometry changes, so other indexes over the network know to rebuild.
  std::weak_ptr<const void> getIndexToken() const;

  // Attribute steps.
  void initTrafficLights(Kvo1MakeClass* scene);
  void initExtraLanes(Kvo1MakeClass* scene);
  void initBusLanes(Kvo1MakeClass* scene);
  void initBadSegments(Kvo1MakeClass* scene);
  void initStopStationsAndExits(Kvo1MakeClass* scene);
  void initSolidLines(Kvo1MakeClass* scene);
  void initSigns(Kvo1MakeClass* scene);
  void initZebras(Kvo1MakeClass* scene);
  void initIDN(Kvo1MakeClass* scene);
  void initTramRoutes(Kvo1MakeClass* scene);
  void initStreetNames(Kvo1MakeClass* scene);
  void initBuildings(Kvo1MakeClass* scene);

 protected:
  VornStreetManager();
  ~VornStreetManager() override;

 private:
  const StreetIndex& index() const;
  void dropIndex() const;

  std::vector<VornStreetSegment*> segments;
  std::vector<VornStreetCorner*> corners;
  std::vector<BuildingRect> buildings;
  Kvo1MakeClass* scene = nullptr;
  bool initialized = false;
  unsigned maxTramRoutes = 0;
  TrafficLightSettings trafficLightSettings;
  osg::ref_ptr<TrainingArea> trainingArea = new TrainingArea;
  // Built on the first search after the geometry changed.
  mutable std::shared_ptr<StreetIndex> index_;
};

}  // namespace zelvutils
