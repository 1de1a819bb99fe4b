// Stops and courtyard entrances: "Scene000.tas".
#include <cstdio>
#include <string>

#include "Kvo1MakeClass.h"
#include "TukSysClass.h"
#include "kvo/paths.h"
#include "le_bytes.h"
#include "model_alloc.h"

using namespace kvo1make;

namespace {
constexpr std::int32_t kTag = 3516034;
// One byte tip, one byte dbl, a 16-bit nst and four 32-bit floats: 1 + 1 + 2 + 16 = 20 bytes,
// matching the offsets decoded in the record loop.
constexpr std::size_t kRecord = 20;
}  // namespace

void Kvo1MakeClass::KVOreadTAS() {
  // A second read replaces the arrays of the first.
  KVOfreeTAS();
  // Reset before the open, so a missing file or a negative last index leaves tasRead false and the
  // list empty.
  tasRead = false;
  l_tas = -1;
  std::FILE* f = std::fopen(kvo::nativePath("Scene000.tas").c_str(), "rb");
  if (!f) {
    KVOprintTAS();
    return;
  }
  // Closes f before reporting; the steps after each call rely on fatal not returning.
  auto die = [f](int number, const char* text) {
    std::fclose(f);
    TukSysClass::fatal(number, text);
  };
  std::string buf;
  if (!readBytes(f, 4, buf)) die(5, "Scene000.tas");
  const std::int32_t tag = getI32(buf.data());
  if (!KVOchkPref(tag)) die(7, "Scene000.tas (1-1)");
  if (tag != kTag) die(7, "Scene000.tas (1-2)");
  if (!readBytes(f, 4, buf)) die(5, "Scene000.tas");
  // The header holds the index of the last record, not a count: 0 means one record and a negative
  // value means none.
  const std::int32_t last = getI32(buf.data());
  if (last < 0) {
    std::fclose(f);
    KVOprintTAS();
    return;
  }
  // Read the records before allocating for them: the count must fit the file.
  std::string records;
  // Widened before the + 1 so that the largest index cannot overflow. With last = 2, want is 3 *
  // 20 = 60; the header takes 8 bytes, so the file needs at least 68, and further bytes are
  // ignored.
  const std::uint64_t want = (static_cast<std::uint64_t>(last) + 1) * kRecord;
  const long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  if (here < 0 || size < here || want > static_cast<std::uint64_t>(size - here) ||
      !readBytes(f, static_cast<std::size_t>(want), records))
    die(5, "Scene000.tas");

  const std::size_t n = static_cast<std::size_t>(last) + 2;
  tas_tip = allocOrDie<std::uint8_t>(n, "KVOmakeGr008: bad calloc tas_tip");
  tas_dbl = allocOrDie<std::uint8_t>(n, "KVOmakeGr008: bad calloc tas_dbl");
  tas_nst = allocOrDie<std::int16_t>(n, "KVOmakeGr008: bad calloc tas_nst");
  tas_x1 = allocOrDie<float>(n, "KVOmakeGr008: bad calloc tas_x1");
  tas_y1 = allocOrDie<float>(n, "KVOmakeGr008: bad calloc tas_y1");
  tas_x2 = allocOrDie<float>(n, "KVOmakeGr008: bad calloc tas_x2");
  tas_y2 = allocOrDie<float>(n, "KVOmakeGr008: bad calloc tas_y2");
  tasAllocated = true;
  for (std::int32_t i = 0; i <= last; ++i) {
    const char* r = records.data() + static_cast<std::size_t>(i) * kRecord;
    tas_tip[i] = static_cast<std::uint8_t>(r[0]);
    tas_dbl[i] = static_cast<std::uint8_t>(r[1]);
    tas_nst[i] = getI16(r + 2);
    tas_x1[i] = getF32(r + 4);
    tas_y1[i] = getF32(r + 8);
    tas_x2[i] = getF32(r + 12);
    tas_y2[i] = getF32(r + 16);
    l_tas = i;
  }
  std::fclose(f);
  tasRead = true;
  KVOprintTAS();
}

void Kvo1MakeClass::KVOprintTAS() {
  const std::string path = kvo::nativePath("_-_tasmake.txt");
  // This open only tests that the file exists: an existing dump is overwritten, and without one
  // nothing is written.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  std::fclose(f);
  f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "Print TAS arrays from _KVO1MAKE (l_tas=%d)\n\n", l_tas);
  for (int i = 0; i <= l_tas; ++i)
    std::fprintf(f, "%2d) tip=%2d dbl=%d nst=%5d x1=%8.1f y1=%8.1f x2=%8.1f y2=%8.1f\n", i,
                 tas_tip[i], tas_dbl[i], tas_nst[i], tas_x1[i], tas_y1[i], tas_x2[i], tas_y2[i]);
  std::fclose(f);
}

void Kvo1MakeClass::KVOfreeTAS() {
  // The flag makes a call before the first load, or a second call in a row, do nothing.
  if (!tasAllocated) return;
  release(tas_tip);
  release(tas_dbl);
  release(tas_nst);
  release(tas_x1);
  release(tas_y1);
  release(tas_x2);
  release(tas_y2);
  l_tas = -1;
  tasAllocated = false;
}
