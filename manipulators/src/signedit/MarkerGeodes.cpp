/*
 * Builds the flat coloured quads that mark lines, points and areas in the scene, and finds,
 * recolours and removes nodes by name. The makers work out four corners and hand them to
 * quadGeode, which gives the quad one overall colour. The removers collect matches with findAll
 * and pass them to detachAll, so a marker can be taken away later only if it was named when it was
 * added. On top of these, ZNputFon swaps the ground for a plain background, and ZNgetSTnom finds
 * the single segment that a given line crosses and marks it.
 */
#include <manipulators/SignGeodes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include <osg/BlendFunc>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Sequence>
#include <osg/StateSet>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/TukFindNode.h>

namespace signedit {

using planedit::PlanTables;

namespace {

// A line style: the name its geode gets, the colour bytes and the height at which it is drawn.
struct LineKind {
  const char* name;
  unsigned char r, g, b;
  float z;
};
// Kinds 7 and 8 lie at 0.7 and 0.6, so seen from above they cover the other kinds, at 0.5, where
// lines overlap.
const LineKind kLineKinds[10] = {
    {"0^", 224, 180, 216, 0.5f}, {"1^", 255, 0, 0, 0.5f},   {"2^", 255, 255, 0, 0.5f},
    {"3^", 0, 255, 0, 0.5f},     {"4^", 0, 255, 255, 0.5f}, {"5^", 0, 0, 255, 0.5f},
    {"6^", 255, 0, 255, 0.5f},   {"7^", 255, 255, 255, 0.7f}, {"8^", 128, 64, 64, 0.6f},
    {"9^", 255, 128, 64, 0.5f},
};

// Kinds outside 0 to 8, such as -1 or 12, share the last entry with 9, so the index stays within
// the table.
const LineKind& lineKind(int kind) { return kLineKinds[kind >= 0 && kind <= 8 ? kind : 9]; }

// OSG takes colour parts from 0 to 1: 255 becomes 1 and 51 becomes 0.2.
osg::Vec4 colour(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  return osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// One quad of four vertices with one colour (and one upward normal when
// asked), in a geode of its own.
osg::ref_ptr<osg::Geode> quadGeode(const osg::Vec3 (&v)[4], const osg::Vec4& c, bool normal) {
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(4, v);
  geometry->setVertexArray(vertices.get());
  osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
  // Exactly one colour for the whole quad. ZNgeodeSetColor passes over colour arrays of another
  // size, so with one colour per vertex these quads could no longer be recoloured.
  colours->push_back(c);
  geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
  if (normal) {
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, 0, 1));
    geometry->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
  }
  geometry->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry.get());
  return geode;
}

