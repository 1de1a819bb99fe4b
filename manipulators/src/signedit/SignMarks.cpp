// Signs and their marks in the edited scene: placement clicks, markers, the
// oblique view, automatic signs from the crossing records, sign and plate
// marks and the segment highlight.
#include <manipulators/SignMarks.h>

#include <manipulators/SignLamps.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osgGA/CameraManipulator>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignNames.h>
#include <manipulators/VornKeySwitchMatrixManipulator.h>
#include <scene/CrossingFile.h>
#include <scene/CrossingRecord.h>

namespace signedit {

using planedit::kDeleted;
using planedit::PlanTables;
using planedit::SignEntry;

namespace {

constexpr double kPi = 3.141592653589793;
// The plates' angles were always turned with this value of pi.
constexpr double kPlatePi = 3.1415927;
constexpr double kViewTilt = 1.2566370614359172;  // 72 degrees
// Goes into the kind field r of the rows made here; ZNputAllZnMarks gives rows of this kind marker
// type 3.
constexpr std::uint8_t kAutoSignKind = 254;

const char* const kPostModel = "_kvo_data/zn_stolb.ive";
const char* const kPairFront = "_kvo_data/zn_5_191.ive";
const char* const kPairBack = "_kvo_data/zn_5_192.ive";
const char* const kMarkerTexture = "_kvo_texu/znakmarker.bmp";

double rad(double degrees) { return degrees * kPi / 180.0; }

// Segments count from 1 to l_st. The second bound covers a table shorter than its count, taking
// x1st as the measure for the other coordinate columns.
bool validSegment(const PlanTables& t, int seg) {
  return seg >= 1 && seg <= t.l_st && seg < static_cast<int>(t.x1st.size());
}

// The last row index a walk may visit, never past the table.
int lastRow(int last, std::size_t size) { return std::min(last, static_cast<int>(size) - 1); }

void textureMarker(osg::Geode* geode) {
  osg::ref_ptr<osg::Image> image = kvo::readImageFile(kvo::nativePath(kMarkerTexture));
  if (!image) return;  // an untextured marker still shows the place
  osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D(image.get());
  tex->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
  tex->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  geode->getOrCreateStateSet()->setTextureAttributeAndModes(0, tex.get(), osg::StateAttribute::ON);
}

// The third sign's catalogue entry by its kind 1..7.
struct GroupIndex {
  int group, index;
};
// Read with kind - 1: kind 1 gives group 4, index 4, and kind 7 gives group 2, index 3. The caller
// checks the range first.
constexpr GroupIndex kThirdSigns[7] = {{4, 4}, {4, 5}, {4, 6}, {2, 4}, {2, 5}, {2, 6}, {2, 3}};

osg::ref_ptr<osg::MatrixTransform> placed(osg::Node* model, const osg::Matrixd& m) {
  osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(m);
  at->addChild(model);
  return at;
}

// Gives null after telling the user which path failed, so callers test the result before they use
// it.
osg::ref_ptr<osg::Node> loadModel(const std::string& path) {
  osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath(path));
  if (!model) TukSysClass::tukBox(1, 0, 1, (" " + path).c_str());
  return model;
}

// A plate mark: turned by the plate's angle, at its place.
void putPlateMark(osg::Group* root, const planedit::PlateEntry& e, int type, double halfX, double halfY) {
  osg::ref_ptr<osg::MatrixTransform> mark = new osg::MatrixTransform(
      osg::Matrixd::rotate(e.a * kPlatePi / 180.0, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(e.x, e.y, 0));
  // ZNrefreshMarks finds the plate marks by this name; a mark named otherwise would survive the
  // refresh and be doubled.
  mark->setName("<~");
  mark->addChild(znMakeMarkGeode(type, halfX, halfY).get());
  root->addChild(mark.get());
}

}  // namespace

void setZnakMarker1(SignMarkContext& c, double x, double y) {
  if (!c.modelsChild) return;
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  // The cylinder is centred on its point, so a height of 10 reaches from 5 below the plan to 5
  // above it.
  geode->addDrawable(new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(x, y, 0), 0.1f, 10.0f)));
  textureMarker(geode.get());
  c.modelsChild->addChild(geode.get());
}

