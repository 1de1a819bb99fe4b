#pragma once
// The name table the plates and gantries take their texts from (the file
// itself through scene/StreetNameCodec.h), and the state the plate
// builders keep in their scene model.
#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/ref_ptr>

#include <cstdint>
#include <string>
#include <vector>

#include <scene/Kvo1MakeClass.h>

namespace kvo1make {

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
// The transform a plate or gantry stands in: at (x, y), turned by heading
// (degrees), named by format ("...%05d") with its index.
osg::ref_ptr<osg::MatrixTransform> placedTransform(float x, float y, float heading, const char* format,
                                                   int index);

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
