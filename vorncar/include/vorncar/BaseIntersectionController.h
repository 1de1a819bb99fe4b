#pragma once
// A junction controller: turns the light phases and the priority rules of
// one crossing corner into one obstacle per registered lane position. The
// traffic manager owns one per crossing corner; the computer drivers
// register as they near the corner and ask for their obstacle.
#include <osg/Referenced>
#include <osg/ref_ptr>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <vorncar/BaseIntersectionChannel.h>

struct StreetPosition;
namespace zelvutils {
class RoadElementPosition;
class VornStreetCorner;
class VornStreetSegment;
}  // namespace zelvutils

class BaseIntersectionController : public osg::Referenced {
 public:
  typedef std::map<zelvutils::RoadElement*, osg::ref_ptr<BaseIntersectionChannel>, ElementOrder> ChannelMap;

  explicit BaseIntersectionController(zelvutils::VornStreetCorner* corner);
  // A copy shares the channels; their running totals stay with the
  // controller that built them.
  BaseIntersectionController(const BaseIntersectionController& other);
  BaseIntersectionController& operator=(const BaseIntersectionController& other);

  zelvutils::VornStreetCorner* getCorner() const { return corner; }

  virtual void createChannels() = 0;
  virtual bool registerPosition(zelvutils::RoadElementPosition* position);
  virtual void unregisterPosition(zelvutils::RoadElementPosition* position);
  // True when the position must keep behind an obstacle: gap in units
  // from the car's front, the obstacle's speed in units/s.
  virtual bool getObstacleParams(zelvutils::RoadElementPosition* position, double& gap, double& speed) = 0;
  virtual std::string getInfoMessage(zelvutils::RoadElementPosition* position);
  // The registered car waits before its line for room beyond the junction.
  void holdBack(zelvutils::RoadElementPosition* position);
  virtual void updateUserCarPosition(const StreetPosition& position);

  // The time in seconds every channel reads (the process timer's when
  // unset; tests run on their own clock).
  void setClock(const std::function<double()>& clock);

  // Nobody moves through the junction (from the running totals).
  bool isEmpty() const;
  // The same answer asked of every channel.
  bool isEmptyByScan() const;

  const ChannelMap& getChannels() const { return channels; }
  BaseIntersectionChannel* getChannel(zelvutils::RoadElement* enterElement) const;
  // The channel key a position registered for (null: not registered).
  zelvutils::RoadElement* getRegisteredElement(zelvutils::RoadElementPosition* position) const;

 protected:
  ~BaseIntersectionController() override;

  // Numbers the built channels in key order, joins them to the totals and
  // files them by approach lane for the user car.
  void indexChannels();
  // The channel of the position's registration; writes `where` and the
  // position's element when the registration has no channel.
  BaseIntersectionChannel* channelOf(zelvutils::RoadElementPosition* position, const char* where,
                                     bool& registered) const;
  // The channel entered from the line element of (segment, dir, lane) by
  // its first successor of the turn (null when there is none).
  BaseIntersectionChannel* findCrossChannel(const zelvutils::VornStreetSegment* segment, bool dir, int lane,
                                            int turnType) const;
  // The corner's segment at that turn from s (null when there is none).
  zelvutils::VornStreetSegment* segmentAt(const zelvutils::VornStreetSegment* s, int turn) const;
  // One channel per successor of every approach lane (and tram track);
  // skipOneWay leaves out segments one-way away from the corner.
  void buildChannels(bool skipOneWay,
                     const std::function<BaseIntersectionChannel*(zelvutils::RoadElement*)>& make);

  zelvutils::VornStreetCorner* corner;
  ChannelMap channels;
  std::map<zelvutils::RoadElementPosition*, zelvutils::RoadElement*, PositionOrder> registeredPositions;

  ChannelTotals totals;
  std::function<double()> clock;
  std::vector<BaseIntersectionChannel*> numbered;

 private:
  typedef std::tuple<const zelvutils::VornStreetSegment*, bool, int> LaneKey;
  std::map<LaneKey, std::vector<BaseIntersectionChannel*>> laneChannels;
  // Channels that carry some user-car flag.
  std::vector<BaseIntersectionChannel*> userMarked;
};
