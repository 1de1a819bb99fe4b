// The street-name group: the gantries and the street-name and direction
// plates of the scene's street-name file.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>
#include <osgText/Text>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <kvo/cp1251.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo/streams.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneFileFit.h>
#include <scene/StreetNameCodec.h>
#include "grid/GridEnv.h"
#include "plates/Plates.h"
#include "roadbuild/RoadBuildState.h"

using kvo1make::kPiF;
using kvo1make::stopShift;

namespace {

constexpr char kPlateFontFile[] = "_kvo_font/courbd.ttf";

// The open file from its start, at most the reader's bound.
bool readStreetNameFile(std::FILE* file, std::string& bytes) {
  bytes.clear();
  // A null file and a failed seek answer false alike, which KVOmakeGr010 reports as a failed read.
  if (!file || std::fseek(file, 0, SEEK_SET) != 0) return false;
  return kvo::readRest(file, bytes, kvo::kReadLimit);
}

// The node arrives from its builder without an owner; the group or the LOD takes the first
// reference to it.
void addPlateNode(osg::Group* group, osg::Node* node, bool lod, float range) {
  if (!lod) {
    group->addChild(node);
    return;
  }
  osg::ref_ptr<osg::LOD> l = new osg::LOD;
  l->addChild(node, 0.0f, range);
  group->addChild(l.get());
}

}  // namespace

// Created on first use and kept, so the models stored by KVOreadTSnodes reach KVOmakeTS, and the
// centre flags set by KVOmakeGr010 reach KVOputPodvTS.
Kvo1MakeClass::PlateState& Kvo1MakeClass::plateState() {
  if (!plateState_) plateState_ = std::make_shared<PlateState>();
  return *plateState_;
}

osg::ref_ptr<osg::MatrixTransform> kvo1make::placedTransform(float x, float y, float heading,
                                                             const char* format, int index) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  // The turn has to precede the move, or the heading would swing the plate around the scene origin
  // instead of its own foot.
  t->setMatrix(osg::Matrixd::rotate(heading * kPiF / 180.0f, 0, 0, 1) * osg::Matrixd::translate(x, y, 0));
  char name[24];
  std::snprintf(name, sizeof name, format, index);
  t->setName(name);
  return t;
}

// The text is laid out around the origin in the xy plane, and a quarter turn about x then stands
// it upright, facing -y. Only afterwards is it moved, so x, y and z give the middle of the text. A
// null text becomes an empty one.
osg::MatrixTransform* Kvo1MakeClass::KVOtext3D(float size, float x, float y, float z,
                                               const char* text) {
  osg::ref_ptr<osgText::Text> t = new osgText::Text;
  // Fonts go through the reader's object cache: one load per process.
  t->setFont(kvo::nativePath(kPlateFontFile));
  t->setAlignment(osgText::Text::CENTER_CENTER);
  t->setColor(osg::Vec4(0, 0, 0, 1));
  t->setCharacterSize(size);
  t->setPosition(osg::Vec3(0, 0, 0));
  // Names are stored in Windows-1251; the text node takes Unicode.
  t->setText(kvo::cp1251ToUtf8(text ? text : ""), osgText::String::ENCODING_UTF8);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(t.get());
  osg::ref_ptr<osg::MatrixTransform> m = new osg::MatrixTransform;
  m->setMatrix(osg::Matrixd::rotate(osg::PI_2, 1, 0, 0) * osg::Matrixd::translate(x, y, z));
  m->addChild(geode.get());
  return m.release();
}

// Has to run before the first KVOmakeTS, which takes its parts from these slots. A file that is
// absent and one that cannot be read both end in fatal message 1 with the path.
void Kvo1MakeClass::KVOreadTSnodes() {
  PlateState& ps = plateState();
  for (int k = 0; k < kvo1make::kPlateSlots; ++k) {
    const std::string path = std::string("_kvo_data/") + kvo1make::kPlateSlotInfo[k].file;
    osg::ref_ptr<osg::Node> node;
    const std::string native = kvo::nativePath(path);
    if (kvo::fileExists(native)) node = kvo::readNodeFile(native);
    if (!node) TukSysClass::fatal(1, path.c_str());
    ps.slot[k] = node;
  }
}

