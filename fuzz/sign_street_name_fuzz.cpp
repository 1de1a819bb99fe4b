// fuzz-libs: _kvo01man kvoPlatform
// The naming dialog's answer ("kwb06.txt"): any bytes give either a cancel
// or one name of 1..59 bytes holding no line end or NUL, taken from the
// start of the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <manipulators/SignReturnKey.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string name = "unchanged";
  if (!signedit::znParseStreetName(bytes, name)) {
    if (name != "unchanged") std::abort();
    return 0;
  }
  if (name.empty() || name.size() > static_cast<std::size_t>(signedit::kStreetNameMax)) std::abort();
  if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
  if (bytes.compare(0, name.size(), name) != 0) std::abort();
  return 0;
}
