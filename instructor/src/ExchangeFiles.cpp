#include "ExchangeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Cp1251.h"
#include "TextFiles.h"
#include "kvo/files.h"

namespace tkr {

LineReader::LineReader(const std::string& path) {
  // A folder of that name is no file to read, as on the system the files
  // come from.
  if (!kvo::isDirectory(path)) file_ = std::fopen(path.c_str(), "rb");
}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

std::optional<std::string> LineReader::next(int limit) {
  if (!file_ || limit < 2) return std::nullopt;
  std::string line;
  while (static_cast<int>(line.size()) < limit - 1) {
    const int c = std::fgetc(file_);
    if (c == EOF) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::vector<std::string>> readLines(const std::string& path, int limit,
                                                  int maxLines) {
  LineReader r(path);
  if (!r.isOpen()) return std::nullopt;
  std::vector<std::string> lines;
  while (static_cast<int>(lines.size()) < maxLines) {
    auto l = r.next(limit);
    if (!l) break;
    lines.push_back(stripLineEnd(*l));
  }
  return lines;
}

long long decimalPrefix(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v > 100000000000000000LL) break;  // saturate far beyond any value used here
    v = v * 10 + (text[i] - '0');
  }
  return neg ? -v : v;
}

std::optional<double> decimalNumberPrefix(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (end == s || errno == ERANGE) return std::nullopt;
  return v;
}

namespace {
bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) return false;
    for (int k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}
}  // namespace

QString fromFileBytes(const std::string& bytes) {
  if (validUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return fromCp1251(bytes);
}

std::string inDir(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace tkr
