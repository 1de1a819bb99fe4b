// The attribute steps of the street network: lanes, light arrows, bus
// lanes, bad segments, stops and exits, solid lines, signs and arrows,
// crossings, speed bumps, tram and bus routes, names and buildings.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include "streets/PlanFiles.h"
#include "streets/StipTables.h"

namespace zelvutils {

namespace {

// Segment numbers start at 1 while the vector starts at 0, so segment s is segments[s - 1] and the
// size itself is still a valid number.
bool validSeg(const std::vector<VornStreetSegment*>& segs, int s) {
  return s >= 1 && s <= static_cast<int>(segs.size());
}

// Reports a table entry whose segment number is out of range; the caller then goes on with the
// next entry.
void skipped(const char* step, int entry, int seg) {
  std::printf("%s: entry %d names segment %d, which does not exist; skipped\n", step, entry, seg);
}

// The scene model's code chain of segment i, bounded.
template <class Visit>
void sceneChain(const Kvo1MakeClass* sc, int i, Visit visit) {
  // The guard keeps t4st[i] from being read for a segment the scene does not have. The wrapper
  // below answers false each time, so the visitor cannot end the walk early.
  if (!sc->t4st || sc->l_stip < 0 || i < 1 || i > sc->l_st) return;
  walkChain(sc->t4st[i], sc->l_stip, sc->wtip, sc->stip, [&](short c) {
    visit(c);
    return false;
  });
}

// KVOchkW4 answers -1 when the code is not found, so any other answer counts as present.
bool chainHas(const Kvo1MakeClass* sc, int i, short code) { return sc->KVOchkW4(i, code, -1) != -1; }

// Admitted last digits: entry and exit of an extra or left lane.
bool laneFlags(bool negative, int k, bool& entry, bool& exit) {
  // The digits differ by sign: entry, exit and both are 1, 4 and 5 for negative codes but 2, 3 and
  // 6 for positive ones, and 0 means neither. Any other digit answers false and leaves entry and
  // exit unset, so callers must test the result before using them.
  const int e0 = negative ? 1 : 2, x0 = negative ? 4 : 3, ex = negative ? 5 : 6;
  if (k == 0) {
    entry = exit = false;
  } else if (k == e0) {
    entry = true;
    exit = false;
  } else if (k == x0) {
    entry = false;
    exit = true;
  } else if (k == ex) {
    entry = exit = true;
  } else {
    return false;
  }
  return true;
}

std::string sceneFile(const char* ext) {
  // The parameters must be loaded by KVOflagParm before sceneName is read. An empty answer means
  // that the name was refused, and callers must check for it.
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  const std::string name = std::string(parm.sceneName) + ext;
  // The name comes from the parameter library; keep it in the working folder.
  if (!kvo::isContainedName(name)) return "";
  return name;
}

}  // namespace

// Codes 902 to 909 form four pairs, the even code for index 0 and the odd one for index 1. Flags
// are only set here, so one that is already true stays true when its code is absent.
void VornStreetManager::initTrafficLights(Kvo1MakeClass* sc) {
  for (VornStreetSegment* s : segments) {
    SegmentInfo& si = s->info();
    const int id = s->getId();
    if (chainHas(sc, id, 902)) si.leftRedArrow[0] = true;
    if (chainHas(sc, id, 903)) si.leftRedArrow[1] = true;
    if (chainHas(sc, id, 904)) si.rightRedArrow[0] = true;
    if (chainHas(sc, id, 905)) si.rightRedArrow[1] = true;
    if (chainHas(sc, id, 906)) si.rightGreenArrow[0] = true;
    if (chainHas(sc, id, 907)) si.rightGreenArrow[1] = true;
    if (chainHas(sc, id, 908)) si.leftGreenArrow[0] = true;
    if (chainHas(sc, id, 909)) si.leftGreenArrow[1] = true;
  }
}

void VornStreetManager::initExtraLanes(Kvo1MakeClass* sc) {
  for (VornStreetSegment* s : segments) {
    SegmentInfo& si = s->info();
    const int id = s->getId();
    // Negative codes describe direction index 0 and positive ones index 1. The tests against -900
    // and 900 below tell a found code from the answer for none.
    const int a = sc->KVOchkW4last(id, -939, -910), b = sc->KVOchkW4last(id, 910, 939);
    const int c = sc->KVOchkW4last(id, -949, -940), d = sc->KVOchkW4last(id, 940, 949);
    auto wrong = [&](int code) {
      std::printf("initExtraLanes: wrong flag. Seg num %d, flag num %d\n", id, code);
    };
    bool entry, exit;
    if (a < -900) {
      // The tens digit is the number of lanes and the last digit the entry and exit flags: -924
      // gives 2 lanes and digit 4, an exit without entry. The searched range 910 to 939 limits the
      // number to 1 to 3.
      const int n = (-a - 900) / 10, k = (-a - 900) % 10;
      if (laneFlags(true, k, entry, exit)) {
        si.extraLanesNum[0] = n;
        si.extraLaneEntry[0] = entry;
        si.extraLaneExit[0] = exit;
      } else {
        wrong(a);
      }
    }
    if (b > 900) {
      // The same split with the positive digits: 913 gives 1 lane and digit 3, again an exit
      // without entry.
      const int n = (b - 900) / 10, k = (b - 900) % 10;
      if (laneFlags(false, k, entry, exit)) {
        si.extraLanesNum[1] = n;
        si.extraLaneEntry[1] = entry;
        si.extraLaneExit[1] = exit;
      } else {
        wrong(b);
      }
    }
    if (c < -900) {
      // The range 940 to 949 has a fixed tens digit, so only the last digit matters here. A wrong
      // digit is reported and leaves leftLane as it was.
      if (laneFlags(true, (-c - 900) % 10, entry, exit)) {
        si.leftLane[0] = true;
        si.leftLaneEntry[0] = entry;
        si.leftLaneExit[0] = exit;
      } else {
        wrong(c);
      }
    }
    if (d > 900) {
      if (laneFlags(false, (d - 900) % 10, entry, exit)) {
        si.leftLane[1] = true;
        si.leftLaneEntry[1] = entry;
        si.leftLaneExit[1] = exit;
      } else {
        wrong(d);
      }
    }
    si.square[0] = chainHas(sc, id, -950);
    si.square[1] = chainHas(sc, id, 950);
  }
  dropIndex();  // widths changed
  // Run after the loop, when the lane numbers of all segments are set, and not corner by corner
  // during it.
  for (VornStreetCorner* c : corners) c->initBorders();
}

void VornStreetManager::initBusLanes(Kvo1MakeClass* sc) {
  std::string bytes;
  // Only the presence of the file counts; its bytes are not looked at. Without it no segment gets
  // a bus lane from this step, whatever its codes say.
  if (!kvo::readFile(kvo::nativePath("Scene000.ld2"), bytes)) return;
  for (VornStreetSegment* s : segments)
    if (chainHas(sc, s->getId(), 1101)) s->info().hasBusLane = true;
}

void VornStreetManager::initBadSegments(Kvo1MakeClass* sc) {
  // Assigned and not only set, so a repeated run also clears the flag of a segment that has lost
  // the code.
  for (VornStreetSegment* s : segments) s->info().isBadSegment = chainHas(sc, s->getId(), 895);
}

void VornStreetManager::initStopStationsAndExits(Kvo1MakeClass* sc) {
  // l_tas is a last index, so 0 still means one entry and a negative value means none.
  if (sc->l_tas < 0 || !sc->tas_tip || !sc->tas_nst) return;
  for (int j = 0; j <= sc->l_tas; ++j) {
    const int id = sc->tas_nst[j];
    if (!validSeg(segments, id)) {
      skipped("initStopStationsAndExits", j, id);
      continue;
    }
    VornStreetSegment* s = segments[id - 1];
    SegmentInfo& si = s->info();
    const osg::Vec2f p1(sc->tas_x1[j], sc->tas_y1[j]), p2(sc->tas_x2[j], sc->tas_y2[j]);
    // The sign of y in forward coordinates tells the side of the street. At 0 or below, the point
    // belongs to index 0; above 0 it is converted again in the reverse direction and belongs to
    // index 1.
    osg::Vec2f P = s->convertToStreetCoord(p1, true);
    bool D = true;
    if (P.y() > 0) {
      D = false;
      P = s->convertToStreetCoord(p1, false);
    }
    // The second point is measured in the opposite direction to the first, because it describes
    // the other side of the street. It is used only when tas_dbl is not 0.
    const osg::Vec2f Q = s->convertToStreetCoord(p2, !D);
    const int d = D ? 0 : 1, nd = D ? 1 : 0;
    const int tip = sc->tas_tip[j];
    if (tip >= 1 && tip <= 4) {
      si.hasStopStation[d] = true;
      si.stopStationT[d] = P.x();
      if (sc->tas_dbl[j] != 0) {
        si.hasStopStation[nd] = true;
        si.stopStationT[nd] = Q.x();
      }
      // Kinds 1 and 2 get stop type 1; kinds 3 and 4 get type 0 and are the only ones for which
      // code 898, the bus pocket, is looked up.
      if (tip <= 2) {
        si.stopStationType = StopStationType(1);
      } else {
        si.stopStationType = StopStationType(0);
        si.isBusPocket = chainHas(sc, id, 898);
      }
    } else if (tip == 20) {
      // Kind 20 is an exit and follows the same rule for sides as the stops.
      si.hasExit[d] = true;
      si.exitT[d] = P.x();
      if (sc->tas_dbl[j] != 0) {
        si.hasExit[nd] = true;
        si.exitT[nd] = Q.x();
      }
    } else {
      std::printf("Wrong tas\n");
    }
  }
}

void VornStreetManager::initSolidLines(Kvo1MakeClass* sc) {
  if (sc->l_asol >= 0 && sc->asol && sc->fsol && sc->lsol && sc->x1sol) {
    for (int g = 0; g <= sc->l_asol; ++g) {
      const int id = sc->asol[g];
      if (!validSeg(segments, id)) {
        skipped("initSolidLines", g, id);
        continue;
      }
      VornStreetSegment* s = segments[id - 1];
      SegmentInfo& si = s->info();
      const int j0 = sc->fsol[g], j1 = sc->lsol[g];
      // Both ends of the group's range are checked before the loop indexes the line arrays. A
      // group whose last line lies before its first passes and adds nothing.
      if (j0 < 0 || j1 > sc->l_xsol) {
        std::printf("initSolidLines: group %d lists lines %d..%d outside 0..%d; skipped\n", g, j0, j1,
                    sc->l_xsol);
        continue;
      }
      for (int j = j0; j <= j1; ++j) {
        osg::Vec2f a(sc->x1sol[j], sc->y1sol[j]), b(sc->x2sol[j], sc->y2sol[j]);
        osg::Vec2f qa = s->convertToStreetCoord(a, true), qb = s->convertToStreetCoord(b, true);
        // Lines are stored with the start at the smaller distance along the forward direction.
        // World and street points are swapped together, so the four lists stay in step.
        if (qb.x() < qa.x()) {
          std::swap(a, b);
          std::swap(qa, qb);
        }
        si.lineStartsStreet.push_back(qa);
        si.lineEndsStreet.push_back(qb);
        si.lineStarts.push_back(a);
        si.lineEnds.push_back(b);
      }
    }
  }
  // Runs even when the scene has no line tables, since code 999 comes from the segment's own
  // chain.
  for (VornStreetSegment* s : segments) {
    bool full = false;
    sceneChain(sc, s->getId(), [&](short c) { full = full || c == 999; });
    if (full) s->info().hasFullLengthSolidLines = true;
  }
}

void VornStreetManager::initSigns(Kvo1MakeClass* sc) {
  const int n = static_cast<int>(segments.size());
  // A rebuilt signs group replaces the lists; the old records stay alive,
  // as drivers may still hold them.
  for (VornStreetSegment* s : segments) {
    SegmentInfo& si = s->info();
    si.signs.clear();
    si.hasSuspendedSigns = false;
    si.arrows[0].clear();
    si.arrows[1].clear();
    si.hasArrows = false;
  }
  // Entries by segment, in entry order.
  std::vector<std::vector<int>> signsOf(n + 1), arrowsOf(n + 1);
  // One pass sorts the entries by segment, so the loop over segments need not search the whole
  // table each time. The vectors have n + 1 places because segment numbers start at 1.
  if (sc->l_z1arr >= 0 && sc->z1_s)
    for (int i = 0; i <= sc->l_z1arr; ++i)
      if (validSeg(segments, sc->z1_s[i])) signsOf[sc->z1_s[i]].push_back(i);
  if (sc->l_mac >= 0 && sc->mac_s)
    for (int i = 0; i <= sc->l_mac; ++i)
      if (validSeg(segments, sc->mac_s[i])) arrowsOf[sc->mac_s[i]].push_back(i);

  for (VornStreetSegment* s : segments) {
    SegmentInfo& si = s->info();
    for (int i : signsOf[s->getId()]) {
      // Entries with state 13 or with z1_r above 100 make no sign.
      if (sc->z1_b[i] == 13 || sc->z1_r[i] > 100) continue;
      const osg::Vec2f P(sc->z1_x[i], sc->z1_y[i]);
      const int r = sc->z1_r[i];
      int lane = VornStreetSign::nolane;
      bool order;
      if (r >= 1 && r <= 8) {
        // A value of 1 to 8 ties the sign to a lane. On a one-way street the order is true in the
        // second half of its length; on a two-way street it follows the side, a negative deviation
        // meaning true.
        order = si.isOneWay ? (s->getLength() / 2 < s->getDistance(P, true)) : (s->getDeviation(P, true) < 0);
        // Counts down from the total of lanes: with 2 lanes and 1 extra lane, r = 1 gives lane 2
        // and r = 3 gives lane 0.
        lane = si.lanes + s->getExtraLanesNum(order) - r;
      } else {
        // On a one-way street this false is provisional; the later loop turns it where the
        // street's own order is true.
        order = si.isOneWay ? false : (s->getDeviation(P, true) < 0);
      }
      si.signs.push_back(new VornStreetSign(s, P.x(), P.y(), sc->z1g1[i], sc->z1n1[i], sc->z1g2[i],
                                            sc->z1n2[i], sc->z1g3[i], sc->z1n3[i], order, r == -1, lane));
      if (sc->z1g1[i] == 20 && sc->z1n1[i] >= 1 && sc->z1n1[i] <= 5) si.hasSuspendedSigns = true;
    }
  }
  for (VornStreetSegment* s : segments)
    if (s->isOneWay()) {
      // Stands between the two loops over signs: the signs are already collected here, and
      // getOneWayOrder() is asked only afterwards.
      s->initOneWayStreet(nullptr);
      s->initCircus();
    }
  for (VornStreetSegment* s : segments) {
    if (!s->isOneWay()) continue;
    for (VornStreetSign* sign : s->info().signs)
      if (sign->order != s->getOneWayOrder()) {
        sign->order = s->getOneWayOrder();
        // Turning the order mirrors the lane number to the negative side: 0 becomes -1 and 2
        // becomes -3. The nolane mark must stay as it is, or the sign would seem to belong to a
        // lane.
        if (sign->lane != VornStreetSign::nolane) sign->lane = -1 - sign->lane;
      }
  }
  for (VornStreetSegment* s : segments) {
    SegmentInfo& si = s->info();
    for (int i : arrowsOf[s->getId()]) {
      const bool order = sc->mac_k[i] == 2;
      VornStreetArrow* a = new VornStreetArrow;
      a->x = sc->mac_x[i];
      a->y = sc->mac_y[i];
      a->segment = s;
      a->type = sc->mac_t[i];
      // Uses the same countdown as the signs, with the extra lanes of the arrow's own direction:
      // mac_k 2 is order true and goes to index 0, mac_k 1 is order false and goes to index 1.
      a->lane = si.lanes + s->getExtraLanesNum(order) - sc->mac_b[i];
      if (sc->mac_k[i] == 2) {
        si.arrows[0].push_back(a);
      } else if (sc->mac_k[i] == 1) {
        si.arrows[1].push_back(a);
      } else {
        std::printf("Wrong mac_k number %d with index %d\n", sc->mac_k[i], i);
        // An arrow with another mac_k enters neither list, so nothing else would hold it and it is
        // freed here.
        delete a;
      }
      si.hasArrows = true;
    }
  }
  // Speed limits and corner equivalents come last, when signs, arrows and one-way orders are in
  // place.
  for (VornStreetSegment* s : segments) s->initSpeedLimit();
  for (VornStreetCorner* c : corners) c->initEquivalent();
}

namespace {
// Reads two neighbouring floats, x at the given offset and y four bytes further on.
osg::Vec2f zeboutPoint(const zebout* z, std::size_t at) { return osg::Vec2f(z->f32(at), z->f32(at + 4)); }
}  // namespace

void VornStreetManager::initZebras(Kvo1MakeClass* sc) {
  const int n = static_cast<int>(segments.size());
  std::vector<std::vector<int>> mmsOf(n + 1);
  if (sc->l_mms >= 0 && sc->mms_s)
    for (int i = 0; i <= sc->l_mms; ++i)
      if (validSeg(segments, sc->mms_s[i])) mmsOf[sc->mms_s[i]].push_back(i);
  for (VornStreetSegment* s : segments) {
    SegmentInfo& si = s->info();
    for (const zebout* z : {s->getBeginZebout(true), s->getEndZebout(true)}) {
      if (!z) continue;
      // The crossing lies midway between two of the zebout's points, measured along the street:
      // distances 10 and 14 give 12. Either end of the segment may have no zebout.
      const double t = (s->getDistance(zeboutPoint(z, 28), true) + s->getDistance(zeboutPoint(z, 44), true)) / 2;
      si.zebras.push_back(new StreetZebra(s, t, false));
    }
    // Crossings from the scene's own table are added after those at the ends and differ by the
    // last argument, true instead of false. The list is not cleared here.
    for (int i : mmsOf[s->getId()])
      si.zebras.push_back(
          new StreetZebra(s, s->getDistance(osg::Vec2f(sc->mms_x1[i], sc->mms_y1[i]), true), true));
  }
}

void VornStreetManager::initIDN(Kvo1MakeClass* sc) {
  const int n = static_cast<int>(segments.size());
  std::vector<std::vector<int>> mdnOf(n + 1);
  if (sc->l_mdn >= 0 && sc->mdn_s)
    for (int i = 0; i <= sc->l_mdn; ++i)
      if (validSeg(segments, sc->mdn_s[i])) mdnOf[sc->mdn_s[i]].push_back(i);
  for (VornStreetSegment* s : segments) {
    SegmentInfo& si = s->info();
    for (int i : mdnOf[s->getId()]) {
      // The bump is placed at the middle of its two end points, which also decides its side.
      const osg::Vec2f M = (osg::Vec2f(sc->mdn_x1[i], sc->mdn_y1[i]) + osg::Vec2f(sc->mdn_x2[i], sc->mdn_y2[i])) / 2;
      const double t = s->getDistance(M, true);
      if (s->getDeviation(M, true) < 0)
        si.idn[0].push_back(t);
      else
        si.idn[1].push_back(s->getLength() - t);
    }
  }
}

void VornStreetManager::initTramRoutes(Kvo1MakeClass* sc) {
  std::set<int> routes;
  for (VornStreetSegment* s : segments)
    sceneChain(sc, s->getId(), [&](short c) {
      // Codes 2001 to 2100 become routes 0 to 99. The set counts a route once even when many
      // segments carry it.
      if (c >= 2001 && c <= 2100) {
        s->info().tramRoutes.push_back(c - 2001);
        routes.insert(c - 2001);
      }
    });
  maxTramRoutes = static_cast<unsigned>(routes.size());
}

void VornStreetManager::initStreetNames(Kvo1MakeClass* sc) {
  for (VornStreetSegment* s : segments)
    sceneChain(sc, s->getId(), [&](short c) {
      // Codes 1001 to 1099 become routes 1 to 99, so these numbers start at 1, unlike the tram
      // routes. They are stored before the name file is looked for, so a missing file costs only
      // the names.
      if (c >= 1001 && c <= 1099) s->info().routes.push_back(c - 1000);
    });
  const std::string name = sceneFile(".kvo5");
  if (name.empty() || !kvo::fileExists(kvo::nativePath(name))) {
    std::printf("Failed to open %s\n", name.c_str());
    return;
  }
  PLman(sc);
  // The result is not needed: a refused file leaves the tables unset and gives empty names, and a
  // cut one still gives the names before the cut.
  plReadSname(1, name.c_str(), sc);
  // Must come before PLfree, which empties the tables that the lookup reads.
  for (VornStreetSegment* s : segments) s->info().name = znSegmentSname(s->getId());
  PLfree();
}

void VornStreetManager::initBuildings(Kvo1MakeClass* sc) {
  const std::string name = sceneFile(".kvo2");
  if (name.empty()) return;
  double margins[2] = {0, 0};
  // A failed read leaves the last index at -1, so the loop below is skipped; a cut file still
  // yields the records before the cut.
  plReadBld(1, name.c_str(), sc, margins);
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  for (int b = 0; b <= plBldLastIndex(); ++b) {
    BuildingRect r;
    if (!plBldCorners(b, r.corners, parm.bldKind)) {
      std::printf("initBuildings: building %d has no valid kind or orientation; skipped\n", b);
      // Only this building is left out, so positions in buildings can differ from the record
      // numbers.
      continue;
    }
    // The mean of the corners is the centre, and the distance to one corner serves as radius
    // because a rectangle's corners are equally far from it: 6 by 8 gives 5.
    r.center = (r.corners[0] + r.corners[1] + r.corners[2] + r.corners[3]) / 4;
    r.radius = (r.center - r.corners[0]).length();
    buildings.push_back(r);
  }
}

}  // namespace zelvutils
