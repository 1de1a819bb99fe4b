// The objects group (".kvo6"): models from numbered model folders, kiosks
// drawn as textured boxes over their model's footprint and poster stands
// drawn whole, batched in the scene grid's billboard cells when it exists.
#include <osg/BlendFunc>
#include <osg/ComputeBoundsVisitor>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo/streams.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/KvoGeometry.h>
#include <scene/SceneGrid.h>
#include <scene/TaggedFile.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "model/ParmLink.h"
#include "things/ThingFiles.h"

using namespace kvo1make;

namespace {

// A kiosk face or poster: its clamped picture, blended and culled, drawn
// after the solid scene; lit only at night.
osg::StateSet* faceStateSet(const char* name, bool night) {
  osg::StateSet* s = new osg::StateSet;
  s->setTextureAttributeAndModes(
      0, scenecache::texture2D(name, osg::Texture::CLAMP_TO_EDGE, osg::Texture::CLAMP_TO_EDGE),
      osg::StateAttribute::ON);
  s->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  // With OVERRIDE a state set further down cannot switch the culling off. Back faces are therefore
  // not drawn, and each side of a poster stand shows only its own picture.
  s->setAttributeAndModes(new osg::CullFace, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  // The transparent bin is sorted back to front, so blended edges mix with what already lies
  // behind them.
  s->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  s->setMode(GL_LIGHTING, night ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  return s;
}

constexpr std::uint8_t kNobDeleted = 13;
// 64u << 20 is 67,108,864 bytes, that is 64 MiB.
constexpr std::size_t kNobFileLimit = 64u << 20;

std::string nobDriveFolder() {
  // Only the first line, as a 50-byte buffer takes it, is read.
  std::string drive = "?:\\";
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFileHead(kvo::nativePath("_p_dat01.txt"), text, 49, &fault)) {
    kvo::LineReader lines(text);
    std::string line;
    // Only the first character counts: a line "e:\data" gives "e:\". A line holding nothing but
    // its newline counts as empty.
    if (lines.next(50, line) && !line.empty() && line[0] != '\n') drive = std::string(1, line[0]) + ":\\";
  } else if (kvo::refused(fault)) {
    // A failed read that kvo::refused does not report stays silent and keeps the default drive.
    TukSysClass::tukBox(5, 0, 1, "_p_dat01.txt");
  }
  return drive;
}

// The drive file matters only below base version 3.0; from 3.0 on the folder is fixed and only C:
// or D: is chosen. The leaf must bring its own closing backslash, because picture names are
// appended to the result directly.
std::string nobDataFolder(const char* leaf) {
  Kvo2ParmClass& p = parm();
  if (p.getBaseVer() < 3.0f) return nobDriveFolder() + leaf;
  return std::string(p.vista() ? "C:\\dat_qvkvo\\" : "D:\\dat_qvkvo\\") + leaf;
}

// Folder 3 gives "kvo_nob03\". Below base version 3.0 the drive is D: whatever nobDriveFolder
// would answer, so models and pictures may lie on different drives.
std::string nobModelFolder(int folder) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", folder);
  Kvo2ParmClass& p = parm();
  if (p.getBaseVer() < 3.0f) return std::string("D:\\kvo_ive\\kvo_nob") + number + "\\";
  return std::string(p.vista() ? "C:" : "D:") + "\\dat_qvkvo\\kvo_ive\\kvo_nob" + number + "\\";
}

// The rest of an open file, up to a bound no object file comes near.
std::string readNobFile(std::FILE* file) {
  std::string bytes;
  kvo::readRest(file, bytes, kNobFileLimit);
  return bytes;
}

// The four top corners of a model's bounding box under matrix m: P1 (xmin,
// ymin), P2 (xmax, ymin), P3 (xmin, ymax), P4 (xmax, ymax), and their height.
void nobModelCorners(osg::Node* model, const osg::Matrixd& m, double p[8], double& top) {
  // The visitor measures the model in its own coordinates, and the matrix is applied to the
  // corners afterwards. The box is thus fitted before turning, and a turned kiosk keeps its tight
  // footprint instead of a larger axis-aligned one.
  osg::ComputeBoundsVisitor bounds;
  model->accept(bounds);
  const osg::BoundingBox& b = bounds.getBoundingBox();
  const osg::Vec3d c[4] = {osg::Vec3d(b.xMin(), b.yMin(), b.zMax()) * m,
                           osg::Vec3d(b.xMax(), b.yMin(), b.zMax()) * m,
                           osg::Vec3d(b.xMin(), b.yMax(), b.zMax()) * m,
                           osg::Vec3d(b.xMax(), b.yMax(), b.zMax()) * m};
  for (int i = 0; i < 4; ++i) {
    p[2 * i] = c[i].x();
    p[2 * i + 1] = c[i].y();
  }
  // One corner is enough for the height: all four share zMax, and the placement matrix turns only
  // about the vertical, scales evenly and moves.
  top = c[0].z();
}

osg::Geometry* afsQuad(const osg::Vec3Array* v, osg::Vec4ub colour, bool textured) {
  osg::Geometry* g = new osg::Geometry;
  // The geometry takes its own reference to the array, so the caller may drop its ref_ptr after
  // this call. The cast is needed because setVertexArray takes a non-const array.
  g->setVertexArray(const_cast<osg::Vec3Array*>(v));
  osg::Vec4ubArray* c = new osg::Vec4ubArray;
  c->push_back(colour);
  // Normalizing makes the bytes 0 to 255 read as 0 to 1; without it a grey of 50 would count as
  // 50.0 and saturate to white.
  c->setNormalize(true);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  if (textured) {
    osg::Vec2Array* t = new osg::Vec2Array;
    // The coordinates assume corners in the order bottom left, bottom right, top right, top left
    // as seen from the front. A caller passing another order would turn or mirror the picture.
    t->push_back(osg::Vec2(0, 0));
    t->push_back(osg::Vec2(1, 0));
    t->push_back(osg::Vec2(1, 1));
    t->push_back(osg::Vec2(0, 1));
    g->setTexCoordArray(0, t, osg::Array::BIND_PER_VERTEX);
  }
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  return g;
}

// Corners of the poster stand's frame parts 1..13 in the stand's own frame
// (x, y, z); the plinth lies on the ground height z0.
bool afsPartCorners(int part, double z0, double out[4][3]) {
  const double zl = z0 + 0.005, zh = z0 + 0.18, zt = 2.425;
  // The third number is a flag, not a height: 0 puts the corner on the lower edge zl, 1 on the
  // upper edge zh. Rows 1 to 4 are the sloping sides, narrowing from 2.5 by 0.4 to 2.4 by 0.3, and
  // row 5 is the top.
  static const double plinth[5][4][3] = {
      {{-1.25, -0.2, 0}, {1.25, -0.2, 0}, {1.2, -0.15, 1}, {-1.2, -0.15, 1}},
      {{1.25, -0.2, 0}, {1.25, 0.2, 0}, {1.2, 0.15, 1}, {1.2, -0.15, 1}},
      {{1.25, 0.2, 0}, {-1.25, 0.2, 0}, {-1.2, 0.15, 1}, {1.2, 0.15, 1}},
      {{-1.25, 0.2, 0}, {-1.25, -0.2, 0}, {-1.2, -0.15, 1}, {-1.2, 0.15, 1}},
      {{-1.2, -0.15, 1}, {1.2, -0.15, 1}, {1.2, 0.15, 1}, {-1.2, 0.15, 1}}};
  // Each row is the bottom edge of one post face as x, y of its start and end. The first four rows
  // go round the post at x = -1.03, the last four round the one at x = 1.03, so that the corners
  // run counterclockwise seen from outside.
  static const double posts[8][4] = {
      {-1.05, -0.02, -1.01, -0.02}, {-1.01, -0.02, -1.01, 0.02}, {-1.01, 0.02, -1.05, 0.02},
      {-1.05, 0.02, -1.05, -0.02},  {1.01, -0.02, 1.05, -0.02},  {1.05, -0.02, 1.05, 0.02},
      {1.05, 0.02, 1.01, 0.02},     {1.01, 0.02, 1.01, -0.02}};
  if (part >= 1 && part <= 5) {
    for (int i = 0; i < 4; ++i) {
      out[i][0] = plinth[part - 1][i][0];
      out[i][1] = plinth[part - 1][i][1];
      out[i][2] = plinth[part - 1][i][2] > 0 ? zh : zl;
    }
    return true;
  }
  if (part >= 6 && part <= 13) {
    // Part 6 is row 0, so part 10 takes row 4, the face of the second post at y = -0.02. The edge
    // is drawn up from the plinth's top to zt.
    const double* q = posts[part - 6];
    const double c[4][3] = {{q[0], q[1], zh}, {q[2], q[3], zh}, {q[2], q[3], zt}, {q[0], q[1], zt}};
    std::copy(&c[0][0], &c[0][0] + 12, &out[0][0]);
    return true;
  }
  // For a part outside 1 to 13 the corners are left unwritten, so the caller must test the answer
  // before using them.
  return false;
}

// Only x and y go through KVOpolarPoint with the stand's position and heading; z passes unchanged.
// The array is returned without a reference, so the caller must take it into a ref_ptr.
osg::Vec3Array* afsTurned(const double c[4][3], double x, double y, double heading) {
  osg::Vec3Array* v = new osg::Vec3Array;
  for (int i = 0; i < 4; ++i) {
    float px, py;
    KVOpolarPoint(false, static_cast<float>(c[i][0]), static_cast<float>(c[i][1]),
                  static_cast<float>(x), static_cast<float>(y), static_cast<float>(heading), &px,
                  &py);
    v->push_back(osg::Vec3(px, py, static_cast<float>(c[i][2])));
  }
  return v;
}

}  // namespace

