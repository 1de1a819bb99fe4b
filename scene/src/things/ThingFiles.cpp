/*
 * Checks and converts scene file data before a builder places anything. A refused roadside file or
 * record comes back as false with a message number and text in the fault, and the caller decides
 * what to do with it. Records are handed on only after the whole file has parsed, and the model
 * path of each is then checked and built separately. The remaining functions work from their
 * arguments alone and keep no state between calls.
 */
#include "things/ThingFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <kvo/bytes.h>
#include <scene/TaggedFile.h>

namespace kvo1make {

bool parseBbi(const std::string& bytes, std::vector<BbiRecord>& out, FileFault& fault) {
  ParsedRecords<BbiRecord> p = parseBbi(bytes);
  // Cleared before the outcome is known, so a refusal never leaves records of an earlier call.
  out.clear();
  switch (p.refusal) {
    case RecordRefusal::None: out = std::move(p.records); return true;
    case RecordRefusal::Cut: return fault.refuse(5, "Scene000.bbi (kvomake04)");
    case RecordRefusal::TooMany: return fault.refuse(7, "Scene000.bbi (count)");
    default: return fault.refuse(7, "Scene000.bbi");
  }
}

bool bbiModelPath(const BbiRecord& r, bool winter, bool night, std::string& path,
                  FileFault& fault) {
  // A negative number would pass the three-character rule as "0-5".
  if (r.model < 0 || r.model > 999) return fault.refuse(55, "kvomake04(KVOreadBBI): wrong a_t value");
  if (r.kind != 'a' && r.kind != 't' && r.kind != 'g')
    return fault.refuse(55, "kvomake04(KVOreadBBI): wrong abbi_c value");
  // KVOreadBBI skips records of range 2 before it calls this, so a 2 arriving here is refused like
  // any other value.
  if (r.range != 0 && r.range != 1) {
    char text[64];
    // Shown as a signed byte: 255 appears as -1.
    std::snprintf(text, sizeof text, "kvomake04(KVOreadBBI): wrong abbi_d=%d",
                  static_cast<int>(static_cast<std::int8_t>(r.range)));
    fault.box = 55;
    fault.text = text;
    return false;
  }
  char name[96];
  // Winter, night, kind 't', group 2 and model 5 give "_kvo_data/bbz/n/t/2/005.ive".
  std::snprintf(name, sizeof name, "_kvo_data/%s/%s/%c/%d/%03d.ive", winter ? "bbz" : "bbi",
                night ? "n" : "d", r.kind, static_cast<int>(r.group), static_cast<int>(r.model));
  path = name;
  return true;
}

// 12 and 25 give 12.25.
double joinedDecimal(int a, int b) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d", a, b);
  return std::strtod(text, nullptr);
}

double fractionDigits(int c, int d) {
  char text[32];
  std::snprintf(text, sizeof text, "0.%d%d", c, d);
  return std::strtod(text, nullptr);
}

std::vector<double> rowStations(double L, double S, int limit) {
  std::vector<double> t;
  // Written as negated comparisons so that a NaN is refused too.
  if (!(S > 0) || !(L >= 0)) return t;
  // Counts the stations before any is stored, so a tiny step cannot fill memory. L = 10 and S = 4
  // give floor(9 / 4) + 1 = 3, and the loop yields 0, 4 and 8.
  const double count = L >= 0.25 * S ? std::floor((L - 0.25 * S) / S) + 1 : 1;
  if (count > limit) return t;
  double d = 0;
  do {
    t.push_back(d);
    d += S;
  } while (d + 0.25 * S <= L);
  return t;
}

std::vector<std::string> nobMatches(int index, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    if (stem.size() < 5) continue;
    bool digits = true;
    for (int i = 0; i < 5; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(stem[i]));
    if (!digits) continue;
    const int value = std::atoi(stem.substr(0, 5).c_str());
    // Five digits can exceed 16 bits: a file numbered 65537 wraps to 1 and matches index 1.
    if (static_cast<std::int16_t>(value) == static_cast<std::int16_t>(index)) found.push_back(name);
  }
  return found;
}

}  // namespace kvo1make
