/*
 * Keeps the data of one straight street piece in a plain SegmentInfo record and answers questions
 * about it by direction. Callers pass a direction flag, and the accessors turn it into a choice of
 * begin or end point, an index into a pair, or a distance mirrored against the length, so one
 * piece of driving code serves both ways. The record is filled in stages: the constructor receives
 * the basic geometry and lane data, and later set-up code writes the rest through info() or the
 * set-up methods. Flags and lists that are not constructor parameters default to false or empty.
 */
#pragma once
// One straight piece of street between two corners: its geometry, lanes,
// central strip, signs, arrows, crossings, islands, stops, routes,
// speed-limit zones and solid lines, and the point and sign questions the
// traffic, the rule checks and the pedestrians ask about it.
//
// A direction flag ("order") addresses every per-direction value: true runs
// from the begin point to the end point. Lateral offsets are positive to
// the left of travel; traffic keeps to the right.
#include <osg/Vec2f>

#include <string>
#include <vector>

#include <roadnet/VornStreetRecords.h>

struct zebout;  // crossing record of the scene's crossing file (260 bytes)

namespace zelvutils {

class VornStreetCorner;

// The enum has a fixed underlying type and no named values, so an int can be cast to it and back
// without changing. A switch over it has to use plain numbers.
enum DemarcationType : int {};
enum DemarcationBorderType : int { BorderNone = 0, BorderB = 1, BorderS = 2 };
enum StaticCarsSegmentType : int {};
// 1 for stops of record types 1 and 2, 0 for types 3 and 4; -1 no stop.
enum StopStationType : int {};

// Zones are kept in one list per direction, so the same stretch of street can have different
// limits for the two ways of travel.
struct SpeedLimitZone {
  double from, to, limit;
};

// Indices of the per-direction pairs below: [0] direction true, [1] false
// (staticCarsType is the other way round, as it is declared).
struct SegmentInfo {
  // Fields below without a default, such as length, length2, endStopline and the two obstacle
  // begins, hold no defined value until the constructor or a later step sets them. A new field
  // needs either a default or a place here.
  SegmentInfo(int id, int lanes, int demarcationType, double demarcationHalfWidth,
              int demarcationBorderType, float x1, float y1, float x2, float y2, double laneWidth,
              bool doNotSpawnStaticCarsHere, bool isOneWay, bool doNotSpawnCompCarsHere,
              bool isMagistralStreet, bool isCircus);

