#pragma once
// The street-name file as the plates builder reads it, the name table the
// plates and gantries take their texts from, and the state the plate
// builders keep in their scene model.
#include <osg/Node>
#include <osg/ref_ptr>

#include <cstdint>
#include <string>
#include <vector>

#include <scene/Kvo1MakeClass.h>

namespace kvo1make {

// One 32-byte record of either table. Plates: b0 is the kind (signed), b1
// unused, nt[2] unused. Gantries: b0 the reverse-plate flag, b1 the panel
// kind.
struct SnameRecord {
  std::uint8_t b0 = 0;
  std::int8_t b1 = 0;
  std::uint16_t seg = 0;
  float x = 0, y = 0, a = 0;
  std::uint8_t state = 0;
  std::uint8_t flags[7] = {};  // straight, upper l/r, middle l/r, lower l/r
  std::int16_t nom = 0;
  std::int16_t nt[3] = {-1, -1, -1};
};

// What the builder needs of the file: the names and both tables, as far
// as the file holds them. The parts after the plate table are not read.
struct SnameFile {
  std::int32_t tag = 0, l1 = -1, l2 = -1, l3 = -1, l4 = -1;
  std::vector<std::int16_t> ends;  // l1 + 1 name end indices
  std::string chars;               // l2 + 1 characters
  std::vector<SnameRecord> gantries, plates;
};

enum class SnameRead {
  Whole,
  NoTag,          // fewer than 4 bytes
  NotFamily,      // tag refused by KVOchkPref
  OtherKind,      // a scene file of another kind
  ShortHeader,    // the four last indices are not all there
  NoTables,       // name, character or plate table empty
  ShortNames,     // the name ends or characters run past the file
  ShortGantries,  // gantries holds the complete records before the end
  ShortPlates,    // plates holds the complete records before the end
};
// Counts are checked against the bytes before anything is sized by them.
SnameRead parseSnameFile(const std::string& bytes, SnameFile& out);

// Names one after another, name k ending at ends[k] (inclusive).
class StreetNameTable {
 public:
  StreetNameTable(std::vector<std::int16_t> ends, std::string chars);
  // Copies name k (at most 71 characters and a zero) into dest, which holds
  // at least 72 bytes; answers the index of the character after the name.
  // A negative index is no name. An index or range outside the tables gives
  // an empty name after message 7; a longer name ends the process after a
  // line in "-_-sname.txt".
  int m3GetSname(int k, char* dest) const;

 private:
  std::vector<std::int16_t> ends_;
  std::string chars_;
};

// Shift along x of a text that ends in a full stop (0.03), else 0.
float stopShift(const char* text);
// Headings turn with pi as a single-precision value.
constexpr float kPiF = 3.14159265f;

// Whether the crossing filter drops a plate: answer is KVOchk90otr's for the
// plate's nearer end, flags its seven arrow bytes.
bool plateFilteredOut(int answer, const std::uint8_t flags[7]);

// The 21 plate model slots in load order, with their files and names.
constexpr int kPlateSlots = 21;
struct PlateSlotInfo {
  const char* name;
  const char* file;
};
extern const PlateSlotInfo kPlateSlotInfo[kPlateSlots];

// Slot numbers: size class 25 first, then 17; arrows in the order ft, fl,
// tl, tr, ml, mr, bl, br, mm.
enum PlateSlot {
  kBody25 = 0,
  kArrows25 = 1,
  kOnly17 = 10,
  kBody17 = 11,
  kArrows17 = 12,
};
enum PlateArrow { kArFt, kArFl, kArTl, kArTr, kArMl, kArMr, kArBl, kArBr, kArMm };

}  // namespace kvo1make

// Per scene model: the loaded plate models and the centre flags the group
// builder sets before each gantry.
struct Kvo1MakeClass::PlateState {
  osg::ref_ptr<osg::Node> slot[kvo1make::kPlateSlots];
  bool centreMainFlag = false;
  bool centreReverseFlag = false;
};
