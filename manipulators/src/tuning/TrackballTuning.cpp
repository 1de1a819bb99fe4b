// The trackball's scene-tuning keys: colours of roads, ground and sky, the
// night sky, group and sky switches, building lights, the marker model and
// the node list. Nodes are found by name below the scene root; a node of the
// wrong kind under a known name is reported and left alone.
#include <manipulators/KVO_tb_MAN.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/StateSet>
#include <osg/Switch>
#include <osg/TexEnv>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgUtil/Version>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <vorncar/TukFindNode.h>
#include "libparm/LibraryParm.h"
#include "trackball/TrackballModule.h"
#include "tuning/TrackballTuning.h"

namespace kvo01man {

namespace {

constexpr const char* kSkyName = "geodeGr004";
constexpr const char* kNodeListFile = "_-_tbman.txt";
constexpr const char* kHelpTitle = "Автотренажер: помощь для режима TrackBall";
constexpr const char* kHelpPlaceholder = "\n\n\n   Заготовка для Help \n\n\n";

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// The buffer holds 511 characters and the terminator; longer text is cut, not overrun. Text of
// unbounded length, such as node names in the list file, is therefore appended outside this
// function.
std::string format(const char* pattern, ...) {
  char buf[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buf, sizeof buf, pattern, args);
  va_end(args);
  return buf;
}

// The visitor and its result list end with this call, and the caller gets a bare pointer. It is
// good only as long as the scene itself holds the node.
osg::Node* firstNamed(osg::Node* root, const std::string& name) {
  if (!root) return nullptr;
  TukFindNode f(name);
  root->accept(f);
  return f.found.empty() ? nullptr : f.found.front().get();
}

// Returns the counted references, not bare pointers, so the nodes stay alive while a caller loops
// over them.
std::vector<osg::ref_ptr<osg::Node>> allNamed(osg::Node* root, const std::string& name) {
  if (!root) return {};
  TukFindNodeAll f(name);
  root->accept(f);
  return f.found;
}

std::vector<osg::ref_ptr<osg::Node>> allNodes(osg::Node* root) {
  if (!root) return {};
  TukGetAllNodes f("");
  root->accept(f);
  return f.found;
}

void reportNotSwitch(const std::string& name) {
  TukSysClass::tukBox0(("Node <" + name + "> is not a switch; the key does nothing.").c_str());
}

// The one 8-bit colour of a geometry, or null.
osg::Vec4ubArray* singleColour(osg::Geometry* g) {
  // The cast also gives null for a geometry without a colour array or with colours of another
  // type, so callers need a single null test for every unsuitable case.
  auto* a = dynamic_cast<osg::Vec4ubArray*>(g->getColorArray());
  return a && a->size() == 1 ? a : nullptr;
}

// The sky sphere's shape drawable, with the boxes of `who` when it is not
// there.
osg::ShapeDrawable* skyDrawable(osg::Node* root, const std::string& who) {
  osg::Node* n = firstNamed(root, kSkyName);
  if (!n) {
    TukSysClass::tukBox0((who + ": Empty node").c_str());
    return nullptr;
  }
  osg::Geode* geode = n->asGeode();
  // Only the first drawable is looked at, and the count is tested before it is fetched. A node
  // that is no geode, an empty geode and a drawable of another kind all end in the same box.
  osg::ShapeDrawable* sky =
      geode && geode->getNumDrawables() > 0 ? dynamic_cast<osg::ShapeDrawable*>(geode->getDrawable(0)) : nullptr;
  if (!sky) TukSysClass::tukBox0((who + ": BAD sky ShapeDrawable").c_str());
  return sky;
}

std::string helpText() {
  static const char* const lines[] = {
      "\nF2 -call run-time dialog box",
      "\nF3 -add ive-object",
      "\nF4 -get color from borders and chage it",
      "\n",
      "\nF5 -decrease lighting for borders, sky, land, etc.",
      "\nF6 -increase lighting for borders, sky, land, etc.",
      "\nF7 -change sky to night&stars image",
      "\n",
      "\nF8 -test switch Off-On road lines (group 005)",
      "\nF9 -test switch Off-On borders    (group 002)",
      "\nF10-test switch Off-On buildings  (group 007)",
      "\n",
      "\nF11-YXE: remove temp nodes (hide boxes of switched off buildings)",
      "\nF12-YXE: show switched off buildings",
      "\n",
      "\nz-test zebra-file with stolbiks",
      "\nZ-remove all stolbiks",
      "\n",
      "\nR-On/Off monochrome sky",
      "\nY-On/Off old style clouds (turning around center)",
      "\nT-On/Off new style gradient sky+clouds",
      "\n",
      "\n\n",
      "\n<G>-traverse graph",
      "\n<N>-display number of nodes",
      "\n<V>-display OSG version number",
  };
  std::string text;
  for (const char* l : lines) text += l;
  return text;
}

// F3: the marker model under every parent of the ground group.
void addMarkerModel(osg::Node* root) {
  osg::Node* ground = firstNamed(root, "_vgr_001");
  if (!ground) {
    TukSysClass::tukBox0("Not _vgr_001");
    return;
  }
  const osg::Node::ParentList parents = ground->getParents();
  for (osg::Group* parent : parents) {
    // Each parent gets a transform of its own, left at identity, so the marker stands at the
    // origin of that parent's coordinates.
    osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform;
    osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath("_kvo_data/kvo01mark.ive"),
                                                           osgDB::Registry::instance()->getOptions());
    // An unreadable model ends the loop, which gives one box, not one per parent.
    if (!model) {
      TukSysClass::tukBox0("^^^ kvo01mark.ive");
      return;
    }
    model->setName("kvo01mark");
    mt->addChild(model.get());
    if (!parent->addChild(mt.get())) TukSysClass::tukBox0("^^^addChild kvo01mark");
  }
}

// F4: the borders in two fixed colours.
void recolourBorders(osg::Node* root) {
  const std::vector<osg::ref_ptr<osg::Node>> found = allNamed(root, "geodeGr002");
  if (found.empty()) {
    TukSysClass::tukBox0("Not geodeGr002");
    return;
  }
  for (const osg::ref_ptr<osg::Node>& n : found) {
    osg::Geode* geode = n->asGeode();
    if (!geode) continue;
    for (unsigned i = 0; i < geode->getNumDrawables(); ++i) {
      osg::Geometry* g = geode->getDrawable(i)->asGeometry();
      if (!g) continue;
      // A new array replaces the old one, because writing into the old one would also recolour any
      // other geometry that shares it. The first drawable of each geode gets one colour and all
      // later ones the other.
      osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
      c->push_back(i == 0 ? osg::Vec4ub(50, 100, 200, 255) : osg::Vec4ub(200, 100, 50, 255));
      // Keep the binding the geometry had.
      const osg::Array* old = g->getColorArray();
      g->setColorArray(c.get(), old ? old->getBinding() : osg::Array::BIND_UNDEFINED);
    }
  }
}

// F8..F10: child 0 of the group's switch; the first press shows it.
void toggleGroup(osg::Node* root, const char* name, osg::observer_ptr<osg::Switch>& remembered, bool& shown) {
  // A missing node clears the remembered switch but leaves the shown flag as it was, so the
  // toggling resumes from the same state when the node is found again.
  osg::Node* n = firstNamed(root, name);
  if (!n) {
    remembered = nullptr;
    return;
  }
  osg::Switch* sw = n->asSwitch();
  remembered = sw;
  if (!sw) {
    reportNotSwitch(name);
    return;
  }
  // The flag decides, not the switch's present value. Starting from false, the presses set child 0
  // to true, false, true and so on, even if the scene was loaded with the child visible. A node of
  // the wrong kind returns earlier, so the flag turns only when a switch does.
  shown = !shown;
  sw->setValue(0, shown);
}

// > and <: the building-light switches of every building model. Only the
// key > says which switch is missing.
void buildingLights(osg::Node* root, bool on) {
  osg::Node* offNode = firstNamed(root, "-bld-light-off");
  osg::Node* onNode = firstNamed(root, "-bld-light-on");
  osg::Switch* offSw = offNode ? offNode->asSwitch() : nullptr;
  osg::Switch* onSw = onNode ? onNode->asSwitch() : nullptr;
  const bool offWrong = offNode && !offSw, onWrong = onNode && !onSw;
  if (offWrong) reportNotSwitch("-bld-light-off");
  if (onWrong) reportNotSwitch("-bld-light-on");
  // Both nodes are checked before either is touched, so a wrong kind under one name never leaves
  // the pair half switched. A missing node is different: the switch that does exist is still set.
  if (offWrong || onWrong) return;
  if (on) {
    if (!offNode) TukSysClass::tukBox0("-bld-light-off node not found...");
    if (!onNode) TukSysClass::tukBox0("-bld-light-on node not found...");
    if (offSw) offSw->setAllChildrenOff();
    if (onSw) onSw->setAllChildrenOn();
  } else {
    if (offSw) offSw->setAllChildrenOn();
    if (onSw) onSw->setAllChildrenOff();
  }
}

// G: one question per node until the user answers no.
void walkNodes(osg::Node* root) {
  const std::vector<osg::ref_ptr<osg::Node>> nodes = allNodes(root);
  bool asking = true;
  int number = 0;
  for (const osg::ref_ptr<osg::Node>& n : nodes) {
    ++number;
    // After a no, the loop goes on counting without asking, so the closing box gives the full
    // number: with 500 nodes and a no at the third, it still says 500.
    if (!asking) continue;
    std::cout << "\n\n****** node name=<" << n->getName() << "> ******\n\n";
    std::cout.flush();
    if (TukSysClass::tukBox(0, 1, 3, format("Node number=%d\nContinue?", number).c_str()) == 0) asking = false;
  }
  TukSysClass::tukBox0(format("Total number of nodes on the list=%d", number).c_str());
}

// W: the node list in a file, written whole.
void writeNodeList(osg::Node* root) {
  const std::vector<osg::ref_ptr<osg::Node>> nodes = allNodes(root);
  std::string text;
  int number = 0;
  for (const osg::ref_ptr<osg::Node>& n : nodes) {
    // The name goes in whole, however long.
    text += format("---> node number=%6d,  name=<", ++number);
    text += n->getName();
    text += ">\n";
  }
  // The whole text is built in memory first and handed over in one call, so the scene walk is over
  // before the file is touched.
  if (!kvo::writeFileAtomic(kvo::nativePath(kNodeListFile), text)) {
    TukSysClass::tukBox0(format("Cannot open for writing file <%s>", kNodeListFile).c_str());
    return;
  }
  TukSysClass::tukBox0(format("File <%s> is written.", kNodeListFile).c_str());
}

// R, T, Y: the switch two levels above the sky variant, all on or all off.
// False after a toggle so that later handlers see the key too.
bool toggleSkyVariant(osg::Node* root, const std::string& name) {
  osg::Node* n = firstNamed(root, name);
  if (!n) {
    TukSysClass::tukBox0(("Not " + name).c_str());
    return true;
  }
  // Only first parents are followed: variant, its parent group, then that group's parent, which
  // has to be the switch. Each level is tested for a parent first, so a node near the root gives
  // null here and ends in the box below.
  osg::Group* parent = n->getNumParents() > 0 ? n->getParent(0) : nullptr;
  osg::Switch* sw = parent && parent->getNumParents() > 0 ? parent->getParent(0)->asSwitch() : nullptr;
  if (!sw) {
    TukSysClass::tukBox0(("Node <" + name + "> has no switch two levels above; the key does nothing.").c_str());
    return true;
  }
  // Child 0 speaks for the whole switch. With children on, off, on, the first press turns all of
  // them off and the next turns all of them on, so a mixed state is not restored.
  if (sw->getNumChildren() > 0 && sw->getValue(0))
    sw->setAllChildrenOff();
  else
    sw->setAllChildrenOn();
  return false;
}

}  // namespace

