/*
 * Cuts text in memory into lines and reads range-checked decimal numbers. LineReader drops a
 * byte-order mark once, when built, and next() then moves pos_ over what it consumed; splitLines
 * runs that reader up to a limit.
 */
#include <kvo/lines.h>

namespace kvo {

std::string_view skipByteOrderMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

LineReader::LineReader(std::string_view text) : text_(skipByteOrderMark(text)) {}

bool LineReader::next(std::size_t size, std::string& line) {
  line.clear();
  // With size below 2 no byte could be taken, and a caller's loop would not advance.
  if (size < 2 || atEnd()) return false;
  const std::size_t start = pos_;
  std::size_t end = pos_;
  // With size 4, "abcdef\n" arrives as "abc", "def" and "\n".
  while (end < text_.size() && end - start < size - 1)
    if (text_[end++] == '\n') break;
  // Set before the cut at the NUL, so the bytes behind it count as read.
  pos_ = end;
  std::string_view taken = text_.substr(start, end - start);
  const std::size_t nul = taken.find('\0');
  if (nul != std::string_view::npos) taken = taken.substr(0, nul);
  line.assign(taken);
  return true;
}

std::string stripLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::vector<std::string> splitLines(std::string_view text, std::size_t size, std::size_t maxLines) {
  LineReader in(text);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < maxLines && in.next(size, line)) lines.push_back(line);
  return lines;
}

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

NumberParse parseInt(std::string_view text, long long min, long long max, long long& out,
                     std::size_t* used) {
  if (used) *used = 0;
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  // The magnitude saturates: past 2^63 every value is beyond any bound.
  unsigned long long magnitude = 0;
  bool huge = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned d = static_cast<unsigned>(text[i] - '0');
    // The largest magnitude that still takes another digit d without wrapping. The loop goes on
    // after huge is set, so used covers the whole number.
    if (magnitude > (~0ULL - d) / 10)
      huge = true;
    else
      magnitude = magnitude * 10 + d;
  }
  if (i == digits) return NumberParse::NoNumber;
  if (used) *used = i;
  constexpr unsigned long long kTop = 1ULL << 63;
  // 2^63 itself fits only with a minus sign, as the lowest long long.
  if (huge || magnitude > kTop || (!negative && magnitude == kTop))
    return negative ? NumberParse::TooSmall : NumberParse::TooLarge;
  // Negating while still unsigned avoids signed overflow for 2^63.
  const long long v = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  if (v < min) return NumberParse::TooSmall;
  if (v > max) return NumberParse::TooLarge;
  out = v;
  return NumberParse::Ok;
}

NumberParse parseInt(std::string_view text, int min, int max, int& out, std::size_t* used) {
  long long v = 0;
  const NumberParse r = parseInt(text, static_cast<long long>(min), static_cast<long long>(max), v, used);
  // The bounds were int values, so the cast loses nothing.
  if (r == NumberParse::Ok) out = static_cast<int>(v);
  return r;
}

}  // namespace kvo
