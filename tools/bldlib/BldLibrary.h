#pragma once
// The building library: the plan editor runs it in its working folder as
// "bld_library.chm" and reads the chosen building kind from "kwb05.out"
// (the decimal kind and a newline). Cancel leaves the folder as it was.
#include <vector>

#include "ChoiceDialog.h"

namespace bldlib {

constexpr const char* kAnswerFile = "kwb05.out";

// Every kind (0..255) of the building-kind table with its sizes.
std::vector<choice::Line> buildingKinds();

// The program: its list, texts and answer file; "--answer N" takes any
// kind 0..255.
choice::Program program();

}  // namespace bldlib
