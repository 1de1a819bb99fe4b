#pragma once
// Line reading as the configuration readers do it: each line is taken with a
// buffer of a fixed size, so a longer line counts as several.
#include <optional>
#include <string>
#include <vector>

// The first maxLines lines of path, each read as fgets reads it with a
// buffer of bufSize bytes (at most bufSize - 1 characters, line end
// included; a byte-order mark at the start skipped), or nothing when the
// file cannot be opened or is refused (message 5: no regular file). Only
// the bytes those lines can take are read.
std::optional<std::vector<std::string>> readTextLines(const std::string& path, int bufSize,
                                                      int maxLines);

// First character of a line, or '\0' for none.
inline char firstChar(const std::vector<std::string>& lines, size_t index) {
  return index < lines.size() && !lines[index].empty() ? lines[index][0] : '\0';
}

// atoi of the first character of a line alone.
int digitOf(const std::vector<std::string>& lines, size_t index);
