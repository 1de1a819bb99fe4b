// The cars' data of the demo installation: the seven training cars with
// their data variants and tuning files, the default car, the computer-car
// types (cars in several colours, a bus, a tram and the never-loaded
// "patrol"), the user car's start position, the tram count of the scene, the keyboard's control profile
// and the car sounds the factory fills the sound slots with, as short
// generated tones and noises of the slots' lengths.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <scene/AreaCodec.h>
#include "DemoWriter.h"
#include "EditorFiles.h"
#include "SoundShapes.h"

namespace {

using demo::edges;
using demo::tone;

// A noise of its own (not the process generator), so this step draws no
// numbers that other steps depend on.
struct Noise {
  std::uint32_t state;
  double operator()(double) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 8388607.5 - 1.0;
  }
};

void writeCarSounds(demo::DemoWriter& w) {
  const std::string d = "vornData/carSounds/default_car/";
  const std::string s = "vornData/carSounds/";
  // The engine loop: a low hum with its harmonics, looping without a click.
  w.wav(d + "acc1001_default.wav", 1.247, [](double t) {
    return 0.3 * tone(t, 40.0) + 0.2 * tone(t, 80.0) + 0.1 * tone(t, 160.0);
  });
  w.wav(d + "starter.wav", 0.7,
           [](double t) { return 0.5 * tone(t, 90.0) * (0.6 + 0.4 * tone(t, 12.0)) * edges(t, 0.7); });
  w.wav(d + "ZadniXod.wav", 0.776, [](double t) { return 0.2 * tone(t, 700.0) * edges(t, 0.776); });
  const struct {
    const char* name;
    double seconds, hz, decay;
  } impacts[] = {{"amb_udar_high.wav", 1.99, 70.0, 2.0},   {"amb_udar_mid.wav", 1.218, 90.0, 3.0},
                 {"amb_udar_low.wav", 0.87, 120.0, 5.0},   {"cragnn.wav", 0.8, 150.0, 5.0},
                 {"cragnnLoud.wav", 0.8, 110.0, 4.0},      {"impact_kas_1.wav", 3.305, 60.0, 1.2},
                 {"impact_kas_2.wav", 4.135, 55.0, 1.0},   {"Ruchnik_one_step.wav", 0.115, 900.0, 30.0}};
  for (const auto& i : impacts) {
    Noise n{static_cast<std::uint32_t>(i.hz * 1000)};
    w.wav(d + i.name, i.seconds, [&](double t) {
      return (0.5 * n(t) + 0.5 * tone(t, i.hz)) * std::exp(-i.decay * t) * edges(t, i.seconds, 0.002);
    });
  }
  {
    Noise n{7};
    w.wav(d + "skid.wav", 1.0, [&](double t) { return 0.3 * (n(t) + tone(t, 1800)) * edges(t, 1.0); });
  }
  w.wav(d + "turn.wav", 1.0, [](double t) { return 0.4 * tone(t, 1200 + 80 * tone(t, 9)) * edges(t, 1.0); });
  w.wav(d + "turnStill.wav", 1.0, [](double t) { return 0.3 * tone(t, 900 + 60 * tone(t, 7)) * edges(t, 1.0); });
  {
    Noise n{11};
    w.wav(d + "shesterni.wav", 0.3,
             [&](double t) { return 0.6 * n(t) * std::exp(-12 * t) * edges(t, 0.3, 0.002); });
  }
  w.wav(d + "shutDown.wav", 0.8, [](double t) { return 0.6 * tone(t, 60 - 40 * t) * (1 - t / 0.8) * edges(t, 0.8); });
  w.wav(d + "alarm2.wav", 2.0,
           [](double t) { return 0.5 * tone(t, std::fmod(t, 0.5) < 0.25 ? 800 : 600) * edges(t, 2.0); });
  w.wav(d + "gudok_long.wav", 3.698, [](double t) { return 0.35 * (tone(t, 400) + tone(t, 500)) * edges(t, 3.698); });
  {
    Noise n{13};
    w.wav(s + "skrip02.wav", 0.737, [&](double t) { return 0.4 * n(t) * tone(t, 6.0) * edges(t, 0.737); });
    w.wav(s + "pff-vodez-2.wav", 0.1, [&](double t) { return 0.5 * n(t) * edges(t, 0.1, 0.005); });
  }
  w.wav(s + "005-moving.wav", 2.0, [](double t) { return 0.3 * tone(t, 55.0) * (0.7 + 0.3 * tone(t, 2.0)); });
  w.wav(s + "005-stopping.wav", 1.0, [](double t) { return 0.4 * tone(t, 1500) * std::exp(-3 * t) * edges(t, 1.0); });
}

