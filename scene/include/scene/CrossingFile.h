#pragma once
// Which file of a folder holds its crossing records. The sign builder's
// "Scene000.x02", which the sign editor keeps with its edit flags, comes
// first; without it the road builder's "aux_file.x02". Every reader of
// the records takes them from the file chosen here.
#include <string>

namespace kvo1make {

inline const char* const kSignCrossingFile = "Scene000.x02";
inline const char* const kRoadCrossingFile = "aux_file.x02";

// Whether folder dir ("" for the working folder, else ending with '/')
// holds the sign builder's crossing file.
bool hasSignCrossingFile(const std::string& dir = "");

// The native path of the crossing file of folder dir. With signFile false
// the sign builder's file is passed over. The road builder's file is
// answered when neither is there, so a message can name it.
std::string crossingFile(const std::string& dir = "", bool signFile = true);

}  // namespace kvo1make
