#pragma once
// The building library: the plan editor runs it in its working folder as
// "bld_library.chm" and reads the chosen building kind from "kwb05.out"
// (the decimal kind and a newline). Cancel leaves the folder as it was.
#include <vector>

#include "ChoiceDialog.h"

class Kvo1ParmClass;

namespace bldlib {

constexpr const char* kAnswerFile = "kwb05.out";

// Whether the installation can show kind k: a drawn kind (its band height
// above 0), or one whose day model lies in the installation's model folder
// ("dat_qvkvo\kvo_dat01\_bld_ive\bld<k>.ive" on drive D: or C:).
bool kindInstalled(const Kvo1ParmClass& parm, int k);

// The kinds (0..255) of the building-kind table that the installation in
// the working folder can show, with their sizes.
std::vector<choice::Line> buildingKinds();

// The program: its list, texts and answer file; "--answer N" takes any
// kind 0..255.
choice::Program program();

}  // namespace bldlib
