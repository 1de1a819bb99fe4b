#pragma once
// Pieces of the lane graph on which computer cars and trams move: a
// straight piece along one lane of a street segment, or a circular piece
// that carries a lane around a bend or through a turn at a junction.
//
// The parameter t is the distance from the element's start in scene units,
// not a fraction. A lateral offset d is positive to the left of travel.
// Elements hold their neighbours by weak links only: the lane graph owns
// them, and a link to a destroyed element reads as null.
#include <osg/Referenced>
#include <osg/Vec3f>

#include <cstdint>

#include <roadnet/VornStreetCorner.h>

namespace zelvutils {

class VornStreetSegment;
class LineRoadElement;
class ArcRoadElement;

class RoadElement : public osg::Referenced {
 public:
  RoadElement();
  RoadElement(const VornStreetSegment* segment, bool order, double d, int lane, bool isIntersection,
              TurnType turnType);
  RoadElement(const RoadElement& other);
  RoadElement& operator=(const RoadElement& other);

  int id() const { return id_; }
  const VornStreetSegment* segment() const { return segment_; }
  bool order() const { return order_; }
  double d() const { return d_; }
  int lane() const { return lane_; }
  bool isIntersection() const { return isIntersection_; }
  TurnType intersectionTurnType() const { return intersectionTurnType_; }
  const osg::Vec3f& startPoint() const { return startPoint_; }
  const osg::Vec3f& endPoint() const { return endPoint_; }

  unsigned nextSize() const { return next_.size(); }
  unsigned prevSize() const { return prev_.size(); }
  // The i-th link (i below the size); null once the element is gone.
  RoadElement* next(unsigned i) const { return next_.get(i); }
  RoadElement* prev(unsigned i) const { return prev_.get(i); }
  bool isDeadEnd() const { return next_.size() == 0; }
  // The segment's end corner in this direction is a junction.
  bool hasConnection() const;

  virtual double getLength() const = 0;
  virtual osg::Vec3f getDir(double t) const = 0;
  virtual osg::Vec3f getNorm(double t) const = 0;
  virtual osg::Vec3f getXYPosition(double t, double d) const = 0;
  virtual double getT(const osg::Vec3f& p) const = 0;
  virtual double getD(const osg::Vec3f& p) const = 0;
  virtual LineRoadElement* toLine() { return nullptr; }
  virtual ArcRoadElement* toArc() { return nullptr; }
  virtual void addNextConnection(ArcRoadElement* a) = 0;
  virtual void addNextConnection(LineRoadElement* l) = 0;
  virtual void addPrevConnection(ArcRoadElement* a) = 0;
  virtual void addPrevConnection(LineRoadElement* l) = 0;

  // Serial of the next element; never reset during a run.
  static int _count;

  // The element's number in the index of the lane graph that built it
  // (LaneChains), which checks it; none until then.
  std::uint32_t chainIndex() const { return chainIndex_; }
  void setChainIndex(std::uint32_t i) { chainIndex_ = i; }

 protected:
  ~RoadElement() override;

  void appendNext(RoadElement* e) { link(next_, e); }
  void appendPrev(RoadElement* e) { link(prev_, e); }

  int id_;
  const VornStreetSegment* segment_;
  bool order_;
  double d_;
  int lane_;
  bool isIntersection_;
  TurnType intersectionTurnType_;
  osg::Vec3f startPoint_;
  osg::Vec3f endPoint_;
  std::uint32_t chainIndex_ = 0xffffffffu;

 private:
  // A link to an element; the links to one element form a chain that
  // starts at the element, which clears them when it goes. Links are made
  // and dropped on one thread, as the graph is built and torn down.
  struct Link {
    RoadElement* target;
    Link* nextToTarget;
  };
  // An element's links in the order made. A lane has at most three turns
  // at a junction, and a junction lane three lanes feeding it, so three
  // stand in the element; more go to the heap. The graph's build thus
  // allocates per element, not per link.
  class Links {
   public:
    Links() : inline_{} {}
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;
    ~Links() {
      if (capacity_ != kInline) delete[] heap_;
    }
    unsigned size() const { return size_; }
    RoadElement* get(unsigned i) const { return data()[i].target; }
    Link* data() { return capacity_ == kInline ? inline_ : heap_; }
    const Link* data() const { return capacity_ == kInline ? inline_ : heap_; }
    // Room for one more at the end (links moved to the heap are rechained).
    Link& append();
    void clear() { size_ = 0; }

   private:
    static constexpr std::uint32_t kInline = 3;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = kInline;
    union {
      Link inline_[kInline];
      Link* heap_;
    };
  };

