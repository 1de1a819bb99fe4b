// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform _kvo1parm _kvo2parm
// The preferred building kinds of "__-_abld.txt": a text is either a list
// of at most 20 triples of kinds the kind table holds, or malformed with
// its message and no list; read in the editor's working folder, it sets up
// the building classes without ending the program.
#include <cstdint>
#include <string>

#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildingEditor.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const PreferredKinds kinds = readPreferredKinds(text);
  if (!kinds.error.empty() && !kinds.triples.empty()) std::abort();
  if (kinds.triples.size() > static_cast<std::size_t>(PlanTables::kMaxTriples)) std::abort();
  for (const auto& triple : kinds.triples)
    for (long long k : triple)
      if (!isBuildingKind(k)) std::abort();

  fuzzfolder::enter();
  PlanTables& t = planfuzz::tables();
  fuzzfolder::put("__-_abld.txt", text);
  Kvo1ParmClass parm;
  plInitBuildingKinds(t, parm, 1);
  if (t.l_pbld < -1 || t.l_pbld >= PlanTables::kMaxTriples) std::abort();
  if (t.l_pbld != static_cast<int>(kinds.triples.size()) - 1) std::abort();
  return 0;
}
