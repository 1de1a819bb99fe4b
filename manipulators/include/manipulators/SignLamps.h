#pragma once
// Street lamps in the sign editor: the lamp file "Scene000.fnr" read into
// the editor's lamp arrays, one lamp moved in the file, the lamp markers,
// and the coloured cylinder the editor also marks signs with.
//
// The road network owns the file (its codec: scene/LampRecord.h). The
// editor takes the place and the segment of each lamp and, moving one,
// never changes any other byte.
#include <cstdint>
#include <vector>

#include <osg/MatrixTransform>
#include <osg/ref_ptr>

namespace signedit {

constexpr int kMaxLamps = 15999;

// The lamp arrays (index 0 is the first lamp) and whether their markers
// are in the view. Owned by the caller; a failed read leaves it as it was.
struct LampState {
  std::vector<float> xfnr, yfnr;
  std::vector<std::int16_t> nfnr;
  int l_fnr = 0;          // number of lamps held
  bool lampsRead = false;  // the arrays hold a file's lamps
  bool lampMarksShown = false;
};

// Reads "Scene000.fnr" into s. A missing file (message 1), a wrong tag
// (7) or a count outside 1..15999 (7) is refused with its message and
// false; s keeps what it held. A file cut short (in its tag, its count or
// its records: message 5 with "Scene000.fnr-1", "-2" or "-3") ends the
// process, here and in reWriteFonari.
bool readFinari(LampState& s);

// Moves lamp `lamp` (0-based) to (x, y) in "Scene000.fnr": only the first
// eight bytes of its record change, every other byte of the file is kept.
// The file is replaced whole or not at all. On success the lamp arrays take
// the new place too (when they hold that lamp); on any refusal (the file's
// own faults as readFinari reports them, a lamp past the count, a failed
// write) the message is shown, false answered, and the lamp keeps its old
// place in the file and in s.
bool reWriteFonari(LampState& s, int lamp, float x, float y);

// The group "^fnr": the lamp file read again (a refused file leaves the
// arrays as they were) and a white test pole at every lamp of s; sets
// lampMarksShown.
osg::ref_ptr<osg::MatrixTransform> znShowFnrMarks(LampState& s);

// A transform holding a cylinder of radius 0.5 and height 1 centred at the
// origin: colour 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta,
// 7 white (any other value white as well).
osg::ref_ptr<osg::MatrixTransform> ZNcylMarker(int colour);

}  // namespace signedit