// The state set comes back without an owner, so the caller has to take it into a ref_ptr at once,
// as nightSky does. It is created even when the image fails; testing *ok alone and dropping the
// pointer would leak it.
osg::StateSet* imageStateSet(bool* ok, std::string file) {
  *ok = true;
  osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
  texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP);
  texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP);
  texture->setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP);
  osg::ref_ptr<osg::Image> image =
      kvo::readImageFile(kvo::nativePath(file), osgDB::Registry::instance()->getOptions());
  if (image) {
    texture->setImage(image.get());
  } else {
    *ok = false;
    TukSysClass::tukBox0(format("Warning! Program cannot find image file <%s>.", file.c_str()).c_str());
  }
  osg::StateSet* ss = new osg::StateSet;
  ss->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
  // MODULATE multiplies the image by the surface colour. With lighting off, that colour is the
  // drawable's own, which is why nightSky paints the sky white first.
  ss->setTextureAttribute(0, new osg::TexEnv(osg::TexEnv::MODULATE));
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return ss;
}

// F7: the starry texture on the sky sphere, which turns white; from then on
// the lighting keys leave the sky alone.
bool nightSky(KVO_tb_MAN& tb) {
  // Every step that can fail comes before the state set is replaced and the flag is set. A failure
  // therefore leaves the day sky's state in place, and F5 and F6 go on changing its colour.
  osg::Node* skyNode = firstNamed(tb.getNode(), kSkyName);
  if (!skyNode) {
    TukSysClass::tukBox0("TB(F7): Empty node");
    return false;
  }
  bool ok = false;
  // The reference frees the state set on the early returns below; on success the sky node holds it
  // as well.
  osg::ref_ptr<osg::StateSet> ss = imageStateSet(&ok, "_kvo_texu/stars01.bmp");
  if (!ok) return false;
  // A sky without its shape drawable is reported and keeps its state.
  if (!tb.TBskyMaxColorIntens()) return false;
  skyNode->setStateSet(ss.get());
  // Read by TBskyColorIntens, which from now on answers true without changing the sky; darkening
  // the white would darken the stars with it.
  TrackballModule::instance().nightSky = true;
  return true;
}

}  // namespace kvo01man

