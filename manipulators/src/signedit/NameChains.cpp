#include <manipulators/SignNameChains.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osgDB/FileUtils>
#include <osgText/Font>
#include <osgText/Text>

#include <kvo/bytes.h>
#include <kvo/cp1251.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanRoadside.h>
#include <scene/Kvo1MakeClass.h>

namespace signedit {

using planedit::PlanTables;

namespace {

constexpr double kChainDegPerRad = 180.0 / 3.141592653589793;
constexpr std::int16_t kChainUnnamed = -1;

bool chainSegOk(const PlanTables& t, int s) {
  return s >= 1 && s <= t.l_st && s < static_cast<int>(t.stid.size());
}

bool chainCarries950(const PlanTables& t, int s) {
  return planedit::znFindStreetCode(t, s, 950, -1) != -1 || planedit::znFindStreetCode(t, s, -950, -1) != -1;
}

int chainEndLink(const PlanTables& t, int s, int end) { return end == 1 ? t.c1st[s] : t.c2st[s]; }

// The other segments at node k; empty when its list lies outside the
// tables.
std::vector<int> chainNodeMembers(const PlanTables& t, int k) {
  std::vector<int> out;
  if (k < 1 || k > t.l_uref || k >= static_cast<int>(t.ubeg.size())) return out;
  const int beg = t.ubeg[k], end = t.uend[k];
  if (beg < 1 || end > t.l_uzel || end >= static_cast<int>(t.uzel.size()) || end < beg) return out;
  for (int p = beg; p <= end; ++p) out.push_back(t.uzel[p]);
  return out;
}

// Whether end `end` of s is a node whose list names j.
bool chainEndNames(const PlanTables& t, int s, int end, int j) {
  const int k = chainEndLink(t, s, end);
  if (k < 1) return false;
  for (int m : chainNodeMembers(t, k))
    if (m == j) return true;
  return false;
}

void chainEndPoint(const PlanTables& t, int s, int end, double& x, double& y) {
  x = end == 1 ? t.x1st[s] : t.x2st[s];
  y = end == 1 ? t.y1st[s] : t.y2st[s];
}

// The angle between j, taken towards its end `end`, and m. Measured
// towards the node at either end of j, so that a straight crossing reads
// near 180 wherever the walk meets it.
double chainAngleAt(const PlanTables& t, int j, int end, int m) {
  double jx, jy, fx, fy;
  chainEndPoint(t, j, end, jx, jy);
  chainEndPoint(t, j, 3 - end, fx, fy);
  return Kvo1MakeClass::KVOangle1(fx, fy, jx, jy, t.x1st[m], t.y1st[m], t.x2st[m], t.y2st[m]);
}

// The side of m's far end against j's line directed towards the node at
// j's end `end`: +1 left, -1 right, 0 on it.
int chainSideAt(const PlanTables& t, int j, int end, int m) {
  double jx, jy, fx, fy;
  chainEndPoint(t, j, end, jx, jy);
  chainEndPoint(t, j, 3 - end, fx, fy);
  // An end without a node link is the far end; of two node ends, the one
  // whose list names j is the near one.
  int far = 1;
  if (chainEndLink(t, m, 1) < 1)
    far = 1;
  else if (chainEndLink(t, m, 2) < 1)
    far = 2;
  else
    far = chainEndNames(t, m, 1, j) ? 2 : 1;
  double mx, my;
  chainEndPoint(t, m, far, mx, my);
  const double cross = (jx - fx) * (my - fy) - (jy - fy) * (mx - fx);
  if (cross > 0.001) return 1;
  if (cross < -0.001) return -1;
  return 0;
}

bool chainStraight(double a, double limit) { return a < limit || a > 180.0 - limit; }

// The name's characters in the pool; empty when the name's bounds do not
// lie in it.
std::string chainNameBytes(const PlanTables& t, int n) {
  if (n < 0 || n > t.l_stn || n >= static_cast<int>(t.stn2.size())) return {};
  const int first = n == 0 ? 0 : t.stn2[n - 1] + 1;
  const int last = t.stn2[n];
  if (first < 0 || last < first || last > t.max_stnm || last >= static_cast<int>(t.stnm.size())) return {};
  return t.stnm.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}


// One walk of the chain search, from its start segment out through one
// of its ends.
class ChainWalk {
 public:
  ChainWalk(PlanTables& t, NameChainState& names, int start, bool f950)
      : t_(t), names_(names), start_(start), f950_(f950) {}

