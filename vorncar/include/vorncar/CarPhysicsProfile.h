#pragma once
// The control profile of an input device: pedal dead zones and free play,
// steering free play and range, and the coefficients of the spring model
// and the force feedback. The field names are the keys of the profile files.

class CarPhysicsProfile {
 public:
  CarPhysicsProfile();

  double GasLuft = 0.0;        // dead zone at the start of the gas pedal (fraction)
  double ClutchLuft = 0.5;     // free play at the end of the clutch pedal (fraction)
  double BrakeLuft = 0.0;      // dead zone at the start of the brake pedal (fraction)
  double SteerLuft = 10.0;     // steering free play, degrees (city)
  double WheelMaxAngle = 25.0; // largest front-wheel angle, degrees (city)
  bool QuadraticSteer;         // angle grows with the square of the steering-wheel angle
  double SteerLuftPerak = 15.0;      // steering free play, degrees (exam ground)
  double WheelMaxAnglePerak = 25.0;  // largest wheel angle, degrees (exam ground)
  double CarAccelerationTurnCoef = 1.0;  // weight transfer of the spring model
  double ActiveWheelForceCoef = 0.1;     // force feedback of the wheel drivers
};
