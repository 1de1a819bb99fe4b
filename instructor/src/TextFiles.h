#pragma once
// Reading the exchange files: line by line, each line read with the fixed
// maximum length the file's reader uses (a longer line arrives in pieces),
// and only the line end ("\n", "\r") taken off, so a last line without a
// line end keeps all its characters.
#include <cstddef>
#include <string>

#include <kvo/lines.h>

namespace tkr {

class LineFile {
 public:
  // Reads the whole file; isOpen() is false when it cannot be read.
  explicit LineFile(const std::string& path);
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  bool isOpen() const { return open_; }
  // The next line, at most `limit` characters including its line end,
  // without the line end. False at the end of the file.
  bool next(std::size_t limit, std::string& line);
  // Reads lines until line number `n` (1-based) and answers it.
  bool line(int n, std::size_t limit, std::string& out);

 private:
  std::string data_;
  kvo::LineReader in_;
  bool open_ = false;
};

// Takes trailing "\n" and "\r" off, nothing else.
using kvo::stripLineEnd;

// A path split as Windows splits it: drive ("D:"), folder (with its last
// separator), file name and extension (with its dot). '\' and '/' both
// separate.
struct PathParts {
  std::string drive;
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts splitPath(const std::string& path);

}  // namespace tkr
