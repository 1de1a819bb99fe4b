/*
 * Sizes the plan editor's tables to their limits and resets them to empty, with separate last
 * indexes telling how much of a table is in use. Construction empties the network, the buildings
 * and then the other families, lights, names and objects among them. The shared instance belongs
 * to the current world. Clearing the network alone leaves the names and signs, although they are
 * indexed by segment.
 */
#include <manipulators/PlanTables.h>

#include <algorithm>

#include <kvo/world.h>
#include <scene/SceneFileFit.h>

namespace planedit {

// Every reader of the sign and street-name files, the simulator's too,
// takes what these tables hold and refuses more.
static_assert(kSignEntries == kvo1make::kMaxSignIndex + 1 && kTypePairs == kvo1make::kMaxSignPairIndex + 1 &&
                  kZrefEntries == kvo1make::kMaxSignRefIndex + 1,
              "the sign file's limits are the sign tables'");
static_assert(kNameEntries == kvo1make::kMaxStreetNameIndex + 1 && kNameChars == kvo1make::kMaxStreetNameChar + 1 &&
                  kPlateEntries == kvo1make::kMaxNamePlateIndex + 1,
              "the street-name file's limits are the name tables'");

PlanTables::PlanTables() {
  clearNetwork();
  bld.assign(kBuildingEntries, BuildingEntry{});
  clearFamilies();
}

PlanTables& PlanTables::shared() { return kvo::World::current().slot<PlanTables>(); }

void PlanTables::clearNetwork() {
  const std::size_t n = kMaxSegments + 1;
  x1st.assign(n, 0.0f);
  y1st.assign(n, 0.0f);
  x2st.assign(n, 0.0f);
  y2st.assign(n, 0.0f);
  t1st.assign(n, 0);
  t2st.assign(n, 0);
  t3st.assign(n, 0);
  c1st.assign(n, 0);
  c2st.assign(n, 0);
  t4st.assign(n, -1);
  ubeg.assign(kMaxUref + 1, 0);
  uend.assign(kMaxUref + 1, 0);
  uzel.assign(kMaxUzel + 1, 0);
  wtip.assign(kCodeEntries, -32000);
  stip.assign(kCodeEntries, 0);
  // Segments, references and node entries count from 1, so 0 means none here, where the tables
  // counted from 0 use -1.
  l_st = l_uref = l_uzel = 0;
  l_stip = -1;
  topologyComputed = false;
  // F11 and F9 refuse to save until F12 has prepared the network again.
  networkReady = false;
}

void PlanTables::clearNames() {
  stnm.assign(kNameChars + 2, '\0');
  stn1.assign(kNameEntries + 2, -1);
  stn2.assign(kNameEntries + 2, -1);
  l_stn = max_stnm = -1;
  stid.assign(kMaxSegments + 2, -1);
  mn.assign(kMaxSegments + 2, LabelPlace{});
  mw.assign(kMaxSegments + 2, LabelPlace{});
  nts.assign(kPlateEntries, PlateEntry{});
  pts.assign(kPlateEntries, PlateEntry{});
  l_nts = l_pts = -1;
}

// Steps back over trailing entries with a negative stn2 that no segment shows. With l_stn 5,
// entries 4 and 5 negative and a segment whose stid is 4, the result is 4; with nothing left it is
// -1.
int PlanTables::lastTypedName() const {
  int last = std::min(l_stn, static_cast<int>(stn2.size()) - 1);
  const int segments = std::min(l_st, static_cast<int>(stid.size()) - 1);
  const auto shown = [&](int n) {
    for (int j = 1; j <= segments; ++j)
      if (stid[j] == n) return true;
    return false;
  };
  while (last >= 0 && stn2[last] < 0 && !shown(last)) --last;
  return last;
}

void PlanTables::clearObjects() {
  nob.assign(kObjectEntries, ObjectEntry{});
  l_nob = -1;
}

void PlanTables::clearLights() {
  svt.assign(kLightEntries, LightEntry{});
  l_svt = -1;
}

void PlanTables::clearFamilies() {
  tabs1_g.assign(kTypePairs, 0);
  tabs1_n.assign(kTypePairs, 0);
  l_tabs1 = -1;
  // Begin 1 with end 0 is an empty range, so a walk over a segment's signs takes no step.
  zbeg.assign(kMaxSegments + 2, 1);
  zend.assign(kMaxSegments + 2, 0);
  zref.assign(kZrefEntries, 0);
  l_zrefs = -1;
  znak1.assign(kSignEntries, SignEntry{});
  l_znak1 = -1;
  zpodv.assign(kSignEntries, BeamEntry{});
  l_zpodv = -1;
  rac.assign(kSignEntries, ArrowEntry{});
  l_rac = -1;
  idn.assign(kBumpEntries, BumpEntry{});
  l_idn = -1;
  cms.assign(kBumpEntries, CmsEntry{});
  l_cms = -1;
  clearLights();
  // Reset here because clearLights leaves it alone; while it is set, F9 skips writing the lights.
  lightsFromFile = false;
  clearNames();
  clearObjects();
  tas.assign(kStopEntries, StopEntry{});
  l_tas = -1;
}

}  // namespace planedit
