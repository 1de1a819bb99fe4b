// Stops and courtyard entrances: "Scene000.tas".
#include <cstdio>
#include <string>

#include <scene/Kvo1MakeClass.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo/dumps.h>
#include <kvo/paths.h>
#include "model/SceneFiles.h"
#include <kvo/files.h>
#include "model/ModelAlloc.h"
#include <vector>

using namespace kvo1make;

// Loads the stop records into parallel arrays, with l_tas as the last used index and -1 for none.
// A file that is not read and one without records end alike, with tasRead false and no arrays; the
// dump is written on these paths too.
void Kvo1MakeClass::KVOreadTAS() {
  // A second read replaces the arrays of the first.
  KVOfreeTAS();
  tasRead = false;
  l_tas = -1;
  std::string bytes;
  if (!readCompanionFile("Scene000.tas", bytes)) {
    KVOprintTAS();
    return;
  }
  std::vector<TasRecord> records;
  FileFault fault;
  // A damaged stop file, a cut one among them, ends the process: a segment
  // coded for a stop would find no record.
  if (!parseTas(bytes, records, fault)) TukSysClass::fatal(fault.box, fault.text.c_str());
  if (records.empty()) {
    KVOprintTAS();
    return;
  }
  // One element more than the records need.
  const std::size_t n = records.size() + 1;
  allocEach(n, "KVOmakeGr008", tas_tip, "tas_tip", tas_dbl, "tas_dbl", tas_nst, "tas_nst", tas_x1, "tas_x1", tas_y1,
            "tas_y1", tas_x2, "tas_x2", tas_y2, "tas_y2");
  tasAllocated = true;
  for (const TasRecord& r : records)
    appendEntry(l_tas, tas_tip, r.tip, tas_dbl, r.dbl, tas_nst, r.nst, tas_x1, r.x1, tas_y1, r.y1, tas_x2, r.x2,
                tas_y2, r.y2);
  // Set only after every record is stored.
  tasRead = true;
  KVOprintTAS();
}

// The loop includes l_tas because it is an index; at -1 only the heading is written. A dump that
// cannot be opened is dropped without a message.
void Kvo1MakeClass::KVOprintTAS() {
  const std::string path = kvo::nativePath("_-_tasmake.txt");
  if (!kvo::dumpRequested(path)) return;
  kvo::AtomicFile out(path, false);
  std::FILE* f = out.file();
  if (!f) return;
  std::fprintf(f, "Print TAS arrays from _KVO1MAKE (l_tas=%d)\n\n", l_tas);
  for (int i = 0; i <= l_tas; ++i)
    std::fprintf(f, "%2d) tip=%2d dbl=%d nst=%5d x1=%8.1f y1=%8.1f x2=%8.1f y2=%8.1f\n", i,
                 tas_tip[i], tas_dbl[i], tas_nst[i], tas_x1[i], tas_y1[i], tas_x2[i], tas_y2[i]);
  out.commit();
}

// The flag makes a repeated call harmless, which matters because both KVOreadTAS and KVOfreeSt
// call this. Resetting l_tas keeps the dump's loop off the released arrays.
void Kvo1MakeClass::KVOfreeTAS() {
  if (!tasAllocated) return;
  release(tas_tip);
  release(tas_dbl);
  release(tas_nst);
  release(tas_x1);
  release(tas_y1);
  release(tas_x2);
  release(tas_y2);
  l_tas = -1;
  tasAllocated = false;
}
