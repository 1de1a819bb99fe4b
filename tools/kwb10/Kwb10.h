#pragma once
// The profile-code dialog: the plan editor runs it in its working folder
// and reads the chosen code from "kwb10.out" (the decimal value and a
// newline). Cancel leaves the folder as it was.
#include <vector>

#include "ChoiceDialog.h"

namespace kwb10 {

constexpr const char* kAnswerFile = "kwb10.out";

// The codes the street network takes for a segment's profile, with their
// median widths from the parameter library: negative, the median kind
// -code; 0..3, no median.
std::vector<choice::Line> profileCodes();

// The program: its list, texts and answer file; "--answer N" takes one of
// the listed codes.
choice::Program program();

}  // namespace kwb10