// The marker is built along the x axis around the origin, then turned and moved to the middle of
// the line. From (0, 0) to (6, 8) the length is 10, the poles stand at +5 and -5, and the whole
// sits at (3, 4). The poles are 20 high around height 0, so they end at 10, where the bar joins
// them.
void setZnakMarker2(SignMarkContext& c, double x1, double y1, double x2, double y2) {
  if (!c.modelsChild) return;
  const double len = std::hypot(x2 - x1, y2 - y1);
  osg::ref_ptr<osg::PositionAttitudeTransform> at = new osg::PositionAttitudeTransform;
  at->setPosition(osg::Vec3d((x1 + x2) / 2, (y1 + y2) / 2, 0));
  at->setAttitude(osg::Quat(std::atan2(y2 - y1, x2 - x1), osg::Vec3d(0, 0, 1)));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  const float h = static_cast<float>(len / 2);
  geode->addDrawable(new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(h, 0, 0), 0.1f, 20.0f)));
  geode->addDrawable(new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(-h, 0, 0), 0.1f, 20.0f)));
  geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 10), static_cast<float>(len), 0.1f, 0.1f)));
  textureMarker(geode.get());
  at->addChild(geode.get());
  c.modelsChild->addChild(at.get());
}

// A camera matrix that looks across the line at a right angle, from beside its middle. For a line
// from (0, 0) to (10, 0), distance 50 and height 20 the eye is at (5, -50, 20), looking towards +y
// and 18 degrees below the horizon; flag puts it on the other side, at (5, 50, 20).
osg::Matrixd znEditViewMatrix(bool flag, float distance, float height, double x1, double y1, double x2,
                              double y2) {
  double angle = std::atan2(y2 - y1, x2 - x1);
  if (flag) angle += kPi;
  const osg::Matrixd turn = osg::Matrixd::rotate(angle, osg::Vec3d(0, 0, 1));
  // The offset is turned along with the line, so the distance is measured square to the line and
  // not along the world's y axis.
  const osg::Vec3d offset = osg::Vec3d(0, -distance, 0) * turn;
  return osg::Matrixd::rotate(kViewTilt, osg::Vec3d(1, 0, 0)) * turn *
         osg::Matrixd::translate((x1 + x2) / 2, (y1 + y2) / 2, height) * osg::Matrixd::translate(offset);
}

// False when view0 is null, is no key-switch manipulator or has no current manipulator; the view
// then stays as it was.
bool setEditView(bool flag, float distance, float height, double x1, double y1, double x2, double y2,
                 osgGA::CameraManipulator* view0) {
  auto* keys = dynamic_cast<VornKeySwitchMatrixManipulator*>(view0);
  if (!keys) return false;
  osgGA::CameraManipulator* current = keys->getCurrentMatrixManipulator();
  if (!current) return false;
  current->setByMatrix(znEditViewMatrix(flag, distance, height, x1, y1, x2, y2));
  return true;
}

