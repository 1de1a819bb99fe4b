// The street-name file's names and plate tables, and the name lookup.
#include <cstdio>
#include <cstring>
#include <utility>

#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include "plates/Plates.h"

namespace kvo1make {

namespace {

// Cuts street names out of one shared character block and answers small questions about plates.
// The lookup combines two arrays taken over at construction, the index of each name's last
// character and the characters themselves, and copies one name into the caller's buffer. The other
// functions work on their arguments alone, and the slot table is constant data.
constexpr int kMaxStreetName = 71;

}  // namespace

StreetNameTable::StreetNameTable(std::vector<std::int16_t> ends, std::string chars)
    : ends_(std::move(ends)), chars_(std::move(chars)) {}

// Name k runs from one past the end of name k-1 up to and including ends_[k]; the result is the
// index after it. With ends 4, 4, 9, name 0 is 0..4 and returns 5, name 1 is empty and also
// returns 5, name 2 is 5..9 and returns 10. dest needs room for 71 characters and the terminator.
int StreetNameTable::m3GetSname(int k, char* dest) const {
  dest[0] = '\0';
  if (k < 0) return 0;
  const int last = static_cast<int>(ends_.size()) - 1;
  if (k > last) {
    char text[80];
    std::snprintf(text, sizeof text, "Scene000.kvo5 (name %d of %d)", k, last + 1);
    TukSysClass::tukBox(7, 0, 1, text);
    return 0;
  }
  const int start = k == 0 ? 0 : ends_[k - 1] + 1;
  const int end = ends_[k];
  if (end < start) return start;
  if (start < 0 || end >= static_cast<int>(chars_.size())) {
    char text[96];
    std::snprintf(text, sizeof text, "Scene000.kvo5 (name %d: characters %d..%d of %d)", k, start,
                  end, static_cast<int>(chars_.size()));
    TukSysClass::tukBox(7, 0, 1, text);
    return 0;
  }
  if (end - start + 1 > kMaxStreetName) {
    char line[96];
    if (k == 0)
      std::snprintf(line, sizeof line, "ind=0 znc_stn2[0]=%d\n", end);
    else
      std::snprintf(line, sizeof line, "ind=%d znc_stn2[ind-1]=%d znc_stn2[ind]=%d\n", k,
                    ends_[k - 1], end);
    // The debug line goes where someone left the file to ask for it.
    kvo::writeDump(kvo::nativePath("-_-sname.txt"), line);
    TukSysClass::fatal0(k == 0 ? "Error in m3GetSname(): j>70 (ind=0)"
                               : "Error in m3GetSname(): j>70");
  }
  const int n = end - start + 1;
  std::memcpy(dest, chars_.data() + start, static_cast<std::size_t>(n));
  dest[n] = '\0';
  return end + 1;
}

float stopShift(const char* text) {
  const std::size_t n = std::strlen(text);
  // The length is tested first, so an empty text does not read the byte before it.
  return n > 0 && text[n - 1] == '.' ? 0.03f : 0.0f;
}

// Flags whose only nonzero value is 2 count neither as marked nor as unmarked, so both groups of
// answers keep that plate.
bool plateFilteredOut(int answer, const std::uint8_t flags[7]) {
  bool any = false;
  for (int i = 0; i < 7; ++i) any = any || flags[i] == 1;
  bool none = true;
  for (int i = 0; i < 7; ++i) none = none && flags[i] == 0;
  if (answer == 1 || answer == 11 || answer == 21) return any;
  if (answer == 2 || answer == 12 || answer == 22) return none;
  return false;
}

// The position is the slot number: 0 to 9 hold the 25 names, 10 to 20 the 17 names. From ft to mm,
// a 17 slot is its 25 slot plus 11.
const PlateSlotInfo kPlateSlotInfo[kPlateSlots] = {
    {"ts_body_25", "_snt2507.ive"}, {"tsarw25_ft", "_ar_ft25.ive"}, {"tsarw25_fl", "_ar_fl25.ive"},
    {"tsarw25_tl", "_ar_tl25.ive"}, {"tsarw25_tr", "_ar_tr25.ive"}, {"tsarw25_ml", "_ar_ml25.ive"},
    {"tsarw25_mr", "_ar_mr25.ive"}, {"tsarw25_bl", "_ar_bl25.ive"}, {"tsarw25_br", "_ar_br25.ive"},
    {"tsarw25_mm", "_armid25.ive"}, {"ts_only_17", "_snt1704.ive"}, {"ts_body_17", "_snt1707.ive"},
    {"tsarw17_ft", "_ar_ft17.ive"}, {"tsarw17_fl", "_ar_fl17.ive"}, {"tsarw17_tl", "_ar_tl17.ive"},
    {"tsarw17_tr", "_ar_tr17.ive"}, {"tsarw17_ml", "_ar_ml17.ive"}, {"tsarw17_mr", "_ar_mr17.ive"},
    {"tsarw17_bl", "_ar_bl17.ive"}, {"tsarw17_br", "_ar_br17.ive"}, {"tsarw17_mm", "_armid17.ive"},
};

}  // namespace kvo1make