  enum class Outcome { PassEnded, SearchEnded };

  // Walks until the pass ends; j and e are where it stands then.
  Outcome walk(int end) {
    j = start_;
    e = end;
    prev_ = 0;
    prevEnd_ = 0;
    // Every step marks a segment that was unnamed: the walk cannot take
    // more steps than there are segments.
    for (int steps = 0; steps <= t_.l_st; ++steps) {
      const int c = chainEndLink(t_, j, e);
      if (c == 0) return Outcome::PassEnded;
      if (c < 0) {
        const int n = -c;
        if (!chainSegOk(t_, n) || t_.stid[n] != kChainUnnamed) return Outcome::PassEnded;
        t_.stid[n] = planedit::kNamingMark;
        step(n, t_.c1st[n] == -j ? 2 : 1);
        continue;
      }
      const std::vector<int> others = chainNodeMembers(t_, c);
      if (others.size() < 2 || others.size() > 3) return Outcome::PassEnded;
      for (int m : others)
        if (!chainSegOk(t_, m)) return Outcome::PassEnded;
      int d = 0, o = 0;
      if (!planedit::plFindUzelPair(t_, e, j, &d, &o) || !chainSegOk(t_, d) || !chainSegOk(t_, o))
        return Outcome::PassEnded;

      int marked = 0;
      bool other950 = false;
      for (int m : others) {
        if (t_.stid[m] == planedit::kNamingMark) ++marked;
        if (chainCarries950(t_, m)) other950 = true;
      }
      if (marked == 1 || (other950 && !f950_)) return Outcome::SearchEnded;

      int next = 0;
      if (f950_) {
        for (int m : others)
          if (t_.stid[m] == kChainUnnamed && chainCarries950(t_, m)) {
            next = m;
            break;
          }
      } else if (marked >= 2) {
        runsIntoItself();
        return Outcome::PassEnded;
      } else if (others.size() == 2) {
        next = threeWay(d, o);
      } else {
        next = fourWay(others, d, o);
      }
      if (next == 0) return Outcome::PassEnded;

      // Out through the end of next that is not at this node.
      int leave = 0;
      if (!chainEndNames(t_, next, 1, j))
        leave = 1;
      else if (!chainEndNames(t_, next, 2, j))
        leave = 2;
      if (leave == 0) {
        fault("not found kon");
        return Outcome::PassEnded;
      }
      t_.stid[next] = planedit::kNamingMark;
      step(next, leave);
    }
    return Outcome::PassEnded;
  }

  bool ranIntoItself = false;
  int j = 0, e = 0;

 private:
  void step(int next, int leave) {
    prev_ = j;
    prevEnd_ = e;
    j = next;
    e = leave;
  }

  // j leads into a junction the street already passed through: j stays
  // unnamed and the walk stands again where it reached j from.
  void runsIntoItself() {
    if (prev_ == 0) return;  // the start segment itself is always named
    if (names_.stcLast() + 3 < NameChainState::kJointCapacity) {
      StreetJoint joint;
      joint.stcSeg1 = static_cast<std::int16_t>(j);
      joint.stcEnd1 = static_cast<std::uint8_t>(3 - e);
      joint.stcSeg2 = static_cast<std::int16_t>(prev_);
      joint.stcEnd2 = static_cast<std::uint8_t>(prevEnd_);
      names_.joints.push_back(joint);
    }
    t_.stid[j] = kChainUnnamed;
    j = prev_;
    e = prevEnd_;
    ranIntoItself = true;
  }