  // Stored for direction true only. Code that handles both directions should go through
  // getBeginPoint and getEndPoint, which swap the two for direction false.
  osg::Vec2f beginPoint, endPoint;
  // A null corner is a valid state and marks a dead end, so test isDeadEnd() or the pointer itself
  // before following it.
  VornStreetCorner* beginCorner = nullptr;
  VornStreetCorner* endCorner = nullptr;
  zebout* beginZebout = nullptr;
  zebout* endZebout = nullptr;
  int lanes;
  double laneWidth;
  int id;
  double reserved15 = 15.0;
  bool doNotSpawnStaticCarsHere;
  bool doNotSpawnCompCarsHere;
  bool isOneWay;
  // False is both the default and a real direction, so this field alone cannot tell whether the
  // direction has been settled; isOneWayInit is the separate flag for that.
  bool oneWayOrder = false;
  bool isOneWayInit = false;
  bool isCircus;
  bool isCircusInit = false;
  std::vector<int> routes;
  std::vector<int> tramRoutes;
  bool isMagistralStreet;
  double demarcationHalfWidth;
  DemarcationType demarcationType;
  DemarcationBorderType demarcationBorderType;
  StaticCarsSegmentType staticCarsType[2] = {StaticCarsSegmentType(0), StaticCarsSegmentType(0)};
  std::vector<VornStreetSign*> signs;
  bool hasSuspendedSigns = false;
  std::vector<StreetZebra*> zebras;
  std::vector<double> idn[2];
  std::string name;
  osg::Vec2f dir[2];
  osg::Vec2f norm[2];
  // Both stop lines are distances from the begin point in direction true. The accessors convert
  // them for the other direction, so nothing mirrored may be stored here.
  double beginStopline = 0;
  double endStopline;
  bool rightObstacles = false;
  double rightObstaclesBegin, rightObstaclesEnd = 0, rightObstaclesWidth = 0;
  bool leftObstacles = false;
  double leftObstaclesBegin, leftObstaclesEnd = 0, leftObstaclesWidth = 0;
  std::vector<VornStreetArrow*> arrows[2];
  bool hasArrows = false;
  // The start value -1 is no possible distance along the segment, which keeps an unset end apart
  // from a real one at 0.
  double streetEnd[2] = {-1, -1};
  double streetEndArc[2] = {-1, -1};
  double length;
  double length2;
  std::vector<osg::Vec2f> lineStarts, lineEnds;
  std::vector<bool> lineFlags;
  std::vector<osg::Vec2f> lineStartsStreet, lineEndsStreet;
  bool hasFullLengthSolidLines = false;
  // Added to lanes for one direction only, so the two sides of the street can differ in lane count
  // and width.
  int extraLanesNum[2] = {0, 0};
  bool extraLaneEntry[2] = {false, false};
  bool extraLaneExit[2] = {false, false};
  bool leftLane[2] = {false, false};
  bool leftLaneEntry[2] = {false, false};
  bool leftLaneExit[2] = {false, false};
  bool square[2] = {false, false};
  bool rightGreenArrow[2] = {false, false};
  bool leftGreenArrow[2] = {false, false};
  bool rightRedArrow[2] = {false, false};
  bool leftRedArrow[2] = {false, false};
  bool island[2] = {false, false};
  std::vector<osg::Vec2f> islandCoords[2];
  osg::Vec2f islandSignCoords[2];
  // Check this flag before using stopStationT, whose default of 0 is also a possible distance. The
  // same holds for hasExit and exitT.
  bool hasStopStation[2] = {false, false};
  StopStationType stopStationType = StopStationType(-1);
  double stopStationT[2] = {0, 0};
  bool isBusPocket = false;
  bool hasExit[2] = {false, false};
  double exitT[2] = {0, 0};
  bool hasBusLane = false;
  bool isBadSegment = false;
  std::vector<SpeedLimitZone> speedLimits[2];
};

// Signs, arrows and crossings hang on the record as raw pointers, and no destructor is declared
// here, so destroying a segment does not delete them. Copying a segment copies the pointers, and
// both copies then refer to the same objects.
class VornStreetSegment {
 public:
  static const int centerLane;  // 100: a point on the central strip

  // The record is copied in, so later changes to the caller's SegmentInfo do not reach the
  // segment; use info() for those.
  explicit VornStreetSegment(const SegmentInfo& info) : info_(info) {}

  // Writable access for the set-up steps. The street manager keeps a search grid over the
  // segments, so whoever changes geometry, lanes or islands through this reference must call
  // VornStreetManager::geometryChanged() afterwards, or searches go on using the old grid.
  SegmentInfo& info() { return info_; }
  const SegmentInfo& info() const { return info_; }

  int getId() const { return info_.id; }
  const std::string& getName() const { return info_.name; }
  double getLength() const { return info_.length; }
  double getLength2() const { return info_.length2; }
  double getLaneWidth() const { return info_.laneWidth; }
  double getDemarcationHalfWidth() const { return info_.demarcationHalfWidth; }
  DemarcationType demarcationType() const { return info_.demarcationType; }
  DemarcationBorderType demarcationBorderType() const { return info_.demarcationBorderType; }
  int getLanes() const { return info_.lanes; }

