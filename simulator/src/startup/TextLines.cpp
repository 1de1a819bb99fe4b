#include "startup/TextLines.h"

#include <cstdlib>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>

std::optional<std::vector<std::string>> readTextLines(const std::string& path, int bufSize,
                                                      int maxLines) {
  // maxLines lines read with a buffer of bufSize bytes take at most
  // maxLines * (bufSize - 1) bytes after a byte-order mark: only those are
  // read.
  const std::size_t head = bufSize < 2 || maxLines <= 0
                               ? 3
                               : static_cast<std::size_t>(maxLines) * static_cast<std::size_t>(bufSize - 1) + 3;
  std::string text;
  kvo::ReadFault fault;
  if (!kvo::readFileHead(kvo::nativePath(path), text, head, &fault)) {
    // A device, FIFO or oversized file in a text file's place is read as
    // missing, after its message.
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, path.c_str());
    return std::nullopt;
  }
  if (bufSize < 2 || maxLines <= 0) return std::vector<std::string>();
  return kvo::splitLines(text, static_cast<std::size_t>(bufSize), static_cast<std::size_t>(maxLines));
}

int digitOf(const std::vector<std::string>& lines, size_t index) {
  const char text[2] = {firstChar(lines, index), '\0'};
  return std::atoi(text);
}
