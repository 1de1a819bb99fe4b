#pragma once
// The one maker of temporary names beside a target (isTemporaryName).
#include <string>

namespace kvo {

// Creates a new empty file "<path>.tmp.kvoXXXXXX" (mode 0644) and returns
// its descriptor, its name in tmp; -1 (tmp empty) when the folder takes no
// new file.
int makeTemporary(const std::string& path, std::string& tmp);
// Whether name is a temporary name made beside the file named target.
bool isTemporaryOf(const std::string& name, const std::string& target);

}  // namespace kvo
