#pragma once
// The ids of the cluster actions that build and change the world; every
// multi-byte payload value is little-endian.
enum ClusterActionId {
  SetMasterDir = 1,         // u8 0, u8 run mode, working folder + NUL
  BuildWorldBase = 2,
  LoadBuildings = 3,
  CreateCars = 4,           // i32 computer cars
  SetSceneSize = 7,         // f32 x, f32 y
  ReloadDynamicGroup = 8,
  ReloadBuildings = 9,
  SaveCarPositions = 10,    // up to 9 records: f32 x, f32 y, f64 direction
  ReloadSigns = 16,
  LoadSigns = 17,
  ReloadStreetNames = 18,
  LoadStreetNames = 19,
  ReloadNobGroup = 20,
  LoadNobGroup = 21,
  ReloadTrafficLights = 22,
  InitTrafficLights = 23,
  CreatePedestrians = 24,
  HideBackdrop = 26,        // i32 passes left before the backdrop goes
  ShowBackdrop = 27,
  MakeTerrain = 29,         // i8 terrain flag [+ u32 seed, u8 night, f32 x, f32 y]
  FinishSceneGrid = 30,
};

// MakeTerrain as the leader passes it on: the flag and the inputs from which
// every process builds the leader's terrain.
constexpr int kTerrainPayloadSize = 1 + 4 + 1 + 4 + 4;
