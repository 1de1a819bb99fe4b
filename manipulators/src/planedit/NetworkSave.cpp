// F11: the street network with the files laid out by its segment count.
#include <manipulators/PlanSaves.h>

#include <cstdio>
#include <vector>

#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include "planedit/PlanIo.h"

namespace planedit {

// Saves the street network together with the sign, name and light files that belong to it. The
// questions to the author come first, then the contents are built in memory and written as one
// batch. Only after that batch succeeds are the unread marks cleared and the scene's reloads
// queued.
NetworkFiles NetworkFiles::of(const std::string& scene) {
  return {scene + ".kvo1", scene + ".kvo4", scene + ".kvo5", scene + ".kvo3"};
}

// The author is asked only about a file still marked unread.
bool mayWriteOver(PlanTables& t, SceneFile f, const std::string& path) {
  if (!t.unread(f)) return true;
  return authorAllowsWriteOver(path);
}

namespace {

// A sign or name file the author keeps unread must still fit the network
// written beside it; F11 says which one does not.
bool keptFileFits(const PlanTables& t, const std::string& path) {
  // A kept file fits only an unchanged segment count: with 10 segments in the files and 12 in the
  // tables the save is refused.
  if (t.l_st == t.fileSegments) return true;
  TukSysClass::tukBox(322, 0, 1, path.c_str());
  return false;
}

}  // namespace

bool plSaveNetwork(PlanTables& t, const NetworkFiles& files) {
  if (!plNetworkWritable(t)) return false;
  if (!mayWriteOver(t, SceneFile::Network, files.network)) return false;
  const bool signs = mayWriteOver(t, SceneFile::Signs, files.signs);
  if (!signs && !keptFileFits(t, files.signs)) return false;
  const bool names = mayWriteOver(t, SceneFile::Names, files.names);
  if (!names && !keptFileFits(t, files.names)) return false;
  // Unlike signs and names, a refusal here never stops the save; the lights are just left out.
  const bool lights = !t.lightsFromFile && mayWriteOver(t, SceneFile::Lights, files.lights);

  std::vector<FileBytes> out{{files.network, makeStreetFile(t)}};
  if (signs) {
    if (!plFillZref(t)) return false;
    out.push_back({files.signs, makeSignFile(t)});
  }
  if (names) out.push_back({files.names, makeStnmFile(t)});
  if (lights) {
    out.push_back({files.lights, makeSvtFile(t)});
    std::printf("write len %d\n", kvo::ByteReader(out.back().bytes).i32At(4));
  }
  if (!writeTogether(out)) return false;

  // The next save's keptFileFits compares against this count, so it moves only once the batch is
  // written.
  t.fileSegments = t.l_st;
  t.unread(SceneFile::Network) = false;
  queueAction(kReloadDynamicGroup);
  if (signs) {
    t.unread(SceneFile::Signs) = false;
    queueAction(kReloadSigns);
  }
  if (names) {
    t.unread(SceneFile::Names) = false;
    queueAction(kReloadStreetNames);
  }
  if (lights) {
    t.unread(SceneFile::Lights) = false;
    queueAction(kReloadTrafficLights);
  }
  return true;
}

}  // namespace planedit