// With lighting off the colour shows as given, whatever the lights. DYNAMIC tells OSG that the
// geode may change while the scene is in use.
void flatAndUnlit(osg::Geode* geode) {
  geode->setDataVariance(osg::Object::DYNAMIC);
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

// The nodes of a name below start, found in one traversal.
std::vector<osg::ref_ptr<osg::Node>> findAll(osg::Node* start, const std::string& name) {
  // The returned list owns references, so the nodes outlive their removal from the scene;
  // detachAll relies on that.
  if (!start) return {};
  TukFindNode finder(name);
  start->accept(finder);
  return std::move(finder.found);
}

// Takes every node of the list from all its parents. A parent's child list
// is rebuilt once without them: removing them one by one would scan the
// list for each and cost the square of a crowded root's children. Parents
// that keep a value per child (switches, levels of detail, sequences) lose
// them one by one so that the values stay with their children.
void detachAll(const std::vector<osg::ref_ptr<osg::Node>>& nodes) {
  std::unordered_set<const osg::Node*> gone;
  std::vector<osg::Group*> parents;
  std::unordered_set<const osg::Group*> seen;
  for (const auto& node : nodes) {
    gone.insert(node.get());
    // A node that hangs twice under one parent lists that parent twice. seen keeps it once, since
    // one pass clears all its copies.
    for (osg::Group* parent : node->getParents())
      if (seen.insert(parent).second) parents.push_back(parent);
  }
  // These are bare pointers. A parent may itself sit below a node that is being detached, and then
  // only the references in the caller's list keep it alive.
  for (osg::Group* parent : parents) {
    if (dynamic_cast<osg::Switch*>(parent) || dynamic_cast<osg::LOD*>(parent) ||
        dynamic_cast<osg::Sequence*>(parent)) {
      // removeChild takes out one entry, so the inner loop repeats for a node that occurs more
      // than once.
      for (const auto& node : nodes)
        while (parent->containsNode(node.get())) parent->removeChild(node.get());
      continue;
    }
    // References are needed here: removeChildren would otherwise free the children that only this
    // parent owns before they are added back. Their order is kept.
    std::vector<osg::ref_ptr<osg::Node>> keep;
    keep.reserve(parent->getNumChildren());
    for (unsigned i = 0; i < parent->getNumChildren(); ++i)
      if (!gone.count(parent->getChild(i))) keep.push_back(parent->getChild(i));
    if (keep.size() == parent->getNumChildren()) continue;
    parent->removeChildren(0, parent->getNumChildren());
    for (const auto& child : keep) parent->addChild(child.get());
  }
}

// A match leaves all its parents, including any that are not below start. A null start removes
// nothing.
void removeAll(osg::Node* start, const std::string& name) { detachAll(findAll(start, name)); }

// The crossing's coordinate along the dominant axis of (x1, y1)-(x2, y2)
// lies between its ends, ends included.
bool onPiece(double x1, double y1, double x2, double y2, double px, double py) {
  // For the piece (0, 0)-(0, 10) only y is tested. Its x range has no width, so the slightest
  // rounding in px would push a true crossing outside.
  if (std::fabs(y2 - y1) < std::fabs(x2 - x1)) return px >= std::min(x1, x2) && px <= std::max(x1, x2);
  return py >= std::min(y1, y2) && py <= std::max(y1, y2);
}

// The two numbers of "____clcu.txt" when it is there: 0 without the file,
// 1 with both read, -1 (after its message) when a line is missing.
int clcuOverride(double& x, double& y) {
  static const char* const kFile = "____clcu.txt";
  if (!kvo::fileExists(kFile)) return 0;
  std::string text;
  kvo::readFile(kFile, text, kvo::kTextFileLimit);
  kvo::LineReader lines(text);
  std::string first, second;
  // Each number is read from at most 18 characters; a longer first line
  // gives its rest as the second.
  if (!lines.next(19, first)) {
    TukSysClass::tukBox0("ERROR-1 in file <____clcu.txt>");
    return -1;
  }
  if (!lines.next(19, second)) {
    TukSysClass::tukBox0("ERROR-2 in file <____clcu.txt>");
    return -1;
  }
  // Written only once both lines are there, so for 0 and -1 the caller's values stand. Text that
  // is no number reads as 0.
  x = std::atof(first.c_str());
  y = std::atof(second.c_str());
  return 1;
}

}  // namespace

// Widens the line by half the width to each side. For (0, 0)-(10, 0) and width 0.5 the offset is
// (0, 0.25), which gives the corners (0, 0.25), (0, -0.25), (10, -0.25) and (10, 0.25). The height
// comes from the kind, while the name is the caller's.
osg::ref_ptr<osg::Geode> znMakeCutLineGeode(int kind, double width, double x1, double y1, double x2, double y2,
                                            const std::string& name) {
  const LineKind& k = lineKind(kind);
  const double a = std::atan2(y2 - y1, x2 - x1);
  const double ox = std::sin(a) * width * 0.5, oy = std::cos(a) * width * 0.5;
  const osg::Vec3 v[4] = {osg::Vec3(x1 - ox, y1 + oy, k.z), osg::Vec3(x1 + ox, y1 - oy, k.z),
                          osg::Vec3(x2 + ox, y2 - oy, k.z), osg::Vec3(x2 - ox, y2 + oy, k.z)};
  osg::ref_ptr<osg::Geode> geode = quadGeode(v, colour(k.r, k.g, k.b, 255), true);
  flatAndUnlit(geode.get());
  geode->setName(name);
  return geode;
}

