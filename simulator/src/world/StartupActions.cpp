#include "world/StartupActions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <params/Kwb09Record.h>
#include <roadnet/VornMakeClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/NetworkCodec.h>
#include <scene/SceneSizeCodec.h>
#include <scene/SceneTrafficCodec.h>
#include "world/ActionHandler.h"
#include "world/ActionPayloads.h"
#include "world/ClusterActions.h"

namespace {

void queue(WorldState& w, int id, const void* data = nullptr, int size = 0) {
  w.cluster->addAction(ClusterAction(id, static_cast<const char*>(data), size));
}

void queueMasterDir(WorldState& w, int runMode) {
  std::string payload(2, '\0');
  payload[1] = static_cast<char>(runMode);
  payload += w.workDir;
  payload += '\0';
  queue(w, SetMasterDir, payload.data(), static_cast<int>(payload.size()));
}

// The head of a small file: false when it is missing, or there but no
// regular file (said with message 5: a FIFO or a device is never opened).
bool readStartupFileHead(const char* name, std::size_t limit, std::string& bytes) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFileHead(kvo::nativePath(name), bytes, limit, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, name);
  return false;
}

// An exam figure lies on the ground: "_figdrxy.txt" begins with '1' and a
// position follows (three short lines, as the plan editor writes them).
bool examFigureArea() {
  std::string text;
  if (!readStartupFileHead("_figdrxy.txt", 3 * 80, text) || text.empty() || text[0] != '1') return false;
  float x = 0, y = 0;
  return std::sscanf(text.c_str() + 1, "%f %f", &x, &y) == 2;
}

// A scene's half extents as the street network's reader takes them;
// message 7 naming the file otherwise.
bool usableSize(const char* name, float x, float y, float size[2]) {
  if (!kvo1make::usableSceneSize(x, y)) {
    TukSysClass::tukBox(7, 0, 1, name);
    return false;
  }
  size[0] = x;
  size[1] = y;
  return true;
}

// The size of a scene whose network gives none ("kvo02parm.bin",
// SceneSizeCodec.h); a refused file is said.
bool readParmSize(float size[2]) {
  const char* name = "kvo02parm.bin";
  std::string bytes;
  if (!readStartupFileHead(name, kvo1make::SceneSize::kSize, bytes)) return false;
  const kvo1make::Parsed<kvo1make::SceneSize> parsed = kvo1make::parseSceneSize(bytes);
  if (!parsed.ok()) {
    TukSysClass::tukBox(parsed.refusal.box, 0, 1, (name + parsed.refusal.detail).c_str());
    return false;
  }
  size[0] = parsed.file.x;
  size[1] = parsed.file.y;
  return true;
}

// The size at the head of the street network. A network refused here is
// said by its own reader when the scene is read.
bool readNetworkSize(float size[2]) {
  const char* name = "Scene000.kvo1";
  std::string bytes;
  if (!readStartupFileHead(name, kvo1make::NetworkHead::kSize, bytes)) return false;
  const kvo1make::Parsed<kvo1make::NetworkHead> head = kvo1make::parseNetworkHead(bytes);
  if (!head.ok()) return false;
  return usableSize(name, head.file.hdr[0], head.file.hdr[1], size);
}

void drive(WorldState& w) {
  if (!leadsWorld(w)) return;
  queueMasterDir(w, 1);
  queue(w, BuildWorldBase);
  if (!w.fixed_scene)
    for (int id : {InitTrafficLights, LoadBuildings, LoadSigns, LoadStreetNames, LoadNobGroup,
                   FinishSceneGrid})
      queue(w, id);
  w.sceneParm->KVOflagParm();
  std::int32_t n = computerCarCount(w.sceneParm->defaultCarCount);
  if (examFigureArea() || w.fixed_scene) n = 0;
  const std::string count = intPayload(n);
  queue(w, CreateCars, count.data(), static_cast<int>(count.size()));
  w.parm->KVO2flagBiped();
  if (!w.fixed_scene && w.parm->KVO2Perak() != 0 && w.parm->pedOn) queue(w, CreatePedestrians);
}

void edit(WorldState& w) {
  w.sceneModel->lodScene = false;
  w.sceneModel->sceneFlag1 = false;
  // The author's saves rebuild the scene: a rebuild that cannot write its
  // work files is refused, and the editing run goes on.
  w.sceneModel->refuseBuildOnWorkFileFault = true;
  if (w.vornMake) w.vornMake->setUseLod(false);
  bool networkSize = false;
  if (!w.fixed_scene && w.parm->KVO2Perak() != 0) {
    w.sceneModel->lawnsOn = w.sceneModel->buildingGroupFlag = w.sceneModel->objectGroupFlag = true;
    if (w.args_mode) {
      if (w.start_sw1 == 0) w.sceneModel->lawnsOn = false;
      if (w.start_sw2 == 0) w.sceneModel->buildingGroupFlag = false;
      if (w.start_sw3 == 0) w.sceneModel->objectGroupFlag = false;
    }
    networkSize = w.runMode == 3;
  }
  float size[2] = {2000, 1000};
  if (networkSize)
    readNetworkSize(size);
  else
    readParmSize(size);
  w.sceneSize[0] = size[0];
  w.sceneSize[1] = size[1];
  if (!leadsWorld(w)) return;
  queueMasterDir(w, w.runMode);
  const std::string sizes = sizePayload(size[0], size[1]);
  queue(w, SetSceneSize, sizes.data(), static_cast<int>(sizes.size()));
}

}  // namespace

int carsForLevel(int level, float factor) {
  static const int kBase[] = {0, 5, 10, 15, 35, 45};
  const int base = level >= 1 && level <= 6 ? kBase[level - 1] : 0;
  return static_cast<int>(factor * static_cast<float>(base) + 0.5f);
}

int computerCarCount(int defaultCount) {
  // One 20-byte record; a longer file gives its first.
  std::string bytes;
  if (!readStartupFileHead("kwb09.out", kvo2parm::kKwb09Size, bytes)) return defaultCount;
  std::int32_t record[5];
  if (!kvo2parm::parseKwb09(bytes, record)) return 0;
  const int level = record[kvo2parm::kKwb09Moving];
  // The factor of the scene's traffic (SceneTrafficCodec.h).
  std::string text;
  if (!readStartupFileHead("Scene000.ist", kvo1make::SceneTraffic::kReadLimit, text)) return carsForLevel(level, 1.0f);
  const kvo1make::SceneTraffic traffic = kvo1make::parseSceneTraffic(text);
  if (!traffic.hasFactor) return carsForLevel(level, 1.0f);
  const float factor = static_cast<float>(traffic.factor);
  // Not a number (also "nan") is refused as a factor below the range.
  if (!(factor >= 1.0f)) TukSysClass::fatal(55, "common: cfist < 1.0");
  if (factor > 10.0f) TukSysClass::fatal(55, "common: cfist > 10.0");
  return carsForLevel(level, factor);
}

void sendStartupActions(WorldState& w) {
  if (!w.is_master) return;
  if (w.runMode == 1)
    drive(w);
  else if (w.runMode == 3 || w.runMode == 5)
    edit(w);
}
