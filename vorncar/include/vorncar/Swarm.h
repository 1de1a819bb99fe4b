#pragma once
// Keeps the computer cars around the user car: spreads them at start and
// moves the ones left far behind to free places ahead, out of sight.
#include <osg/Group>
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vorncar/VornCarEntity.h>

namespace zelvutils {
class VornStreetSegment;
}

class VornBaseCompDriver;

class Swarm : public osg::Referenced {
 public:
  typedef std::vector<osg::ref_ptr<VornCarEntity>> CarList;
  // One lane of a segment in one direction; a wide street gives many.
  typedef std::pair<bool, zelvutils::VornStreetSegment*> Slot;

  // Slots in walk order, kept as one run per segment and direction: a
  // walk over a large network adds a few entries per segment, not one per
  // lane, and a draw finds its slot among the runs.
  class Slots {
   public:
    std::size_t size() const { return total; }
    bool empty() const { return total == 0; }
    Slot operator[](std::size_t k) const;
    void clear();
    void add(bool order, zelvutils::VornStreetSegment* s, int count);

    class const_iterator {
     public:
      Slot operator*() const { return Slot(list->runs[run].order, list->runs[run].segment); }
      const_iterator& operator++() {
        if (++k == list->runs[run].end) ++run;
        return *this;
      }
      bool operator!=(const const_iterator& o) const { return k != o.k; }

