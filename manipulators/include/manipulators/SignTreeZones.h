#pragma once
// The saved free tree zones in the sign editor: showing them as crosses,
// picking one near a click and deleting one from both tree files.
//
// The files are the plan editor's ("Scene000.g03": a zone record per line;
// "Scene000.t03": the tree rows; scene/AttachmentCodec.h, set 3). A line
// can have several rows, so a zone's rows are those whose first tree lies
// in its four corners (within 1 cm: both were rounded to single
// precision), each row going to the first such zone of the file. Rows of
// no zone are never touched. A file cut short gives its whole records
// before the cut.
//
// ftPresent is the plan editor's flag that zones were saved: nothing
// happens while it is false.
#include <osg/Group>

namespace signedit {

// Draws every zone record's diagonals under modelsChild as bars of width
// 1: corner 0 to 2 of kind 2 and corner 1 to 3 of kind 4, or kinds 6 and
// 7 for a zone without lawn. A file cut short is said (message 5); a
// missing zone file shows its message.
void ZNshowFT(bool ftPresent, osg::Group* modelsChild);

// The zone (1 = first record) whose centre, the mean of its corners, lies
// nearest to (x, y), within 5.0; the first of equal distances. Its
// diagonals are drawn under modelsChild as bars of kind 1 and width 3.
// 0, with nothing drawn, when none is that near or the file is missing
// (its message shown).
int ZNmarkFT(bool ftPresent, osg::Group* modelsChild, float x, float y);

// Deletes zone ndel (1 = first record) with its rows. Both files are made
// anew in full ("Scene000.gw3", "Scene000.tw3") before they replace the old
// ones, so a failure leaves both as they were. Deleting the only zone
// removes both files and clears ftPresent; a row file left without rows is
// removed (the scene builder takes an empty one for a broken one), and a
// missing one counts as holding none. A file cut short is said and written
// over, without its cut tail, only after the author's yes to question 320.
// Refused with its message, files untouched: ndel 0 or past the whole
// zones, a missing zone file or one without a whole zone, the author's no,
// a file that cannot be written.
bool ZNdelFT(bool& ftPresent, int ndel);

}  // namespace signedit