  static void link(Links& list, RoadElement* target);
  static void unlink(Links& list);
  // The chain slot that points at l (l is in its target's chain).
  static Link** chainSlot(const Link* l);

  Link* incoming_ = nullptr;  // the chain of links to this element
  Links next_;
  Links prev_;
};

class LineRoadElement : public RoadElement {
 public:
  // Along the lane at offset d, from the segment's street begin shortened
  // by startIndent to its street end shortened by endIndent.
  LineRoadElement(const VornStreetSegment* segment, bool order, double d, int lane, bool isIntersection,
                  TurnType turnType, double startIndent, double endIndent);
  LineRoadElement(const VornStreetSegment* segment, bool order, double d, int lane, bool isIntersection,
                  TurnType turnType, const osg::Vec3f& start, const osg::Vec3f& end);
  LineRoadElement(const LineRoadElement& other) = default;
  LineRoadElement& operator=(const LineRoadElement& other) = default;

  bool hasIndent() const { return hasIndent_; }
  bool hasObstacles() const { return hasObstacles_; }
  double startObstacles() const { return startObstacles_; }
  double endObstacles() const { return endObstacles_; }

  // Recomputes length, direction and normal from the two end points.
  void update();
  // Swerve around, or mark as blocked, the stretch where cars are parked
  // on the rightmost lane.
  void initStaticCarsIndent();

  double getLength() const override { return length_; }
  osg::Vec3f getDir(double) const override { return dir_; }
  osg::Vec3f getNorm(double) const override { return norm_; }
  osg::Vec3f getXYPosition(double t, double d) const override;
  double getT(const osg::Vec3f& p) const override;
  double getD(const osg::Vec3f& p) const override;
  LineRoadElement* toLine() override { return this; }
  void addNextConnection(ArcRoadElement* a) override;
  void addNextConnection(LineRoadElement* l) override;
  void addPrevConnection(ArcRoadElement* a) override;
  void addPrevConnection(LineRoadElement* l) override;

 protected:
  ~LineRoadElement() override = default;

 private:
  void clearIndent();
  double swerve(double t) const;

  double length_ = 0;
  osg::Vec3f dir_;
  osg::Vec3f norm_;
  bool hasIndent_ = false;
  double indentStart_ = 0, indentFullStart_ = 0, indentFullEnd_ = 0, indentEnd_ = 0;
  double indentWidth_ = 0;
  bool hasObstacles_ = false;
  double startObstacles_ = 0, endObstacles_ = 0;
};

class ArcRoadElement : public RoadElement {
 public:
  // The turn of the end corner of segment1 (direction order1) from lane
  // offset d1 into segment2 at offset d2; the corner's tram arc when isTram.
  ArcRoadElement(const VornStreetSegment* segment1, bool order1, double d1, int lane1,
                 const VornStreetSegment* segment2, bool order2, double d2, int lane2,
                 bool isIntersection, TurnType turnType, bool isTram);
  ArcRoadElement(const ArcRoadElement& other) = default;
  ArcRoadElement& operator=(const ArcRoadElement& other) = default;

  SegmentConnectionArc& getArc() { return arc_; }
  const SegmentConnectionArc& getArc() const { return arc_; }
  bool isValidArc() const { return arc_.valid; }
  double getRadius() const { return arc_.radius; }
  double getAngle() const { return arc_.length / arc_.radius; }

  double getLength() const override { return arc_.length; }
  osg::Vec3f getDir(double t) const override;
  osg::Vec3f getNorm(double t) const override;
  osg::Vec3f getXYPosition(double t, double d) const override;
  double getT(const osg::Vec3f& p) const override;
  double getD(const osg::Vec3f& p) const override;
  ArcRoadElement* toArc() override { return this; }
  void addNextConnection(ArcRoadElement* a) override;
  void addNextConnection(LineRoadElement* l) override;
  void addPrevConnection(ArcRoadElement* a) override;
  void addPrevConnection(LineRoadElement* l) override;

 protected:
  // For elements whose arc does not come from a corner.
  ArcRoadElement(const VornStreetSegment* segment, bool order, double d, int lane, bool isIntersection,
                 TurnType turnType, const SegmentConnectionArc& arc);
  ~ArcRoadElement() override = default;

 private:
  // Takes the record, lets the angle run with the turning sense and sets
  // the length and end points.
  void setArc(const SegmentConnectionArc& arc);
  double sense() const { return arc_.counterClockwise ? -1.0 : 1.0; }

  SegmentConnectionArc arc_;
};

}  // namespace zelvutils
