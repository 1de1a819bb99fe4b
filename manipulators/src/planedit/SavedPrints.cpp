// What the tables would write, printed: the test for edits not yet saved.
#include <manipulators/PlanSaves.h>

#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanSceneFiles.h>

namespace planedit {

namespace {

// Detects unsaved edits by hashing, with 64-bit FNV-1a, the bytes each table would write to its
// file and comparing that with a stored hash. takeAll sets the starting point for every file and
// arms the test; until then take does nothing, and changed and unsaved answer false. Only the
// prints are kept, so each test builds the file bytes anew.
std::uint64_t print(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::uint64_t tablePrint(const PlanTables& t, SceneFile f) {
  switch (f) {
    case SceneFile::Network: return print(makeStreetFile(t));
    case SceneFile::Buildings: return print(makeBldFile(t));
    case SceneFile::Cars: return print(packCarPositions(t));
    case SceneFile::Signs: return print(makeSignFile(t));
    case SceneFile::Arrows: return print(makeRacFile(t));
    case SceneFile::CrossingLines: return print(makeCmsFile(t));
    case SceneFile::Roadside: return print(makeBbiFile(t));
    case SceneFile::Bumps: return print(makeIdnFile(t));
    case SceneFile::Stops: return print(makeTasFile(t));
    case SceneFile::Names: return print(makeStnmFile(t));
    // makeNobFile also writes deleted objects, so the compaction in PLwriteNB can alter this
    // print: take must come after the write.
    case SceneFile::Objects: return print(makeNobFile(t));
    case SceneFile::Lights: return print(makeSvtFile(t));
    case SceneFile::Count: break;
  }
  return 0;
}

void SavedPrints::takeAll(const PlanTables& t) {
  for (std::size_t k = 0; k < prints_.size(); ++k) prints_[k] = tablePrint(t, static_cast<SceneFile>(k));
  taken_ = true;
}

void SavedPrints::take(const PlanTables& t, SceneFile f) {
  if (taken_) prints_[static_cast<std::size_t>(f)] = tablePrint(t, f);
}

bool SavedPrints::changed(const PlanTables& t, SceneFile f) const {
  return taken_ && prints_[static_cast<std::size_t>(f)] != tablePrint(t, f);
}

bool SavedPrints::unsaved(const PlanTables& t) const {
  if (!taken_) return false;
  // An l_ft of 0 or more counts as unsaved before any print is compared; changed does not look at
  // it.
  if (t.l_ft >= 0) return true;
  for (std::size_t k = 0; k < prints_.size(); ++k)
    if (prints_[k] != tablePrint(t, static_cast<SceneFile>(k))) return true;
  return false;
}

}  // namespace planedit
