// The street-naming workflow's function-key steps: the start of naming
// (bars over what is named, the search for the next chain), the wipe of
// every name and the street-name labels written along the chains.
//
// The label walk keeps its "visited" and "labelled" marks beside the
// tables instead of in them: the tables' own values (an unnamed -1, a
// class byte above 127) come out of the walk exactly as they went in.
#include <manipulators/SignStreetLabels.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>

#include <kvo/cp1251.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignNameChains.h>

namespace signedit {

using planedit::PlanTables;

namespace {

constexpr double kStLabelsPi = 3.141592653;
constexpr int kStLabelsChainCap = 1000;

bool stLabelsSegOk(const PlanTables& t, int s) {
  return s >= 1 && s <= t.l_st && s < static_cast<int>(t.stid.size()) && s < static_cast<int>(t.x1st.size());
}

// The name's characters in the pool; empty when its bounds do not lie in
// it.
std::string stLabelsName(const PlanTables& t, int n) {
  if (n < 0 || n > t.l_stn || n >= static_cast<int>(t.stn2.size())) return {};
  const int first = n == 0 ? 0 : t.stn2[n - 1] + 1;
  const int last = t.stn2[n];
  if (first < 0 || last < first || last > t.max_stnm || last >= static_cast<int>(t.stnm.size())) return {};
  return t.stnm.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

void stLabelsBar(SignMarkContext& m, int kind, int seg) {
  if (!m.modelsChild) return;
  const PlanTables& t = m.t;
  m.modelsChild->addChild(
      znMakeLineGeode(kind, m.s.znMarkerBarWidth, t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg]).get());
}

void stLabelsColour(int scheme, float& r, float& g, float& b) {
  static const float kColours[12][3] = {{1, 0, 0}, {1, 1, 0},    {0, 1, 0},    {0, 1, 1},
                                        {0, 0, 1}, {1, 0, 1},    {1, 1, 1},    {0, 0, 0},
                                        {0, 0.3f, 0}, {0.6f, 0.6f, 0}, {0.5f, 0.2f, 0}, {0, 0, 0.3f}};
  if (scheme < 1 || scheme > 12) scheme = 2;
  r = kColours[scheme - 1][0];
  g = kColours[scheme - 1][1];
  b = kColours[scheme - 1][2];
}

// The other segments listed at end reference u; empty when the list lies
// outside the tables.
void stLabelsNodeMembers(const PlanTables& t, int u, std::vector<int>& out) {
  out.clear();
  if (u < 1 || u > t.l_uref || u >= static_cast<int>(t.ubeg.size()) || u >= static_cast<int>(t.uend.size())) return;
  const int beg = t.ubeg[u], end = t.uend[u];
  if (beg < 1 || end < beg || end > t.l_uzel || end >= static_cast<int>(t.uzel.size())) return;
  for (int p = beg; p <= end; ++p) out.push_back(t.uzel[p]);
}

bool stLabelsEndLists(const PlanTables& t, int s, int end, int j, std::vector<int>& scratch) {
  const int u = end == 1 ? t.c1st[s] : t.c2st[s];
  if (u < 1) return false;
  stLabelsNodeMembers(t, u, scratch);
  for (int m : scratch)
    if (m == j) return true;
  return false;
}

// One F10 run: the settings, the colour and the marks shared by its
// chains. The marks are per segment and taken back after each chain.
class StLabelsRun {
 public:
  StLabelsRun(SignClickContext& c, const Kvo1ParmClass& parm)
      : c_(c), t_(c.m.t), s_(c.m.s), parm_(parm),
        visited_(static_cast<std::size_t>(t_.l_st) + 1, 0), labelled_(static_cast<std::size_t>(t_.l_st) + 1, 0),
        inList_(static_cast<std::size_t>(t_.l_st) + 1, 0) {
    for (const StreetJoint& j : c.w.names.joints) {
      if (j.stcSeg1 >= 1 && j.stcSeg1 <= t_.l_st) inList_[j.stcSeg1] = 1;
      if (j.stcSeg2 >= 1 && j.stcSeg2 <= t_.l_st) inList_[j.stcSeg2] = 1;
    }
    stLabelsColour(s_.znLabelColourScheme, r_, g_, b_);
    c.w.names.stnmColourR = r_;
    c.w.names.stnmColourG = g_;
    c.w.names.stnmColourB = b_;
  }

