#pragma once
// Windows-1251, the 8-bit Cyrillic code page of files that outside programs
// write for the set-up program (the trainee's identity), as Qt text; the
// bytes layer converts.
#include <QString>

#include <string>

namespace tkr {

// Bytes in Windows-1251 to text; the one unassigned byte (0x98) becomes U+FFFD.
QString fromCp1251(const std::string& bytes);
// Text to Windows-1251; characters the code page lacks become '?'.
std::string toCp1251(const QString& text);

}  // namespace tkr
