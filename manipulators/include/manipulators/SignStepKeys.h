#pragma once
// F2, F3 and F4 in the sign editor: each takes the current edit mode to its
// next step, chooses between alternatives or starts an outside dialog
// program and reads its answer file. The dialog programs run through
// kvo::runDialog; their answers are parsed by the functions below, which
// check a whole answer before anything is stored.
#include <string>

#include <manipulators/PlanTables.h>
#include <manipulators/SignWork.h>

namespace signedit {

// F2, F3 or F4 (any other key: false) in the current mode. Every mode is
// handled (true); a mode without a step for the key changes nothing.
bool znStepKey(SignClickContext& c, int key);

// The billboard dialog's answer ("kwb15.out"): new model number, type
// letter 'a', 't' or 'g', and whether it stands far from the street.
struct Kwb15Answer {
  long long number = 0;
  char type = 'a';
  bool standsFar = false;
};
// Parses three lines read nine characters at a time. Empty on success;
// otherwise the text of message 55 (a missing line or a bad letter or
// digit), out untouched.
std::string znParseKwb15(const std::string& text, Kwb15Answer& out);

// The lane dialog's answer ("kwb13.out"): code letter (-1 none, 0..3 a
// centre-line kind, 98..125 a letter), lawn byte (-1 or 0..114) and lawn
// code (-1 or 951..989).
struct Kwb13Answer {
  int code = -1, lawnByte = -1, lawnCode = -1;
};
// Parses three lines read nineteen characters at a time. Empty on
// success; otherwise the text of message 55, out untouched.
std::string znParseKwb13(const std::string& text, Kwb13Answer& out);
// The code to remove that "kwb13obn.out" names: false when it holds no
// line (its value is 0 when the line holds no number, as a C reader has it).
bool znParseKwb13Obn(const std::string& text, int& code);

// What the lane dialog is shown of a segment ("kwb13a.out"), line by line.
struct LaneCodes {
  int marking = 0;         // the marking state
  int has999 = 0;          // 1 when it carries 999
  int lawnByte = 0;
  int lawnCode = -1;       // its code in 951..989, -1 none
  int has998 = 0, has997 = 0, has950 = 0;
  int lastM939 = -1, lastM949 = -1, lastP939 = -1, lastP949 = -1;  // last code of each range, -1 none
  double length = 0;
  int junction[8] = {};  // codes 909 down to 902 present
};
// The segment's codes (seg 1..l_st; any other gives the defaults).
LaneCodes znLaneCodes(const planedit::PlanTables& t, int seg);
// The twenty lines of "kwb13a.out".
std::string znKwb13aText(const LaneCodes& l);

}  // namespace signedit
