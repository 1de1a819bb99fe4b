#pragma once
// The per-cell lists of a uniform grid, laid end to end for the searches:
// the street grids here and the car manager's grids keep theirs this way.
#include <cstdint>
#include <vector>

namespace zelvutils {

// Cell c's entries are items[start[c]] up to items[start[c + 1]].
void packCells(const std::vector<std::vector<std::int32_t>>& cells, std::vector<std::uint32_t>& start,
               std::vector<std::int32_t>& items);

}  // namespace zelvutils
