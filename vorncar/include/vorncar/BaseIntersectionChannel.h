#pragma once
// One way through a junction: the cars of one approach lane that enter one
// first junction element (the channel's key), split into those still before
// the stop line and those already past it, and the channels whose traffic
// this one gives way to. The user car never registers; its street position
// marks the channels of its lane instead.
#include <osg/Referenced>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct StreetPosition;
namespace zelvutils {
class RoadElement;
class RoadElementPosition;
class VornStreetCorner;
}  // namespace zelvutils

// Positions ordered by their car id (the address only among equal ids), so
// that the order of ties does not change from run to run.
struct PositionOrder {
  bool operator()(const zelvutils::RoadElementPosition* a, const zelvutils::RoadElementPosition* b) const;
};

// Junction elements ordered by their serial number, for the same reason.
struct ElementOrder {
  bool operator()(const zelvutils::RoadElement* a, const zelvutils::RoadElement* b) const;
};

// Running totals over the channels of one controller, kept up to date by
// the channels as their counts change, so that the controller's questions
// about all its channels need no walk over every one of them.
struct ChannelTotals {
  int count = 0;     // sum of getCount()
  int allowing = 0;  // channels that let one car through
  // Channel numbers (in key order) with getWaitingCount() above 0.
  std::set<int> waiting;
};

class BaseIntersectionChannel : public osg::Referenced {
 public:
  typedef std::set<zelvutils::RoadElementPosition*, PositionOrder> PositionSet;

  BaseIntersectionChannel(zelvutils::VornStreetCorner* corner, zelvutils::RoadElement* enterElement);
  // A copy stands alone: it joins no controller's totals.
  BaseIntersectionChannel(const BaseIntersectionChannel& other);
  BaseIntersectionChannel& operator=(const BaseIntersectionChannel& other);

  virtual void removePosition(zelvutils::RoadElementPosition* position);
  // True: the car must keep behind a standing obstacle `distance` ahead of
  // its front.
  virtual bool getObstacleParams(zelvutils::RoadElementPosition* position, double& distance, double& speed) = 0;

  bool isTramwayChannel() const;
  int getTurnType() const;
  bool isUserCarOnIntersection() const { return userCarOnIntersection; }
  bool isUserCarWaiting() const { return userCarWaiting; }
  bool isUserCarApproaching() const { return userCarApproaching; }
  int getCount() const;
  int getWaitingCount() const;
  int getWaitingMovingCount() const;
  zelvutils::RoadElement* getEnterElement() const { return enterElement; }
  zelvutils::VornStreetCorner* getCorner() const { return corner; }
  const std::vector<BaseIntersectionChannel*>& getCrossChannels() const { return crossChannels; }
  const PositionSet& getWaitingPositions() const { return waitingPositions; }
  const std::vector<zelvutils::RoadElementPosition*>& getMovingPositions() const { return movingPositions; }
  void deselectUserCar();

  void addCrossChannel(BaseIntersectionChannel* channel) { crossChannels.push_back(channel); }
  void addPositionForWaitingList(zelvutils::RoadElementPosition* position);
  // Gap from the car's front to the end of its current element; negative
  // once the front has passed it.
  double getDistanceToStopLine(zelvutils::RoadElementPosition* position) const;
  void updateUserCarPosition(const StreetPosition& position);
  std::string getInfoMessage(zelvutils::RoadElementPosition* position) const;