// The values of one training car that its data files set.
struct UserCar {
  const char* folder;
  double mass, length, width, height, frontWheelDist, rearWheelDist, lateralWheelDist, wheelRadius;
  double maxSpeed, maxForce;
  std::vector<double> gearForces;
  const char* eye;       // driver's eye, "x y z"
  const char* tunedEye;  // where the tuning keys moved it (override.txt), or null
  int brakePercent, fifthPercent;
};

// One data variant: one monitor shows the mirrors in the picture; with
// three monitors the side screens show the side, so the side mirrors go;
// the "p" variants sit the dials lower for the projector set-up.
std::string dataTxt(const UserCar& c, bool threeMonitors, bool projector) {
  auto num = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return std::string(b);
  };
  std::string t;
  auto key = [&t](const std::string& k, const std::string& v) { t += k + "\n" + v + "\n"; };
  key("Mass", num(c.mass));
  key("Inertia", num(c.mass / 3.0));
  key("Length", num(c.length));
  key("Width", num(c.width));
  key("HeightCG", "0.35");
  key("Z0", "-0.35");
  key("Height", num(c.height));
  key("FrontWheelDist", num(c.frontWheelDist));
  key("RearWheelDist", num(c.rearWheelDist));
  key("LateralWheelDist", num(c.lateralWheelDist));
  key("WheelRadius", num(c.wheelRadius));
  key("CarMaxSpeed", num(c.maxSpeed));
  key("MaxForce", num(c.maxForce));
  key("MaxWheelAngle", "30");
  key("BrakeFactor", "1.0");
  key("CabinLightIntensity", "0.0 0.5 1.0");
  key("DriverPosition", c.eye);
  key("SpeedPos", projector ? "0.55 0.285 0.33" : "0.55 0.285 0.36");
  // The driver's eye, which the interior mirror faces.
  double eyeX = 0, eyeY = 0, eyeZ = 0;
  std::sscanf(c.eye, "%lf %lf %lf", &eyeX, &eyeY, &eyeZ);
  // The interior mirror just behind the windscreen's top, a little right
  // of and above the eye, so the cabin camera's narrow view holds it; its
  // camera looks back between the front seats through the rear window.
  key("CenterMirrorOn", "1");
  key("CenterMirrorW", "0.06");
  key("CenterMirrorH", "0.02");
  key("CenterMirrorPos", "0.68 " + num(eyeY - 0.09) + " " + num(eyeZ + 0.09));
  key("CenterRTTCamPos", "-0.1 0 0.5");
  // The side mirrors stand out from the doors, their cameras looking back
  // along the flanks, turned a little outwards.
  key("LeftMirrorOn", threeMonitors ? "0" : "1");
  key("LeftMirrorW", "0.06");
  key("LeftMirrorH", "0.04");
  key("LeftMirrorPos", "0.6 0.68 0.42");
  key("LeftRTTCamPos", "0.6 0.7 0.45");
  key("LeftRTTCamZAngle", "-0.157075");
  key("RightMirrorOn", threeMonitors ? "0" : "1");
  key("RightMirrorW", "0.06");
  key("RightMirrorH", "0.04");
  key("RightMirrorPos", "0.6 -0.68 0.42");
  key("RightRTTCamPos", "0.6 -0.7 0.45");
  key("RightRTTCamZAngle", "0.157075");
  key("ArrowsPlaneAngle", "90");
  key("UseSpeedArrow", "1");
  key("SpeedArrowUpSpeed", "110");
  key("ZeroSpeedAngle", "180");
  key("UseTachoArrow", "1");
  key("TachoArrowUpRPM", "110");
  key("ZeroTachoAngle", "180");
  key("WipersPlaneAngle", "90");
  key("WiperEndAngle", "135");
  // The windscreen's centre and size: where the rain drops ride.
  key("RainDropFrontPos", "0.73 0 0.52");
  key("RainDropCenterRectangleSize", "1.0 0.36");
  key("SoundFile", "vornData/carSounds/default_car/acc1001_default.wav");
  key("UseSteeringWheel", "1");
  // Ahead of the driver's eye and below it, before the dashboard.
  key("SteeringWheelPos", "0.4 " + num(eyeY) + " 0.36");
  key("MaxEngineRPM", "6000");
  return t;
}

