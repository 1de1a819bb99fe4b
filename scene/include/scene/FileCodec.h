#pragma once
// What the parse of a scene-file codec answers: the file's plain records,
// or its refusal, the numbered message with what the message adds after
// the file's name. Every reader of the file, the simulator's and the
// editors', shows that message; a file cut short gives the whole records
// before the cut, any other refusal nothing, so the same bytes give the
// same answer everywhere (what each reader does with a cut file:
// TaggedFile.h).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvo1make {

struct Refusal {
  int box = 0;         // message number; 0 for none to show
  std::string detail;  // after the file's name: empty, or " (...)"
  // A file cut short: the whole records before the cut are kept, the box
  // (if any: some readers drop a cut tail silently) still shown.
  bool cut = false;
  bool operator==(const Refusal& o) const {
    return box == o.box && detail == o.detail && cut == o.cut;
  }
};

template <class File>
struct Parsed {
  // All of the file when ok(); the whole records before the cut when cut();
  // empty on any other refusal.
  File file;
  Refusal refusal;  // box 0 and not cut when the file is taken whole
  bool ok() const { return refusal.box == 0 && !refusal.cut; }
  bool cut() const { return refusal.cut; }
  // Whether file holds records to use (the box, if any, is still shown).
  bool taken() const { return ok() || cut(); }
};

// Whether two read values are the same: NaN as NaN, -0 apart from +0, as
// a round trip must keep them.
template <class T>
bool sameValue(T a, T b) {
  if (a != a || b != b) return a != a && b != b;
  return a == b && std::signbit(a) == std::signbit(b);
}

// The refusal of a tag check (TaggedFile.h): 5 for no tag, 7 for no tag
// of the scene's files, 112 for the tag of another of them.
Refusal tagRefusal(std::string_view bytes, std::int32_t want);

}  // namespace kvo1make