  // Joins a controller's totals as its channel number `number` (null
  // totals: stands alone).
  void joinTotals(ChannelTotals* totals, int number);
  int getNumber() const { return number; }
  const ChannelTotals* getTotals() const { return totals; }
  // The channel lets one car through whatever the others do.
  virtual bool holdsAllowance() const { return false; }
  // A car of this channel has waited so long at its line that the cars
  // it gives way to stop for it where they still can.
  virtual bool isInsisting() const { return false; }
  // Since when the insisting car has stood at its line (none: infinity).
  virtual double insistingSince() const;
  // The car waits before its line for room beyond the junction: it makes
  // no claim on its turn meanwhile.
  virtual void holdBack(zelvutils::RoadElementPosition* position) {}
  // How far the car's front has come past the stop line along the
  // channel's pieces (infinity once it is beyond them or elsewhere).
  double frontPastLine(const zelvutils::RoadElementPosition* position) const;
  // Distance along this channel's way from its stop line to where it first
  // comes near the other channel's way (infinity: the two never meet).
  double conflictWith(const BaseIntersectionChannel* other) const;
  // Short of where the two ways meet, as a distance past the stop line
  // (infinity: they never meet).
  double meetingHold(const BaseIntersectionChannel* other) const;
  // The car's body or the way still ahead of it comes near the other
  // channel's way (a car past the pieces still has its rear on the last).
  bool wayAheadMeets(const zelvutils::RoadElementPosition* position, const BaseIntersectionChannel* other) const;
  // Where a car of this channel is held inside the junction for the other
  // channel's traffic, as a distance past the stop line: the end of a
  // straight entry piece, or, where the turn is one arc from the line on,
  // short of where the two ways meet on it.
  double holdFor(const BaseIntersectionChannel* other) const;
  // The time in seconds the channel reads its phases and waits at (the
  // process timer's time when unset).
  void setClock(const std::function<double()>& clock) { this->clock = clock; }

 protected:
  ~BaseIntersectionChannel() override;

  // A front this far past the stop line (units; negative: beyond it) has
  // entered the junction.
  static constexpr double kEnteredJunction = -0.5;

  // What the totals know of this channel; taken before a change and
  // handed to retotal after it.
  struct Share {
    int count;
    bool waiting;
    bool allowing;
  };
  Share share() const;
  void retotal(const Share& before);
  // Moves a waiting position to the end of the moving ones.
  void startMoving(zelvutils::RoadElementPosition* position);
  // Stores the text for the position and stops the car at `distance`.
  bool answer(zelvutils::RoadElementPosition* position, const std::string& text);
  double now() const;
  // The car can still stop before its line at a comfortable deceleration.
  bool canStopBeforeLine(zelvutils::RoadElementPosition* position) const;

  zelvutils::VornStreetCorner* corner;
  zelvutils::RoadElement* enterElement;
  std::vector<BaseIntersectionChannel*> crossChannels;
  PositionSet waitingPositions;
  std::vector<zelvutils::RoadElementPosition*> movingPositions;
  std::map<zelvutils::RoadElementPosition*, std::string, PositionOrder> infoMessages;
  bool userCarOnIntersection = false;
  bool userCarWaiting = false;
  bool userCarApproaching = false;
  std::function<double()> clock;

 private:
  // The junction pieces from the entry element on, and points along them
  // every kStep units (the way's centre line).
  void tracePath() const;
  mutable std::vector<const zelvutils::RoadElement*> pieces;
  struct TracePoint {
    float x, y;
    double along;  // units past the stop line
  };
  mutable std::vector<TracePoint> trace;
  mutable bool traced = false;
  mutable std::map<const BaseIntersectionChannel*, double> conflicts;
  // Distance along this way to where it last comes near the other's
  // (minus infinity: never).
  double lastConflictWith(const BaseIntersectionChannel* other) const;
  mutable std::map<const BaseIntersectionChannel*, double> lastConflicts;

  ChannelTotals* totals = nullptr;
  int number = -1;
};

// The channel of a junction with a traffic light.
class IntersectionChannel : public BaseIntersectionChannel {
 public:
  IntersectionChannel(zelvutils::VornStreetCorner* corner, zelvutils::RoadElement* enterElement);
  IntersectionChannel(const IntersectionChannel& other) = default;
  IntersectionChannel& operator=(const IntersectionChannel& other) = default;

  void removePosition(zelvutils::RoadElementPosition* position) override;
  bool getObstacleParams(zelvutils::RoadElementPosition* position, double& distance, double& speed) override;

