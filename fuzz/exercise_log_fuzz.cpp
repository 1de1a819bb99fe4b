// fuzz-libs: tkr05lib_internal
// Any bytes as an exercise log: every whole record decodes and scores, its
// time formats or stays empty, and the results are well-formed numbers.
#include <cstdint>
#include <cstdlib>

#include "ExerciseLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool exam : {true, false}) {
    tkr::LogScorer scorer(exam);
    for (std::size_t at = 0; at + tkr::kEventRecordSize <= size; at += tkr::kEventRecordSize) {
      const tkr::EventRecord r = tkr::decodeEventRecord(data + at);
      tkr::formatEventTime(r.time);
      scorer.score(r);
      if (r.msg == tkr::kLogClosing) break;
    }
    const auto res = scorer.result();
    bool ok = false;
    res.toterr.toInt(&ok);
    if (!ok) std::abort();
    res.kstart.toInt(&ok);
    if (!ok) std::abort();
  }
  return 0;
}