  void chain(int i) {
    if (i >= static_cast<int>(t_.stn1.size())) return;
    const int start = t_.stn1[i];
    int j = std::abs(start);
    int k = start < 0 ? 1 : 2;
    name_ = stLabelsName(t_, i);
    if (!stLabelsSegOk(t_, j) || name_.empty()) return;
    text_ = kvo::cp1251ToUtf8(name_);
    labelledInChain_ = last_ = force_ = false;
    // Every move reaches a segment not yet visited, and every segment is
    // visited once more at the end: the walk is bounded.
    for (int steps = 0; steps <= 2 * t_.l_st + 2; ++steps) {
      visit(j);
      if (!labelled_[j] && !rule(j)) break;
      if (last_) break;
      const int code = k == 1 ? t_.c1st[j] : t_.c2st[j];
      if (code == 0) {
        last_ = true;
        continue;
      }
      if (code < 0) {
        const int n = -code;
        if (!stLabelsSegOk(t_, n) || t_.stid[n] != i || visited_[n]) {
          last_ = true;
          continue;
        }
        k = t_.c1st[n] == -j ? 2 : 1;
        j = n;
        continue;
      }
      stLabelsNodeMembers(t_, code, members_);
      int next = 0;
      if (!members_.empty() && members_.size() <= 3)
        for (int m : members_)
          if (stLabelsSegOk(t_, m) && t_.stid[m] == i && !visited_[m]) {
            next = m;
            break;
          }
      if (next == 0) {
        last_ = true;
        continue;
      }
      int leave;
      if (t_.c1st[next] > 0 && t_.c2st[next] > 0) {
        if (stLabelsEndLists(t_, next, 1, j, scratch_))
          leave = 2;
        else if (stLabelsEndLists(t_, next, 2, j, scratch_))
          leave = 1;
        else {
          // The node lists contradict each other: this chain ends here,
          // the others are still labelled.
          const std::string text =
              "ZNman: Error prosleg. uzel(kon=" + std::to_string(k) + ") for map-text";
          TukSysClass::tukBox0(text.c_str());
          break;
        }
      } else {
        leave = t_.c1st[next] > 0 ? 2 : 1;
      }
      j = next;
      k = leave;
    }
    for (int s : touched_) visited_[s] = labelled_[s] = 0;
    touched_.clear();
  }

 private:
  void visit(int j) {
    if (visited_[j]) return;
    visited_[j] = 1;
    touched_.push_back(j);
  }

  // The label rule for j; false stops the chain.
  bool rule(int j) {
    planedit::LabelPlace* slot1 = j < static_cast<int>(t_.mn.size()) ? &t_.mn[j] : nullptr;
    const planedit::LabelPlace* slot2 = j < static_cast<int>(t_.mw.size()) ? &t_.mw[j] : nullptr;
    const float slot1Size = slot1 ? slot1->f : -1.0f;
    const double x1 = t_.x1st[j], y1 = t_.y1st[j], x2 = t_.x2st[j], y2 = t_.y2st[j];
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double width = 2.0 * t_.t1st[j] * parm_.laneWidth() + 2.0 * parm_.edgeWidth;
    const int n = static_cast<int>(name_.size());
    double size = znScaleDistance(length - s_.znLabelLengthMargin, n);
    double x = (x1 + x2) / 2, y = (y1 + y2) / 2;
    const double a = std::atan2(y1 - y2, x2 - x1) * 180.0 / kStLabelsPi;
    double angle = -a + (x2 < x1 ? 180.0 : 0.0);
    const bool inList = inList_[j] != 0;
    const bool alternate = s_.znLabelAlternate != 0;

    const bool need = !labelledInChain_ || last_ || force_ || s_.znLabelEverySegment || inList;
    if (!need && !(slot1Size > 0)) {
      if (alternate) force_ = true;
      return true;
    }
    if (alternate && last_ && labelledInChain_ && slot1Size < 0) return false;
    if (size < s_.znLabelMinSize) {
      if (!inList && (!last_ || labelledInChain_)) {
        if (!(slot1Size > 0)) return true;
      } else if (inList) {
        size = znScaleDistance(length, n);
      }
    }
    if (s_.znLabelLimitByWidth && size > width) size = width;
    if (size > s_.znLabelMaxSize) size = s_.znLabelMaxSize;
    if (slot2 && slot2->f > 0) draw(slot2->f, slot2->a, slot2->x, slot2->y);
    if (slot1Size > -2) {
      if (last_ && !labelledInChain_) {
        stLabelsBar(c_.m, 1, j);
        size = s_.znLabelMinSize;
      }
      if (slot1Size > 0) {
        size = slot1->f;
        angle = slot1->a;
        x = slot1->x;
        y = slot1->y;
      }
      const planedit::LabelPlace drawn{static_cast<float>(size), static_cast<float>(angle), static_cast<float>(x),
                                       static_cast<float>(y)};
      draw(drawn.f, drawn.a, drawn.x, drawn.y);
      if (slot1) *slot1 = drawn;
      labelled_[j] = 1;
      labelledInChain_ = true;
      if (alternate) force_ = false;
    }
    return true;
  }