  osg::Vec2f getBeginPoint(bool o) const { return o ? info_.beginPoint : info_.endPoint; }
  osg::Vec2f getEndPoint(bool o) const { return o ? info_.endPoint : info_.beginPoint; }
  // Returns a reference into the record, valid as long as the segment lives. The pair is indexed
  // with 0 for direction true, the opposite of a plain bool to int conversion.
  const osg::Vec2f& getDir(bool o) const { return info_.dir[o ? 0 : 1]; }
  const osg::Vec2f& getNorm(bool o) const { return info_.norm[o ? 0 : 1]; }
  VornStreetCorner* getBeginCorner(bool o) const { return o ? info_.beginCorner : info_.endCorner; }
  VornStreetCorner* getEndCorner(bool o) const { return o ? info_.endCorner : info_.beginCorner; }
  zebout* getBeginZebout(bool o) const { return o ? info_.beginZebout : info_.endZebout; }
  zebout* getEndZebout(bool o) const { return o ? info_.endZebout : info_.beginZebout; }
  bool isDeadEnd() const { return !info_.beginCorner || !info_.endCorner; }
  // For direction false the far stop line becomes the near one, measured from the other end. With
  // length 200, beginStopline 10 and endStopline 185, direction true gives 10 and direction false
  // gives 200 - 185 = 15.
  double getBeginStopline(bool o) const { return o ? info_.beginStopline : info_.length - info_.endStopline; }
  double getEndStopline(bool o) const { return o ? info_.endStopline : info_.length - info_.beginStopline; }

  // Direction true reads the right obstacles and direction false the left ones. Unlike the stop
  // lines, the begin and end distances are returned as stored, without mirroring against the
  // length.
  bool isObstacles(bool o) const { return o ? info_.rightObstacles : info_.leftObstacles; }
  double getBeginObstacles(bool o) const { return o ? info_.rightObstaclesBegin : info_.leftObstaclesBegin; }
  double getEndObstacles(bool o) const { return o ? info_.rightObstaclesEnd : info_.leftObstaclesEnd; }
  double getWidthObstacles(bool o) const { return o ? info_.rightObstaclesWidth : info_.leftObstaclesWidth; }
  void setBeginRightObstacles(double d) { info_.rightObstaclesBegin = d; }
  void setEndRightObstacles(double d) { info_.rightObstaclesEnd = d; }
  void setBeginLeftObstacles(double d) { info_.leftObstaclesBegin = d; }
  void setEndLeftObstacles(double d) { info_.leftObstaclesEnd = d; }
  void setObstacles(bool o, bool on) { (o ? info_.rightObstacles : info_.leftObstacles) = on; }
  void setWidthObstacles(bool o, double w) { (o ? info_.rightObstaclesWidth : info_.leftObstaclesWidth) = w; }
  // This pair is indexed with 1 for direction true, opposite to the others. getStaticCarsType
  // reads it the same way, so the two must be changed together, and direct access to the array has
  // to follow suit.
  void setStaticCarsType(bool o, StaticCarsSegmentType t) { info_.staticCarsType[o ? 1 : 0] = t; }

  int getExtraLanesNum(bool o) const { return info_.extraLanesNum[o ? 0 : 1]; }
  int getTotalLanes(bool o) const { return info_.lanes + getExtraLanesNum(o); }
  // The left lane is counted here only, not in getTotalLanes. With 2 lanes, 1 extra lane and a
  // left lane, getTotalLanes gives 3 and this gives 4.
  int getTotalLanesWithLeft(bool o) const { return getTotalLanes(o) + (hasLeftLane(o) ? 1 : 0); }
  // Width of one side of the street from its axis: the lanes of that direction plus half the
  // central strip. With 2 lanes, 1 extra lane, a lane width of 3.5 and a strip half width of 1, it
  // is 3 * 3.5 + 1 = 11.5. The left lane adds nothing, and the result can differ between the
  // directions.
  double segHalfWidth(bool o) const {
    return getTotalLanes(o) * info_.laneWidth + info_.demarcationHalfWidth;
  }
  // Lane numbers start at 0 and the rightmost lane has the highest one, so an extra lane shifts
  // this number: 2 lanes give 1, and one extra lane makes it 2.
  int getRightLaneNumber(bool o) const { return getTotalLanes(o) - 1; }
  int getLeftLaneNumber(bool o) const;

