/*
 * Reads text files line by line and turns their bytes into numbers and QStrings. readLines drives
 * LineReader and strips the line ends, the two prefix parsers take a number from the front of a
 * string, and fromFileBytes picks the encoding. LineReader owns its FILE handle until its
 * destructor; after a failed open, next yields nothing.
 */
#include "TextFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tkr {

LineReader::LineReader(const std::string& path) { file_ = std::fopen(path.c_str(), "rb"); }

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

// Returns at most limit - 1 bytes and keeps the '\n'. With limit 5, "abcdef\n" comes back as
// "abcd" and then "ef\n", so an overlong line continues in the next call instead of being cut.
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

std::string stripLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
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
    // Tested before the multiplication: past this line v is at most 10^17, so the next value stays
    // near 10^18 and fits a long long.
    if (v > 100000000000000000LL) break;  // saturate far beyond any value used here
    v = v * 10 + (text[i] - '0');
  }
  return neg ? -v : v;
}

std::optional<double> decimalNumberPrefix(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  const double v = std::strtod(s, &end);
  if (end == s || errno == ERANGE) return std::nullopt;
  return v;
}

namespace {
// Windows-1251, bytes 0x80..0xBF (0xC0..0xFF are U+0410..U+044F).
const char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte announces, or -1 for a byte that cannot
    // start a character.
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
  // The bytes 0xCF 0xF0 fail this test, since 0xCF announces a continuation byte and 0xF0 is not
  // one, so they take the Windows-1251 path. Plain ASCII gives the same text either way.
  if (validUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (unsigned char c : bytes) {
    if (c < 0x80)
      out.append(QChar(c));
    else if (c >= 0xC0)
      out.append(QChar(char16_t(0x0410 + (c - 0xC0))));
    else
      out.append(QChar(kCp1251High[c - 0x80]));
  }
  return out;
}

std::string inDir(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace tkr
