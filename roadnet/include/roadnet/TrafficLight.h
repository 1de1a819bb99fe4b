#pragma once
// The phase controller of the traffic lights of one junction.
//
// The segments entering the junction form two directions (0 and 1); a fixed
// cyclic table of phases, built from the durations and the arrow codes of
// those segments, gives at any time the six lamp states of the junction:
// car light, pedestrian light and arrow of direction 0 and of direction 1.
#include <cstdint>
#include <map>
#include <vector>

class DataConverter;

namespace zelvutils {

class VornStreetSegment;

class TrafficLightSettings {
 public:
  TrafficLightSettings() = default;

  double getGreenDuration() const { return greenDuration; }
  void setGreenDuration(double v) { greenDuration = v; }
  double getGreenBlinkingDuration() const { return greenBlinkingDuration; }
  void setGreenBlinkingDuration(double v) { greenBlinkingDuration = v; }
  double getYellowDuration() const { return yellowDuration; }
  void setYellowDuration(double v) { yellowDuration = v; }
  double getBipedDuration() const { return bipedDuration; }
  void setBipedDuration(double v) { bipedDuration = v; }
  double getBipedBlinkingDuration() const { return bipedBlinkingDuration; }
  void setBipedBlinkingDuration(double v) { bipedBlinkingDuration = v; }
  bool hasStepForBipeds() const { return stepForBipeds; }
  void setStepForBipeds(bool v) { stepForBipeds = v; }

 private:
  double greenDuration = 15.0;
  double greenBlinkingDuration = 3.0;
  double yellowDuration = 3.0;
  double bipedDuration = 13.0;
  double bipedBlinkingDuration = 2.0;
  bool stepForBipeds = true;
};

class TrafficLight {
 public:
  enum TrafficLightState { Green = 0, GreenBlinking = 1, Yellow = 2, Red = 3, RedYellow = 4 };
  enum BipedLightState { BipedGreen = 0, BipedGreenBlinking = 1, BipedRed = 2 };
  enum ArrowLightState { ArrowOff = 0, ArrowLeft = 1, ArrowRight = 2 };

  // Indexes into a state: car 0, car 1, pedestrians 0, pedestrians 1,
  // arrow 0, arrow 1 (also the order of the cluster and record streams).
  enum { Car0 = 0, Car1, Biped0, Biped1, Arrow0, Arrow1, StateSize };

  struct Phase {
    std::int32_t state[StateSize];
    double duration;
  };

  // The arrow codes gathered over the segments of each direction.
  struct ArrowFlags {
    bool rightRed[2] = {false, false};
    bool leftGreen[2] = {false, false};
    bool leftRed[2] = {false, false};
  };

  TrafficLight();

  void addSegmentToDir(int direction, VornStreetSegment* segment, bool order);
  // Builds the phase table from the arrow codes of the added segments.
  void init();
  // Builds the phase table from the given arrow flags (what init gathers).
  void initWithFlags(const ArrowFlags& flags);
  void setTrafficLightSettings(const TrafficLightSettings& settings);
  const TrafficLightSettings& getTrafficLightSettings() const { return settings; }

  void update(double t);

  int getCurrentDir() const;
  // -1 for a segment that was never added.
  int getDirNumber(const VornStreetSegment* segment) const;
  // A segment that was never added reads red, pedestrians red, arrow off.
  int getTrafficState(const VornStreetSegment* segment) const;
  int getBipedState(const VornStreetSegment* segment) const;
  int getBipedState(int direction) const;
  int getArrowState(const VornStreetSegment* segment) const;
  // The car light an approach of direction d sees: during a left-arrow
  // phase only the approaches that have the left green arrow may go.
  int trafficStateFor(int direction, bool segmentHasLeftGreenArrow) const;

  double getTimeToTrafficState(double t, int state, int direction) const;
  double getTimeToBipedState(double t, int state, int direction) const;

  void write(DataConverter* converter) const;
  void read(DataConverter* converter);
  void record() const;
  void replay();

  // The phase table for the settings and arrow flags.
  static std::vector<Phase> makePhaseTable(const TrafficLightSettings& settings, const ArrowFlags& flags);

  bool isInitialized() const { return initialized; }
  const std::vector<Phase>& getPhases() const { return phases; }
  double getCycle() const { return cycle; }
  const std::int32_t* getState() const { return state; }
  void setState(const std::int32_t s[StateSize]);
  const std::vector<VornStreetSegment*>& getSegments(int direction) const { return directions[direction & 1]; }
  // The order with which the segment enters the junction (false when unknown).
  bool getSegmentOrder(const VornStreetSegment* segment) const;

 private:
  ArrowFlags gatherArrowFlags() const;
  double timeToState(double t, int column, int state) const;

  bool initialized = false;
  TrafficLightSettings settings;
  std::vector<VornStreetSegment*> directions[2];
  std::map<const VornStreetSegment*, bool> segmentOrder;
  std::map<const VornStreetSegment*, std::int32_t> segmentDirection;
  std::vector<Phase> phases;
  double cycle = 0.0;
  std::int32_t state[StateSize];
};

}  // namespace zelvutils
