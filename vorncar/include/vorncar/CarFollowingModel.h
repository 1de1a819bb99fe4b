#pragma once
// The car-following record of every computer driver: a free-road term
// pulls the speed towards a desired speed, one interaction term per
// obstacle keeps a speed-dependent safe gap (the Intelligent Driver
// Model). Takes and answers scene units; works in metres inside.
//
// Per frame: resetAcceleration, applyFreeRoad (once, or again with a lower
// desired speed), any number of applyObstacle, then integrate.
class CarFollowingModel {
 public:
  CarFollowingModel();
  CarFollowingModel(double maxAcceleration, double comfortableDeceleration, double timeHeadway,
                    double minimumGap, double spare, double delta);

  void resetAcceleration();
  // desiredSpeed in units/s.
  void applyFreeRoad(double desiredSpeed);
  // gap in units from this car's front to the obstacle, obstacle speed in
  // units/s.
  void applyObstacle(double gap, double obstacleSpeed);
  // Advances the speed by dt seconds; the speed never goes below 0.
  void integrate(double dt);

  double getSpeed() const;         // units/s
  double getAcceleration() const;  // units/s^2

  // The record's own values (SI), for the drivers and tests.
  double speedSI() const { return v; }
  double accelerationSI() const { return a; }
  double desiredSpeedSI() const { return vd; }
  double maxAcceleration() const { return aMax; }
  double comfortableDeceleration() const { return b; }
  double timeHeadway() const { return T; }
  double minimumGap() const { return s0; }
  double exponent() const { return delta; }
  // Sets the speed (units/s): a re-placed car starts at rest.
  void setSpeed(double unitsPerSecond);

 private:
  double v = 0.0;
  double a = 0.0;
  double vd = 0.0;
  double aMax = 2.0;
  double b = 5.0;
  double T = 1.5;
  double s0 = 2.0;
  double spare = 0.1;
  double delta = 4.0;
  // Set by a term that would be unbounded (a gap of 0 or less, a desired
  // speed of 0): the next integrate brings the car to a stop.
  bool stopping = false;
};