using kvo01man::TrackballModule;

// Shifts the red, green and blue of every matching geode by one step: down when mode is 1, up for
// any other value. False means only that no node has the name; a colour already at its limit still
// gives true. Alpha and the colour binding are kept.
bool KVO_tb_MAN::TBgeodeColorIntens(bool verbose, int mode, unsigned char step, unsigned char lowest,
                                    unsigned char highest, std::string name) {
  const std::vector<osg::ref_ptr<osg::Node>> found = kvo01man::allNamed(getNode(), name);
  if (found.empty()) return false;
  const bool down = mode == 1;
  // A value that the step may still leave: above lowest going down, below
  // highest going up.
  auto roomFor = [&](int v) { return down ? v > lowest : v < highest; };
  // Applied to the value after the step, with the limits themselves allowed. Going down by 10 to a
  // lowest of 1, 11 becomes 1, but 10 would become 0 and is refused. Since the limits are bytes,
  // an accepted result always fits a byte.
  auto inRange = [&](int v) { return down ? v >= lowest : v <= highest; };
  auto atEnd = [&](int v) { return down ? v == 0 : v == 255; };
  int number = 0;
  for (const osg::ref_ptr<osg::Node>& n : found) {
    ++number;
    osg::Geode* geode = n->asGeode();
    if (!geode) continue;
    const unsigned count = geode->getNumDrawables();
    if (count == 0) return true;
    if (count > 1) {
      // A geode with several drawables is checked as a whole first. One geometry without a single
      // 8-bit colour, or with a channel already at the limit, makes the node sit out this press,
      // so its parts do not drift apart in brightness. Drawables that are not geometries do not
      // count.
      bool all = true;
      for (unsigned i = 0; i < count && all; ++i) {
        osg::Geometry* g = geode->getDrawable(i)->asGeometry();
        if (!g) continue;
        const osg::Vec4ubArray* c = kvo01man::singleColour(g);
        all = c && roomFor((*c)[0].r()) && roomFor((*c)[0].g()) && roomFor((*c)[0].b());
      }
      if (!all) continue;
    }
    // Running extremes of the new channel values, shown only in the verbose box. They start at the
    // opposite ends so that the first colour replaces both.
    int lowestNew = 255, highestNew = 0;
    for (unsigned i = 0; i < count; ++i) {
      osg::Geometry* g = geode->getDrawable(i)->asGeometry();
      if (!g) continue;
      osg::Vec4ubArray* c = kvo01man::singleColour(g);
      if (!c) {
        auto* any = dynamic_cast<osg::Vec4ubArray*>(g->getColorArray());
        if (any && !any->empty()) {
          const osg::Vec4ub& last = any->back();
          if (atEnd(last.r()) || atEnd(last.g()) || atEnd(last.b())) break;
        }
        continue;
      }
      const osg::Vec4ub old = (*c)[0];
      // The sums are made in int, so a step past either end shows up as a negative number or one
      // above 255 and does not wrap round as a byte would.
      const int d = down ? -step : step;
      const int r = old.r() + d, gr = old.g() + d, b = old.b() + d;
      // The three channels move together or not at all, which keeps the differences between them.
      // With step 10 and lowest 1, (100, 50, 11) becomes (90, 40, 1); the next press would give -9
      // in blue and is refused.
      if (!inRange(r) || !inRange(gr) || !inRange(b)) break;
      lowestNew = std::min({lowestNew, r, gr, b});
      highestNew = std::max({highestNew, r, gr, b});
      if (verbose)
        TukSysClass::tukBox0(kvo01man::format("TBman: Number_in_Nodelist=%d GeodeNumber=%u kolColorArrays=%d    "
                                              "c1=%d c2=%d c3=%d   c_min=%d c_max=%d",
                                              number, i, 1, r, gr, b, lowestNew, highestNew)
                                 .c_str());
      // A fresh array again, so that geometries sharing the old one are not stepped along with
      // this one or stepped twice in a press.
      osg::ref_ptr<osg::Vec4ubArray> fresh = new osg::Vec4ubArray;
      fresh->push_back(osg::Vec4ub(static_cast<unsigned char>(r), static_cast<unsigned char>(gr),
                                   static_cast<unsigned char>(b), old.a()));
      g->setColorArray(fresh.get(), c->getBinding());
    }
  }
  return true;
}

