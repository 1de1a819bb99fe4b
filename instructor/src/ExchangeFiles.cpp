/*
 * Splits small text files into lines and turns lines into numbers or Qt text. Both line readers
 * answer nullopt for a file they cannot read, which keeps that case apart from a readable file
 * with no lines.
 */
#include "ExchangeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <kvo/files.h>
#include "Cp1251.h"
#include "TextFiles.h"

namespace tkr {

std::optional<std::vector<std::string>> readLines(const std::string& path, int limit,
                                                  int maxLines) {
  LineFile f(path);
  if (!f.isOpen()) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  // One byte of the limit is set aside, so 75 allows 74 characters. The test for 2 keeps the size
  // passed on from being zero or, after the cast, huge.
  while (static_cast<int>(lines.size()) < maxLines && limit >= 2 &&
         f.next(static_cast<std::size_t>(limit - 1), line))
    lines.push_back(line);
  return lines;
}

std::optional<std::vector<std::string>> readCutLines(const std::string& path, int limit, int maxLines) {
  std::string data;
  if (!kvo::readFile(path, data, kvo::kTextFileLimit)) return std::nullopt;
  kvo::LineReader in(data);
  std::vector<std::string> lines;
  std::string line;
  while (static_cast<int>(lines.size()) < maxLines && limit >= 3 && in.next(line)) {
    line = stripLineEnd(line);
    if (line.size() > static_cast<std::size_t>(limit - 2)) line.resize(static_cast<std::size_t>(limit - 2));
    lines.push_back(line);
  }
  return lines;
}

// Text without leading digits gives 0, so a caller cannot tell it from a written zero.
long long decimalPrefix(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The largest v let through, 10^17, grows to at most 10^18 + 9, which fits a 64-bit integer.
    if (v > 100000000000000000LL) break;  // saturate far beyond any value used here
    v = v * 10 + (text[i] - '0');
  }
  return neg ? -v : v;
}

std::optional<double> decimalNumberPrefix(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // spoil the test below.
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
    // n is the number of continuation bytes that must follow: 0xD0 has the leading bits 110 and
    // needs one. A continuation byte in the leading place gives -1.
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
  // UTF-8 has to be tried first, because its bytes could also be read as Windows-1251 characters.
  if (validUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return fromCp1251(bytes);
}

std::string inDir(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace tkr