// Succeeds only when exactly one file matches the index. On failure the user has already seen a
// message and stem is left as it was, so the caller just skips the object.
bool Kvo1MakeClass::KVOfindNobFile(int index, const std::string& folder, std::string& stem) {
  namespace fs = std::filesystem;
  const auto refuse = [](const std::string& text) {
    TukSysClass::tukBox(55, 0, 1, text.c_str());
    return false;
  };
  std::error_code ec;
  // The error_code form reports a missing or unreadable folder through ec instead of throwing.
  fs::directory_iterator it(kvo::nativePath(folder), ec);
  if (ec) return refuse("KVOMAKE03: v_opdir=<" + folder + ">");
  // Every entry counts, whatever order the listing gives them in.
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_directory(ec)) continue;
    names.push_back(it->path().filename().string());
  }
  // Sorting makes the file named in the message for a double index the same on every run.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> found = nobMatches(index, names);
  // Extensions are not compared, so "00012.ive" beside "00012.txt" is already a double index for
  // 12 and refuses the model.
  if (found.size() > 1) return refuse("KVOMAKE03: multiple index for <" + folder + found[1] + ">");
  if (found.empty()) {
    char text[400];
    std::snprintf(text, sizeof text, "KVOMAKE03: NOB-file not found for ind=%d in <%s>", index,
                  folder.c_str());
    return refuse(text);
  }
  // Only the last extension is cut: "00012_a.b.ive" gives "00012_a.b". The caller appends ".ive"
  // itself, whatever extension the matched file had.
  const std::size_t dot = found[0].rfind('.');
  stem = dot == std::string::npos ? found[0] : found[0].substr(0, dot);
  return true;
}