// A placement normally takes two clicks: the first sets the anchor and shows the rubber band, the
// second places. Kind 2 puts a two-pole marker between them. Kind 1 keeps the anchor as the sign's
// position and the second click as its direction point, then asks for the sign.
void setZnak(SignMarkContext& c, double x, double y, osgGA::CameraManipulator* view0) {
  SignEditorState& s = c.s;
  if (!(s.znSignKind == 2 || (s.znSignKind == 1 && s.znMode == SignMode::SignPlace))) return;
  if (!c.anchorX || !c.anchorY || !c.rubberBand) return;
  double& ax = *c.anchorX;
  double& ay = *c.anchorY;
  bool& band = *c.rubberBand;
  // Free placement needs one click: the anchor is set to the click itself and the band counts as
  // begun, so the code below places at once. Position and direction point are then the same.
  if (s.znFreePlacement == 1) {
    ax = x;
    ay = y;
    band = true;
  }
  if (!band) {
    ax = x;
    ay = y;
    band = true;
    if (c.hud) c.hud->setRubberBand(true);
    return;
  }
  if (s.znSignKind == 2) {
    setZnakMarker2(c, x, y, ax, ay);
    if (c.placedMarkCount) ++*c.placedMarkCount;
  } else {
    s.znSignPlaced = 1;
    s.znSignX = ax;
    s.znSignY = ay;
    s.znSignDirX = x;
    s.znSignDirY = y;
    setZnakMarker1(c, ax, ay);
    if (c.placedMarkCount) ++*c.placedMarkCount;
    s.znLastMode = SignMode::SignPlace;
    s.znMode = SignMode::SignChoice;
  }
  // The answer is ignored: the placement holds even where the view cannot be moved.
  setEditView(false, 50, 20, x, y, ax, ay, view0);
  if (c.hud) c.hud->setRubberBand(false);
  // The next click has to be a first click again; left true, it would place from the old anchor.
  band = false;
}

// Makes one sign from the position, angle, segment and catalogue choice held in the editor state.
// The checks and model loads that can refuse it come before the scene and the table are touched,
// so false leaves both unchanged.
bool ZNputOneAutoZnak(SignMarkContext& c) {
  SignEditorState& s = c.s;
  PlanTables& t = c.t;
  // Refused before any node is made: a sign in the scene without its row
  // would never be saved nor deleted.
  if (t.l_znak1 + 1 >= kZn1Rows || t.l_znak1 + 1 >= static_cast<int>(t.znak1.size())) {
    TukSysClass::tukBox(20, 0, 1, "");
    return false;
  }
  if (!validSegment(t, s.znSignSegment)) {
    TukSysClass::tukBox(55, 0, 1, ("ZNputOneAutoZnak: wrong street " + std::to_string(s.znSignSegment)).c_str());
    return false;
  }
  // Every model first: a missing one refuses the sign, the editor goes on
  // with its unsaved tables.
  osg::ref_ptr<osg::Node> post = loadModel(kPostModel);
  if (!post) return false;
  // This one catalogue entry consists of two models, front and back, with fixed paths.
  const bool pair = s.znCurSignGroup == 5 && s.znCurSignIndex == 1;
  osg::ref_ptr<osg::Node> front, back;
  if (pair) {
    if (!(front = loadModel(kPairFront)) || !(back = loadModel(kPairBack))) return false;
  } else {
    // Outside groups 1 to 8 the catalogue is not asked and the name already in the state is used.
    if (s.znCurSignGroup >= 1 && s.znCurSignGroup <= 8) {
      const CatalogueEntry* e = znCatalogueEntry(s.znCurSignGroup, s.znCurSignIndex);
      s.znCurSignName = e ? e->name : "";
    }
    if (!(front = loadModel("_kvo_data/" + s.znCurSignName + ".ive"))) return false;
  }

  const int number = findMaxNom(t, "ZNA");
  // No number, no sign: the node name and the row both depend on it.
  if (number < 0) return false;
  s.znLastAutoNumber = static_cast<short>(number);
  // Sixteen bytes hold the five letters and signs, up to ten digits and the end mark. Number 42
  // becomes v~ZNA00042.
  char name[16];
  std::snprintf(name, sizeof name, "v~ZNA%05d", number);
  s.znLastAutoName = name;

  osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
  root->setName(name);
  root->addChild(placed(post.get(), osg::Matrixd::translate(s.znSignX, s.znSignY, s.znPostBaseZ)).get());
  const osg::Matrixd at = osg::Matrixd::translate(s.znSignX, s.znSignY, s.znSignZ);
  // Turned first and moved second, so the sign turns on its own axis. The other order would swing
  // it around the world's origin.
  root->addChild(placed(front.get(), osg::Matrixd::rotate(rad(s.znSignAngle), osg::Vec3d(0, 0, 1)) * at).get());
  if (back)
    root->addChild(
        placed(back.get(), osg::Matrixd::rotate(rad(s.znSignAngle + 180.0), osg::Vec3d(0, 0, 1)) * at).get());
  if (c.modelsChild) c.modelsChild->addChild(root.get());

  const int seg = s.znSignSegment;
  // The row records which end of its segment is closer: 10 from the start and 30 from the end
  // gives b = 1, and equal distances give 1 too.
  const double d1 = std::hypot(s.znSignX - t.x1st[seg], s.znSignY - t.y1st[seg]);
  const double d2 = std::hypot(s.znSignX - t.x2st[seg], s.znSignY - t.y2st[seg]);
  SignEntry row;
  row.x = static_cast<float>(s.znSignX);
  row.y = static_cast<float>(s.znSignY);
  row.z = static_cast<float>(s.znPostBaseZ);
  row.a = static_cast<float>(s.znSignAngle);
  row.s = seg;
  row.k = 1;
  row.g1 = static_cast<std::uint8_t>(s.znCurSignGroup);
  row.n1 = static_cast<std::uint8_t>(s.znCurSignIndex);
  row.b = d1 <= d2 ? 1 : 2;
  row.r = kAutoSignKind;
  row.nom = static_cast<std::int16_t>(number);
  // l_znak1 is the index of the last row in use, not a count, so it is raised before the write.
  // The check at the top has made sure that this row exists.
  t.znak1[++t.l_znak1] = row;
  return true;
}

