#pragma once
// Windows-1251, the 8-bit Cyrillic code page of the files other programs
// read or write: text is UTF-8 everywhere else and is converted at that
// boundary only.
#include <string>
#include <string_view>

namespace kvo {

// Windows-1251 bytes to UTF-8; the one unassigned byte (0x98) becomes U+FFFD.
std::string cp1251ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1251; a character the code page lacks, and each byte of
// a malformed sequence, becomes '?'.
std::string utf8ToCp1251(std::string_view utf8);

}  // namespace kvo