  void setCurrentActiveTrafficIndex(unsigned index) { currentActiveTrafficIndex = index; }
  unsigned getCurrentActiveTrafficIndex() const { return currentActiveTrafficIndex; }
  // A car of an earlier direction group still inside the junction is on
  // this channel's way: its waiting cars keep waiting for the index.
  void setHeldByCarInside(bool held) { heldByCarInside = held; }
  zelvutils::RoadElementPosition* getBlockingPosition() const { return blockingPosition; }
  // Oncoming left turns crossing this channel's path: its cars do not
  // enter while one of them is under way.
  void addTurningAcross(const BaseIntersectionChannel* c) { turningAcross.push_back(c); }
  const std::vector<const BaseIntersectionChannel*>& getTurningAcross() const { return turningAcross; }

 protected:
  ~IntersectionChannel() override = default;

 private:
  // Both this channel and `other` turn left (opposite turns), and which
  // of them goes first.
  bool bothLeft(const BaseIntersectionChannel* other) const;
  bool leftTurnFirst(const BaseIntersectionChannel* other) const;
  // The two channels' ways cross or join inside the junction.
  bool meets(const BaseIntersectionChannel* other) const;
  // The car of `channel` has its front past where it is held for `other`.
  static bool pastHold(const BaseIntersectionChannel* channel, const zelvutils::RoadElementPosition* p,
                       const BaseIntersectionChannel* other);
  // A car of the other channel is past where it is held for this one.
  bool underWay(const BaseIntersectionChannel* other) const;
  // The other channel's cars that hold a left turner of this channel.
  int activeCount(const BaseIntersectionChannel* other) const;
  bool waitingAnswer(zelvutils::RoadElementPosition* position, double& distance, double& speed);
  bool movingAnswer(zelvutils::RoadElementPosition* position, double& distance, double& speed);

  unsigned currentActiveTrafficIndex = 0;
  bool heldByCarInside = false;
  zelvutils::RoadElementPosition* blockingPosition = nullptr;
  std::vector<const BaseIntersectionChannel*> turningAcross;
};

// The channel of a junction without a light, where priority rules decide.
class NonRegulableIntersectionChannel : public BaseIntersectionChannel {
 public:
  NonRegulableIntersectionChannel(zelvutils::VornStreetCorner* corner, zelvutils::RoadElement* enterElement);
  NonRegulableIntersectionChannel(const NonRegulableIntersectionChannel& other) = default;
  NonRegulableIntersectionChannel& operator=(const NonRegulableIntersectionChannel& other) = default;

  void removePosition(zelvutils::RoadElementPosition* position) override;
  bool getObstacleParams(zelvutils::RoadElementPosition* position, double& distance, double& speed) override;

  void addNonBlockingCrossChannel(BaseIntersectionChannel* channel) { nonBlockingCrossChannels.push_back(channel); }
  const std::vector<BaseIntersectionChannel*>& getNonBlockingCrossChannels() const {
    return nonBlockingCrossChannels;
  }
  // Ways that cross this tram track (left turns beside it or from across
  // the junction, and every way that gives way to it): the tram does not
  // enter while a car of theirs is inside.
  void addTurningAcross(const BaseIntersectionChannel* c) { turningAcross.push_back(c); }
  const std::vector<const BaseIntersectionChannel*>& getTurningAcross() const { return turningAcross; }
  void allowOneCar();
  bool isAllowOneCar() const { return allowOne; }
  zelvutils::RoadElementPosition* getAllowedPosition() const { return allowedPosition; }
  bool holdsAllowance() const override { return allowOne; }
  bool isInsisting() const override { return insisting; }
  double insistingSince() const override;
  void holdBack(zelvutils::RoadElementPosition* position) override;

 protected:
  ~NonRegulableIntersectionChannel() override = default;

 private:
  // Follows the car standing first at the line; past the patience it
  // insists on going.
  void trackFrontWaiter(zelvutils::RoadElementPosition* position, double distance);
  void stopInsisting();
  // A cross channel's waiting cars all stop for this insisting channel.
  bool yieldsToUs(const BaseIntersectionChannel* cross) const;

  std::vector<BaseIntersectionChannel*> nonBlockingCrossChannels;
  std::vector<const BaseIntersectionChannel*> turningAcross;
  bool allowOne = false;
  zelvutils::RoadElementPosition* allowedPosition = nullptr;
  zelvutils::RoadElementPosition* frontWaiter = nullptr;
  double frontWaiterSince = 0.0;
  bool insisting = false;
};
