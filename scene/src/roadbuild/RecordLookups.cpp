// Per-segment lookups of the stop records and the crossing lines. The
// lawn and curb makers ask for every lawn piece and every curb, so the
// index is built once for the arrays it answers for instead of scanning
// the records each time.
#include <scene/Kvo1MakeClass.h>
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

int Kvo1MakeClass::stopRecordOf(int seg) {
  RoadBuildState::RecordIndex& r = build_->records;
  if (l_tas < 0 || !tas_nst) return -1;
  if (r.tasKey != tas_nst || r.tasLast != l_tas || r.tasSegs != l_st) {
    r.firstStop.assign(static_cast<std::size_t>(l_st > 0 ? l_st : 0) + 1, -1);
    // Walked backwards so that the first record of a segment is the one kept.
    for (int k = l_tas; k >= 0; --k) {
      const int s = tas_nst[k];
      if (s >= 0 && s <= l_st) r.firstStop[s] = k;
    }
    r.tasKey = tas_nst;
    r.tasLast = l_tas;
    r.tasSegs = l_st;
  }
  return seg >= 0 && seg < static_cast<int>(r.firstStop.size()) ? r.firstStop[seg] : -1;
}

const std::vector<int>& Kvo1MakeClass::crossingLinesOf(int seg) {
  RoadBuildState::RecordIndex& r = build_->records;
  if (l_mms < 0 || !mms_s) return r.none;
  if (r.mmsKey != mms_s || r.mmsLast != l_mms || r.mmsSegs != l_st) {
    r.crossings.assign(static_cast<std::size_t>(l_st > 0 ? l_st : 0) + 1, {});
    for (int k = 0; k <= l_mms; ++k) {
      const int s = mms_s[k];
      if (s >= 0 && s <= l_st) r.crossings[s].push_back(k);
    }
    r.mmsKey = mms_s;
    r.mmsLast = l_mms;
    r.mmsSegs = l_st;
  }
  return seg >= 0 && seg < static_cast<int>(r.crossings.size()) ? r.crossings[seg] : r.none;
}
