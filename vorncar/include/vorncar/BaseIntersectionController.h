#pragma once
// A junction controller: turns the light phases and the priority rules of
// one crossing corner into one obstacle per registered lane position. The
// traffic manager owns one per crossing corner; the computer drivers
// register as they near the corner and ask for their obstacle.
#include <osg/Referenced>

#include <string>

struct StreetPosition;
namespace zelvutils {
class RoadElementPosition;
class VornStreetCorner;
}  // namespace zelvutils

class BaseIntersectionController : public osg::Referenced {
 public:
  explicit BaseIntersectionController(zelvutils::VornStreetCorner* corner) : corner(corner) {}

  zelvutils::VornStreetCorner* getCorner() const { return corner; }

  virtual void createChannels() = 0;
  virtual bool registerPosition(zelvutils::RoadElementPosition* position) = 0;
  virtual void unregisterPosition(zelvutils::RoadElementPosition* position) = 0;
  // True when the position must keep behind an obstacle: gap in units
  // from the car's front, the obstacle's speed in units/s.
  virtual bool getObstacleParams(zelvutils::RoadElementPosition* position, double& gap, double& speed) = 0;
  virtual std::string getInfoMessage(zelvutils::RoadElementPosition* position) = 0;
  virtual void updateUserCarPosition(const StreetPosition& position) = 0;

 protected:
  ~BaseIntersectionController() override = default;

  zelvutils::VornStreetCorner* corner;
};