// Picks a size class and letter size from the longest name shown, then assembles the plate from
// the loaded body and arrow models and adds the texts. The model nodes are shared between plates,
// so a change to one of them would show on every plate using it.
osg::MatrixTransform* Kvo1MakeClass::KVOmakeTS(short kind, float x, float y, float heading,
                                               bool straight, bool upLeft, bool upRight,
                                               bool midLeft, bool midRight, bool lowLeft,
                                               bool lowRight, int index, const char* name1,
                                               const char* name2, short* sizeClass) {
  using namespace kvo1make;
  const char* n1 = name1 ? name1 : "";
  const char* n2 = name2 ? name2 : "";
  std::size_t len = std::strlen(n1);
  if (kind != 1) len = std::max(len, std::strlen(n2));
  short cls = 17;
  float size = 0.2f;
  // Empty names keep class 17 and size 0.2, which also avoids a division by zero. Ten characters
  // give 1 / 6.4 = 0.156 and stay in class 17. Eleven give 0.142, below 0.15, so class 25 applies
  // and 1.8 / 7.04 = 0.256 is capped at 0.2. Fifteen give 0.1875 in class 25.
  if (len > 0) {
    size = 1.0f / (0.64f * static_cast<float>(len));
    if (size < 0.15f) {
      cls = 25;
      size = 1.8f / (0.64f * static_cast<float>(len));
    }
    if (size > 0.2f) size = 0.2f;
  }

  osg::ref_ptr<osg::MatrixTransform> plate = placedTransform(x, y, heading, "v~TAS%05d", index);

  PlateState& ps = plateState();
  // An arrow's slot is the first arrow slot of its class plus its PlateArrow value: kArMl is slot
  // 5 in class 25 and slot 16 in class 17.
  const int arrows = cls == 17 ? kArrows17 : kArrows25;
  auto add = [&](int slot) {
    if (!ps.slot[slot]) {
      const std::string text = std::string("KVOmakeTS: node ") + kPlateSlotInfo[slot].name;
      TukSysClass::fatal(55, text.c_str());
    }
    plate->addChild(ps.slot[slot].get());
  };
  // This layout draws the straight arrow from its kArFt model and ignores the upper and middle
  // flags; the other branch uses kArFl for it.
  if (kind == 2 && straight && (lowLeft || lowRight)) {
    add(cls == 17 ? kBody17 : kBody25);
    add(arrows + kArFt);
    if (lowLeft) add(arrows + kArBl);
    if (lowRight) add(arrows + kArBr);
  } else {
    // Class 17 has a separate body for kind 1; class 25 uses one body for all kinds.
    add(cls == 17 ? (kind == 1 ? kOnly17 : kBody17) : kBody25);
    // Both middle arrows together are replaced by the single kArMm model, and the straight flag
    // then adds nothing.
    if (midLeft && midRight) {
      add(arrows + kArMm);
    } else {
      if (straight) add(arrows + kArFl);
      if (midLeft) add(arrows + kArMl);
      if (midRight) add(arrows + kArMr);
    }
    if (upLeft) add(arrows + kArTl);
    if (upRight) add(arrows + kArTr);
    if (lowLeft) add(arrows + kArBl);
    if (lowRight) add(arrows + kArBr);
  }

  // One name is centred at height 1.1; two names sit 0.12 above and below that height.
  if (kind == 1) {
    plate->addChild(KVOtext3D(size, stopShift(n1), 0, 1.1f, n1));
  } else {
    plate->addChild(KVOtext3D(size, stopShift(n1), 0, 1.22f, n1));
    plate->addChild(KVOtext3D(size, stopShift(n2), 0, 0.98f, n2));
  }
  if (sizeClass) *sizeClass = cls;
  return plate.release();
}