int ZNputAllAutoZnak(SignMarkContext& c) {
  SignEditorState& s = c.s;
  // Both heights are taken before the first sign, since the state is overwritten with ground plus
  // base. With base 0.5, grounds 3 and 2 give 3.5 and 2.5; adding to the state instead would give
  // 5.5 for the second.
  const double basePost = s.znPostBaseZ, baseSign = s.znSignZ;
  std::FILE* f = kvo::openRegularFile(kvo1make::crossingFile());
  if (!f) return 0;
  const std::vector<kvo1make::CrossingRecord> records = kvo1make::readCrossingRecords(f);
  std::fclose(f);

  // One sign from the record's four floats at offset: x, y, ground height,
  // angle (turned by extra degrees).
  const auto one = [&](const kvo1make::CrossingRecord& r, std::size_t at, int group, int index, double extra) {
    s.znSignSegment = r.i32(kvo1make::zebout::kSegment);
    s.znSignX = r.f32(at);
    s.znSignY = r.f32(at + 4);
    const double z = r.f32(at + 8);
    s.znPostBaseZ = z + basePost;
    s.znSignZ = z + baseSign;
    s.znSignAngle = r.f32(at + 12) + extra;
    s.znCurSignGroup = group;
    s.znCurSignIndex = index;
    return ZNputOneAutoZnak(c);
  };
  int built = 0;
  for (const kvo1make::CrossingRecord& r : records) {
    // A record gives up to three signs. A 1 in byte 24 suppresses the first two, and a 1 in byte
    // 25 the third. A refused sign ends the whole run; those made before it stay.
    if (r.u8(24) != 1 && r.u8(kvo1make::zebout::kSigns) != 0) {
      if (!one(r, kvo1make::zebout::kSign1, 5, 1, 0.0)) break;
      ++built;
      if (!one(r, kvo1make::zebout::kSign2, 5, 1, -180.0)) break;
      ++built;
    }
    // Read as a signed byte, so a negative kind fails the test below instead of turning into a
    // large index.
    const int kind = r.s8(kvo1make::zebout::kPriority);
    if (r.u8(25) != 1 && kind > 0 && kind <= 7) {
      const GroupIndex& g = kThirdSigns[kind - 1];
      if (!one(r, kvo1make::zebout::kPriorityPos, g.group, g.index, 0.0)) break;
      ++built;
    }
  }
  if (built > 0) TukSysClass::tukBox(105, 0, 1, (std::to_string(built) + "    ").c_str());
  s.znPostBaseZ = basePost;
  return built;
}

