/*
 * Reads a text file into entries of at most bufSize - 1 characters, newline kept, and turns single
 * characters of them into digits.
 */
#include "TextLines.h"

#include <cstdio>
#include <cstdlib>

#include "kvo/paths.h"

std::optional<std::vector<std::string>> readTextLines(const std::string& path, int bufSize,
                                                      int maxLines) {
  std::FILE* f = std::fopen(kvo::nativePath(path).c_str(), "r");
  if (!f) return std::nullopt;
  std::vector<std::string> lines;
  std::vector<char> buf(static_cast<size_t>(bufSize), '\0');
  // A longer line goes on in the next entry and counts again towards maxLines.
  while (static_cast<int>(lines.size()) < maxLines && std::fgets(buf.data(), bufSize, f))
    lines.emplace_back(buf.data());
  std::fclose(f);
  return lines;
}

int digitOf(const std::vector<std::string>& lines, size_t index) {
  const char text[2] = {firstChar(lines, index), '\0'};
  return std::atoi(text);
}