// Steps the sky's colour, whose channels are floats. Unlike the geode version it tests the value
// before the step, so a result may pass the limit by less than one step: with step 0.05 and lowest
// 0.1, 0.12 becomes 0.07, and further presses down change nothing.
bool KVO_tb_MAN::TBskyColorIntens(int mode, float step, float lowest, float highest) {
  if (TrackballModule::instance().nightSky) return true;
  osg::ShapeDrawable* sky = kvo01man::skyDrawable(getNode(), "TBskyColorIntens");
  if (!sky) return false;
  osg::Vec4 c = sky->getColor();
  float r = c.r(), g = c.g(), b = c.b();
  if (mode == 1 && !(r <= lowest || g <= lowest || b <= lowest)) {
    r -= step;
    g -= step;
    b -= step;
  } else if (mode == 2 && !(r >= highest || g >= highest || b >= highest)) {
    r += step;
    g += step;
    b += step;
  }
  // Reached even when no step was taken, so the alpha is set to 1 in either case.
  sky->setColor(osg::Vec4(r, g, b, 1.0f));
  return true;
}

bool KVO_tb_MAN::TBskyMaxColorIntens() {
  osg::ShapeDrawable* sky = kvo01man::skyDrawable(getNode(), "TBskyMaxColorIntens");
  if (!sky) return false;
  sky->setColor(osg::Vec4(1, 1, 1, 1));
  return true;
}