  void draw(float size, float angle, float x, float y) {
    ZNdrawText(c_.m.sceneRootGroup, r_, g_, b_, size, angle, x, y, text_, "_st_name");
  }

  SignClickContext& c_;
  PlanTables& t_;
  SignEditorState& s_;
  const Kvo1ParmClass& parm_;
  std::vector<std::uint8_t> visited_, labelled_, inList_;
  std::vector<int> touched_, members_, scratch_;
  float r_ = 1, g_ = 1, b_ = 0;
  std::string name_, text_;
  bool labelledInChain_ = false, last_ = false, force_ = false;
};

}  // namespace

void znNamingStart(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  s.znStreetNameSel = 1;
  int firstUnnamed = 0;
  for (int seg = 1; seg <= t.l_st && seg < static_cast<int>(t.stid.size()); ++seg) {
    if (t.stid[seg] >= 0) {
      stLabelsBar(c.m, 2, seg);
    } else {
      s.znStreetNameSel = 0;
      if (firstUnnamed == 0) firstUnnamed = seg;
    }
  }
  if (s.znStreetNameSel) {
    znSetMode(s, SignMode::StreetsNamed);
    return;
  }
  c.w.names.joints.clear();
  // The number of a naming left before its name was typed is taken again:
  // a number without its end between two names would give the next name
  // the characters from the pool's start.
  const int number = t.lastTypedName() + 1;
  if (number > kStLabelsChainCap || number >= static_cast<int>(t.stn1.size())) {
    TukSysClass::tukBox(29, 0, 1, " (kvo_znman)");
    znSetMode(s, SignMode::Idle);
    return;
  }
  t.l_stn = number;
  ZNselfCross(t, c.w.names, firstUnnamed);
  for (int seg = 1; seg <= t.l_st && seg < static_cast<int>(t.stid.size()); ++seg)
    if (t.stid[seg] == planedit::kNamingMark) stLabelsBar(c.m, 1, seg);
  znSetMode(s, SignMode::StreetNaming);
}

void znNamingReset(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  // Whether any segment is named, and whether all are, as the start of
  // naming found them: what they are now.
  bool anyNamed = false, allNamed = true;
  for (int seg = 1; seg <= t.l_st && seg < static_cast<int>(t.stid.size()); ++seg) {
    if (t.stid[seg] >= 0)
      anyNamed = true;
    else
      allNamed = false;
  }
  if ((anyNamed || !allNamed) && TukSysClass::tukBox(39, 1, 3, "") == 1) {
    std::fill(t.stid.begin(), t.stid.end(), std::int16_t{-1});
    std::fill(t.stn1.begin(), t.stn1.end(), std::int16_t{-1});
    std::fill(t.stn2.begin(), t.stn2.end(), std::int16_t{-1});
    std::fill(t.stnm.begin(), t.stnm.end(), '\0');
    t.l_stn = -1;
    t.max_stnm = -1;
    c.w.names.joints.clear();
    ZNdelAllNodesByName(c.m.modelsChild, "1^");
    ZNdelAllNodesByName(c.m.modelsChild, "2^");
    ZNdelAllNodesByName2(c.m.sceneRootGroup, "_st_name");
    s.znStreetNameSel = 0;
  }
  ZNdelAllNodesByName(c.m.modelsChild, "1^");
  ZNdelAllNodesByName(c.m.modelsChild, "2^");
  znSetMode(s, SignMode::Idle);
}

void znMapLabels(SignClickContext& c) {
  SignEditorState& s = c.m.s;
  PlanTables& t = c.m.t;
  osg::Group* root = c.m.sceneRootGroup;
  if (osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath("_kvo_data/X-zero.ive"))) {
    osg::ref_ptr<osg::MatrixTransform> origin = new osg::MatrixTransform(osg::Matrixd::translate(0, 0, 100));
    origin->setName("xzero^");
    origin->addChild(model.get());
    if (root) root->addChild(origin.get());
  } else {
    TukSysClass::tukBox0("Cannot attach X-zero.ive");
  }
  ZNdelAllNodesByName2(root, "^~");
  ZNdelAllNodesByName2(root, "<~");
  znReadKwb07Result(s);
  znSetMode(s, SignMode::MapLabels);
  ZNdelAllNodesByName(c.m.modelsChild, "2^");
  if (t.l_stn < 0) return;

  Kvo1ParmClass defaults;
  if (!c.m.parm) defaults.KVOflagParm();
  StLabelsRun run(c, c.m.parm ? *c.m.parm : defaults);
  for (int i = 0; i <= t.l_stn; ++i) run.chain(i);
}

}  // namespace signedit
