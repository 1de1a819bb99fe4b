/*
 * Makes scene files by running the plan editor's own code. The functions that take records copy
 * them into fresh PlanTables and return the bytes a make or pack function builds from those;
 * editorCutSegments returns segments instead. editorTreesAndObjects and editorStreetPlates read
 * Scene000 files from the working folder, so the caller must already be in the scene's folder.
 * Functions given a message list install a presenter that fills it and remove that presenter
 * before returning.
 */
#include "EditorFiles.h"

#include <ctime>
#include <memory>

#include <kvo/clock.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignStabs.h>
#include <manipulators/SignState.h>

namespace demo {

namespace {

using namespace planedit;

// Fresh tables for one file (they are large: not on the stack).
std::unique_ptr<PlanTables> tables(int segments = 0) {
  auto t = std::make_unique<PlanTables>();
  // Sign and street name files are made without entering segments, so those callers pass the
  // count; the others start from 0.
  t->l_st = segments;
  return t;
}

// Keeps the bits: -1 is stored as 255, and the cast back to int8 in editorCutSegments gives -1
// again.
std::uint8_t u8(std::int8_t v) { return static_cast<std::uint8_t>(v); }

// The network's tables as the editor fills them from its file.
std::unique_ptr<PlanTables> networkTables(const scenegen::Network& net) {
  auto t = tables();
  t->sceneSizeX = net.sx;
  t->sceneSizeY = net.sy;
  t->hdr3 = net.f3;
  t->hdr4 = net.zb;
  t->hdr5 = net.f5;
  for (const scenegen::Segment& s : net.segs) {
    // The count goes up before it is used, so segments fill entries from 1 on, the numbering the
    // street codes below rely on.
    const int i = ++t->l_st;
    t->x1st[i] = s.x1;
    t->y1st[i] = s.y1;
    t->x2st[i] = s.x2;
    t->y2st[i] = s.y2;
    t->t1st[i] = u8(s.lanes);
    t->t2st[i] = s.t2;
    t->t3st[i] = u8(s.t3);
    t->c1st[i] = s.c1;
    t->c2st[i] = s.c2;
  }
  for (const scenegen::NodeRef& r : net.refs) {
    ++t->l_uref;
    t->ubeg[t->l_uref] = r.beg;
    t->uend[t->l_uref] = r.end;
  }
  for (std::int16_t n : net.nodes) t->uzel[++t->l_uzel] = n;
  for (int i = 1; i <= net.count(); ++i)
    for (std::int16_t code : net.codesOf(i)) znAddStreetCode(*t, i, code);
  return t;
}

// The editor's numbered messages, kept instead of shown.
void collectMessages(std::vector<std::string>& messages) {
  // The presenter keeps a reference to messages, so the caller must set an empty presenter before
  // that vector goes away, on failure too.
  TukSysClass::setPresenter([&messages](const TukSysClass::Box& b) {
    messages.push_back("message " + std::to_string(b.number) + ": " + b.text);
    return 0;
  });
}

}  // namespace

std::string editorCarFile(const std::vector<StartPosition>& positions) {
  auto t = tables();
  for (const StartPosition& p : positions) {
    // Positions beyond kMaxCars are left out of the file without a message.
    if (t->l_car >= kMaxCars) break;
    // The first car goes to entry 1 whether the empty table counts from 0 or from below it: -1 or
    // 0 gives 1, then 2, 3.
    t->l_car = t->l_car < 1 ? 1 : t->l_car + 1;
    t->carX[t->l_car] = p.x;
    t->carY[t->l_car] = p.y;
    t->carHeading[t->l_car] = p.heading;
  }
  return packCarPositions(*t);
}

std::string editorStreetFile(const scenegen::Network& net) { return makeStreetFile(*networkTables(net)); }

std::vector<scenegen::Segment> editorCutSegments(const scenegen::Network& net) {
  auto t = networkTables(net);
  plSplitST(*t);
  plMakeUref(*t);
  std::vector<scenegen::Segment> out;
  // The cut may change the number of segments, so the loop runs to the tables' own count, not
  // net.count(). Street codes are not copied back.
  for (int i = 1; i <= t->l_st; ++i) {
    scenegen::Segment s;
    s.x1 = static_cast<float>(t->x1st[i]);
    s.y1 = static_cast<float>(t->y1st[i]);
    s.x2 = static_cast<float>(t->x2st[i]);
    s.y2 = static_cast<float>(t->y2st[i]);
    s.lanes = static_cast<std::int8_t>(t->t1st[i]);
    s.t2 = t->t2st[i];
    s.t3 = static_cast<std::int8_t>(t->t3st[i]);
    s.c1 = t->c1st[i];
    s.c2 = t->c2st[i];
    out.push_back(s);
  }
  return out;
}

bool editorTreesAndObjects(std::vector<std::string>& messages) {
  // Any fixed time does: the same seed on every run.
  constexpr std::time_t kLayoutClock = 1700000000;
  TukSysClass::setPresenter([&messages](const TukSysClass::Box& b) {
    messages.push_back(b.text);
    return 0;
  });
  kvo::setClockForTest(kLayoutClock);
  auto t = tables();
  Kvo1ParmClass parm;  // the editor's kind table
  parm.KVOflagParm();
  t->clearNetwork();
  t->l_bld = -1;
  // The order matters: segments are read, split and given their references before the buildings
  // are read. The readers report success as 0, the two network steps as true, and the first
  // failure skips the rest.
  bool ok = PLreadST(*t, 1, "Scene000.kvo1") == 0 && t->l_st > 0 && plSplitST(*t) && plMakeUref(*t) &&
            PLreadBld(*t, parm, nullptr, "Scene000.kvo2") == 0;
  if (ok) {
    t->l_bbi = -1;
    ok = PLbldTrees(*t, parm, nullptr, [&parm](PlanTables& pt) { plFillBbi(pt, parm); });
    // PLwriteBBI stands first so that it runs even when PLbldTrees returned false; the result is
    // still false then.
    ok = PLwriteBBI(*t) && ok;
  }
  // Reached on both outcomes, as nothing above returns early. Otherwise the fixed clock would stay
  // in force for later steps, and the presenter would keep its reference to the caller's vector.
  kvo::setClockForTest(std::nullopt);
  TukSysClass::setPresenter({});
  return ok;
}

std::string editorStreetPlates(std::vector<std::string>& messages) {
  collectMessages(messages);
  auto t = tables();
  t->clearNetwork();
  // Stays empty when a file cannot be read, the network cannot be prepared or no plate is placed;
  // the caller gets the bytes and nothing is written here.
  std::string bytes;
  if (PLreadST(*t, 1, "Scene000.kvo1") == 0 && t->l_st > 0 && plSplitST(*t) && plMakeUref(*t) &&
      PLreadStnm(*t, 1, "Scene000.kvo5") == 0) {
    signedit::StabState stab;
    signedit::BackgroundState background;
    auto state = std::make_unique<signedit::SignEditorState>();
    // The town's names are given, not found by the editor's naming run,
    // so there is no list of joints where a street ran into itself.
    signedit::ZNputAllStab(stab, background, *t, *state, nullptr, {}, nullptr, nullptr, {});
    if (background.stabPlaced) bytes = makeStnmFile(*t);
  }
  TukSysClass::setPresenter({});
  return bytes;
}

bool editorAppendDrawnLines(const std::vector<scenegen::DrawnLine>& lines, bool second,
                            std::vector<std::string>& messages) {
  collectMessages(messages);
  bool ok = true;
  auto s = std::make_unique<signedit::DrawnLineState>();
  for (const scenegen::DrawnLine& l : lines) {
    // One state serves the whole list, so these fields are set again on each pass. A count of 1
    // goes with two points, entries 1 and 2.
    s->drwToLd2 = second ? 1 : 0;
    s->drwKind = l.type;
    s->drwPar1 = l.a;
    s->drwPar2 = l.b;
    s->drwPar3 = l.c;
    s->drwPar4 = l.d;
    s->drwPar5 = l.e;
    s->drwCount = 1;
    s->drwX[1] = l.x1;
    s->drwY[1] = l.y1;
    s->drwX[2] = l.x2;
    s->drwY[2] = l.y2;
    // Lines before the failing one have already been appended. The loop breaks instead of
    // returning so that the presenter is still removed.
    if (!signedit::znAppendDrawnLine(*s, nullptr)) {
      ok = false;
      break;
    }
  }
  TukSysClass::setPresenter({});
  return ok;
}

std::string editorBldFile(double staLen, double staWid, const std::vector<scenegen::Building>& buildings) {
  auto t = tables();
  t->sta_len = staLen;
  t->sta_wid = staWid;
  for (const scenegen::Building& b : buildings) {
    // l_bld is the last used index. With room for 10 entries the loop would stop once index 9 is
    // filled, and further buildings are left out.
    if (t->l_bld + 1 >= kBuildingEntries) break;
    t->bld[++t->l_bld] = BuildingEntry{b.type, b.seg, b.pov, b.state, b.x1, b.y1, b.x2, b.y2};
  }
  return makeBldFile(*t);
}

std::string editorSignFile(int segments, const scenegen::SignSet& set) {
  auto t = tables(segments);
  for (const auto& p : set.pairs) {
    ++t->l_tabs1;
    t->tabs1_g[t->l_tabs1] = u8(p.first);
    t->tabs1_n[t->l_tabs1] = u8(p.second);
  }
  for (const scenegen::SignRecord& s : set.signs) t->znak1[++t->l_znak1] = signEntry(scenegen::postRecord(s));
  for (const scenegen::BeamRecord& b : set.beams) t->zpodv[++t->l_zpodv] = BeamEntry{b.n, b.x1, b.y1, b.x2, b.y2};
  // Works on the filled tables, so it has to follow the last sign and beam and come before
  // makeSignFile.
  plFillZref(*t);
  return makeSignFile(*t);
}

std::string editorCmsFile(const std::vector<scenegen::CmsLine>& lines) {
  auto t = tables();
  for (const scenegen::CmsLine& c : lines) t->cms[++t->l_cms] = cmsEntry(c);
  return makeCmsFile(*t);
}

std::string editorTasFile(const std::vector<scenegen::TasRecord>& stops) {
  auto t = tables();
  for (const scenegen::TasRecord& s : stops)
    t->tas[++t->l_tas] = StopEntry{static_cast<std::int8_t>(s.tip), s.dbl, s.nst, s.x1, s.y1, s.x2, s.y2};
  return makeTasFile(*t);
}

std::string editorRacFile(const std::vector<scenegen::RacRecord>& arrows) {
  auto t = tables();
  for (const scenegen::RacRecord& r : arrows)
    t->rac[++t->l_rac] = arrowEntry(r);
  return makeRacFile(*t);
}

std::string editorIdnFile(const std::vector<scenegen::IdnRecord>& bumps) {
  auto t = tables();
  for (const scenegen::IdnRecord& b : bumps)
    t->idn[++t->l_idn] = bumpEntry(b);
  return makeIdnFile(*t);
}

std::string editorSnameFile(const scenegen::StreetNames& names, int segments) {
  auto t = tables(segments);
  for (std::size_t k = 0; k < names.names.size(); ++k) {
    const std::string& n = names.names[k];
    // Names lie end to end in one text, and max_stnm is the index of its last used character. If
    // that is 9, a four-letter name fills 10 to 13, and stn2 takes 13 as its end.
    t->stnm.replace(static_cast<std::size_t>(t->max_stnm + 1), n.size(), n);
    t->max_stnm += static_cast<int>(n.size());
    ++t->l_stn;
    t->stn2[t->l_stn] = static_cast<std::int16_t>(t->max_stnm);
    t->stn1[t->l_stn] = k < names.second.size() ? names.second[k] : std::int16_t{-1};
  }
  for (const scenegen::PlateRecord& p : names.overhead)
    t->pts[++t->l_pts] = plateEntry(scenegen::plateRecord(p, true), true);
  for (const scenegen::PlateRecord& p : names.standalone)
    t->nts[++t->l_nts] = plateEntry(scenegen::plateRecord(p, false), false);
  // Segments count from 1, the vectors from 0. Where a vector is shorter than the segment count,
  // the remaining entries stay as the fresh tables had them.
  for (int j = 1; j <= segments; ++j) {
    const std::size_t i = static_cast<std::size_t>(j - 1);
    if (i < names.stid.size()) t->stid[j] = names.stid[i];
    if (i < names.first.size()) {
      const scenegen::Label& l = names.first[i];
      t->mn[j] = LabelPlace{l.f, l.a, l.x, l.y};
    }
    if (i < names.secondLabels.size()) {
      const scenegen::Label& l = names.secondLabels[i];
      t->mw[j] = LabelPlace{l.f, l.a, l.x, l.y};
    }
  }
  return makeStnmFile(*t);
}

std::string editorObjectFile(const std::vector<scenegen::SceneObject>& objects) {
  auto t = tables();
  for (const scenegen::SceneObject& o : objects) {
    ObjectEntry& e = t->nob[++t->l_nob];
    e = ObjectEntry{o.state, u8(o.folder), o.x, o.y, o.z, o.heading, o.scale, o.range, o.object, o.model};
  }
  // Has to wait for the last object, since the file is made from the compacted table.
  compactObjects(*t);
  return makeNobFile(*t);
}

}  // namespace demo