// Named after its kind, for example "3^", so that all lines of one kind can be removed with a
// single call by name.
osg::ref_ptr<osg::Geode> znMakeLineGeode(int kind, double width, double x1, double y1, double x2, double y2) {
  return znMakeCutLineGeode(kind, width, x1, y1, x2, y2, lineKind(kind).name);
}

// The corners are joined in the order given, so they must run round the outline. The transparent
// bin draws the quad after the opaque parts of the scene, which blending needs to mix with what
// lies behind. No normal is set because lighting is off.
osg::ref_ptr<osg::Geode> znMakeBlendGeode(unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                                          double x1, double y1, double x2, double y2, double x3, double y3,
                                          double x4, double y4, double z) {
  const osg::Vec3 v[4] = {osg::Vec3(x1, y1, z), osg::Vec3(x2, y2, z), osg::Vec3(x3, y3, z), osg::Vec3(x4, y4, z)};
  osg::ref_ptr<osg::Geode> geode = quadGeode(v, colour(r, g, b, a), false);
  osg::StateSet* state = geode->getOrCreateStateSet();
  state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  state->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  return geode;
}

// An upright wall over the ground line (x1, y1)-(x2, y2), reaching from z1 to z2. Lighting is not
// set here, so it follows the state of the nodes above.
osg::ref_ptr<osg::Geode> znMakeColourGeode(unsigned char r, unsigned char g, unsigned char b, double x1, double y1,
                                           double z1, double x2, double y2, double z2) {
  const osg::Vec3 v[4] = {osg::Vec3(x1, y1, z1), osg::Vec3(x2, y2, z1), osg::Vec3(x2, y2, z2),
                          osg::Vec3(x1, y1, z2)};
  return quadGeode(v, colour(r, g, b, 255), false);
}

