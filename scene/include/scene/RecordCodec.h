#pragma once
// What a parse of one of the scene's record files answers: every record
// the head announces, or the refusal and the message that says it. The
// head is checked by checkRecordHead and the policy of TaggedFile.h holds:
// a file cut short gives the whole records before the cut (refusal Cut,
// its message still shown). A file that announces more records than the
// editors' tables hold is refused whole, so that the simulator builds only
// what an editor could open.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <scene/TaggedFile.h>

namespace kvo1make {

enum class RecordRefusal {
  None,
  Cut,        // no tag, no last index, or fewer whole records than announced
  NotFamily,  // no tag of the scene's files
  OtherKind,  // the tag of another file of the scene
  TooMany,    // more records announced than the tables hold
  Empty,      // a file that must hold records announces none
};
// The message of a refusal: 5 for a file cut short, 7 for a foreign tag or
// a count beyond the tables, 0 for none.
int refusalBox(RecordRefusal r);

template <class Record>
struct ParsedRecords {
  // Every record when ok(); the whole records before the cut on Cut (none
  // when the head itself is cut); empty on any other refusal.
  std::vector<Record> records;
  RecordRefusal refusal = RecordRefusal::None;
  bool ok() const { return refusal == RecordRefusal::None; }
  bool cut() const { return refusal == RecordRefusal::Cut; }
  // Whether records are to be used (the box, if any, is still shown).
  bool taken() const { return ok() || cut(); }
  int box() const { return refusalBox(refusal); }
};

}  // namespace kvo1make