  int threeWay(int d, int o) const {
    if (t_.stid[d] == kChainUnnamed && chainStraight(chainAngleAt(t_, j, e, d), 20.0)) return d;
    if (t_.stid[o] == kChainUnnamed && chainStraight(chainAngleAt(t_, j, e, o), 20.0)) return o;
    return 0;
  }

  int fourWay(const std::vector<int>& others, int d, int o) const {
    int n = 0;
    for (int m : others)
      if (m != d && m != o) n = m;
    if (n == 0) {
      fault("not found sosed");
      return 0;
    }
    if (chainSideAt(t_, j, e, d) == chainSideAt(t_, j, e, o)) return 0;
    const double ad = chainAngleAt(t_, j, e, d), ao = chainAngleAt(t_, j, e, o), an = chainAngleAt(t_, j, e, n);
    if (std::fabs(ad) < 175.0 && std::fabs(ao) < 175.0 && std::fabs(an) < 175.0) return 0;
    const auto unnamed = [&](int m) { return t_.stid[m] == kChainUnnamed; };
    if (unnamed(n) && chainStraight(an, 5.0)) return n;
    if (unnamed(d) && chainStraight(ad, 5.0)) return d;
    if (unnamed(o) && chainStraight(ao, 5.0)) return o;
    if (!unnamed(n)) {
      if (unnamed(d)) return d;
      if (unnamed(o)) return o;
      return 0;
    }
    return n;
  }

  // A node list that contradicts itself ends this direction of the search,
  // not the editor.
  void fault(const char* what) const {
    const std::string text = std::string("ZNman(F6_cross): ") + what + " for normal 4-usel (kon=" +
                             std::to_string(e) + ")";
    TukSysClass::tukBox0(text.c_str());
  }