// Kind 0 is the sides, 1 the front and 2 the back; another kind falls back to the sides. Kind 1 of
// model 12 reads "6f000012.dnz". KVOmakeGr012 must have set kioskFolder first.
osg::StateSet* Kvo1MakeClass::KVOkioStateSet(int kind, int model) const {
  static const char faces[3] = {'s', 'f', 'b'};
  char name[320];
  std::snprintf(name, sizeof name, "%s6%c%06d.dnz", kioskFolder.c_str(),
                faces[kind >= 0 && kind <= 2 ? kind : 0], model);
  return faceStateSet(name, env_->nightScene);
}

// Model 12 reads "70000012.dnz" from posterFolder, which KVOmakeGr012 sets before it builds any
// stand.
osg::StateSet* Kvo1MakeClass::KVOafsStateSet(int model) const {
  char name[320];
  std::snprintf(name, sizeof name, "%s7%07d.dnz", posterFolder.c_str(), model);
  return faceStateSet(name, env_->nightScene);
}

// The corners come in the order of nobModelCorners, which is not a ring: the walk round the
// footprint is 1, 2, 4, 3. A null result means that the grid has taken the kiosk, not that it
// failed.
osg::Node* Kvo1MakeClass::KVOmakeKiosk(int model, double zBase, double zTop, double x1, double y1,
                                       double x2, double y2, double x3, double y3, double x4,
                                       double y4) {
  const osg::Vec4ub wall(255, 255, 255, 255), roof(30, 30, 30, 255);
  if (SceneGrid* grid = getSceneGrid()) {
    // The grid counts models from 0, the records from 1. Its face numbers also differ from those
    // of KVOkioStateSet: here 0 is the front, 1 the sides and 2 the back.
    grid->createKioSide(model - 1, 0, x1, y1, x2, y2, zBase, zTop, wall);
    grid->createKioSide(model - 1, 1, x2, y2, x4, y4, zBase, zTop, wall);
    grid->createKioSide(model - 1, 1, x3, y3, x1, y1, zBase, zTop, wall);
    grid->createKioSide(model - 1, 2, x4, y4, x3, y3, zBase, zTop, wall);
    // Corner 4 goes before corner 3; in plain number order the roof's outline would cross itself.
    grid->createKioRoof(zTop, x1, y1, x2, y2, x4, y4, x3, y3, roof);
    return nullptr;
  }
  // The transform stays at identity because the corners already carry the object's placement.
  osg::MatrixTransform* t = new osg::MatrixTransform;
  osg::Geode* side = new osg::Geode;
  side->setStateSet(KVOkioStateSet(0, model));
  side->addDrawable(makeBldWallQuad(x2, y2, x4, y4, zBase, zTop, wall));
  side->addDrawable(makeBldWallQuad(x3, y3, x1, y1, zBase, zTop, wall));
  osg::Geode* front = new osg::Geode;
  front->setStateSet(KVOkioStateSet(1, model));
  front->addDrawable(makeBldWallQuad(x1, y1, x2, y2, zBase, zTop, wall));
  osg::Geode* back = new osg::Geode;
  back->setStateSet(KVOkioStateSet(2, model));
  back->addDrawable(makeBldWallQuad(x4, y4, x3, y3, zBase, zTop, wall));
  osg::Geode* top = new osg::Geode;
  top->setStateSet(makeUnlitStateSet());
  top->addDrawable(KVOroofQuad(zTop, x1, y1, x2, y2, x4, y4, x3, y3, roof));
  t->addChild(side);
  t->addChild(front);
  t->addChild(back);
  t->addChild(top);
  return t;
}

