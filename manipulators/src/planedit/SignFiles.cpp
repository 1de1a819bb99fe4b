// The sign file with its per-segment lists, and the road-arrow, crossing-
// line and speed-bump files.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanSceneFiles.h>
#include <scene/IdnCodec.h>
#include <scene/LawnCodec.h>
#include <scene/RacCodec.h>
#include <scene/SignCodec.h>
#include "planedit/PlanIo.h"
#include "planedit/RecordFile.h"

namespace planedit {

namespace {

// A file the codec reads fits the table it goes into.
static_assert(kvo1make::RacRecord::kMost == kSignEntries);
// Crossing lines and bumps share one table size. readRecordFile stores records without a bounds
// test of its own and relies on these equalities together with the codec's TooMany refusal.
static_assert(kvo1make::CmsRecord::kMost == kBumpEntries && kvo1make::IdnRecord::kMost == kBumpEntries);
constexpr std::size_t kReadLimit = std::size_t{4} << 20;

// Deleting marks an entry and leaves it in its slot, so code that walks a table has to test for
// it, and an index into znak1 is not the sign's position in the file.
bool liveSign(const SignEntry& s) { return s.b != kDeleted; }
// A beam carries its deletion mark in n, with a value of its own, and not in b as the signs do.
bool liveBeam(const BeamEntry& b) { return b.n != kDeletedBeam; }

// A sign written on a post of only crossing and end-of-zone signs takes
// placement kind 253.
bool crossingSign(std::uint8_t g, std::uint8_t n) { return (g == 3 && n >= 16 && n <= 21) || (g == 8 && n == 1); }
// Only the first k signs on the post are looked at, so what g2 or n3 hold beyond k has no effect.
// A post with k = 1, g1 = 3, n1 = 16 gives 253; with k = 2 and a second sign of g2 = 1 it gives
// s.r. A k outside 1 to 3 also keeps s.r. The table entry itself is not changed.
std::uint8_t writtenPlacement(const SignEntry& s) {
  bool all;
  switch (s.k) {
    case 1: all = crossingSign(s.g1, s.n1); break;
    case 2: all = crossingSign(s.g1, s.n1) && crossingSign(s.g2, s.n2); break;
    case 3: all = crossingSign(s.g1, s.n1) && crossingSign(s.g2, s.n2) && crossingSign(s.g3, s.n3); break;
    default: all = false;
  }
  return all ? 253 : s.r;
}

// The file's record and the table's entry of a sign post, an arrow, a
// crossing line and a bump hold the same fields under other names:
// f(record field, entry field) for each field the file keeps, so one list
// serves both directions.
template <class F>
void eachField(kvo1make::SignPostRecord& p, SignEntry& s, F f) {
  f(p.x, s.x);
  f(p.y, s.y);
  f(p.z, s.z);
  f(p.a, s.a);
  f(p.segment, s.s);
  f(p.count, s.k);
  f(p.g1, s.g1);
  f(p.n1, s.n1);
  f(p.g2, s.g2);
  f(p.n2, s.n2);
  f(p.g3, s.g3);
  f(p.n3, s.n3);
  // b holds two things: the deletion mark, and the end of the segment the post belongs to, 1 or 2.
  // A 0 here is settled by PLreadZnaki.
  f(p.end, s.b);
  f(p.place, s.r);
  f(p.number, s.nom);
}

// The record type picks the overload, so recordOf and entryOf serve all four kinds. A field left
// out of the list is carried neither to the file nor back, with no error from the compiler.
template <class F>
void eachField(kvo1make::RacRecord& r, ArrowEntry& a, F f) {
  f(r.seg, a.s);
  f(r.dir, a.k);
  f(r.nom, a.n);
  f(r.x, a.x);
  f(r.y, a.y);
  f(r.heading, a.a);
  f(r.type, a.t);
  f(r.lane, a.b);
}

template <class F>
void eachField(kvo1make::CmsRecord& r, CmsEntry& c, F f) {
  f(r.seg, c.s);
  f(r.nom, c.n);
  f(r.kind, c.k);
  f(r.x1, c.x1);
  f(r.y1, c.y1);
  f(r.x2, c.x2);
  f(r.y2, c.y2);
  // The arrays of both sides must hold at least four elements.
  for (int k = 0; k < 4; ++k) {
    f(r.signX[k], c.px[k]);
    f(r.signY[k], c.py[k]);
    f(r.signA[k], c.pa[k]);
  }
  f(r.flags, c.b);
}

template <class F>
void eachField(kvo1make::IdnRecord& r, BumpEntry& b, F f) {
  f(r.seg, b.s);
  f(r.nom, b.n);
  f(r.x, b.x);
  f(r.y, b.y);
  f(r.heading, b.a);
  f(r.signX, b.x_1);
  f(r.signY, b.y_1);
  f(r.signA, b.a_1);
  // b also carries the deletion mark in the bump table; makeIdnFile drops such entries before
  // their fields are copied.
  f(r.noSign, b.b);
}

// The file keeps signed bytes where the tables keep unsigned ones.
template <class To, class From>
void copyField(To& to, const From& from) {
  // The bits of a byte survive the trip: 200 in the table becomes -56 in a signed field and 200
  // again when read.
  to = static_cast<To>(from);
}

// The entry is taken by value because eachField wants changeable references to both sides, though
// only the record is written to here.
template <class Record, class Entry>
Record recordOf(Entry e) {
  Record r;
  eachField(r, e, [](auto& to, const auto& from) { copyField(to, from); });
  return r;
}

// The same field list run the other way. The record field is still the first argument, so the
// lambda names its parameters in the opposite order and passes them on exchanged.
template <class Entry, class Record>
Entry entryOf(Record r) {
  Entry e;
  eachField(r, e, [](const auto& from, auto& to) { copyField(to, from); });
  return e;
}

kvo1make::SignPostRecord signRecord(const SignEntry& s) {
  kvo1make::SignPostRecord p = recordOf<kvo1make::SignPostRecord>(s);
  // Set after recordOf, which has already copied s.r into this field. 253 is held as the signed
  // byte -3, and signEntry turns it back into 253.
  p.place = static_cast<std::int8_t>(writtenPlacement(s));
  return p;
}

// The records of the live entries of a table, for its codec to write.
template <class Record, class Entry, class Live, class ToRecord>
std::vector<Record> liveRecords(const std::vector<Entry>& e, int last, Live live, ToRecord to) {
  std::vector<Record> out;
  // last is included, and -1 gives an empty list. The order of the table is kept, which plFillZref
  // depends on when it numbers the live signs.
  for (int i = 0; i <= last; ++i)
    if (live(e[i])) out.push_back(to(e[i]));
  return out;
}

// Reads a record file of the working folder through its codec into
// e[0..last]: 7 for a foreign tag or more records than the table holds (a
// refused file leaves the table as it was); a file cut short gives its
// whole records after message 5 and answers 1, read only in part.
template <class Record, class Entry, class ToEntry>
int readRecordFile(const char* name, kvo1make::ParsedRecords<Record> (*parse)(std::string_view), std::vector<Entry>& e,
                   int& last, ToEntry to) {
  std::string bytes;
  // A file that cannot be read answers 1 and leaves the table and its counter as they were.
  if (readWhole(name, bytes, kReadLimit) != FileRead::Read) return 1;
  const kvo1make::ParsedRecords<Record> p = parse(bytes);
  if (p.refusal == kvo1make::RecordRefusal::TooMany) return refuseFile(p.box(), std::string(name) + " (count)");
  if (!p.taken()) return refuseFile(p.box(), name);
  // The whole table is blanked, not just the part up to the old last, so no earlier entry remains
  // behind a shorter file.
  std::fill(e.begin(), e.end(), Entry{});
  for (std::size_t k = 0; k < p.records.size(); ++k) e[k] = to(p.records[k]);
  last = static_cast<int>(p.records.size()) - 1;
  return p.cut() ? refuseFile(p.box(), name) : 0;
}

}  // namespace

// Rebuilds the lists of signs per segment: for segment j, zref[zbeg[j]] to zref[zend[j]] are
// positions among the posts that makeSignFile writes. Run it after signs are added, deleted or
// moved to another segment and before the file is made, since makeSignFile copies the lists as
// they stand.
bool plFillZref(PlanTables& t) {
  // The lists are built aside and swapped in at the end, so the false return below leaves the old
  // ones complete. A range from 1 to 0 stands for a segment without signs.
  std::vector<std::int16_t> zbeg(t.zbeg.size(), 1), zend(t.zend.size(), 0), zref(t.zref.size(), 0);
  int last = -1;
  // The file index of each live sign.
  std::vector<int> fileIndex(static_cast<std::size_t>(t.l_znak1 + 1), -1);
  // Deleted signs get no number: live, deleted, live gives 0, -1, 1.
  for (int i = 0, n = 0; i <= t.l_znak1; ++i)
    if (liveSign(t.znak1[i])) fileIndex[i] = n++;
  // Signs by segment, in index order.
  std::vector<std::vector<int>> bySeg(static_cast<std::size_t>(t.l_st) + 1);
  // A sign whose segment lies outside 1 to l_st enters no list, though its post is still written
  // to the file.
  for (int i = 0; i <= t.l_znak1; ++i)
    if (fileIndex[i] >= 0 && t.znak1[i].s >= 1 && t.znak1[i].s <= t.l_st) bySeg[t.znak1[i].s].push_back(i);
  for (int j = 1; j <= t.l_st; ++j)
    for (int i : bySeg[j]) {
      // Tested before the store, so last does not pass kMaxZrefIndex.
      if (last + 1 > kMaxZrefIndex) {
        TukSysClass::tukBox(31, 0, 1, " l_zref");
        return false;
      }
      zref[++last] = static_cast<std::int16_t>(fileIndex[i]);
      // zend below zbeg means the segment has no sign yet, so this one opens its range. If segment
      // 1 has two signs and segment 3 has one, segment 1 gets 0 to 1, segment 2 stays at 1 to 0
      // and segment 3 gets 2 to 2.
      if (zend[j] < zbeg[j]) zbeg[j] = static_cast<std::int16_t>(last);
      zend[j] = static_cast<std::int16_t>(last);
    }
  t.zbeg.swap(zbeg);
  t.zend.swap(zend);
  t.zref.swap(zref);
  t.l_zrefs = last;
  return true;
}

std::string makeSignFile(const PlanTables& t) {
  kvo1make::SignFile f;
  for (int k = 0; k <= t.l_tabs1; ++k)
    f.pairs.push_back({static_cast<std::int8_t>(t.tabs1_g[k]), static_cast<std::int8_t>(t.tabs1_n[k])});
  // The range of segment j goes to slot j - 1, as the tables leave index 0 unused.
  for (int j = 1; j <= t.l_st; ++j) f.ranges.push_back({t.zbeg[j], t.zend[j]});
  f.refs.assign(t.zref.begin(), t.zref.begin() + (t.l_zrefs + 1));
  // Leaving out the deleted posts shifts the later ones down; the references written above already
  // count that way if plFillZref ran on the same signs.
  f.posts = liveRecords<kvo1make::SignPostRecord>(t.znak1, t.l_znak1, liveSign, signRecord);
  f.beams = liveRecords<kvo1make::SignBeamRecord>(t.zpodv, t.l_zpodv, liveBeam, [](const BeamEntry& b) {
    return kvo1make::SignBeamRecord{b.n, b.x1, b.y1, b.x2, b.y2};
  });
  return kvo1make::encodeSignFile(f);
}

bool PLwriteZnaki(PlanTables& t, const std::string& path) {
  if (!writeWhole(path, makeSignFile(t))) return false;
  queueAction(kReloadSigns);
  return true;
}

int PLreadZnaki(PlanTables& t, int, const std::string& path) {
  // Nothing is cleared beforehand, so an unreadable or refused file leaves the earlier signs and
  // lists in place.
  std::string bytes;
  if (readWhole(path, bytes, kReadLimit) != FileRead::Read) return 1;
  // The lists are those of the network on disk; a file saved for another
  // one or beyond the tables is refused before anything is taken from it,
  // one cut short gives what lies before the cut (read in part: 1).
  const kvo1make::Parsed<kvo1make::SignFile> p = kvo1make::parseSignFile(bytes, t.fileSegments);
  if (!p.taken()) return refuseFile(p.refusal.box, path + p.refusal.detail);
  const kvo1make::SignFile& f = p.file;
  t.l_tabs1 = static_cast<int>(f.pairs.size()) - 1;
  for (std::size_t k = 0; k < f.pairs.size(); ++k) {
    t.tabs1_g[k] = static_cast<std::uint8_t>(f.pairs[k].group);
    t.tabs1_n[k] = static_cast<std::uint8_t>(f.pairs[k].number);
  }
  // An empty file lists no sign for any segment.
  for (int j = 0; j < t.fileSegments; ++j) {
    // Where the file gives fewer ranges than the network has segments, a default range is stored,
    // so no range from an earlier read survives.
    const kvo1make::SignRange r = static_cast<std::size_t>(j) < f.ranges.size() ? f.ranges[j] : kvo1make::SignRange{};
    t.zbeg[j + 1] = r.first;
    t.zend[j + 1] = r.last;
  }
  t.l_zrefs = static_cast<int>(f.refs.size()) - 1;
  std::copy(f.refs.begin(), f.refs.end(), t.zref.begin());
  t.l_znak1 = static_cast<int>(f.posts.size()) - 1;
  for (std::size_t i = 0; i < f.posts.size(); ++i) {
    SignEntry s = signEntry(f.posts[i]);
    // An unplaced sign belongs to the end of its segment it stands nearer.
    if (s.b == 0 && s.s >= 1 && s.s <= t.l_st) {
      // Squared distances are enough for the comparison. For a sign at (3, 0) and ends at (0, 0)
      // and (10, 0) they are 9 and 49, so b becomes 1; a tie also goes to end 1. The segment ends
      // must already be loaded when the signs are read.
      const double d1 = (s.x - t.x1st[s.s]) * (s.x - t.x1st[s.s]) + (s.y - t.y1st[s.s]) * (s.y - t.y1st[s.s]);
      const double d2 = (s.x - t.x2st[s.s]) * (s.x - t.x2st[s.s]) + (s.y - t.y2st[s.s]) * (s.y - t.y2st[s.s]);
      // The table now differs from the file on disk, and the next save writes 1 or 2 in place of
      // the 0.
      s.b = d1 <= d2 ? 1 : 2;
    }
    // Entries beyond the new l_znak1 are not blanked, so code must not look past the counter.
    t.znak1[i] = s;
  }
  t.l_zpodv = static_cast<int>(f.beams.size()) - 1;
  for (std::size_t i = 0; i < f.beams.size(); ++i) {
    const kvo1make::SignBeamRecord& b = f.beams[i];
    t.zpodv[i] = BeamEntry{b.number, b.x1, b.y1, b.x2, b.y2};
  }
  return p.cut() ? refuseFile(p.refusal.box, path + p.refusal.detail) : 0;
}

// Prints the tables as text for reading by eye, signs first, then beams, arrows, objects, crossing
// lines and bumps. The tables are not changed.
void PLprintZnaki(const PlanTables& t) {
  std::string text;
  char line[400];
  // snprintf answers the length the full line would have, even where it had to cut it, so every
  // format used here must fit into the 400 bytes of line. A negative answer adds nothing.
  const auto add = [&](int n) { text.append(line, static_cast<std::size_t>(n > 0 ? n : 0)); };
  add(std::snprintf(line, sizeof line, "l_znak1=%d l_zrefs=%d l_tabs1=%d\n", t.l_znak1, t.l_zrefs, t.l_tabs1));
  // Deleted entries are printed too, so the number in front is the table index. The zref values
  // further down are file positions: with sign 1 deleted, a zref of 1 means the sign printed as 2.
  for (int i = 0; i <= t.l_znak1; ++i) {
    const SignEntry& s = t.znak1[i];
    add(std::snprintf(line, sizeof line,
                      "\n%3d) x=%8.1f y=%8.1f z=%8.1f a=%8.1f : s=%3d k=%1d g1=%2d n1=%2d g2=%1d n2=%2d g3=%1d "
                      "n3=%2d : b=%2d r=%3d : nom=%4d",
                      i, s.x, s.y, s.z, s.a, s.s, s.k, s.g1, s.n1, s.g2, s.n2, s.g3, s.n3, s.b, s.r, s.nom));
  }
  text += "\n\nArrays ZBEG[] and ZEND[]:";
  for (int j = 1; j <= t.l_st; ++j)
    add(std::snprintf(line, sizeof line, "\n%3d) zbeg[]=%3d zend[]=%3d", j, t.zbeg[j], t.zend[j]));
  text += "\n\nArray ZREF[]:";
  for (int k = 0; k <= t.l_zrefs; ++k) add(std::snprintf(line, sizeof line, "\n%3d) zrefs[]=%3d", k, t.zref[k]));
  add(std::snprintf(line, sizeof line, "\n\nZPODV Arrays (l_zpodv=%d):", t.l_zpodv));
  for (int i = 0; i <= t.l_zpodv; ++i) {
    const BeamEntry& b = t.zpodv[i];
    add(std::snprintf(line, sizeof line,
                      "\n%3d) zpodv_n[]=%5d zpodv_x1[]=%8.1f zpodv_y1[]=%8.1f zpodv_x2[]=%8.1f zpodv_y2[]=%8.1f", i,
                      b.n, b.x1, b.y1, b.x2, b.y2));
  }
  add(std::snprintf(line, sizeof line, "\n\nRAC Arrays (l_rac=%d):", t.l_rac));
  for (int i = 0; i <= t.l_rac; ++i) {
    const ArrowEntry& r = t.rac[i];
    add(std::snprintf(line, sizeof line,
                      "\n%3d) rac_n[]=%5d rac_s[]=%5d rac_k[]=%1d rac_t[]=%1d rac_b[]=%3d rac_x[]=%8.1f "
                      "rac_y[]=%8.1f rac_a[]=%8.1f",
                      i, r.n, r.s, r.k, r.t, r.b, r.x, r.y, r.a));
  }
  add(std::snprintf(line, sizeof line, "\n\nNOB Arrays (l_nob=%d):", t.l_nob));
  for (int i = 0; i <= t.l_nob; ++i) {
    const ObjectEntry& o = t.nob[i];
    add(std::snprintf(line, sizeof line,
                      "\n%3d) nob_nom[]=%5d nobname_ind[]=%5d nob_d[]=%3d nob_x[]=%8.1f nob_y[]=%8.1f "
                      "nob_a[]=%8.1f",
                      i, o.nom, o.nameInd, o.d, o.x, o.y, o.a));
  }
  add(std::snprintf(line, sizeof line, "\n\nCMS Arrays (l_cms=%d):", t.l_cms));
  for (int i = 0; i <= t.l_cms; ++i)
    add(std::snprintf(line, sizeof line, "\n%3d) cms_n[]=%5d cms_s[]=%5d cms_k[]=%1d cms_b[]=%3d", i, t.cms[i].n,
                      t.cms[i].s, t.cms[i].k, t.cms[i].b));
  add(std::snprintf(line, sizeof line, "\n\nIDN Arrays (l_idn=%d):", t.l_idn));
  for (int i = 0; i <= t.l_idn; ++i) {
    const BumpEntry& b = t.idn[i];
    add(std::snprintf(line, sizeof line, "\n%3d) idn_n[]=%5d idn_s[]=%5d idn_x[]=%8.1f idn_y[]=%8.1f idn_b[]=%2d",
                      i, b.n, b.s, b.x, b.y, b.b));
  }
  // The text is complete before the file is touched, and goes out in one call.
  if (!kvo::writeFileAtomic(kvo::nativePath("_p_zref.txt"), text)) {
    TukSysClass::tukBox0("PLMAN01: PLprintZnaki(): Error open for write on file <_p_zref.txt>");
    return;
  }
  // The message tells the user that the sign array has been printed and which file to look in.
  TukSysClass::tukBox0("Массив знаков распечатан, см. файл <_p_zref.txt>...");
}

// These four give the codec's records as table entries. signEntry keeps b as the file has it; the
// choice of a segment end is made in PLreadZnaki alone.
SignEntry signEntry(const kvo1make::SignPostRecord& p) { return entryOf<SignEntry>(p); }
ArrowEntry arrowEntry(const kvo1make::RacRecord& r) { return entryOf<ArrowEntry>(r); }
CmsEntry cmsEntry(const kvo1make::CmsRecord& r) { return entryOf<CmsEntry>(r); }
BumpEntry bumpEntry(const kvo1make::IdnRecord& r) { return entryOf<BumpEntry>(r); }

// recordOf is named with both its types because it is passed on as a function, where there is no
// argument to deduce the entry type from.
std::string makeRacFile(const PlanTables& t) {
  return kvo1make::encodeRac(liveRecords<kvo1make::RacRecord>(
      t.rac, t.l_rac, [](const ArrowEntry& r) { return r.b != kDeleted; }, recordOf<kvo1make::RacRecord, ArrowEntry>));
}

std::string makeCmsFile(const PlanTables& t) {
  return kvo1make::encodeCms(liveRecords<kvo1make::CmsRecord>(
      t.cms, t.l_cms, [](const CmsEntry& c) { return c.b != kDeleted; }, recordOf<kvo1make::CmsRecord, CmsEntry>));
}

std::string makeIdnFile(const PlanTables& t) {
  return kvo1make::encodeIdn(liveRecords<kvo1make::IdnRecord>(
      t.idn, t.l_idn, [](const BumpEntry& b) { return b.b != kDeleted; }, recordOf<kvo1make::IdnRecord, BumpEntry>));
}

// These three use fixed names in the working folder and, unlike PLwriteZnaki, queue no reload.
bool PLwriteRAC(PlanTables& t) { return writeWhole("Scene000.rac", makeRacFile(t)); }
bool PLwriteCMS(PlanTables& t) { return writeWhole("Scene000.cms", makeCmsFile(t)); }
bool PLwriteIDN(PlanTables& t) { return writeWhole("Scene000.idn", makeIdnFile(t)); }

// The parse function settles the record type and the table the entry type. No segment count is
// passed, so a file saved for another network is not refused on that ground here, as a sign file
// can be.
int PLreadRAC(PlanTables& t) { return readRecordFile("Scene000.rac", kvo1make::parseRac, t.rac, t.l_rac, arrowEntry); }
int PLreadCMS(PlanTables& t) { return readRecordFile("Scene000.cms", kvo1make::parseCms, t.cms, t.l_cms, cmsEntry); }
int PLreadIDN(PlanTables& t) { return readRecordFile("Scene000.idn", kvo1make::parseIdn, t.idn, t.l_idn, bumpEntry); }

}  // namespace planedit