  bool hasExtraLaneEntry(bool o) const { return info_.extraLaneEntry[o ? 0 : 1]; }
  bool hasExtraLaneExit(bool o) const { return info_.extraLaneExit[o ? 0 : 1]; }
  bool hasLeftLane(bool o) const { return info_.leftLane[o ? 0 : 1]; }
  bool hasLeftLaneEntry(bool o) const { return info_.leftLaneEntry[o ? 0 : 1]; }
  bool hasLeftLaneExit(bool o) const { return info_.leftLaneExit[o ? 0 : 1]; }
  bool hasSquare(bool o) const { return info_.square[o ? 0 : 1]; }
  bool hasRightGreenArrow(bool o) const { return info_.rightGreenArrow[o ? 0 : 1]; }
  bool hasLeftGreenArrow(bool o) const { return info_.leftGreenArrow[o ? 0 : 1]; }
  bool hasRightRedArrow(bool o) const { return info_.rightRedArrow[o ? 0 : 1]; }
  bool hasLeftRedArrow(bool o) const { return info_.leftRedArrow[o ? 0 : 1]; }
  bool hasIsland(bool o) const { return info_.island[o ? 0 : 1]; }
  const std::vector<osg::Vec2f>& getIslandCoords(bool o) const { return info_.islandCoords[o ? 0 : 1]; }
  osg::Vec2f getIslandSignCoords(bool o) const { return info_.islandSignCoords[o ? 0 : 1]; }

  bool hasArrows() const { return info_.hasArrows; }
  const std::vector<VornStreetArrow*>& getArrows(bool o) const { return info_.arrows[o ? 0 : 1]; }
  // Speaks for the segment as a whole; the overload with a direction and a lane asks the narrower
  // question. hasArrows() and its overload differ in the same way.
  bool hasSuspendedSigns() const { return info_.hasSuspendedSigns; }
  const std::vector<VornStreetSign*>& getSigns() const { return info_.signs; }
  const std::vector<StreetZebra*>& getZebras() const { return info_.zebras; }
  const std::vector<double>& getIDN(bool o) const { return info_.idn[o ? 0 : 1]; }
  const std::vector<int>& getRoutes() const { return info_.routes; }
  int getNumTramRoutes() const { return static_cast<int>(info_.tramRoutes.size()); }
  const std::vector<int>& getTramRoutes() const { return info_.tramRoutes; }
  bool hasRoute(int r) const;
  bool hasTramRoute(int r) const;

  bool hasStopStation(bool o) const { return info_.hasStopStation[o ? 0 : 1]; }
  double getStopStationT(bool o) const { return info_.stopStationT[o ? 0 : 1]; }
  StopStationType getStopStationType() const { return info_.stopStationType; }
  bool isBusPocket() const { return info_.isBusPocket; }
  bool hasExit(bool o) const { return info_.hasExit[o ? 0 : 1]; }
  double getExitT(bool o) const { return info_.exitT[o ? 0 : 1]; }
  bool hasBusLane() const { return info_.hasBusLane; }
  bool isBadSegment() const { return info_.isBadSegment; }

  bool isOneWay() const { return info_.isOneWay; }
  bool getOneWayOrder() const { return info_.oneWayOrder; }
  bool isOneWayInit() const { return info_.isOneWayInit; }
  bool isCircus() const { return info_.isCircus; }
  bool isCircusInit() const { return info_.isCircusInit; }
  bool isMagistralStreet() const { return info_.isMagistralStreet; }
  bool doNotSpawnCompCarsHere() const { return info_.doNotSpawnCompCarsHere; }
  bool doNotSpawnStaticCarsHere() const { return info_.doNotSpawnStaticCarsHere; }
  StaticCarsSegmentType getStaticCarsType(bool o) const { return info_.staticCarsType[o ? 1 : 0]; }

