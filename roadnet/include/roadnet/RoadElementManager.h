#pragma once
// The lane graph of the running scene: one line element per lane and
// direction of every street segment, arcs around bends, the turns through
// junctions that the lane arrows and direction signs allow, and a separate
// graph of tram tracks along the tram routes. Built once, after the street
// network and its attributes are complete; it does not follow later
// changes of the network.
//
// Lookups by segment, direction and lane go through an index that answers
// exactly as a scan over the elements in creation order would (the first
// element built for the key wins), so the build stays linear.
#include <osg/Referenced>
#include <osg/ref_ptr>

#include <cstddef>
#include <memory>
#include <vector>

#include <roadnet/LaneChains.h>
#include <roadnet/RoadElement.h>

namespace zelvutils {

class VornStreetSegment;

class RoadElementManager : public osg::Referenced {
 public:
  static RoadElementManager* instance();

  RoadElementManager(const RoadElementManager& other);
  RoadElementManager& operator=(const RoadElementManager& other);

  // Builds the graph from VornStreetManager::instance() unless built.
  void init();
  bool isInitialized() const { return initialized; }
  const std::vector<osg::ref_ptr<RoadElement>>& getElements() const { return elements; }
  const std::vector<osg::ref_ptr<RoadElement>>& getTramElements() const { return tramElements; }
  // The links of the car and tram elements as plain indices (the car
  // elements first), made when first asked for; null until the graph is
  // built.
  const std::shared_ptr<const LaneChains>& getChains() const;

  // The first element built for (segment, order, lane) that is no junction
  // element and is a line (line true) or an arc (line false); lane 100
  // looks among the tram elements. Null when there is none.
  RoadElement* findElement(const VornStreetSegment* segment, bool order, int lane, bool line) const;

 protected:
  RoadElementManager();
  ~RoadElementManager() override;

  struct TramPlaces;
  void initElements(TramPlaces& trams);
  void initTramElements(const TramPlaces& trams);
  void initIntersection(const VornStreetSegment* inSegment, bool inOrder, int inLane,
                        const VornStreetSegment* outSegment, bool outOrder, int outLane,
                        TurnType turnType);
  void initTramIntersection(const VornStreetSegment* inSegment, bool inOrder,
                            const VornStreetSegment* outSegment, bool outOrder, TurnType turnType);

 private:
  class Index;

  // Centre line of lane L: -(L + 0.5) * laneWidth - demarcationHalfWidth.
  static double laneOffset(const VornStreetSegment* s, int lane);
  void addElement(RoadElement* e);
  void addTramElement(RoadElement* e);
  // Links the lane just built through the bends at both of its ends; the
  // bend arcs go to the tram list when tram is set.
  void linkBends(LineRoadElement* line, const VornStreetSegment* segment, bool order, double d, int lane,
                 bool tram);
  // One junction turn from `in` to `out` into the car or the tram list.
  void buildTurn(const VornStreetSegment* inSegment, bool inOrder, double dIn, int inLane,
                 const VornStreetSegment* outSegment, bool outOrder, double dOut, int outLane,
                 TurnType turnType, bool tram);
  bool turnForbidden(const VornStreetSegment* s, bool h, int lane, TurnType turn, bool targetCircus) const;

  bool initialized = false;
  std::vector<osg::ref_ptr<RoadElement>> elements;
  std::vector<osg::ref_ptr<RoadElement>> tramElements;
  std::shared_ptr<Index> index_;
  mutable std::shared_ptr<const LaneChains> chains_;
};

}  // namespace zelvutils
