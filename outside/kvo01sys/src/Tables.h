#pragma once
// The two text tables of the system services, kept apart: a number names a
// message box in one and a prompt line in the other.
#include <map>
#include <set>

namespace kvo01sys {

const std::map<int, const char*>& messageTable();
const std::map<int, const char*>& promptTable();
// The questions whose yes deletes, discards or writes over the author's
// work: on screen their default button is no, so Return keeps the work.
const std::set<int>& keepWorkQuestions();

}  // namespace kvo01sys
