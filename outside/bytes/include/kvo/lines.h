#pragma once
// Text files as the C library's fgets hands them out, and decimal numbers
// read from them with range checks.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvo {

// Lines of a text held in memory, each read as fgets(buf, size, f) reads it
// from a file opened in binary mode:
// - a line is at most size - 1 bytes: it ends after its '\n', or earlier
//   when that many bytes are taken; a longer line arrives in pieces, the
//   next read going on where the last one stopped;
// - the line end stays on the line: "\n", or "\r\n" as it stands ('\r' is
//   an ordinary byte; stripLineEnd takes both off);
// - a last line without '\n' is still a line; next() is false only when
//   nothing is left (an empty text has no line) or size < 2;
// - the line is cut at its first NUL byte, as a C string ends there; the
//   bytes after it up to the line's end are consumed all the same;
// - a UTF-8 byte-order mark (EF BB BF) at the very start of the text is
//   skipped: editors write one, and it is no part of the first line.
class LineReader {
 public:
  // The text must outlive the reader.
  explicit LineReader(std::string_view text);
  LineReader() = default;

  bool next(std::size_t size, std::string& line);
  // The next line whole, however long (its end and the NUL rule as above).
  bool next(std::string& line) { return next(text_.size() - pos_ + 2, line); }
  bool atEnd() const { return pos_ >= text_.size(); }
  std::size_t position() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// text without a UTF-8 byte-order mark at its start.
std::string_view skipByteOrderMark(std::string_view text);

// Takes the trailing '\n' and '\r' bytes off, nothing else.
std::string stripLineEnd(std::string line);

// The first maxLines lines of text, each read with next(size).
std::vector<std::string> splitLines(std::string_view text, std::size_t size, std::size_t maxLines);

enum class NumberParse { Ok, NoNumber, TooSmall, TooLarge };

// A decimal integer at the start of text as atoi and "%d" read it: white
// space, an optional sign, then digits; what follows the digits is left.
// Ok with the value in [min, max]; TooSmall or TooLarge when it lies below
// or above (however many digits it has: no overflow); NoNumber without a
// digit. out is set only on Ok. used, when given, receives the bytes the
// number took (white space included), 0 without a number.
NumberParse parseInt(std::string_view text, long long min, long long max, long long& out,
                     std::size_t* used = nullptr);
NumberParse parseInt(std::string_view text, int min, int max, int& out, std::size_t* used = nullptr);

}  // namespace kvo