void writeUserCars(demo::DemoWriter& w) {
  const UserCar cars[] = {
      {"mini__01", 1100, 3.0, 1.15, 0.8, 1.05, 0.8, 0.42, 0.25, 40.0, 9000, {27000, 16000, 12000, 8500, 6500},
       "0.15 0.24 0.5", nullptr, 100, 100},
      {"v2107blu", 1350, 3.27, 1.21, 0.82, 1.15, 0.82, 0.44, 0.26, 44.4, 10000, {30000, 18000, 13000, 9000, 7000},
       "0.173 0.24 0.5", "0.173 0.26 0.51", 90, 100},
      {"mini__02", 1150, 3.05, 1.16, 0.8, 1.06, 0.8, 0.42, 0.25, 41.0, 9200, {27500, 16500, 12200, 8600, 6600},
       "0.15 0.24 0.5", nullptr, 100, 100},
      {"vw____01", 1400, 3.4, 1.3, 0.85, 1.2, 0.85, 0.46, 0.27, 46.0, 11000, {32000, 19000, 14000, 9500, 7500},
       "0.18 0.25 0.52", nullptr, 100, 110},
      {"vw____02", 1420, 3.42, 1.3, 0.85, 1.2, 0.86, 0.46, 0.27, 46.0, 11000, {32000, 19000, 14000, 9500, 7500},
       "0.18 0.25 0.52", "0.2 0.25 0.55", 100, 100},
      {"6mazda01", 1480, 3.6, 1.36, 0.86, 1.25, 0.9, 0.47, 0.28, 48.0, 12000, {34000, 20000, 15000, 10000, 8000},
       "0.19 0.25 0.53", nullptr, 100, 100},
      {"6mazda02", 1520, 3.62, 1.36, 0.86, 1.26, 0.9, 0.47, 0.28, 48.0, 12000, {34000, 20000, 15000, 10000, 8000},
       "0.19 0.25 0.53", nullptr, 80, 120},
      // The island's truck.
      {"vodez4350", 4350, 3.9, 1.25, 1.2, 1.7, 1.3, 0.55, 0.45, 60.0, 20000, {60000, 36000, 24000, 16000, 11000},
       "0.2 0.3 0.75", nullptr, 100, 100},
  };
  for (const UserCar& c : cars) {
    const std::string f = std::string("vornData/vornCarData/usercars/") + c.folder + "/";
    w.text(f + "data_m1n.txt", dataTxt(c, false, false));
    w.text(f + "data_m3n.txt", dataTxt(c, true, false));
    w.text(f + "data_m1p.txt", dataTxt(c, false, true));
    w.text(f + "data_m3p.txt", dataTxt(c, true, true));
    // The single monitor of the demo's "__monitor.txt" takes m1n.
    w.text(f + "data.txt", dataTxt(c, false, false));
    if (c.tunedEye) w.text(f + "override.txt", std::string(c.tunedEye) + "\n");
    std::string forces = std::to_string(c.maxForce);
    for (double g : c.gearForces) forces += " " + std::to_string(static_cast<int>(g));
    w.text(f + "data1.txt", forces + "\n");
    w.text(f + "data2.txt", "1.0 0.5\n");
    // braking, gears 1..5, the set-up program's switch and its own value
    w.text(f + "forces.txt", std::to_string(c.brakePercent) + "\n100\n100\n100\n100\n" +
                                 std::to_string(c.fifthPercent) + "\n1\n100\n");
    w.text(f + "data3.txt", "1\n1\n");
  }
  // The default car: the fallback the simulator takes without "kwb09.out",
  // a training car like the others.
  w.text("vornData/vornCarData/usercars/defaultCar/data.txt", dataTxt(cars[1], false, false));
}

