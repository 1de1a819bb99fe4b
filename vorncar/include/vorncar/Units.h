#pragma once
// Conversions between scene units and real measures.

class Units {
 public:
  // Metres per scene unit.
  static const double _scaleFactor;
  // Real metres per second per simulated unit per second (the double just
  // below 0.8).
  static const double _speedFactor;

  static double getScaleFactor() { return _scaleFactor; }
  static double getSpeedFactor() { return _speedFactor; }
  static double getMeters(double units) { return units * _scaleFactor; }
  static double getUnits(double meters) { return meters / _scaleFactor; }
  static double getRealSpeedMS(double v) { return v * _speedFactor; }
  static double getRealSpeedKMH(double v) { return v * _speedFactor * 3.6; }
};
