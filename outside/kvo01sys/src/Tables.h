#pragma once
// The two text tables of the system services, kept apart: a number names a
// message box in one and a prompt line in the other.
#include <map>

namespace kvo01sys {

const std::map<int, const char*>& messageTable();
const std::map<int, const char*>& promptTable();

}  // namespace kvo01sys
