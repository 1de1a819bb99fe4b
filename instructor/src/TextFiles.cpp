/*
 * Reads text files line by line from memory and splits Windows paths into their parts.
 */
#include "TextFiles.h"

#include <cctype>

#include <kvo/files.h>

namespace tkr {

LineFile::LineFile(const std::string& path) : in_(std::string_view()) {
  open_ = kvo::readFile(path, data_, kvo::kTextFileLimit);
  // The reader can only be set up once data_ holds the file; until then it stands on an empty
  // view.
  in_ = kvo::LineReader(data_);
}

bool LineFile::next(std::size_t limit, std::string& line) {
  line.clear();
  // `limit` characters are what a buffer of limit + 1 bytes holds.
  if (!open_ || limit == 0 || !in_.next(limit + 1, line)) return false;
  line = stripLineEnd(line);
  return true;
}

bool LineFile::line(int n, std::size_t limit, std::string& out) {
  // Counts from the current position, not from the start of the file.
  for (int i = 1; i <= n; ++i)
    if (!next(limit, out)) return false;
  return true;
}

PathParts splitPath(const std::string& path) {
  PathParts p;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    p.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  const std::size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    p.dir = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  // The folder is already cut off, so in "D:\a.b\c" the dot of "a.b" makes no extension.
  const std::size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    p.ext = rest.substr(dot);
    rest.erase(dot);
  }
  p.name = rest;
  return p;
}

}  // namespace tkr
