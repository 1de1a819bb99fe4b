#pragma once
// Where the computer cars and trams stand on the lane graph: every driver
// files its lane position here every frame and asks for the car ahead, the
// cars on an element, the junction controller of a corner and the vehicles
// standing at stops. Distances are in units along the lanes, measured
// between the positions' t values (their rear ends).
#include <osg/Referenced>
#include <osg/ref_ptr>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/BaseIntersectionController.h>

class AheadIndex;

class TrafficManager : public osg::Referenced {
 public:
  typedef std::list<osg::ref_ptr<zelvutils::RoadElementPosition>> PositionList;

  static TrafficManager* instance();
  // Replaces the process's manager (tests); null makes the next instance()
  // build a fresh one.
  static void setInstanceForTest(TrafficManager* manager);

  // Makes the controller of one crossing corner (null: none for it).
  typedef std::function<BaseIntersectionController*(zelvutils::VornStreetCorner* corner)> ControllerMaker;

  TrafficManager();
  // Replaces the library's controller maker (tests); null restores it.
  void setControllerMakerForTest(ControllerMaker maker) { controllerMaker = maker; }

  // Once per process: a controller for every crossing corner.
  void createIntersectionControllers();
  bool areControllersCreated() const { return controllersCreated; }
  // Hands the user car's street position to every controller.
  void updateIntersections();
  BaseIntersectionController* getIntersectionController(const zelvutils::VornStreetCorner* corner) const;
  // Files a controller for a corner (replacing any earlier one).
  void setIntersectionController(zelvutils::VornStreetCorner* corner, BaseIntersectionController* controller);

  void updatePosition(zelvutils::RoadElementPosition* position);
  void unregisterPosition(zelvutils::RoadElementPosition* position);
  // True when the position has entries (null once unregistered): the
  // element and the parallel element it is filed under.
  bool getFiledElements(zelvutils::RoadElementPosition* position, zelvutils::RoadElement*& element,
                        zelvutils::RoadElement*& parallel) const;
  int getCarCountOnElement(zelvutils::RoadElement* element) const;
  void getElementPositions(zelvutils::RoadElement* element, std::vector<osg::ref_ptr<zelvutils::RoadElementPosition>>& out) const;
  // The positions filed on the element, without a copy (null: none).
  const PositionList* positionsOn(zelvutils::RoadElement* element) const;
  // The id of the nearest car ahead, or -1; distance between the two t
  // values along the lanes and that car's speed.
  int findCarAhead(zelvutils::RoadElementPosition* position, double& distance, double& speed) const;
  // The same answer found by walking every element and list within range
  // (the reference for findCarAhead).
  int findCarAheadLinear(zelvutils::RoadElementPosition* position, double& distance, double& speed) const;

  void addSegmentPosition(zelvutils::RoadElementPosition* position);
  void removeSegmentPosition(zelvutils::RoadElementPosition* position);
  bool findCarOnElement(zelvutils::RoadElement* element, double& speed) const;

 protected:
  ~TrafficManager() override;

 private:
  // A position found by a search and its distance (ahead of the start, or
  // before the element's end).
  struct Hit {
    zelvutils::RoadElementPosition* position = nullptr;
    double gap = 0.0;
  };
  // The searches findCarAheadWith asks: ahead(x, t, range), back(x, d).
  struct Linear;
  struct Indexed;

  static void refile(zelvutils::RoadElementPosition* p, zelvutils::RoadElement* e,
                     std::map<zelvutils::RoadElement*, PositionList>& lists,
                     std::map<zelvutils::RoadElementPosition*, zelvutils::RoadElement*>& filed);
  template <class Searches>
  int findCarAheadWith(const Searches& s, zelvutils::RoadElementPosition* position, double& distance,
                       double& speed) const;
  // fromStart: x was entered at its beginning from the element before it.
  Hit aheadLinear(zelvutils::RoadElement* x, double t, double range, bool fromStart,
                  std::vector<zelvutils::RoadElement*>& path) const;
  Hit backLinear(zelvutils::RoadElement* x, double d, std::vector<zelvutils::RoadElement*>& path) const;

  ControllerMaker controllerMaker;
  bool controllersCreated = false;
  // Controllers by corner, and the same in a flat list for the frame's
  // walk over all of them (index into it by corner).
  std::unordered_map<const zelvutils::VornStreetCorner*, std::size_t> controllerIndex;
  std::vector<osg::ref_ptr<BaseIntersectionController>> controllers;
  std::map<zelvutils::RoadElement*, PositionList> elementPositions;
  std::map<zelvutils::RoadElementPosition*, zelvutils::RoadElement*> positionElements;
  std::map<zelvutils::RoadElement*, PositionList> parallelPositions;
  std::map<zelvutils::RoadElementPosition*, zelvutils::RoadElement*> positionParallels;
  std::map<const zelvutils::VornStreetSegment*, std::set<osg::ref_ptr<zelvutils::RoadElementPosition>>> segmentStopPositions;
  // The filed positions ordered for the car-ahead searches.
  std::unique_ptr<AheadIndex> aheadIndex;
};