// A rectangle centred on the origin, to be positioned by a transform above it. The sizes are
// halves: halfX 2 gives a mark 4 wide. Types outside 1 to 6 get a colour of four zeros.
osg::ref_ptr<osg::Geode> znMakeMarkGeode(int type, double halfX, double halfY) {
  static const unsigned char kMarks[6][3] = {{255, 0, 0},   {0, 255, 0}, {255, 255, 0},
                                             {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};
  osg::Vec4 c(0, 0, 0, 0);
  if (type >= 1 && type <= 6) c = colour(kMarks[type - 1][0], kMarks[type - 1][1], kMarks[type - 1][2], 255);
  const float hx = static_cast<float>(halfX), hy = static_cast<float>(halfY);
  const osg::Vec3 v[4] = {osg::Vec3(-hx, -hy, 0.5f), osg::Vec3(hx, -hy, 0.5f), osg::Vec3(hx, hy, 0.5f),
                          osg::Vec3(-hx, hy, 0.5f)};
  osg::ref_ptr<osg::Geode> geode = quadGeode(v, c, true);
  flatAndUnlit(geode.get());
  return geode;
}

void ZNdelAllNodesByName(osg::Node* modelsChild, const std::string& name) { removeAll(modelsChild, name); }

void ZNdelAllNodesByName2(osg::Node* root, const std::string& name) { removeAll(root, name); }

void ZNdelAllNodesByNode(osg::Node* root, const std::string& name, bool& lampMarksShown) {
  removeAll(root, name);
  // "^fnr" is the name znShowFnrMarks gives the group of lamp markers, so the flag has to follow
  // the removal. It is cleared even when no such node was found.
  if (name == "^fnr") lampMarksShown = false;
}

// The four corners must run round the rectangle, in either direction. Matches are gathered first
// and detached together, and those whose centre lies outside stay.
void ZNdelAllNodesByNameRect4(osg::Node* modelsChild, const float xs[4], const float ys[4],
                              const std::string& name) {
  std::vector<osg::ref_ptr<osg::Node>> inside;
  for (const auto& node : findAll(modelsChild, name)) {
    // The centre is in the coordinates of the node's parent, so transforms further up do not
    // count.
    const osg::Vec3 c = node->getBound().center();
    const auto side = [&](int i, int j) {
      const double s = c.x() * (ys[i] - ys[j]) + c.y() * (xs[j] - xs[i]) + (double(xs[i]) * ys[j] - double(ys[i]) * xs[j]);
      return s >= 0;
    };
    // Opposite edges are taken in the same direction, so a point between them is left of one and
    // right of the other. In the square (0, 0), (1, 0), (1, 1), (0, 1) the centre is left of 0-1
    // and right of 3-2, left of 1-2 and right of 0-3, and is therefore inside.
    if (side(0, 1) != side(3, 2) && side(1, 2) != side(0, 3)) inside.push_back(node);
  }
  detachAll(inside);
}

// Returns false for a null root, for no match, or when a match is no geode; the geodes among the
// matches are recoloured even then.
bool ZNgeodeSetColor(osg::Node* root, unsigned char r, unsigned char g, unsigned char b, const std::string& name) {
  if (!root) return false;
  TukFindNodeAll finder(name);
  root->accept(finder);
  if (finder.found.empty()) return false;
  bool all = true;
  for (std::size_t i = 0; i < finder.found.size(); ++i) {
    osg::Geode* geode = finder.found[i]->asGeode();
    if (!geode) {
      char text[96];
      std::snprintf(text, sizeof text, "ZNgeodeSetColor: ^geode (Number_in_Nodelist=%d)", static_cast<int>(i + 1));
      TukSysClass::tukBox0(text);
      all = false;
      continue;
    }
    for (unsigned d = 0; d < geode->getNumDrawables(); ++d) {
      osg::Geometry* geometry = geode->getDrawable(d)->asGeometry();
      // Geometry without a colour array, or with several colours, keeps its look and does not make
      // the result false.
      if (!geometry || !geometry->getColorArray() || geometry->getColorArray()->getNumElements() != 1) continue;
      // A new array replaces the old one instead of being written into it, so the old array's
      // element type does not matter and another geometry sharing it keeps its colour.
      osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
      colours->push_back(colour(r, g, b, 255));
      geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    }
  }
  return all;
}

// Each call flips the ground, and "@sw003" on its own account, from the flags kept in
// BackgroundState. The colour r, g, b matters only when the ground goes off, since the substitute
// background is made then.
void ZNputFon(BackgroundState& s, osg::Node* root, osg::Group* modelsChild, unsigned char r, unsigned char g,
              unsigned char b) {
  // Gives null without a root, without such a node, or when the node is no switch, so the callers
  // test only the pointer.
  const auto findSwitch = [&](const char* name) -> osg::Switch* {
    osg::Node* node = root ? findNamedNode(root, name) : nullptr;
    return node ? node->asSwitch() : nullptr;
  };
  const auto showStabs = [&](bool on) {
    for (osg::Switch* sw : {s.stabModels.get(), s.stabRoot.get()})
      if (sw && sw->getNumChildren() > 0) sw->setValue(0, on);
  };
  s.groundSwitch = findSwitch("@sw001");
  s.groundSwitchFound = s.groundSwitch.valid();
  if (s.groundSwitchFound) {
    s.groundShown = !s.groundShown;
    if (s.groundSwitch->getNumChildren() > 0) s.groundSwitch->setValue(0, s.groundShown);
    // The plates go with the ground: off when they were shown, on when
    // they were placed but hidden.
    if (s.stabPlaced && (s.groundShown ? !s.stabShown : s.stabShown)) showStabs(s.groundShown);
  }
  s.sw003 = findSwitch("@sw003");
  s.sw003Found = s.sw003.valid();
  if (s.sw003Found) {
    s.sw003Shown = !s.sw003Shown;
    if (s.sw003->getNumChildren() > 0) s.sw003->setValue(0, s.sw003Shown);
  }
  // Without a ground switch nothing was hidden or shown, so the background quad and the grey of
  // "geodeGr002" stay as they are.
  if (!s.groundSwitchFound) return;
  if (s.groundShown) {
    // The ground is back, so the quad that an earlier call put in its place goes, found by the
    // name set below.
    ZNdelAllNodesByName(modelsChild, "_fon_temp");
    ZNgeodeSetColor(root, 80, 80, 80, "geodeGr002");
    return;
  }
  if (modelsChild) {
    const float hx = s.halfX, hy = s.halfY;
    const osg::Vec3 v[4] = {osg::Vec3(-hx, -hy, -10), osg::Vec3(-hx, hy, -10), osg::Vec3(hx, hy, -10),
                            osg::Vec3(hx, -hy, -10)};
    osg::ref_ptr<osg::Geode> fon = quadGeode(v, colour(r, g, b, 255), true);
    flatAndUnlit(fon.get());
    fon->setName("_fon_temp");
    modelsChild->addChild(fon.get());
  }
  ZNgeodeSetColor(root, 200, 200, 200, "geodeGr002");
}

// l_zpodv is a last index, not a count, and entry 0 is in use. Deleted beams stay in the table
// under a special number and get no marker. The shared name ">~" lets all markers be removed
// together.
void ZNputZpodvMarkers(const PlanTables& t, osg::Group* root) {
  if (!root) return;
  const int last = std::min(t.l_zpodv, static_cast<int>(t.zpodv.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    const planedit::BeamEntry& e = t.zpodv[i];
    if (e.n == planedit::kDeletedBeam) continue;
    osg::ref_ptr<osg::MatrixTransform> mark = new osg::MatrixTransform;
    mark->setName(">~");
    mark->addChild(znMakeLineGeode(9, 0.5, e.x1, e.y1, e.x2, e.y2).get());
    root->addChild(mark.get());
  }
}

// Returns the segment number, counted from 1, so 0 can mean that nothing was picked. px and py
// must not be null; they are 0 unless a segment is returned.
int ZNgetSTnom(const PlanTables& t, osg::Group* root, double x1, double y1, double x2, double y2, float* px,
               float* py) {
  *px = 0;
  *py = 0;
  const int last = std::min({t.l_st, static_cast<int>(t.x1st.size()) - 1, static_cast<int>(t.y1st.size()) - 1,
                             static_cast<int>(t.x2st.size()) - 1, static_cast<int>(t.y2st.size()) - 1});
  int count = 0, found = 0;
  double fx = 0, fy = 0;
  for (int i = 1; i <= last; ++i) {
    double cx, cy;
    if (!Kvo1MakeClass::KVOperesLines(x1, y1, x2, y2, t.x1st[i], t.y1st[i], t.x2st[i], t.y2st[i], &cx, &cy))
      continue;
    // The crossing must lie on both pieces. Ends count, so a line through the point where two
    // segments meet crosses both and is refused as ambiguous below.
    if (!onPiece(t.x1st[i], t.y1st[i], t.x2st[i], t.y2st[i], cx, cy) || !onPiece(x1, y1, x2, y2, cx, cy))
      continue;
    ++count;
    found = i;
    fx = cx;
    fy = cy;
  }
  if (count == 0) {
    TukSysClass::tukBox(18, 0, 1, "");
    return 0;
  }
  if (count > 1) {
    TukSysClass::tukBox(19, 0, 1, "");
    return 0;
  }
  // A malformed override refuses the pick before anything is changed.
  if (clcuOverride(fx, fy) < 0) return 0;
  *px = static_cast<float>(fx);
  *py = static_cast<float>(fy);
  if (root) {
    // The earlier selection goes first, so at most one segment is marked at a time.
    ZNdelAllNodesByName2(root, "st_select");
    osg::ref_ptr<osg::MatrixTransform> mark = new osg::MatrixTransform;
    mark->setName("st_select");
    mark->addChild(znMakeLineGeode(3, 0.5, t.x1st[found], t.y1st[found], t.x2st[found], t.y2st[found]).get());
    root->addChild(mark.get());
  }
  return found;
}

}  // namespace signedit
