#include "TextFiles.h"

#include <cctype>

#include "kvo/files.h"

namespace tkr {

LineFile::LineFile(const std::string& path) { open_ = kvo::readFile(path, data_); }

bool LineFile::next(std::size_t limit, std::string& line) {
  line.clear();
  if (!open_ || pos_ >= data_.size() || limit == 0) return false;
  std::size_t end = pos_;
  while (end < data_.size() && end - pos_ < limit) {
    if (data_[end++] == '\n') break;
  }
  line = data_.substr(pos_, end - pos_);
  pos_ = end;
  // A text line ends at a NUL byte, as the C library reads it.
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  line = stripLineEnd(line);
  return true;
}

bool LineFile::line(int n, std::size_t limit, std::string& out) {
  for (int i = 1; i <= n; ++i)
    if (!next(limit, out)) return false;
  return true;
}

std::string stripLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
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
  const std::size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    p.ext = rest.substr(dot);
    rest.erase(dot);
  }
  p.name = rest;
  return p;
}

}  // namespace tkr
