/*
 * Builds the street network from the arrays of a loaded scene and answers questions about it:
 * which segment holds a point or is nearest to it, how a route runs, which attribute codes a
 * street carries. init does the building in a fixed order: segments first, then the corners that
 * link their ends, then lights, solid lines and islands, and last the turn tables of the corners.
 * The point lookups go through a StreetIndex that is built on first use and dropped by init; the
 * Linear variants scan the segments instead. The attribute codes sit in tables shared by the
 * module, which init refills and the destructor empties.
 */
#include <roadnet/VornStreetManager.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgText/Text>

#include <cstdio>
#include <new>

#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "streets/StipTables.h"
#include "streets/StreetIndex.h"

namespace zelvutils {

// ---- module attribute-code tables --------------------------------------------

StipTables& stipTables() {
  // Never destroyed: the manager singleton releases it during exit.
  static StipTables* t = new StipTables;
  return *t;
}

namespace {

// Copies the scene's attribute chains, so TUKchkW4 can work without the scene. The old tables are
// cleared first; negative sizes return before present is set, which makes TUKchkW4 answer -1.
void tukAlloStip(const Kvo1MakeClass* scene) {
  StipTables& t = stipTables();
  t = StipTables();
  t.l_st = scene->l_st;
  t.l_stip = scene->l_stip;
  if (t.l_st < 0 || t.l_stip < 0) return;
  // Names the table being allocated, so that the catch below can report which one failed.
  const char* which = "t4st_v";
  try {
    t.t4st_v.assign(static_cast<std::size_t>(t.l_st) + 3, 0);
    which = "wtip_v";
    t.wtip_v.assign(static_cast<std::size_t>(t.l_stip) + 3, 0);
    which = "stip_v";
    t.stip_v.assign(static_cast<std::size_t>(t.l_stip) + 3, 0);
  } catch (const std::bad_alloc&) {
    TukSysClass::fatal0((std::string("StrManag(tukAlloStip): bad calloc ") + which).c_str());
  }
  t.present = true;
  // Chain heads are numbered from 1, like the segments. A scene without them gets -1 for each
  // segment.
  if (scene->t4st)
    for (int i = 1; i <= t.l_st; ++i) t.t4st_v[i] = scene->t4st[i];
  else
    for (int i = 1; i <= t.l_st; ++i) t.t4st_v[i] = -1;
  if (scene->stip && scene->wtip)
    for (int k = 0; k <= t.l_stip; ++k) {
      t.stip_v[k] = scene->stip[k];
      t.wtip_v[k] = scene->wtip[k];
    }
}

}  // namespace

// ---- construction ----------------------------------------------------------------

VornStreetManager* VornStreetManager::instance() {
  using Slot = osg::ref_ptr<VornStreetManager>;
  // The world's slot holds the reference; the raw pointer handed out does not add one, so it must
  // not outlive that slot.
  return kvo::World::current().slot<Slot>([] { return Slot(new VornStreetManager); }).get();
}

VornStreetManager::VornStreetManager() = default;

VornStreetManager::~VornStreetManager() {
  StipTables& t = stipTables();
  t = StipTables();
}

// index_ is a shared pointer, so a copy uses the same StreetIndex until one of the two drops its
// own reference.
VornStreetManager::VornStreetManager(const VornStreetManager&) = default;

VornStreetManager& VornStreetManager::operator=(const VornStreetManager&) = default;

// The value is kept as well as passed on, because init repeats this call to reach the lights of
// newly built corners.
void VornStreetManager::setTrafficLightSettings(TrafficLightSettings settings) {
  trafficLightSettings = settings;
  for (VornStreetCorner* c : corners)
    if (TrafficLight* light = c ? c->getTrafficLight() : nullptr) light->setTrafficLightSettings(settings);
}

// Built from segments as they stand at the first lookup, so code that changes the list must call
// dropIndex, as init does.
const StreetIndex& VornStreetManager::index() const {
  if (!index_) index_ = std::make_shared<StreetIndex>(segments);
  return *index_;
}

void VornStreetManager::dropIndex() const { index_.reset(); }

// Builds the index if needed, since a weak pointer to nothing would be expired from the start. The
// token expires once the last owner drops that index, which tells its holder that the network was
// rebuilt.
std::weak_ptr<const void> VornStreetManager::getIndexToken() const {
  index();
  return index_;
}

// ---- init ---------------------------------------------------------------------------

void VornStreetManager::init(Kvo1MakeClass* sc) {
  scene = sc;
  initialized = true;
  dropIndex();
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  const double laneWidth = parm.laneWidth();
  segments.clear();
  corners.clear();
  // A null scene leaves an empty network that still counts as initialized; the attribute tables
  // keep their earlier contents.
  if (!sc) return;
  tukAlloStip(sc);

  Kvo2ParmClass parm2;
  const int n = sc->l_st > 0 && sc->x1st ? sc->l_st : 0;
  segments.reserve(n);
  for (int i = 1; i <= n; ++i) {
    const int t1 = sc->t1st[i], t2 = sc->t2st[i], t3 = sc->t3st[i];
    double median = 0;
    int border = 0;
    // A negative t2 names a median kind: -3 reads width and border from row 3 of the parameter
    // table and passes type 3 on. Kinds above 8 are reported and get no median. Zero or a positive
    // value is passed on as the type, with median 0.
    if (t2 < 0) {
      const int k = -t2;
      if (k <= 8) {
        median = parm2.KVO2widthCP(k);
        const char b = parm2.KVO2bordCP(k);
        border = b == 'b' ? 1 : b == 's' ? 2 : 0;
      } else {
        std::printf("StrManag: segment %d has median kind %d outside the table; no median\n", i, k);
      }
    }
    // The ranges of t3 overlap on purpose of the flags: 90 to 99 is one-way and circus, 100 to 109
    // one-way alone, 110 to 119 one-way and magistral, 60 to 69 magistral alone.
    const bool oneWay = t3 >= 90 && t3 <= 119;
    const bool circus = t3 >= 90 && t3 <= 99;
    const bool magistral = (t3 >= 60 && t3 <= 69) || (t3 >= 110 && t3 <= 119);
    bool noStatic = (t3 >= 60 && t3 <= 69) || circus || (t3 >= 110 && t3 <= 119);
    // A street with t1 equal to 1 also loses its static cars when the lookup of codes 952 to 959
    // yields -1.
    if (!noStatic && t1 == 1 && sc->KVOchkW4(i, 952, 959) == -1) noStatic = true;
    SegmentInfo info(i, t1, t2 < 0 ? -t2 : t2, median, border, sc->x1st[i], sc->y1st[i], sc->x2st[i],
                     sc->y2st[i], laneWidth, noStatic, oneWay, false, magistral, circus);
    segments.push_back(new VornStreetSegment(info));
  }

  auto valid = [&](int s) { return s >= 1 && s <= n; };
  // Links the segment ends. An end that an earlier segment has already given a corner is skipped.
  // Otherwise 0 leaves the end open, a negative number names the one segment joined to it (-7 is
  // segment 7, at segments[6]), and a positive number names a node whose members are listed in
  // uzel from ubeg to uend.
  for (int i = 1; i <= n; ++i) {
    VornStreetSegment* s = segments[i - 1];
    for (int end = 0; end < 2; ++end) {
      SegmentInfo& si = s->info();
      if ((end == 0 ? si.beginCorner : si.endCorner) != nullptr) continue;
      const int c = end == 0 ? sc->c1st[i] : sc->c2st[i];
      if (c == 0) continue;
      const osg::Vec2f P = end == 0 ? si.beginPoint : si.endPoint;
      std::vector<VornStreetSegment*> list{s};
      if (c < 0) {
        if (!valid(-c)) {
          std::printf("StrManag: segment %d joins segment %d, which does not exist; skipped\n", i, -c);
          continue;
        }
        list.push_back(segments[-c - 1]);
      } else {
        if (c > sc->l_uref || !sc->ubeg || !sc->uend || !sc->uzel) {
          std::printf("StrManag: segment %d names node %d, which does not exist; skipped\n", i, c);
          continue;
        }
        const int k0 = sc->ubeg[c], k1 = sc->uend[c];
        for (int k = std::max(1, k0); k <= k1 && k <= sc->l_uzel; ++k) {
          const int o = sc->uzel[k];
          if (!valid(o)) {
            std::printf("StrManag: node %d lists segment %d, which does not exist; skipped\n", c, o);
            continue;
          }
          list.push_back(segments[o - 1]);
        }
      }
      VornStreetCorner* corner = new VornStreetCorner(static_cast<int>(corners.size()), P);
      (end == 0 ? si.beginCorner : si.endCorner) = corner;
      // Every listed segment gets the corner at its end nearer to P. A
      // segment whose end already belongs to another corner (node lists
      // that contradict each other) is left out, so that every corner holds
      // only segments that end at it.
      std::vector<VornStreetSegment*> kept{s};
      for (std::size_t k = 1; k < list.size(); ++k) {
        SegmentInfo& oi = list[k]->info();
        if (list[k] == s) continue;
        // Compares squared distances, which order the same way as distances. If both ends are
        // equally near, the end corner is used.
        const float dEnd = (P - oi.endPoint).length2(), dBeg = (P - oi.beginPoint).length2();
        VornStreetCorner*& at = dEnd > dBeg ? oi.beginCorner : oi.endCorner;
        if (at && at != corner) {
          std::printf("StrManag: segment %d already ends at corner %d; left out of corner %d\n", oi.id,
                      at->getId(), corner->getId());
          continue;
        }
        at = corner;
        kept.push_back(list[k]);
      }
      // setSegments appends, so it is called once, with the finished list.
      corner->setSegments(kept);
      corners.push_back(corner);
    }
  }

  setTrafficLightSettings(trafficLightSettings);
  initSolidLines(sc);

  // The sign of isla_n picks the direction: negative fills slot 0 and positive slot 1, slot 0
  // standing for the true order as in the other per-direction arrays. Index 0 and index l_isla are
  // both read.
  if (sc->l_isla >= 0 && sc->isla_n && sc->isla_b && sc->isla1x) {
    for (int j = 0; j <= sc->l_isla; ++j) {
      const int ns = sc->isla_n[j];
      const int id = ns < 0 ? -ns : ns;
      if (!valid(id)) {
        std::printf("StrManag: island %d names segment %d, which does not exist; skipped\n", j, ns);
        continue;
      }
      SegmentInfo& si = segments[id - 1]->info();
      const int d = ns < 0 ? 0 : 1;
      si.island[d] = true;
      const float* xs[6] = {sc->isla1x, sc->isla2x, sc->isla3x, sc->isla4x, sc->isla5x, sc->isla6x};
      const float* ys[6] = {sc->isla1y, sc->isla2y, sc->isla3y, sc->isla4y, sc->isla5y, sc->isla6y};
      for (int q = 0; q < 6; ++q) si.islandCoords[d].push_back(osg::Vec2f(xs[q][j], ys[q][j]));
      const osg::Vec2f p3(xs[2][j], ys[2][j]), p4(xs[3][j], ys[3][j]);
      // The sign stands midway between the third and fourth points when isla_b is 1, otherwise on
      // the third.
      si.islandSignCoords[d] = sc->isla_b[j] == 1 ? (p3 + p4) / 2 : p3;
    }
  }

  // Must follow the linking, because the turn angles call getOutOrder, which throws for a segment
  // that does not yet end at the corner.
  for (VornStreetCorner* c : corners) c->initTurns();
}

// ---- queries ----------------------------------------------------------------------

VornStreetSegment* VornStreetManager::getSegmentById(unsigned id) const {
  // Ids start at 1 while the vector starts at 0; an id outside the list gives null.
  if (id == 0 || id > segments.size()) return nullptr;
  return segments[id - 1];
}

// Considers segments on which p projects strictly between the two ends, and keeps the one with the
// smallest sideways distance. A negative deviation is the right-hand side, so dir becomes true
// there. If nothing qualifies, the result is null and dir is unchanged.
VornStreetSegment* VornStreetManager::findNearestSegmentLinear(osg::Vec2f p, bool& dir) const {
  double best = 1e10;
  VornStreetSegment* kept = nullptr;
  bool keptDir = false;
  for (VornStreetSegment* s : segments) {
    const double d = s->getDistance(p, true);
    if (!(0 < d && d < s->getLength())) continue;
    const double e = s->getDeviation(p, true);
    if (std::fabs(e) < best) {
      best = std::fabs(e);
      kept = s;
      keptDir = e < 0;
    }
  }
  if (kept) dir = keptDir;
  return kept;
}

VornStreetSegment* VornStreetManager::findNearestSegment(osg::Vec2f p, bool& dir) const {
  return index().nearest(p, dir);
}

namespace {
// Steps 1 and 2: the hint and its straightest continuation at its nearer
// corner.
VornStreetSegment* fromHint(const VornStreetSegment* hint, osg::Vec2f p, bool& dir) {
  VornStreetSegment* h = const_cast<VornStreetSegment*>(hint);
  // Side -1 is the right-hand half of the given order, so the two calls cover both halves and tell
  // the direction of travel as well.
  if (h->checkPointEverywhere(p, true, -1)) {
    dir = true;
    return h;
  }
  if (h->checkPointEverywhere(p, false, -1)) {
    dir = false;
    return h;
  }
  const double dB = (p - h->getBeginPoint(true)).length2(), dE = (p - h->getEndPoint(true)).length2();
  VornStreetCorner* c = dE > dB ? h->getBeginCorner(true) : h->getEndCorner(true);
  // Points out of the hint through its nearer end, so the largest dot product below belongs to the
  // straightest way on. The hint itself scores about -1 and wins only at a dead end.
  const osg::Vec2f v = h->getDir(!(dE > dB));
  if (!c) return nullptr;
  VornStreetSegment* pick = nullptr;
  double best = -2;
  for (VornStreetSegment* s : c->getSegments()) {
    const double dot = s->getDir(c->getOutOrder(s)) * v;
    if (dot > best) {
      best = dot;
      pick = s;
    }
  }
  if (!pick) return nullptr;
  if (pick->checkPointEverywhere(p, true, -1)) {
    dir = true;
    return pick;
  }
  if (pick->checkPointEverywhere(p, false, -1)) {
    dir = false;
    return pick;
  }
  return nullptr;
}
}  // namespace

// Returns the first match in list order after trying the hint; findSegment differs in asking the
// index for that last step.
VornStreetSegment* VornStreetManager::findSegmentLinear(const VornStreetSegment* hint, osg::Vec2f p,
                                                        bool& dir) const {
  if (hint)
    if (VornStreetSegment* s = fromHint(hint, p, dir)) return s;
  for (VornStreetSegment* s : segments) {
    if (s->checkPointEverywhere(p, true, -1)) {
      dir = true;
      return s;
    }
    if (s->checkPointEverywhere(p, false, -1)) {
      dir = false;
      return s;
    }
  }
  return nullptr;
}

VornStreetSegment* VornStreetManager::findSegment(const VornStreetSegment* hint, osg::Vec2f p,
                                                  bool& dir) const {
  if (hint)
    if (VornStreetSegment* s = fromHint(hint, p, dir)) return s;
  return index().locate(p, dir);
}

// Solves p1 + d1 * t1 = p2 + d2 * t2. For p1 (0,0), d1 (1,0), p2 (3,-2) and d2 (0,1), den is -1,
// t2 is 2 and t1 is 3. The limit on den also grows stricter with shorter direction vectors, so
// their length matters.
bool VornStreetManager::getLinesCross(osg::Vec2f p1, osg::Vec2f p2, osg::Vec2f d1, osg::Vec2f d2,
                                      double& t1, double& t2) const {
  const double den = d1.y() * d2.x() - d2.y() * d1.x();
  if (std::fabs(den) < 0.001) return false;
  t2 = ((p1.x() - p2.x()) * d1.y() - (p1.y() - p2.y()) * d1.x()) / den;
  // With den not zero, d1 has at least one non-zero component, so one of the two divisions is
  // possible.
  if (d1.x() != 0)
    t1 = (p2.x() + d2.x() * t2 - p1.x()) / d1.x();
  else
    t1 = (p2.y() + d2.y() * t2 - p1.y()) / d1.y();
  return true;
}

// Looks for the exact code from when to is -1, otherwise for a code in from to to, both included,
// and returns the code or -1. As -1 is the marker for an exact search, it cannot serve as the
// upper end of a range.
short VornStreetManager::TUKchkW4(int segment, short from, short to) {
  const StipTables& t = stipTables();
  if (!t.present || segment < 1 || segment > t.l_st) return -1;
  short found = -1;
  walkChain(t.t4st_v[segment], t.l_stip, t.wtip_v.data(), t.stip_v.data(), [&](short code) {
    if (to == -1 ? code == from : (from <= code && code <= to)) {
      found = to == -1 ? from : code;
      return true;
    }
    return false;
  });
  return found;
}

bool VornStreetManager::TUKhasArrowLeftRed(int segment, int dir) {
  return TUKchkW4(segment, dir == 1 ? 903 : 902, -1) != -1;
}

bool VornStreetManager::TUKhasArrowLeftGreen(int segment, int dir) {
  return TUKchkW4(segment, dir == 1 ? 909 : 908, -1) != -1;
}

// Follows a route from start, appending to segs and dirs in step so that equal positions belong
// together. At each corner the first other segment with the route is taken, so list order decides
// where a route forks. Null or a start without the route leaves both vectors as they were.
void VornStreetManager::getAllRouteSegments(const VornStreetSegment* start, bool dir, int route,
                                            std::vector<const VornStreetSegment*>& segs,
                                            std::vector<bool>& dirs) const {
  if (!start || !start->hasRoute(route)) return;
  const std::size_t first = segs.size();
  segs.push_back(start);
  dirs.push_back(dir);
  const VornStreetSegment* prev = start;
  const VornStreetCorner* corner = start->getEndCorner(dir);
  while (corner) {
    const VornStreetSegment* s = nullptr;
    for (const VornStreetSegment* t : corner->getSegments())
      if (t != prev && t->hasRoute(route)) {
        s = t;
        break;
      }
    if (!s) break;
    // Without this check a circular route would never end. The search starts at first, so entries
    // the caller already had do not count as a loop.
    bool loop = false;
    for (std::size_t k = first; k < segs.size(); ++k) loop = loop || segs[k] == s;
    if (loop) break;
    // The order that leads away from this corner, which makes getEndCorner(o) the far end.
    const bool o = corner->getOutOrder(s);
    segs.push_back(s);
    dirs.push_back(o);
    prev = s;
    corner = s->getEndCorner(o);
  }
}

// Returns a new node with no reference held on it, so the caller has to take ownership.
osg::Node* VornStreetManager::makeDebugNode() const {
  osg::Group* group = new osg::Group;
  osg::Geode* geode = new osg::Geode;
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  group->addChild(geode);
  osg::Geometry* geom = new osg::Geometry;
  osg::Vec3Array* v = new osg::Vec3Array;
  osg::Vec4Array* c = new osg::Vec4Array;
  const osg::Vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1), green(0, 1, 0, 1);
  for (const VornStreetSegment* s : segments) {
    const osg::Vec2f b = s->getBeginPoint(true), e = s->getEndPoint(true), n = s->getNorm(true);
    const double median = s->getDemarcationHalfWidth();
    // The normal points left of the true order, so the left width wf counts the extra lanes of
    // order false and wt those of order true.
    const float wf = static_cast<float>((s->getLanes() + s->getExtraLanesNum(false)) * s->getLaneWidth() + median);
    const float wt = static_cast<float>((s->getLanes() + s->getExtraLanesNum(true)) * s->getLaneWidth() + median);
    auto at = [](osg::Vec2f p) { return osg::Vec3(p.x(), p.y(), 0.5f); };
    v->push_back(at(b));
    c->push_back(red);
    v->push_back(at(e));
    c->push_back(blue);
    // A segment adds six vertices, read by GL_LINES in pairs: the axis from red to blue, then a
    // green bar across each end. A vertex without its colour would shift the later ones.
    for (const osg::Vec2f& p : {b, e}) {
      v->push_back(at(p + n * wf));
      c->push_back(green);
      v->push_back(at(p - n * wt));
      c->push_back(green);
    }
    osgText::Text* text = new osgText::Text;
    text->setFont("_kvo_font/arialcyr.ttf");
    text->setFontResolution(40, 40);
    text->setCharacterSize(5);
    text->setColor(osg::Vec4(1, 1, 1, 1));
    text->setAlignment(osgText::Text::CENTER_CENTER);
    text->setAxisAlignment(osgText::Text::SCREEN);
    const osg::Vec2f mid = (b + e) / 2;
    text->setPosition(osg::Vec3(mid.x(), mid.y(), 3));
    std::string label = std::to_string(s->getId());
    if (scene) {
      const short a = scene->KVOchkW4last(s->getId(), -939, -910);
      if (a != -1) label += " " + std::to_string(a);
      const short b2 = scene->KVOchkW4last(s->getId(), 910, 939);
      if (b2 != -1) label += " " + std::to_string(b2);
    }
    text->setText(label);
    geode->addDrawable(text);
    for (int o = 0; o < 2; ++o) {
      const bool d = o == 0;
      if (!s->hasStopStation(d)) continue;
      // A negative offset is to the right, so the marker stands on the kerb of direction d.
      const osg::Vec2f q = s->convertFromStreetCoord(
          osg::Vec2f(static_cast<float>(s->getStopStationT(d)), static_cast<float>(-s->segHalfWidth(d))), d);
      osg::Geode* stop = new osg::Geode;
      stop->addDrawable(new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(q.x(), q.y(), 0), 0.1f, 5)));
      group->addChild(stop);
    }
  }
  geom->setVertexArray(v);
  geom->setColorArray(c, osg::Array::BIND_PER_VERTEX);
  geom->setUseDisplayList(false);
  geom->setUseVertexBufferObjects(true);
  geom->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, static_cast<int>(v->size())));
  geom->getOrCreateStateSet()->setAttribute(new osg::LineWidth(5));
  geode->addDrawable(geom);
  return group;
}

}  // namespace zelvutils