void writeCompCars(demo::DemoWriter& w) {
  const std::string dir = "drive_d/dat_qvkvo/kvo_dat04/";
  const struct {
    const char* folder;
    int probability;
    const char* extra;
  } types[] = {
      {"sedan_red", 3, ""},
      {"sedan_blue", 3, ""},
      {"sedan_white", 2, ""},
      {"hatch_green", 2, ""},
      {"BUS_liaz", 1,
       "Length\n5.4\nWidth\n1.9\nHeight\n2.2\nFrontWheelDist\n2.2\nRearWheelDist\n2.0\nCarMaxSpeed\n30\n"},
      {"tram_71", 1,
       "Length\n6.0\nWidth\n1.9\nHeight\n2.4\nFrontWheelDist\n2.0\nRearWheelDist\n2.0\nIsTramway\nTrue\n"},
      {"patrol", 1, ""},
  };
  for (const auto& t : types)
    w.text(dir + t.folder + "/data.txt", std::string("Probability\n") + std::to_string(t.probability) +
                                             "\nProbabilityMagistral\n1\n" + t.extra);
  // Computer-car factor, then the number of trams.
  w.text("Scene000.ist", "1.0 2\n");
}

void writeKeyboardProfile(demo::DemoWriter& w) {
  w.text("profileKeyboard.txt",
         "GasLuft\n0\nClutchLuft\n0.5\nBrakeLuft\n0\nSteerLuft\n0\nWheelMaxAngle\n30\nQuadraticSteer\n0\n"
         "SteerLuftPerak\n0\nWheelMaxAnglePerak\n30\nCarAccelerationTurnCoef\n1.0\nActiveWheelForceCoef\n0.1\n");
  // The USB trainer cabin's: a real wheel's free play and range.
  w.text("profileTrenerUSB.txt",
         "GasLuft\n0\nClutchLuft\n0.5\nBrakeLuft\n0\nSteerLuft\n10\nWheelMaxAngle\n25\nQuadraticSteer\n0\n"
         "SteerLuftPerak\n15\nWheelMaxAnglePerak\n25\nCarAccelerationTurnCoef\n1.0\nActiveWheelForceCoef\n0.1\n");
}

// The user car's start position, "Scene000.kvo0": on the avenue, in the
// eastbound kerb lane 150 m before its lit middle crossing, facing it; the
// car manager moves it to the kerb. The kerb from there to the crossing is
// a no-parking area of the scene ("Scene000.x03": xmin, ymin, xmax, ymax as
// float64) and holds no bus stop (the avenue's stands a block west), so a
// trainee's first drive finds the lane ahead open instead of a parked car
// some 20 m on or buses standing at their stop.
void writeStartPosition(demo::DemoWriter& w) {
  w.binary("Scene000.kvo0", demo::editorCarFile({{-150.0f, -8.5f, 0.0}}));
  w.binary("Scene000.x03", kvo1make::encodeAreaFile({{{-150.0, -17.0, -20.0, -9.0}}}));
}

void writeCars(demo::DemoWriter& w) {
  writeUserCars(w);
  writeStartPosition(w);
  // The exercise: the navigator with the route, and the route text with
  // the car's street highlighted.
  w.text("routevar.txt", "1 1\n");
  writeCompCars(w);
  writeKeyboardProfile(w);
  writeCarSounds(w);
}

const bool carRegistered = demo::registerStep("cars", 70, &writeCars);

}  // namespace