  PlanTables& t_;
  NameChainState& names_;
  const int start_;
  const bool f950_;
  int prev_ = 0, prevEnd_ = 0;
};

}  // namespace

bool ZNselfCross(PlanTables& t, NameChainState& names, int seg) {
  if (!chainSegOk(t, seg) || t.stid[seg] != kChainUnnamed) return false;
  t.stid[seg] = planedit::kNamingMark;
  ChainWalk w(t, names, seg, chainCarries950(t, seg));
  const int name = t.l_stn;
  const bool nameOk = name >= 0 && name < static_cast<int>(t.stn1.size());
  for (int pass = 1; pass <= 2; ++pass) {
    const ChainWalk::Outcome out = w.walk(pass);
    if (pass == 1 && nameOk) t.stn1[name] = static_cast<std::int16_t>(w.e == 2 ? -w.j : w.j);
    if (out == ChainWalk::Outcome::SearchEnded) break;
  }
  return w.ranIntoItself;
}

void znReadKwb07Result(SignEditorState& s) {
  const std::string path = kvo::nativePath("kwb07.out");
  constexpr std::size_t kSize = 24;
  std::string bytes;
  if (!kvo::readFileHead(path, bytes, kSize)) return;
  if (bytes.size() < kSize) {
    std::remove(path.c_str());
    return;
  }
  kvo::ByteReader in(bytes);
  const std::int32_t sizeMin = in.i32(), sizeMax = in.i32(), every = in.i32(), alternate = in.i32(),
                     fitRoad = in.i32(), scheme = in.i32();
  s.znLabelMinSize = static_cast<float>(sizeMin);
  s.znLabelMaxSize = static_cast<float>(sizeMax);
  if (every == 1) s.znLabelEverySegment = 1, s.znLabelAlternate = 0;
  if (alternate == 1) s.znLabelEverySegment = 0, s.znLabelAlternate = 1;
  s.znLabelLimitByWidth = fitRoad == 1 ? 1 : 0;
  // A scheme beyond 16 bits is no scheme: drawn in the default colour.
  const std::int64_t schemeNumber = std::int64_t{scheme} + 1;
  s.znLabelColourScheme = schemeNumber >= -32768 && schemeNumber <= 32767 ? static_cast<short>(schemeNumber) : 0;
}

float znScaleDistance(double d, int n) { return static_cast<float>(d / (0.64 * n)); }

osg::ref_ptr<osg::MatrixTransform> znMakeTextLabel(float r, float g, float b, float size, float angleDeg, double x,
                                                   double y, double z, const std::string& text,
                                                   const std::string& name) {
  osg::ref_ptr<osgText::Text> label = new osgText::Text;
  if (osg::ref_ptr<osgText::Font> font = planedit::plLabelFont("_kvo_font/arialcyr.ttf")) label->setFont(font);
  label->setAlignment(osgText::Text::CENTER_CENTER);
  label->setColor(osg::Vec4(r, g, b, 1.0f));
  label->setCharacterSize(size);
  label->setPosition(osg::Vec3(0, 0, 0));
  label->setText(text, osgText::String::ENCODING_UTF8);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(label);
  osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform;
  node->setName(name);
  node->setMatrix(osg::Matrix::rotate(angleDeg / kChainDegPerRad, osg::Vec3(0, 0, 1)) * osg::Matrix::translate(x, y, z));
  node->addChild(geode);
  return node;
}

osg::ref_ptr<osg::MatrixTransform> ZNdrawText(osg::Group* root, float r, float g, float b, float size,
                                              float angleDeg, float x, float y, const std::string& text,
                                              const std::string& name) {
  osg::ref_ptr<osg::MatrixTransform> label = znMakeTextLabel(r, g, b, size, angleDeg, x, y, 100.0, text, name);
  if (root) root->addChild(label);
  return label;
}

bool ZNmodDrawText(NameLabelContext& c, int seg, float dSize, float dx, float dy, float dAngle) {
  PlanTables& t = c.t;
  if (!chainSegOk(t, seg)) return false;
  // An unnamed segment and an empty name have nothing to write.
  const std::string name = chainNameBytes(t, t.stid[seg]);
  if (name.empty()) return false;
  const double x1 = t.x1st[seg], y1 = t.y1st[seg], x2 = t.x2st[seg], y2 = t.y2st[seg];
  const double length = std::hypot(x2 - x1, y2 - y1);
  double size = znScaleDistance(length - c.s.znLabelLengthMargin, static_cast<int>(name.size()));
  if (c.s.znLabelLimitByWidth) {
    const double road = 2.0 * t.t1st[seg] * c.parm.laneWidth() + 2.0 * c.parm.edgeWidth;
    if (size > road) size = road;
  }
  if (size > c.s.znLabelMaxSize) size = c.s.znLabelMaxSize;
  if (size < 5.0) size = 5.0;
  const double angle = (x2 < x1 ? 180.0 : 0.0) - std::atan2(y1 - y2, x2 - x1) * kChainDegPerRad;

  planedit::LabelPlace p;
  p.f = static_cast<float>(size) + dSize;
  p.a = static_cast<float>(angle) + dAngle;
  p.x = static_cast<float>((x1 + x2) / 2) + dx;
  p.y = static_cast<float>((y1 + y2) / 2) + dy;
  std::vector<planedit::LabelPlace>& set = c.names.stnmLabelSet == 1 ? t.mw : t.mn;
  if (seg < static_cast<int>(set.size())) set[seg] = p;
  ZNdrawText(c.root, c.names.stnmColourR, c.names.stnmColourG, c.names.stnmColourB, p.f, p.a, p.x, p.y,
             kvo::cp1251ToUtf8(name), "_st_name");
  c.names.stnmChanged = 1;
  return true;
}

}  // namespace signedit
