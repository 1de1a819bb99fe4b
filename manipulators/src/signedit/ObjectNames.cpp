/*
 * Turns an object name into a kind code and a number, finds the table row that carries a number,
 * and works out the next number for a kind. Row searches and next-number scans share one pattern:
 * a small reader picks the number and state byte out of a row, deleted rows are passed over, and
 * the scan stays inside both the table's last index and its vector. The plan tables are only read
 * here. A separate function dumps the street name pool as text on request.
 */
#include <manipulators/SignNames.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <kvo/dumps.h>
#include <kvo01sys/TukSysClass.h>

namespace signedit {

using planedit::kDeleted;
using planedit::PlanTables;

namespace {

// The order is part of the result: znParseObjectName returns the index plus 1, so NOB is 1 and IDN
// is 10. Its loop bound of 10 must follow the length of this list.
const char* const kKinds[] = {"NOB", "ZNS", "ZNA", "ZNP", "TAS", "TAP", "RAC", "CMS", "ZNC", "IDN"};

// Rows 0..last of a table, never beyond what it holds.
template <typename Entry>
int lastRow(const std::vector<Entry>& rows, int last) {
  // An empty vector gives -1, so loops that run up to and including this index do nothing.
  return std::min(last, static_cast<int>(rows.size()) - 1);
}

// The number field and the state byte differ by table; get picks both.
template <typename Entry, typename Get>
int findRow(const std::vector<Entry>& rows, int last, int number, Get get) {
  const auto wanted = static_cast<std::int16_t>(number);
  const int end = lastRow(rows, last);
  for (int i = 0; i <= end; ++i) {
    std::int16_t nom;
    std::uint8_t state;
    get(rows[i], nom, state);
    // A deleted row keeps its number but cannot match, and of several live rows with the same
    // number the lowest index wins.
    if (state != kDeleted && nom == wanted) return i;
  }
  return -1;
}

// One past the highest live number; gaps are not refilled. Live numbers 0, 1 and 5 give 6, and a
// table without live rows gives 0. If the row numbered 5 is deleted, the next result is 2.
template <typename Entry, typename Get>
int nextNumber(const std::vector<Entry>& rows, int last, Get get) {
  int best = -1;
  const int end = lastRow(rows, last);
  for (int i = 0; i <= end; ++i) {
    std::int16_t nom;
    std::uint8_t state;
    get(rows[i], nom, state);
    if (state != kDeleted) best = std::max(best, static_cast<int>(nom));
  }
  return best + 1;
}

const auto signRow = [](const planedit::SignEntry& e, std::int16_t& n, std::uint8_t& b) {
  n = e.nom;
  b = e.b;
};
const auto plateRow = [](const planedit::PlateEntry& e, std::int16_t& n, std::uint8_t& b) {
  n = e.nom;
  b = e.b;
};
const auto objectRow = [](const planedit::ObjectEntry& e, std::int16_t& n, std::uint8_t& b) {
  n = e.nom;
  b = e.b;
};

}  // namespace

// Expects "v~", a three-letter kind and then digits: "v~TAS12" gives kind 5 and number 12. A null,
// short or unknown name leaves both outputs at 0, shows a message chosen by flag and returns
// false.
bool znParseObjectName(int flag, const char* name, int* kind, int* number) {
  *kind = 0;
  *number = 0;
  const std::size_t len = name ? std::strlen(name) : 0;
  if (len >= 3 && std::strncmp(name, "v~", 2) == 0) {
    for (int k = 0; k < 10; ++k) {
      if (std::strncmp(name + 2, kKinds[k], 3) != 0) continue;
      // At most five digits count: a sixth is no part of the number.
      char digits[6] = {};
      // The sixth byte stays zero and ends the string even when five characters are copied. With
      // no digits after the kind, the number is 0.
      std::strncpy(digits, name + 5, 5);
      *kind = k + 1;
      *number = std::atoi(digits);
      return true;
    }
  }
  TukSysClass::tukBox(flag ? 111 : 110, 0, 2, "");
  return false;
}

int ZNgetZn1Number(const PlanTables& t, int number) {
  return findRow(t.znak1, t.l_znak1, number, signRow);
}

int ZNgetNtsNumber(const PlanTables& t, int number) {
  return findRow(t.nts, t.l_nts, number, plateRow);
}

int ZNgetPtsNumber(const PlanTables& t, int number) {
  return findRow(t.pts, t.l_pts, number, plateRow);
}

int ZNgetNobNumber(const PlanTables& t, int number) {
  return findRow(t.nob, t.l_nob, number, objectRow);
}

// The kind picks the table to scan. Kinds starting with ZN share one table and so one number
// sequence. A kind without a branch here, or one not three letters long, shows a message and
// returns -1.
int findMaxNom(const PlanTables& t, const char* kind) {
  if (!kind || std::strlen(kind) != 3) {
    TukSysClass::tukBox(55, 0, 1, "ZNMAN01 (findMaxNom): name length != 3");
    return -1;
  }
  const std::string k(kind);
  const auto numbered = [](const auto& e, std::int16_t& n, std::uint8_t& b) {
    n = e.n;
    b = e.b;
  };
  if (k.compare(0, 2, "ZN") == 0) return nextNumber(t.znak1, t.l_znak1, signRow);
  if (k == "RAC") return nextNumber(t.rac, t.l_rac, numbered);
  if (k == "NOB") return nextNumber(t.nob, t.l_nob, objectRow);
  if (k == "CMS") return nextNumber(t.cms, t.l_cms, numbered);
  if (k == "IDN") return nextNumber(t.idn, t.l_idn, numbered);
  TukSysClass::tukBox(55, 0, 1, "ZNMAN01 (findMaxNom): mod = 0");
  return -1;
}

void znDumpStreetNames(const PlanTables& t) {
  static const char* const kFile = "-_-stnm.txt";
  if (!kvo::dumpRequested(kFile)) return;
  std::string out;
  char line[128];
  std::snprintf(line, sizeof line, "\nznc.max_stnm=%d\n\n", t.max_stnm);
  out += line;
  const int names = std::min({t.l_stn, static_cast<int>(t.stn1.size()) - 1, static_cast<int>(t.stn2.size()) - 1});
  for (int i = 0; i <= names; ++i) {
    std::snprintf(line, sizeof line, "%5d) (start otr):stn1[]=%5d  (len stnm[]):stn2[]=%2d\n", i, t.stn1[i],
                  t.stn2[i]);
    out += line;
  }
  out += "\n";
  const int chars = std::min(t.max_stnm, static_cast<int>(t.stnm.size()) - 1);
  for (int i = 0; i <= chars; ++i) {
    // A NUL in the pool is written as the byte it is.
    const int n = std::snprintf(line, sizeof line, "%5d) %c\n", i, t.stnm[i]);
    // The length comes from snprintf because appending the buffer as a C string would stop at a
    // NUL and lose the newline.
    out.append(line, static_cast<std::size_t>(n));
  }
  if (kvo::writeDump(kFile, out) == kvo::DumpWrite::Written)
    TukSysClass::tukBox0("Debugging file <-_-stnm.txt> is written.");
}

}  // namespace signedit