     private:
      friend class Slots;
      const_iterator(const Slots* l, std::size_t r, std::size_t at) : list(l), run(r), k(at) {}
      const Slots* list;
      std::size_t run, k;
    };
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, runs.size(), total); }

   private:
    struct Run {
      zelvutils::VornStreetSegment* segment;
      std::size_t end;  // slots before this run's end
      bool order;
    };
    std::vector<Run> runs;
    std::size_t total = 0;
  };

  // Slots with the segments walked into them: membership is asked for
  // every car every frame and at every junction of a walk, so each segment
  // is marked by its number.
  struct SlotList {
    Slots slots;
    std::vector<const zelvutils::VornStreetSegment*> walked;  // in walk order

    void clear();
    bool hasWalked(const zelvutils::VornStreetSegment* s) const;
    // False when s was walked already.
    bool markWalked(const zelvutils::VornStreetSegment* s);
    // The same with the segment's number known.
    bool hasWalked(const zelvutils::VornStreetSegment* s, int id) const;
    bool markWalked(const zelvutils::VornStreetSegment* s, int id);

   private:
    std::vector<unsigned> marks;  // by segment number; current when equal to epoch
    unsigned epoch = 1;
  };

  // Road lengths the walks cover behind, ahead and for new places.
  struct Radii {
    double behind, ahead, start;
  };

  static constexpr double kKeepRadius = 200.0;
  static constexpr double kPossibleKeepRadius = 800.0;
  static constexpr double kAheadCone = 0.98480775301220802;  // cos 10 degrees
  static constexpr double kAheadKeep = 400.0;                 // |dx| + |dy|
  static constexpr double kMainStreetMargin = 10.0;
  static constexpr double kFarRadius = 200.0;
  static constexpr double kStartExclusion = 15.0;
  static constexpr double kStopLineMargin = 15.0;
  static constexpr double kStartOverlap = 2.0;
  static constexpr double kReplaceOverlap = 1.0;
  static constexpr double kCoupledShare = 0.6;
  static constexpr std::size_t kFewCars = 150;
  // A tram route that offers no free place gives up after this many tries.
  static constexpr int kTramAttempts = 200;

  Swarm(const CarList& cars, const osg::Vec3f& userPosition, const osg::Quat& userRotation);

  void initialize(const osg::Vec3f& userPosition, const osg::Quat& userRotation);
  void update(const osg::Vec3f& userPosition, const osg::Quat& userRotation);

  int getInitializeCount() const { return initializations; }
  int getUpdateCount() const { return updates; }

  static Radii radiiFor(std::size_t carCount);
  Radii getRadii() const { return radiiFor(cars.size()); }
  // The slots of the last update (empty before the first one).
  const SlotList& getPossibleSlots() const { return possible; }
  const SlotList& getStartSlots() const { return start; }
  // Placement points of the last initialize or update.
  const std::vector<osg::Vec3f>& getPlacements() const { return placements; }

 protected:
  ~Swarm() override;

  // Fills the possible and the start slots around S for direction o,
  // reusing the last ones while S, o and the radii stay the same.
  void getPossibleAndStartSegments(zelvutils::VornStreetSegment* s, bool o, const Radii& radii);
  // Slots of the segments reached from S in direction o within the radius
  // of road; answers the road length covered. Ends where a walk comes back
  // to a segment it already walked (rings, loops of zero-length pieces).
  double getAllStreetSegments(zelvutils::VornStreetSegment* s, bool o, SlotList& list, double radius);
  // The same walk, without slots for segments closed to computer cars and
  // for a first segment that is a dead end.
  double getEndingStreetSegments(zelvutils::VornStreetSegment* s, bool o, SlotList& list, double radius);
  // True when no initialised car stands on (S, o, lane) within the
  // car lengths plus the margin of the distance; a car crossing a junction
  // or a joint counts on the lanes on both sides.
  bool checkCarIntersection(const zelvutils::VornStreetSegment* s, bool o, int lane, double distance, double length,
                            double margin) const;
  // The same answer from a scan of every car (kept to check the index).
  bool checkCarIntersectionScan(const zelvutils::VornStreetSegment* s, bool o, int lane, double distance,
                                double length, double margin) const;
  // Puts a tram on S, or on a random segment of its route without S;
  // false when it stays parked.
  bool placeTramway(VornCarEntity* tram, zelvutils::VornStreetSegment* s);
  void showCarPositions();
  void showPossibleSegments();

  // The car's driver when it is a computer driver, else null.
  static VornBaseCompDriver* compDriverOf(const VornCarEntity* car);
  // The car's computer driver when the car takes part in the swarm.
  static VornBaseCompDriver* takingPart(const VornCarEntity* car);
  static bool isTram(const VornCarEntity* car);
  // Re-files the car by the segment it stands on after its driver moved or
  // parked.
  void refile(std::size_t index);
  void rebuildIndex();

  CarList cars;
  osg::ref_ptr<osg::Group> debugGroup;
  int initializations = 0;
  int updates = 0;

 private:
  struct LaneKey {
    const zelvutils::VornStreetSegment* segment;
    bool order;
    int lane;
    bool operator==(const LaneKey& o) const {
      return segment == o.segment && order == o.order && lane == o.lane;
    }
  };
  // A lane draw and the distance along the segment for one placement.
  struct Draw {
    int lane;
    double distance;
  };

  // The street network as the frame's walks read it, made at the first
  // walk: segments and corners in flat arrays, so that a walk over
  // thousands of segments reads a few cache lines per segment instead of
  // their objects. The network does not change during a run.
  struct RoadTable {
    static constexpr std::uint32_t kNone = 0xffffffffu;
    struct Seg {
      zelvutils::VornStreetSegment* segment;
      double length;
      std::uint32_t endCorner[2];  // in direction true, false
      int id;
      int slots[2];  // lanes giving slots in direction true, false
      bool slotOrder[2];
      bool closed, deadEnd;
    };
    struct End {
      std::uint32_t segment;
      bool outOrder;
    };
    std::vector<Seg> segs;
    std::vector<std::uint32_t> cornerBegin;  // corner c's ends: [c], [c + 1]
    std::vector<End> ends;
    std::unordered_map<const zelvutils::VornStreetSegment*, std::uint32_t> number;
    // The network it was made from.
    const void* source = nullptr;
    std::size_t sourceSize = 0;
    bool usable = false;

    void build(const std::vector<zelvutils::VornStreetSegment*>& segments);
  };
  // The table's number of s, kNone when the table does not hold it.
  std::uint32_t tableNumber(const zelvutils::VornStreetSegment* s);
  RoadTable roads;
  // Lane (and the one-way shift) for a car of the type on S.
  static int drawLane(const zelvutils::VornStreetSegment* s, bool o, int carType, bool& ok);
  // Free length between the stop-line zones and the offset it starts at.
  static double freeLength(const zelvutils::VornStreetSegment* s, bool o, double margin, double& offset);
  static osg::Vec3f placementPoint(const zelvutils::VornStreetSegment* s, bool o, int lane, double distance);
  // Fits a drawn centre distance to the lane the car is put on: a car whose
  // centre lies on the lane's first element but whose rear would stand
  // before it, or whose front would stand past its end, moves along to the
  // nearest place where it stands whole on the lane. False (no place) where
  // the lane has no element under the centre or one shorter than the car.
  // centre: where the driver will put the car's centre.
  static bool fitOnLane(const zelvutils::VornStreetSegment* s, bool o, int lane, double length, double& distance,
                        osg::Vec3f& centre);
  void place(std::size_t index, zelvutils::VornStreetSegment* s, bool o, int lane, double distance);
  bool replace(std::size_t index, const zelvutils::VornStreetSegment* s, bool o, double userDistance,
               const osg::Vec3f& userPosition, const osg::Vec3f& heading);
  // placeTramway, taking only a point the test accepts (none: any).
  bool placeTramwayWhere(VornCarEntity* tram, zelvutils::VornStreetSegment* given,
                         const std::function<bool(const osg::Vec3f&)>& accept);

  SlotList possible, start;
  zelvutils::VornStreetSegment* slotsSegment = nullptr;
  bool slotsOrder = true;
  Radii slotsRadii{0.0, 0.0, 0.0};
  bool slotsValid = false;

  // The lanes an initialised car counts on: its own; while it crosses a
  // junction, the lane it comes out on; near a joint of two segments, the
  // lane on the other side, which its body may reach. A car put there must
  // not land on it. A car changing lanes holds the lane it moves into too.
  // Answers how many.
  static constexpr int kMaxLanesPerCar = 5;
  static int lanesOf(const VornCarEntity* car, LaneKey keys[kMaxLanesPerCar]);

  // Initialised cars by the segment they stand on, as indices into the
  // list. A car's lanes lie on its own segment or on one sharing a corner
  // with it, so an overlap test works out the lanes of the cars filed
  // there only: filing a car costs no more than reading its segment, and
  // cars far from every test are never asked.
  std::vector<std::size_t>& bucketOf(const zelvutils::VornStreetSegment* s);
  const std::vector<std::size_t>* filedOn(const zelvutils::VornStreetSegment* s) const;
  std::vector<std::vector<std::size_t>> bySegment;  // by segment number
  std::vector<std::size_t> unnumbered;                // cars on segments without one
  std::vector<const zelvutils::VornStreetSegment*> standsOn;  // by car
  mutable std::vector<const std::vector<std::size_t>*> asked;
  // The lanes the cars hold on the segment tested last, with the car
  // holding each: the draws of a frame often fall on one street. Void
  // whenever a car is filed.
  mutable const zelvutils::VornStreetSegment* heldOn = nullptr;
  mutable std::vector<std::pair<LaneKey, std::size_t>> held;

  std::vector<osg::Vec3f> placements;
  bool debugGroupAdded = false;
};