// The answer tells the caller whether the key was used up. A null root needs no test here, because
// the search helpers treat it as a scene in which nothing is found.
bool KVO_tb_MAN::handleTuningKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  using Key = osgGA::GUIEventAdapter::KeySymbol;
  TrackballModule& m = TrackballModule::instance();
  // When set, F1 shows the placeholder, and F8 to F12, G, W and N do nothing. Those keys still
  // answer true, so they do not reach later handlers.
  const bool helpOff = kvo01man::libraryParm().helpOff != 0;
  osg::Node* root = getNode();
  switch (ea.getKey()) {
    case Key::KEY_F1:
      if (helpOff)
        TukSysClass::tukBox1(kvo01man::kHelpPlaceholder, kvo01man::kHelpTitle);
      else
        TukSysClass::tukBox1(kvo01man::helpText().c_str(), kvo01man::kHelpTitle);
      return true;
    case Key::KEY_F2:
      return true;
    case Key::KEY_F3:
      kvo01man::addMarkerModel(root);
      return true;
    case Key::KEY_F4:
      kvo01man::recolourBorders(root);
      return true;
    case Key::KEY_F5:
    case Key::KEY_F6: {
      const int mode = ea.getKey() == Key::KEY_F5 ? 1 : 2;
      struct Row {
        const char* name;
        unsigned char step, lowest, highest;
      };
      // Each row gives step, lowest and highest for one group. For geodeGr002, 185 rises to 195
      // and stays there, since 205 is above 200; for geodeGr003, 36 falls to 11, while 35 stays
      // because 10 is below 11. The results are ignored, so a scene lacking one of the groups
      // still has the others adjusted, without a box.
      for (const Row& r : {Row{"geodeGr002", 10, 1, 200}, Row{"geodeGr001", 7, 5, 255}, Row{"geodeGr005", 7, 5, 255},
                           Row{"geodeGr003", 25, 11, 255}, Row{"geodeGr006", 25, 11, 255}})
        TBgeodeColorIntens(false, mode, r.step, r.lowest, r.highest, r.name);
      TBskyColorIntens(mode, 0.05f, 0.1f, 0.9f);
      return true;
    }
    case Key::KEY_F7:
      // A failed change answers false, so the key stays open to other handlers.
      return kvo01man::nightSky(*this);
    case Key::KEY_F8:
      if (!helpOff) kvo01man::toggleGroup(root, "@sw005", m.roadLinesSwitch, m.roadLinesShown);
      return true;
    case Key::KEY_F9:
      if (!helpOff) kvo01man::toggleGroup(root, "@sw002", m.bordersSwitch, m.bordersShown);
      return true;
    case Key::KEY_F10:
      if (!helpOff) kvo01man::toggleGroup(root, "@sw007", m.buildingsSwitch, m.buildingsShown);
      return true;
    case Key::KEY_F11:
      if (!helpOff) m.culling.RemoveTempNodes();
      return true;
    case Key::KEY_F12:
      if (!helpOff) m.culling.ShowSwitchedOffBuildings();
      return true;
    case '>':
      kvo01man::buildingLights(root, true);
      return true;
    case '<':
      kvo01man::buildingLights(root, false);
      return true;
    case 'G':
      if (!helpOff) kvo01man::walkNodes(root);
      return true;
    case 'W':
      if (!helpOff) kvo01man::writeNodeList(root);
      return true;
    case 'N':
      if (!helpOff)
        TukSysClass::tukBox0(
            kvo01man::format("Number of nodes=%ld", static_cast<long>(kvo01man::allNodes(root).size())).c_str());
      return true;
    case 'V':
      TukSysClass::tukBox0(kvo01man::format("OSG version number=<%s>", osgUtilGetVersion()).c_str());
      return true;
    case 'R':
      return kvo01man::toggleSkyVariant(root, "_vgr_004");
    case 'T':
      return kvo01man::toggleSkyVariant(root, "_vgr_013");
    case 'Y':
      return kvo01man::toggleSkyVariant(root, "_vgr_014");
    default:
      return false;
  }
}