// Parses the whole street-name file first, then adds the gantries and after them the standing
// plates. It returns a group in every outcome, so callers must look at done to tell an empty
// result from a finished one. done must not be null.
osg::Node* Kvo1MakeClass::KVOmakeGr010(bool* done, std::FILE* file) {
  using namespace kvo1make;
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  *done = true;
  auto failRead = [&]() -> osg::Node* {
    TukSysClass::tukBox(41, 0, 1, "Scene000.kvo5");
    *done = false;
    return group.release();
  };

  std::string bytes;
  if (!readStreetNameFile(file, bytes)) return failRead();
  const kvo1make::Parsed<kvo1make::StreetNameFile> parsed =
      kvo1make::parseStreetNameFile(bytes, l_st);
  // A file cut short is a failed read: the group is dropped.
  if (parsed.cut()) return failRead();
  // Box 0 means the parser refused nothing. Case 112 has no break because it relies on fatal not
  // returning.
  switch (parsed.refusal.box) {
    case 0: break;
    case 112: TukSysClass::fatal(112, "Scene000.kvo5");
    default:
      TukSysClass::tukBox(parsed.refusal.box, 0, 1, ("Scene000.kvo5" + parsed.refusal.detail).c_str());
      *done = false;
      return group.release();
  }
  const kvo1make::StreetNameFile& f = parsed.file;
  // No names, no characters or no standing plates: nothing to show.
  if (f.ends.empty() || f.chars.empty() || f.standing.empty()) {
    *done = false;
    return group.release();
  }
  const StreetNameTable names(f.ends, f.chars);
  const bool crossing = roadBuild().lawnCodes90;
  Kvo2ParmClass& p = moduleParm();
  // Distance hiding needs the general switch, the switch of the plate type and lodScene together;
  // otherwise the nodes are added without a range.
  const bool lodPlates = p.lodOn && p.lodLight1 && lodScene;
  const bool lodGantries = p.lodOn && p.lodLight2 && lodScene;
  PlateState& ps = plateState();

  // A record's segment must be one of the network; the record is dropped.
  auto segmentOk = [&](const char* table, std::size_t k, int seg) {
    // This check has to come before endClass, which indexes the segment arrays with the number. A
    // bad record costs a message and its own plate, while the others are still built and done
    // stays true.
    if (seg >= 1 && seg <= l_st) return true;
    char text[96];
    std::snprintf(text, sizeof text, "Scene000.kvo5 (%s %d: segment %d)", table,
                  static_cast<int>(k), seg);
    TukSysClass::tukBox(7, 0, 1, text);
    return false;
  };
  // KVOchk90otr at the segment end nearer to the record's point.
  auto endClass = [&](const kvo1make::StreetNamePlate& rec) {
    const std::uint16_t seg = static_cast<std::uint16_t>(rec.segment);
    const double d1 = std::hypot(rec.x - x1st[seg], rec.y - y1st[seg]);
    const double d2 = std::hypot(rec.x - x2st[seg], rec.y - y2st[seg]);
    // Distances of 3 to the first end and 8 to the second choose end 1; equal distances choose end
    // 2.
    return KVOchk90otr(seg, d2 > d1 ? 1 : 2);
  };

  // Both loops reuse these buffers, which exceed the 72 bytes m3GetSname requires.
  char n1[80], n2[80], n3[80];
  for (std::size_t k = 0; k < f.overhead.size(); ++k) {
    const kvo1make::StreetNamePlate& g = f.overhead[k];
    const std::uint16_t seg = static_cast<std::uint16_t>(g.segment);
    // The kind is read as a signed byte, so 200 becomes -56 and the record is skipped. Skipping
    // comes before the segment check, so such records cause no message.
    const auto panel = static_cast<std::int8_t>(g.mod);
    if (g.state == 13 || panel <= 0) continue;
    if (!segmentOk("gantry", k, seg)) continue;
    names.m3GetSname(g.nt[0], n1);
    names.m3GetSname(g.nt[1], n2);
    names.m3GetSname(g.nt[2], n3);
    bool reverse = g.lead != 0;
    // The flags outlive a pass, so without this reset one centred gantry would affect the next.
    ps.centreMainFlag = ps.centreReverseFlag = false;
    if (crossing) {
      const int c = endClass(g);
      // Class 2 leaves only the main panel, centred; class 1 leaves only the reverse plate,
      // centred, even if the record asks for none. Other answers keep the record's own layout.
      if (c == 2) {
        reverse = false;
        ps.centreMainFlag = true;
      } else if (c == 1) {
        ps.centreReverseFlag = true;
      }
    }
    float poles[4];
    const std::uint8_t* fl = g.flags;
    addPlateNode(group.get(),
             KVOputPodvTS(reverse, panel, seg, g.x, g.y, g.a, fl[0], fl[1], fl[2], fl[3], fl[4],
                          fl[5], fl[6], g.nom, n1, n2, n3, poles),
             lodGantries, p.distLight2);
  }

  KVOreadTSnodes();
  for (std::size_t k = 0; k < f.standing.size(); ++k) {
    const kvo1make::StreetNamePlate& t = f.standing[k];
    // Standing plates keep their kind in lead, whereas for gantries lead switches the reverse
    // plate on and mod holds the kind.
    const auto kind = static_cast<std::int8_t>(t.lead);
    if (t.state == 13 || kind <= 0) continue;
    if (!segmentOk("plate", k, static_cast<std::uint16_t>(t.segment))) continue;
    // Away from a crossing scene no plate is filtered and the nearer end is not looked up.
    if (crossing && plateFilteredOut(endClass(t), t.flags)) continue;
    names.m3GetSname(t.nt[0], n1);
    names.m3GetSname(t.nt[1], n2);
    short cls = 0;
    const std::uint8_t* fl = t.flags;
    addPlateNode(group.get(),
             KVOmakeTS(kind, t.x, t.y, t.a, fl[0], fl[1], fl[2], fl[3], fl[4], fl[5], fl[6], t.nom,
                       n1, n2, &cls),
             lodPlates, p.distLight1);
  }
  return group.release();
}