  bool hasFullLengthSolidLines() const { return info_.hasFullLengthSolidLines; }
  const std::vector<osg::Vec2f>& getLineStartInStreetCoord() const { return info_.lineStartsStreet; }
  const std::vector<osg::Vec2f>& getLineEndInStreetCoord() const { return info_.lineEndsStreet; }
  const std::vector<osg::Vec2f>& getLineStarts() const { return info_.lineStarts; }
  const std::vector<osg::Vec2f>& getLineEnds() const { return info_.lineEnds; }

  double getStreetEnd(bool o) const;
  double getStreetEndArc(bool o) const;
  // The street's begin in one direction is its end in the other, seen from the opposite point.
  // With length 120 and getStreetEnd(false) equal to 112, getStreetBegin(true) is 8.
  double getStreetBegin(bool o) const { return info_.length - getStreetEnd(!o); }
  double getStreetBeginArc(bool o) const { return info_.length - getStreetEndArc(!o); }

  // ---- geometry ----
  double getDistance(osg::Vec2f p, bool o) const;
  double getDeviation(osg::Vec2f p, bool o) const;
  osg::Vec2f convertToStreetCoord(osg::Vec2f p, bool o) const;
  // Street coordinates depend on the direction, so converting back needs the same flag that was
  // given to convertToStreetCoord.
  osg::Vec2f convertFromStreetCoord(osg::Vec2f q, bool o) const;
  bool computeLaneAndOrder(osg::Vec2f p, bool& order, int& lane) const;
  bool checkPointSimple(osg::Vec2f p) const;
  bool checkPoint(osg::Vec2f p, bool o, int side) const;
  bool checkPoint(osg::Vec2f p, bool o, int side, const VornStreetSegment* next) const;
  bool checkPointOnCorner(osg::Vec2f p, bool o, int side) const;
  bool checkPointOnCorner(osg::Vec2f p, bool o, int side, const VornStreetSegment* next) const;
  bool checkPointEverywhere(osg::Vec2f p, bool o, int side) const;
  double getDistanceToCross(bool o, osg::Vec2f p) const;
  double getDistanceToCross(bool o, osg::Vec2f p, const VornStreetSegment* next) const;
  double getDistanceToStopline(bool o, osg::Vec2f p) const;

  // ---- signs ----
  VornStreetSign* getNearestSign(osg::Vec2f p, bool o) const;
  VornStreetSign* getNearestTempSign(osg::Vec2f p, bool o) const;
  VornStreetSign* findSign(osg::Vec2f p, bool o, char group, char number) const;
  VornStreetSign* findSign(bool o, char group, char number) const;
  VornStreetSign* findSuspendedSign(osg::Vec2f p, bool o, char group, char number, int lane) const;
  bool hasSuspendedSigns(bool o, int lane) const;
  bool hasArrows(bool o, char type) const;
  bool isMainSegment(bool o) const;
  StreetZebra* getBeginZebra(bool o) const;
  // The crossing at the end of one direction is the one at the beginning of the other, so a single
  // search serves both.
  StreetZebra* getEndZebra(bool o) const { return getBeginZebra(!o); }
  double getSpeedLimit(double along, bool o) const;
  const std::vector<SpeedLimitZone>& getSpeedLimits(bool o) const { return info_.speedLimits[o ? 0 : 1]; }
  double checkGazons(osg::Vec2f p, osg::Vec2f& normal) const;
  double checkIsland(osg::Vec2f p, osg::Vec2f& normal) const;

  // ---- set-up steps ----
  void computeStreetEnd(bool o);
  void initOneWayStreet(VornStreetSegment* previous);
  void initCircus();
  void initSpeedLimit();

 private:
  VornStreetSign* nearestAhead(osg::Vec2f p, bool o, int which, char group, char number) const;
  bool kerbLineTest(double x, double y, const osg::Vec2f poly[4], double c, bool o, double& depth,
                    osg::Vec2f& normal) const;

  SegmentInfo info_;
};

}  // namespace zelvutils
