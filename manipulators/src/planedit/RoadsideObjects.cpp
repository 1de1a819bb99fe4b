// The roadside objects' table: placing a link as one or two pieces, the
// model counts of the kind folders, the object file with the lawn strips
// and tree rows of the class 2 links, and the dump.
#include <manipulators/PlanRoadside.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include <kvo/bytes.h>
#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanTrees.h>
#include <scene/AttachmentCodec.h>
#include <scene/BbiCodec.h>

#include "planedit/PlanIo.h"
#include "planedit/RecordFile.h"
#include "planedit/RoadsideShared.h"

namespace planedit {

namespace {

// As for the other record files: the codec bounds the count.
constexpr std::size_t kBbiReadLimit = std::size_t{4} << 20;
static_assert(kvo1make::BbiRecord::kMost == PlanTables::kBbiEntries);
constexpr double kBbiMaxLink = 88.0;
constexpr double kBbiMinPiece = 15.0, kBbiMaxPiece = 45.0;
constexpr double kBbiStripHalfWidth = 1.5;
const char* const kBbiFile = "Scene000.bbi";
const char* const kBbiStripFile = "Scene000.g02";
const char* const kBbiTreeFile = "Scene000.t02";
const char* const kBbiLetters = "atg";

// The model group of a piece of length d. 35.0 itself, between the groups
// the models cover, takes the longer models.
int bbiGroupOf(double d) {
  if (d < 25.0) return 20;
  if (d < 35.0) return 30;
  return 40;
}

int bbiCountOf(const int counts[3], int group) { return counts[group == 20 ? 0 : group == 30 ? 1 : 2]; }

std::int16_t bbiDrawModel(const int counts[3], int group) {
  return static_cast<std::int16_t>(kvo::rand15() % bbiCountOf(counts, group) + 1);
}

// The tree row of a strip: one row along its left edge, 1.0 inside it,
// trees 2.0 to 3.0 apart, of the third tree kind.
TreeRowParams bbiStripRows() {
  TreeRowParams p;
  p.sideOn[0] = true;
  p.drt[0] = 1.0;
  for (int s = 0; s < 4; ++s) {
    p.brat[s] = true;
    p.k1[s] = p.k2[s] = 1;
    p.btmi[s] = s == 0 ? 2.0 : 3.0;
    p.btma[s] = s == 0 ? 3.0 : 4.5;
    p.kindOn[2][s] = true;
    for (int k = 0; k < 4; ++k) p.kindSw2[k][s] = p.kindSw3[k][s] = true;
  }
  return p;
}


// Writes a strip file whole, with the writer's own message on failure.
bool bbiWriteStripFile(const char* name, const std::string& bytes) {
  if (kvo::writeFileAtomic(kvo::nativePath(name), bytes)) return true;
  TukSysClass::tukBox0((std::string("PLMAN01(PLwriteBBI): ERROR write fopen on <") + name + ">").c_str());
  return false;
}

// A file as it was before a save, so the save can put it back when a file
// written after it fails: the three files of the objects go together.
struct PreviousFile {
  const char* name;
  bool known = false;    // read, or known to be missing
  bool existed = false;
  std::string bytes;
};

PreviousFile bbiKeep(const char* name) {
  PreviousFile p;
  p.name = name;
  kvo::ReadFault fault = kvo::ReadFault::None;
  p.existed = kvo::readFile(kvo::nativePath(name), p.bytes, kvo::kReadLimit, &fault);
  // A file that cannot be read is one no write replaces either.
  p.known = p.existed || fault == kvo::ReadFault::Missing;
  return p;
}

void bbiRestore(const PreviousFile& p) {
  if (!p.known) return;
  const std::string path = kvo::nativePath(p.name);
  if (p.existed)
    kvo::writeFileAtomic(path, p.bytes);
  else
    std::remove(path.c_str());
}

}  // namespace

void bbiFault(PlanTables& t, int number, const std::string& text) {
  if (t.bbiLayoutRun) {
    if (std::find(t.bbiShown.begin(), t.bbiShown.end(), text) != t.bbiShown.end()) return;
    t.bbiShown.push_back(text);
  }
  if (number < 0)
    TukSysClass::tukBox0(text.c_str());
  else
    TukSysClass::tukBox(number, 0, 1, text.c_str());
}

int bbiLetterIndex(char zmo) {
  for (int k = 0; k < 3; ++k)
    if (kBbiLetters[k] == zmo) return k;
  return -1;
}

char bbiShortLetter(char zmo, double d) {
  if (zmo == 'a' && (d < 18.0 || (d > 22.0 && d < 27.0) || (d > 33.0 && d < 36.0))) return 't';
  return zmo;
}

bool plCountBbiOrigs(PlanTables& t, char zmo, int* num20, int* num30, int* num40) {
  const int letter = bbiLetterIndex(zmo);
  if (letter < 0) {
    bbiFault(t, 55, "plman04(plCountBbiOrigs): wrong zmo");
    return false;
  }
  int counts[3] = {t.bbiOrigs[letter][0], t.bbiOrigs[letter][1], t.bbiOrigs[letter][2]};
  if (counts[0] <= 0 || counts[1] <= 0 || counts[2] <= 0) {
    const char* groups[3] = {"20/", "30/", "40/"};
    for (int g = 0; g < 3; ++g) {
      const std::string dir = std::string("_kvo_data/bbi/d/") + zmo + "/" + groups[g];
      const std::string native = kvo::nativePath(dir);
      if (!kvo::isDirectory(native)) {
        bbiFault(t, 55, "plman04(plCountBbiOrigs): BAD v_opdir=<" + dir + ">");
        return false;
      }
      // Every entry counts by its own name, whatever order the listing has.
      counts[g] = 0;
      for (const std::string& name : kvo::listDirectory(native, "*", kvo::ListKind::Files)) {
        if (name.empty() || name[0] == '.' || name.size() < 4) continue;
        std::string ext = name.substr(name.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".ive") ++counts[g];
      }
      if (counts[g] == 0) {
        bbiFault(t, 55, "plman04(plCountBbiOrigs): EMPTY dir=<" + dir + ">");
        return false;
      }
    }
  }
  *num20 = counts[0];
  *num30 = counts[1];
  *num40 = counts[2];
  return true;
}

BbiPut plSetOneBbi(PlanTables& t, char zmo, std::int8_t cg, std::int16_t ct, double x1, double y1, double x2,
                   double y2) {
  const double dist = std::hypot(x1 - x2, y1 - y2);
  if (dist < kBbiMinPiece || dist > kBbiMaxPiece) return BbiPut::Done;
  if (t.l_bbi + 1 >= PlanTables::kBbiEntries) {
    bbiFault(t, 55, "plman04(plSetOneBbi): l_bbi > LNOB");
    return BbiPut::Full;
  }
  if (t.abbid != 0 && t.abbid != 1) {
    bbiFault(t, 55, "plman04(plSetOneBbi): wrong abbid");
    return BbiPut::Refused;
  }
  PlanTables::BbiEntry& e = t.abbi[++t.l_bbi];
  e.d = t.abbid;
  e.c = zmo;
  e.g = cg;
  e.t = ct;
  e.x = static_cast<float>((x1 + x2) / 2);
  e.y = static_cast<float>((y1 + y2) / 2);
  e.a = static_cast<float>(std::atan2(y1 - y2, x1 - x2));
  e.s = cg > 0 ? static_cast<float>(dist / cg) : 0.0f;
  return BbiPut::Done;
}

BbiPut plPutBbi(PlanTables& t, char zmo, bool reset, double x1, double y1, double x2, double y2) {
  struct Restore {
    PlanTables& t;
    std::uint8_t was;
    ~Restore() { t.abbid = was; }
  } restore{t, t.abbid};
  if (reset) t.abbid = 0;
  const double dist = std::hypot(x1 - x2, y1 - y2);
  if (t.abbid == 2) {
    if (t.l_bbi + 1 >= PlanTables::kBbiEntries) {
      bbiFault(t, 55, "plman04(plPutBbi): l_bbi > LNOB");
      return BbiPut::Full;
    }
    PlanTables::BbiEntry& e = t.abbi[++t.l_bbi];
    e = PlanTables::BbiEntry{zmo, 2, 20, 1, static_cast<float>(x1), static_cast<float>(y1),
                             static_cast<float>(x2), static_cast<float>(y2)};
    return BbiPut::Done;
  }
  if (dist > kBbiMaxLink) {
    char text[64];
    std::snprintf(text, sizeof text, "plman04(plPutBbi): dist=%8.1f > 88.0", dist);
    bbiFault(t, -1, text);
    return BbiPut::Refused;
  }
  char letter = bbiShortLetter(zmo, dist);
  int counts[3];
  if (!plCountBbiOrigs(t, letter, &counts[0], &counts[1], &counts[2])) return BbiPut::Refused;
  if (dist < 45.0) {
    const int g = bbiGroupOf(dist);
    return plSetOneBbi(t, letter, static_cast<std::int8_t>(g), bbiDrawModel(counts, g), x1, y1, x2, y2);
  }
  const double first = dist < 60.0 ? 20.0 : dist < 70.0 ? 30.0 : dist < 80.0 ? 40.0 : 44.0;
  const double rest = dist - first;
  double qx = 0, qy = 0;
  plStepToPoint(rest, x2, y2, x1, y1, qx, qy);
  const int g1 = bbiGroupOf(first);
  const BbiPut put = plSetOneBbi(t, letter, static_cast<std::int8_t>(g1), bbiDrawModel(counts, g1), x1, y1, qx, qy);
  if (put != BbiPut::Done) return put;
  const char second = bbiShortLetter(letter, rest);
  if (second != letter) {
    letter = second;
    if (!plCountBbiOrigs(t, letter, &counts[0], &counts[1], &counts[2])) return BbiPut::Refused;
  }
  const int g2 = bbiGroupOf(rest);
  return plSetOneBbi(t, letter, static_cast<std::int8_t>(g2), bbiDrawModel(counts, g2), qx, qy, x2, y2);
}

std::string makeBbiFile(const PlanTables& t) {
  std::vector<kvo1make::BbiRecord> records;
  for (int i = 0; i <= t.l_bbi; ++i) {
    const PlanTables::BbiEntry& e = t.abbi[i];
    if (e.g <= 0) continue;
    records.push_back({e.c, e.d, e.g, e.t, e.x, e.y, e.a, e.s});
  }
  return kvo1make::encodeBbi(records);
}

namespace {

// The seed of the strips' trees: drawn from the table itself, so that a
// save of the same links lays the same trees and a save without edits
// leaves the tree file as it was.
unsigned bbiTreeSeed(const PlanTables& t) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : makeBbiFile(t)) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

bool PLwriteBBI(PlanTables& t) {
  // Both strip files are rewritten on every save, so the strips and trees
  // of links that are gone do not stay.
  kvo::srand15(bbiTreeSeed(t));
  std::string strips = kvo1make::encodeLawnZones({}, true);
  TreeFile trees{kBbiTreeFile, kvo1make::encodeTreeRows({}, true)};
  const TreeRowParams rows = bbiStripRows();
  for (int i = 0; i <= t.l_bbi; ++i) {
    const PlanTables::BbiEntry& e = t.abbi[i];
    if (e.g <= 0 || e.d != 2) continue;
    double x[4], y[4];
    plLineRect(kBbiStripHalfWidth, e.x, e.y, e.a, e.s, x, y);
    PLrectTrees(x, y, rows, trees);
    appendZoneRecord(strips, 2, 0, 0, 0, x, y);
  }
  // Strips without their trees, or both without the objects they belong
  // to, are no scene anyone made: a failed write puts back the files
  // written before it.
  const PreviousFile oldTrees = bbiKeep(kBbiTreeFile), oldStrips = bbiKeep(kBbiStripFile);
  if (!bbiWriteStripFile(kBbiTreeFile, trees.bytes)) return false;
  if (!bbiWriteStripFile(kBbiStripFile, strips)) {
    bbiRestore(oldTrees);
    return false;
  }
  if (!writeWhole(kBbiFile, makeBbiFile(t))) {
    bbiRestore(oldStrips);
    bbiRestore(oldTrees);
    return false;
  }
  plPrintBbi(t, 2);
  return true;
}

int PLreadBBI(PlanTables& t) {
  std::string bytes;
  if (readWhole(kBbiFile, bytes, kBbiReadLimit) != FileRead::Read) return 1;
  const kvo1make::ParsedRecords<kvo1make::BbiRecord> p = kvo1make::parseBbi(bytes);
  if (p.refusal == kvo1make::RecordRefusal::TooMany)
    return refuseFile(7, std::string(kBbiFile) + " (last index " + std::to_string(kvo::ByteReader(bytes).i32At(4)) + ")");
  if (!p.taken()) return refuseFile(p.box(), kBbiFile);
  for (std::size_t i = 0; i < p.records.size(); ++i) {
    const kvo1make::BbiRecord& r = p.records[i];
    t.abbi[i] = {r.kind, r.range, r.group, r.model, r.x, r.y, r.heading, r.scale};
  }
  t.l_bbi = static_cast<int>(p.records.size()) - 1;
  plPrintBbi(t, 0);
  // A file cut short keeps its whole records, read in part.
  return p.cut() ? refuseFile(p.box(), kBbiFile) : 0;
}

bool plPrintBbi(PlanTables& t, int type) {
  if (t.l_bbi < 0) return true;
  const char* name = type == 0 ? "_-_arbbi_r.txt" : type == 1 ? "_-_arbbi_c.txt" : "_-_arbbi_w.txt";
  if (!kvo::dumpRequested(kvo::nativePath(name))) return true;
  std::string text = "PRINT bbi arrays (l_bbi=" + std::to_string(t.l_bbi) + ")\n\n";
  for (int i = 0; i <= t.l_bbi; ++i) {
    const PlanTables::BbiEntry& e = t.abbi[i];
    char line[160];
    std::snprintf(line, sizeof line, "%3d) C=<%c> G=%2d T=%3d D=%d X=%8.1f Y=%8.1f A=%6.1f S=%f\n", i, e.c,
                  static_cast<int>(e.g), static_cast<int>(e.t), static_cast<int>(e.d), static_cast<double>(e.x),
                  static_cast<double>(e.y), static_cast<double>(e.a), static_cast<double>(e.s));
    text += line;
  }
  if (kvo::writeDump(kvo::nativePath(name), text) != kvo::DumpWrite::Failed) return true;
  bbiFault(t, 55, "plman04(plPrintBbi): cannot open <_-_arbbi.txt> for write");
  return false;
}

}  // namespace planedit