// Null means either an unknown part or a quad handed to the grid; KVOmakeAfisha adds nothing in
// both cases. The plinth stands on hdr_f3 as its ground height.
osg::Geometry* Kvo1MakeClass::KVOafsPart(int part, double x, double y, double heading,
                                         osg::Vec4ub colour) {
  double c[4][3];
  if (!afsPartCorners(part, hdr_f3, c)) return nullptr;
  osg::ref_ptr<osg::Vec3Array> v = afsTurned(c, x, y, heading);
  if (SceneGrid* grid = getSceneGrid()) {
    grid->createAfsAll(v.get(), colour);
    return nullptr;
  }
  return afsQuad(v.get(), colour, false);
}

osg::Geometry* Kvo1MakeClass::KVOafsImage(int model, int face, double x, double y, double heading,
                                          osg::Vec4ub colour) {
  // Face 1 looks towards negative y, and any other value gives the opposite side. The sign s swaps
  // left and right for that side, so its corners still run counterclockwise and its picture is not
  // mirrored. The picture spans 2.02 between the inner faces of the posts and lies 0.01 behind
  // their outer faces.
  const double s = face == 1 ? 1 : -1, w = face == 1 ? -0.01 : 0.01;
  const double c[4][3] = {{-1.01 * s, w, 0.614},
                          {1.01 * s, w, 0.614},
                          {1.01 * s, w, 2.353},
                          {-1.01 * s, w, 2.353}};
  osg::ref_ptr<osg::Vec3Array> v = afsTurned(c, x, y, heading);
  if (SceneGrid* grid = getSceneGrid()) {
    grid->createAfsImg(model - 1, v.get(), colour);
    return nullptr;
  }
  return afsQuad(v.get(), colour, true);
}

