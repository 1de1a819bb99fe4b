// fuzz-libs: _kvo01man kvoPlatform kvoBytes
// Deleting a tree zone from any pair of zone and row files: the first byte
// picks the zone, the next two the zone file's length, the rest is split
// between the two files. A refusal leaves both files as they were; a
// delete leaves one zone record fewer and a row file that is a run of
// whole rows of the old one, never an empty one; no temporary file stays.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <manipulators/SignTreeZones.h>

#include "fuzz_folder.h"

namespace {

std::string fileOr(const char* name, const char* missing) {
  std::string b;
  return kvo::readFile(name, b) ? b : std::string(missing);
}

// Whole rows only: a 100-byte header with its tree count (none when below
// 1), then the trees.
bool wholeRows(const std::string& bytes) {
  kvo::ByteReader in(bytes);
  while (in.remaining() > 0) {
    if (!in.has(100)) return false;
    const std::int32_t n = in.i32At(in.position());
    in.skip(100);
    const std::size_t trees = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (in.remaining() / 8 < trees) return false;
    in.skip(trees * 8);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::enter();
  if (size < 3) return 0;
  const int ndel = static_cast<std::int8_t>(data[0]) % 8;
  std::size_t zoneSize = data[1] | (data[2] << 8);
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  if (zoneSize > rest.size()) zoneSize = rest.size();
  const std::string zones = rest.substr(0, zoneSize), rows = rest.substr(zoneSize);
  std::remove("Scene000.t03");
  fuzzfolder::put("Scene000.g03", zones);
  // An empty remainder stands for a missing row file.
  if (!rows.empty()) fuzzfolder::put("Scene000.t03", rows);

  bool present = true;
  const bool deleted = signedit::ZNdelFT(present, ndel);
  const std::string g = fileOr("Scene000.g03", "?"), t = fileOr("Scene000.t03", "");
  if (kvo::fileExists("Scene000.gw3") || kvo::fileExists("Scene000.tw3")) std::abort();
  if (!deleted) {
    if (!present || g != zones || t != rows) std::abort();
    return 0;
  }
  if (zones.size() == 48) {
    if (present || kvo::fileExists("Scene000.g03") || kvo::fileExists("Scene000.t03")) std::abort();
    return 0;
  }
  if (!present || g.size() + 48 != zones.size()) std::abort();
  if (kvo::fileExists("Scene000.t03") && t.empty()) std::abort();
  if (t.size() > rows.size() || !wholeRows(t)) std::abort();
  return 0;
}