void ZNputAllZnMarks(SignMarkContext& c) {
  if (!c.sceneRootGroup) return;
  const PlanTables& t = c.t;
  for (int i = 0, last = lastRow(t.l_znak1, t.znak1.size()); i <= last; ++i) {
    const SignEntry& e = t.znak1[i];
    // Deleted rows stay in the table under this flag, so each walk over it has to skip them.
    if (e.b == kDeleted) continue;
    int type;
    // The row's kind r chooses the marker type; a row of another kind gets no marker.
    switch (e.r) {
      case 253: type = 5; break;
      case 254: type = 3; break;
      case 255: type = 2; break;
      case 0: type = 6; break;
      default: continue;
    }
    // The shared sign position follows the walk and ends on the last marked row; a caller that
    // still needs its own position must keep it beforehand.
    c.s.znSignX = e.x;
    c.s.znSignY = e.y;
    osg::ref_ptr<osg::MatrixTransform> mark = new osg::MatrixTransform(osg::Matrixd::translate(e.x, e.y, 0));
    mark->setName("^~");
    mark->addChild(ZNcylMarker(type).get());
    c.sceneRootGroup->addChild(mark.get());
  }
  ZNputZpodvMarkers(t, c.sceneRootGroup);
}

void ZNputAllNtsMarks(SignMarkContext& c) {
  if (!c.sceneRootGroup) return;
  const PlanTables& t = c.t;
  for (int i = 0, last = lastRow(t.l_nts, t.nts.size()); i <= last; ++i)
    if (t.nts[i].b != kDeleted) putPlateMark(c.sceneRootGroup, t.nts[i], 3, 1.0, 0.1);
}

// A plate's mark grows with the lanes of its segment: with 2 lanes and a lane width of 3.5 the
// half size across is 2 * 3.5 + 3 = 10.
void ZNputAllPtsMarks(SignMarkContext& c) {
  if (!c.sceneRootGroup) return;
  Kvo1ParmClass defaults;
  Kvo1ParmClass& parm = c.parm ? *c.parm : defaults;
  parm.KVOflagParm();
  const PlanTables& t = c.t;
  for (int i = 0, last = lastRow(t.l_pts, t.pts.size()); i <= last; ++i) {
    const planedit::PlateEntry& e = t.pts[i];
    if (e.b == kDeleted) continue;
    // A plate over a segment off the network gets the mark of no lanes.
    const double lanes = validSegment(t, e.ist) && e.ist < static_cast<int>(t.t1st.size()) ? t.t1st[e.ist] : 0;
    putPlateMark(c.sceneRootGroup, e, 4, lanes * parm.laneWidth() + 3, 0.12);
  }
}

// The three functions called at the end just add marks, so the old ones have to go first. Call
// this after a change to the sign or plate tables to bring the scene in line with them.
void ZNrefreshMarks(SignMarkContext& c) {
  ZNdelAllNodesByName2(c.sceneRootGroup, "^~");
  ZNdelAllNodesByName2(c.sceneRootGroup, "<~");
  // The sign marks bring the wire bars back: the old ones go too, or every
  // refresh would add a set.
  ZNdelAllNodesByName2(c.sceneRootGroup, ">~");
  ZNputAllZnMarks(c);
  ZNputAllNtsMarks(c);
  ZNputAllPtsMarks(c);
}

void ZN_highlight_st(SignMarkContext& c, int segment, int colourKind) {
  const PlanTables& t = c.t;
  // A segment number off the network is ignored without a message.
  if (!c.modelsChild || !validSegment(t, segment)) return;
  c.modelsChild->addChild(
      znMakeLineGeode(colourKind, 6, t.x1st[segment], t.y1st[segment], t.x2st[segment], t.y2st[segment]).get());
}

}  // namespace signedit