osg::Node* Kvo1MakeClass::KVOmakeAfisha(int model, double x, double y, double heading) {
  // The frame is unlit, so fixed greys stand in for shading. By day the plinth's parts 1 to 5 get
  // 50, 70, 50, 70 and 90, by night 30, 50, 30, 50 and 70. The posts alternate 20 and 40 at any
  // hour.
  const int g = env_->nightScene ? 10 : 30;
  const bool grid = getSceneGrid() != nullptr;
  // Held by ref_ptr so that both geodes are freed when the grid takes the stand and they stay
  // unused.
  osg::ref_ptr<osg::Geode> frame = new osg::Geode, picture = new osg::Geode;
  for (int part = 1; part <= 13; ++part) {
    int grey;
    if (part <= 5)
      grey = g + (part == 5 ? 60 : part % 2 == 1 ? 20 : 40);
    else
      grey = part % 2 == 0 ? 20 : 40;
    const auto level = static_cast<unsigned char>(grey);
    if (osg::Geometry* q = KVOafsPart(part, x, y, heading, osg::Vec4ub(level, level, level, 255)))
      frame->addDrawable(q);
  }
  for (int face = 1; face <= 2; ++face)
    if (osg::Geometry* q = KVOafsImage(model, face, x, y, heading, osg::Vec4ub(255, 255, 255, 255)))
      picture->addDrawable(q);
  // With a grid the calls above have already placed every quad in it, so this return must come
  // after both loops.
  if (grid) return nullptr;
  frame->setStateSet(makeUnlitStateSet());
  picture->setStateSet(KVOafsStateSet(model));
  osg::MatrixTransform* t = new osg::MatrixTransform;
  t->addChild(frame.get());
  t->addChild(picture.get());
  return t;
}

// Answers a group in every case, possibly an empty one. done ends up false when the group is
// switched off, the file is refused or it holds no records; it stays true even if every record is
// then skipped. The group is released without a reference, so the caller must take it.
osg::Node* Kvo1MakeClass::KVOmakeGr012(bool* done, std::FILE* file) {
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  *done = true;
  if (!objectGroupFlag) {
    *done = false;
    return group.release();
  }
  // Both folders must be set before the loop, since the state sets of kiosks and posters build
  // their picture names from them.
  kioskFolder = nobDataFolder("kvo_dat06\\");
  posterFolder = nobDataFolder("kvo_dat07\\");

  // A file cut short is refused as one of no scene: its message (96), and
  // the group is dropped with nothing placed, not even in the grid's cells.
  const ParsedRecords<ObjectRecord> f = parseObjects(readNobFile(file));
  switch (f.refusal) {
    case RecordRefusal::None: break;
    case RecordRefusal::OtherKind: TukSysClass::fatal(112, "Scene000.kvo6"); break;
    default:
      TukSysClass::tukBox(objectRefusalBox(f.refusal), 0, 1, "Scene000.kvo6");
      *done = false;
      return group.release();
  }
  if (f.records.empty()) {
    *done = false;
    return group.release();
  }

  SceneGrid* grid = getSceneGrid();
  // Opens the grid's round of kiosks and posters, which finishInitAfsKio closes after the loop.
  // Skipped records use continue rather than return, so the round is still closed.
  if (grid) grid->initAfsKio();
  // Objects of one model share it: each file is loaded once per build.
  std::map<std::string, osg::ref_ptr<osg::Node>> models;

  for (std::size_t i = 0; i < f.records.size(); ++i) {
    const ObjectRecord& r = f.records[i];
    // Tested before usableObject, so a deleted record with bad values raises no message.
    if (r.state == kNobDeleted) continue;
    // An object that cannot be placed, or whose model cannot be found, is
    // left out with its message; the others are built.
    if (!usableObject(r)) {
      // The number shown is the record's place in the file, counted from 0 with deleted records
      // included, not its object number.
      TukSysClass::tukBox(7, 0, 1, ("Scene000.kvo6 (object " + std::to_string(i) + ")").c_str());
      continue;
    }
    const std::string folder = nobModelFolder(r.folder);
    std::string stem;
    if (!KVOfindNobFile(r.model, folder, stem)) continue;
    const std::string path = folder + stem + ".ive";
    // A reference into the map: a new path starts as null and the load below fills the entry
    // itself, so the next object with this path finds it.
    osg::ref_ptr<osg::Node>& model = models[path];
    if (!model) {
      model = kvo::readNodeFile(kvo::nativePath(path));
      if (!model) TukSysClass::fatal(1, path.c_str());
    }
    char name[64];
    // Object 7 of folder 3 and model 12 is named "v~NOB00007-3_12".
    std::snprintf(name, sizeof name, "v~NOB%05d-%d_%d", r.object, r.folder, r.model);
    // OSG multiplies row vectors, so the leftmost matrix acts first: turn by the heading in
    // degrees, scale, then move. With the move first, the object's position would be turned and
    // scaled too.
    const osg::Matrixd placement =
        osg::Matrixd::rotate(osg::DegreesToRadians(static_cast<double>(r.heading)),
                             osg::Vec3d(0, 0, 1)) *
        osg::Matrixd::scale(r.scale, r.scale, r.scale) * osg::Matrixd::translate(r.x, r.y, r.z);

    osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
    t->setName(name);
    // For folders 1 and 2 the transform keeps its identity matrix, because their quads are built
    // in scene coordinates; setting the placement as well would apply it twice. A poster stand
    // takes only position and heading from its record, and its loaded model is not drawn.
    if (r.folder == 2) {
      if (osg::Node* n = KVOmakeAfisha(r.model, r.x, r.y, r.heading)) t->addChild(n);
    } else if (r.folder == 1) {
      // The kiosk's model only lends its measurements: its footprint and top become a box standing
      // on height 0.
      double p[8], top;
      nobModelCorners(model.get(), placement, p, top);
      if (osg::Node* n = KVOmakeKiosk(r.model, 0, top, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]))
        t->addChild(n);
    } else {
      t->setMatrix(placement);
      // A positive range hides the model beyond that distance; zero or less draws it at any
      // distance.
      if (r.range > 0) {
        osg::LOD* lod = new osg::LOD;
        lod->addChild(model.get(), 0.0f, r.range);
        t->addChild(lod);
      } else {
        t->addChild(model.get());
      }
    }
    // The named transform is added even when the grid took the geometry; it then has no children.
    group->addChild(t.get());
  }
  if (grid) grid->finishInitAfsKio();
  return group.release();
}
