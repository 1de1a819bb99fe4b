/*
 * Scatters kiosk and poster models at random along street edges, shows them as coloured footprints
 * and enters them in the plan's object table. prepKioAfs has to run first: it lists two model
 * folders, measures the models and sizes the buffers in KioskState. ZNautoKioAfs then seeds the
 * generator and either previews one lane or walks the segments; there ZNkioAfsLane fills a plan
 * for one side of a segment end and ZNputKioAfs turns that plan into objects. KioskState carries
 * plan, counts and angle between these calls, and each new lane overwrites them. Separately,
 * znNobParamsFile rewrites three values of kwb08par.out.
 */
#include <manipulators/SignKiosks.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <osg/Matrixd>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignGeodes.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/VornSizeVisitor.h>

namespace signedit {

namespace {

constexpr int kKioLastObjectIndex = 1499;  // an object table this full takes no more
// Upper bound handed to readFile for the two parameter files, _kioafs.out and kwb08par.out.
constexpr std::size_t kKioTextLimit = 64 * 1024;

// Serves ZNkioAfsLane both for points on the lane line and for its unit normal; values are
// narrowed to float only when a position enters the plan.
struct KioPt {
  double x = 0, y = 0;
};

// Folder 1 holds the kiosks and folder 2 the posters, so the names used are _p_nob01.txt and
// _p_nob02.txt.
std::string kioFolderFileName(int folder) {
  char name[32];
  std::snprintf(name, sizeof name, "_p_nob%02d.txt", folder);
  return name;
}

// Compares in lower case, so A.IVE counts as well as a.ive. The cast to unsigned char is needed
// because tolower is undefined for negative char values.
bool kioEndsWithIve(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ive";
}

// The model files of a folder, in listing order: entries that are folders
// or whose names begin with '.' are passed over.
std::vector<std::string> kioModelFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& name : kvo::listDirectory(dir, "*")) {
    if (name.empty() || name[0] == '.' || kvo::isDirectory(dir + "/" + name)) continue;
    out.push_back(name);
  }
  return out;
}

// The first listing: the count of models before the first file that is
// no model (the listing ends there: such a file would not load). -1 when
// the folder cannot be listed.
int kioCountModels(const std::string& dir, const char* kind) {
  char text[600];
  if (!kvo::isDirectory(dir)) {
    std::snprintf(text, sizeof text, "prepKioAfs: cannot open %s folder <%s>", kind, dir.c_str());
    TukSysClass::tukBox0(text);
    return -1;
  }
  // Holds the index of the last model, not their number: three models give 2, and an empty folder
  // gives -1 just as an unlisted one does.
  int last = -1;
  for (const std::string& name : kioModelFiles(dir)) {
    if (!kioEndsWithIve(name)) {
      std::snprintf(text, sizeof text, "prepKioAfs: there is non-IVE file in %s folder!", kind);
      TukSysClass::tukBox0(text);
      break;
    }
    ++last;
  }
  return last;
}

// The drive letter of a folder file; 0 after its message.
char kioFolderDrive(int folder) {
  const std::string name = kioFolderFileName(folder);
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  // One byte is enough, since only the drive letter is used. A refused read gives message 7, the
  // same as an empty file; other failures give message 1.
  if (!kvo::readFileHead(kvo::nativePath(name), text, 1, &fault)) {
    TukSysClass::tukBox(kvo::refused(fault) ? 7 : 1, 0, 1, name.c_str());
    return 0;
  }
  if (text.empty()) {
    TukSysClass::tukBox(7, 0, 1, name.c_str());
    return 0;
  }
  return text[0];
}

// Length (x extent) and width (y extent) of a model file; false after
// message 1 when it does not load.
bool kioMeasureModel(const std::string& path, float& length, float& width) {
  osg::ref_ptr<osg::Node> model = kvo::readNodeFile(path);
  if (!model) {
    TukSysClass::tukBox(1, 0, 1, path.c_str());
    return false;
  }
  // The holder keeps its identity matrix, so the corners come back in the model's own coordinates.
  // A model without geometry measures 0 by 0, which prepKioAfs rejects later.
  osg::ref_ptr<osg::MatrixTransform> holder = new osg::MatrixTransform;
  holder->addChild(model.get());
  osg::Vec3f c1, c2, c3, c4;
  znModelCorners(c1, c2, c3, c4, holder.get());
  length = std::fabs(c2.x() - c1.x());
  width = std::fabs(c3.y() - c2.y());
  return true;
}

// Measures up to count models of dir in listing order (the second listing
// is bounded by the first, so a folder that changed cannot overrun).
bool kioMeasureFolder(const std::string& dir, int count, const char* kind, std::vector<float>& len,
                      std::vector<float>& wid) {
  if (!kvo::isDirectory(dir)) {
    char text[600];
    std::snprintf(text, sizeof text, "prepKioAfs: cannot open-2 %s folder <%s>", kind, dir.c_str());
    TukSysClass::tukBox0(text);
    return false;
  }
  for (const std::string& name : kioModelFiles(dir)) {
    // Stopping at the first name that is no model repeats the rule of kioCountModels, so an index
    // means the same file in both listings. With a count of 1, as for posters, just the first
    // model is loaded.
    if (static_cast<int>(len.size()) >= count || !kioEndsWithIve(name)) break;
    float l = 0, w = 0;
    // One model that fails to load fails the whole folder. Skipping it would shift the later
    // indices away from the listing order, and those indices end up in the object table.
    if (!kioMeasureModel(dir + "/" + name, l, w)) return false;
    len.push_back(l);
    wid.push_back(w);
  }
  return true;
}

// The vectors keep their size because ZNkioAfsLane writes into them by index; the counts tell how
// many entries are valid.
void kioClearPlans(KioskState& k) {
  k.kioCount = k.afsCount = 0;
  for (PlannedObject& p : k.kioPlan) p = PlannedObject{};
  for (PlannedObject& p : k.afsPlan) p = PlannedObject{};
}

// A flat quad of the object's kioFootprint (length along the lane, width
// across it) turned by the lane's angle about its centre.
osg::ref_ptr<osg::MatrixTransform> kioFootprint(double length, double width, double angle, double x, double y,
                                                unsigned char r, unsigned char g, unsigned char b) {
  const double h = length / 2;
  osg::ref_ptr<osg::MatrixTransform> tr = new osg::MatrixTransform;
  // OSG multiplies row vectors, so the leftmost matrix acts first: centre, turn, then move. For
  // length 4 and width 2 the quad from (-2, 0) to (2, 2) becomes (-2, -1) to (2, 1) before the
  // turn. Another order would turn it about its edge or swing it round the plan's origin.
  tr->setMatrix(osg::Matrixd::translate(0, -width / 2, 0) *
                osg::Matrixd::rotate(osg::DegreesToRadians(angle), osg::Vec3d(0, 0, 1)) *
                osg::Matrixd::translate(x, y, 0));
  tr->addChild(znMakeBlendGeode(r, g, b, 255, -h, 0, h, 0, h, width, -h, width, 0.2).get());
  return tr;
}

// Text that does not parse counts as 0. As a minimum, 0 means that none of that kind are placed,
// see the draw in ZNkioAfsLane.
int kioLineValue(const std::string& line) {
  int v = 0;
  return kvo::parseInt(line, INT_MIN, INT_MAX, v) == kvo::NumberParse::Ok ? v : 0;
}

// The sign of the line equation of (x1, y1)-(x2, y2) at P.
double kioSideOf(double x1, double y1, double x2, double y2, double px, double py) {
  // Positive to the left of the direction from the first point to the second: for (0, 0)-(1, 0)
  // the point (0, 1) gives 1 and (0, -1) gives -1. The value also grows with the length of the
  // line, so callers compare only its sign.
  return py * (x2 - x1) + px * (y1 - y2) + (x1 * y2 - y1 * x2);
}

// The format must take two ints and a double in that order. Text beyond 95 characters is cut.
void kioTraceLine(std::string& trace, const char* format, int a, int b, double c) {
  char line[96];
  std::snprintf(line, sizeof line, format, a, b, c);
  trace += line;
}

// Whole-scene placement at the node of segment w's end (1 start, 2 end).
void kioPlaceAtNode(KioskState& k, KioskScene& scene, const KioAfsParams& p, double laneW, double edgeW, int w,
                    int end, std::string& trace) {
  PlanTables& t = scene.t;
  // Nodes are numbered from 1. A number outside the tables leaves this end without objects.
  const int node = end == 1 ? t.c1st[w] : t.c2st[w];
  if (node < 1 || node > t.l_uref || node >= static_cast<int>(t.ubeg.size())) return;
  const double sx = t.x1st[w], sy = t.y1st[w], ex = t.x2st[w], ey = t.y2st[w];
  // W as it runs into the node.
  const double fx = end == 1 ? ex : sx, fy = end == 1 ? ey : sy, jx = end == 1 ? sx : ex, jy = end == 1 ? sy : ey;
  char head[48];
  std::snprintf(head, sizeof head, end == 1 ? "\n%3d) 111111111111\n" : "\n%3d) 222222222222\n", w);
  trace += head;

  // 360 stands for no neighbour on that side. It passes both angle tests below, so such a side
  // keeps the plain setback.
  double smallest[2] = {360.0, 360.0};  // 0: the negative side, 1: the other
  int counts[2] = {0, 0};
  // The node lists name the other segments at an end: W's own width
  // counts all the same.
  double setback = t.t1st[w] * laneW + edgeW;
  for (int i = std::max<int>(t.ubeg[node], 0); i <= t.uend[node] && i < static_cast<int>(t.uzel.size()); ++i) {
    const int j = t.uzel[i];
    if (j < 1 || j > t.l_st) continue;
    // A neighbour belongs to the side on which its midpoint lies; one exactly in line with W goes
    // to the positive side.
    const double mx = (t.x1st[j] + t.x2st[j]) / 2, my = (t.y1st[j] + t.y2st[j]) / 2;
    const int side = kioSideOf(sx, sy, ex, ey, mx, my) < 0 ? 0 : 1;
    const double a = Kvo1MakeClass::KVOangle1(fx, fy, jx, jy, t.x1st[j], t.y1st[j], t.x2st[j], t.y2st[j]);
    kioTraceLine(trace, side == 0 ? "n2=%d _jstep=%d _anguzel=%f\n" : "n2=%d jstep=%d anguzel=%f\n", j,
                 counts[side]++, a);
    smallest[side] = std::min(smallest[side], a);
    setback = std::max(setback, t.t1st[j] * laneW + edgeW);
  }
  // The widest segment at the node decides, plus the longest model: with edge offsets of 7 and
  // 10.5 and a longest model of 4 the setback is 14.5.
  setback += k.maxLen;
  const double h = t.t1st[w] * laneW + edgeW;
  // With y negated inside atan2, (sin a, cos a) is the left normal of the segment. For a segment
  // along +x, a is 0 and the offset (0, h), so sign -1 gives the right edge and 1 the left one.
  const double a = std::atan2(sy - ey, ex - sx);
  const double ox = std::sin(a) * h, oy = std::cos(a) * h;
  const double wmx = (sx + ex) / 2, wmy = (sy + ey) / 2;
  for (const double sign : {-1.0, 1.0}) {
    const double bx = jx + sign * ox, by = jy + sign * oy;
    const double cx = wmx + sign * ox, cy = wmy + sign * oy;
    const int side = kioSideOf(sx, sy, ex, ey, cx, cy) < 0 ? 0 : 1;
    const double f = smallest[side];
    // A neighbour closer than 60 degrees leaves this side empty at this end. From 60 to 90 the
    // start moves out by the cosine: a setback of 10 becomes 15 at 60 degrees and is back to 10 at
    // 90, where the plain setback takes over without a jump.
    if (f < 60.0) continue;
    double start = setback;
    if (f < 90.0) start = setback + setback * std::cos(osg::DegreesToRadians(f));
    // A is the middle of the segment's axis, B the edge at the node and C the edge beside the
    // middle. The lane covers half the segment; the call for the other end plans the other half
    // from its own node.
    if (!ZNkioAfsLane(k, static_cast<float>(wmx), static_cast<float>(wmy), static_cast<float>(bx),
                      static_cast<float>(by), static_cast<float>(cx), static_cast<float>(cy),
                      static_cast<float>(start), p.gapMin, static_cast<float>(p.gapMax),
                      static_cast<std::int16_t>(p.kioMin), static_cast<std::int16_t>(p.kioMax),
                      static_cast<std::int16_t>(p.afsMin), static_cast<std::int16_t>(p.afsMax)))
      continue;
    ZNputKioAfs(k, scene, 0);
    // A full object table clears enabled inside ZNputKioAfs, and the second side must not be
    // planned after that.
    if (!k.enabled) return;
  }
}

}  // namespace

// Below base version 3 the given drive letter is used, so folder 1 on drive E is
// E:\kvo_ive\kvo_nob01 with a closing backslash. From 3 on the drive argument has no effect and
// vista() chooses between C: and D:.
std::string znKioAfsFolder(int folder, char drive) {
  char name[96];
  Kvo2ParmClass parm;
  if (parm.getBaseVer() < 3.0f)
    std::snprintf(name, sizeof name, "%c:\\kvo_ive\\kvo_nob%02d\\", drive, folder);
  else
    std::snprintf(name, sizeof name, "%s\\dat_qvkvo\\kvo_ive\\kvo_nob%02d\\", parm.vista() ? "C:" : "D:", folder);
  return name;
}

// Gives the bottom rectangle in the order min-min, max-min, max-max, min-max, so c1 to c2 spans x
// and c2 to c3 spans y before m's matrix. The children are visited rather than m itself, which
// lets that matrix enter once, in the products at the end.
void znModelCorners(osg::Vec3f& c1, osg::Vec3f& c2, osg::Vec3f& c3, osg::Vec3f& c4, osg::MatrixTransform* m) {
  VornSizeVisitor size;
  osg::BoundingBox box;
  if (m) {
    for (unsigned i = 0; i < m->getNumChildren(); ++i) m->getChild(i)->accept(size);
    box = size.getBoundingBox();
  }
  // With a null m or no geometry the four corners fall together in one point, the origin as moved
  // by m's matrix.
  if (!box.valid()) box.set(0, 0, 0, 0, 0, 0);
  const osg::Matrixd mat = m ? m->getMatrix() : osg::Matrixd::identity();
  c1 = osg::Vec3f(box.xMin(), box.yMin(), box.zMin()) * mat;
  c2 = osg::Vec3f(box.xMax(), box.yMin(), box.zMin()) * mat;
  c3 = osg::Vec3f(box.xMax(), box.yMax(), box.zMin()) * mat;
  c4 = osg::Vec3f(box.xMin(), box.yMax(), box.zMin()) * mat;
}

// Leaves l_kio, l_afs and the measured lengths alone; prepKioAfs resets those itself. While
// allocated is false, ZNkioAfsLane plans nothing.
void znFreeKioAfsBuffers(KioskState& k) {
  k.kioUsed.clear();
  k.kioLen.clear();
  k.kioWid.clear();
  k.afsUsed.clear();
  k.kioPlan.clear();
  k.afsPlan.clear();
  k.kioCount = k.afsCount = 0;
  k.allocated = false;
}

// Returns 0 even when neither folder has a model; allocated then stays false and both last indices
// are -1, which ZNautoKioAfs reports. Returns -1 when a drive letter, a measurement or a size
// check fails, also with both indices at -1.
int prepKioAfs(KioskState& k) {
  znFreeKioAfsBuffers(k);
  k.afsLen = k.afsWid = k.maxLen = 0;
  k.l_kio = k.l_afs = -1;

  const char kioDrive = kioFolderDrive(1);
  if (!kioDrive) return -1;
  const std::string kioDir = kvo::nativePath(znKioAfsFolder(1, kioDrive));
  k.l_kio = kioCountModels(kioDir, "Kio");
  const char afsDrive = kioFolderDrive(2);
  if (!afsDrive) {
    k.l_kio = -1;
    return -1;
  }
  const std::string afsDir = kvo::nativePath(znKioAfsFolder(2, afsDrive));
  k.l_afs = kioCountModels(afsDir, "Afs");
  if (k.l_kio < 0 && k.l_afs < 0) return 0;

  const auto refuse = [&k]() {
    znFreeKioAfsBuffers(k);
    k.l_kio = k.l_afs = -1;
    k.afsLen = k.afsWid = k.maxLen = 0;
    return -1;
  };
  // A folder that lost models since it was counted gives fewer entries.
  if (k.l_kio >= 0 && !kioMeasureFolder(kioDir, k.l_kio + 1, "Kio", k.kioLen, k.kioWid)) return refuse();
  // The cast comes before the subtraction, so an empty vector gives -1 and not a wrapped unsigned
  // value.
  k.l_kio = static_cast<int>(k.kioLen.size()) - 1;
  if (k.l_afs >= 0) {
    std::vector<float> len, wid;
    // Only the first poster model is measured, and its size stands for every poster, while l_afs
    // still covers all of them for the draw.
    if (!kioMeasureFolder(afsDir, 1, "Afs", len, wid)) return refuse();
    if (len.empty()) {
      k.l_afs = -1;
    } else {
      k.afsLen = len[0];
      k.afsWid = wid[0];
    }
  }
  if (k.l_kio < 0 && k.l_afs < 0) return 0;
  // The maximum spans both kinds because a lane keeps one common reserve at its end, and the node
  // setback includes it too.
  for (float l : k.kioLen) k.maxLen = std::max(k.maxLen, l);
  k.maxLen = std::max(k.maxLen, k.afsLen);

  // Kiosks without posters are planned alone; only a poster folder whose
  // model has no size is wrong.
  if (k.l_afs >= 0 && (k.afsLen < 0.1f || k.afsWid < 0.1f)) {
    TukSysClass::tukBox0("prepKioAfs: wrong afs_len or afs_wid");
    return refuse();
  }
  for (int i = 0; i <= k.l_kio; ++i)
    if (k.kioLen[i] < 0.1f || k.kioWid[i] < 0.1f) {
      TukSysClass::tukBox0("prepKioAfs: wrong kiolen or kiowid");
      return refuse();
    }
  // One plan entry per model is enough, as a model is used at most once in a lane. For a kind
  // without models the size is 0.
  k.kioUsed.assign(static_cast<std::size_t>(k.l_kio + 1), 0);
  k.afsUsed.assign(static_cast<std::size_t>(k.l_afs + 1), 0);
  k.kioPlan.assign(static_cast<std::size_t>(k.l_kio + 1), PlannedObject{});
  k.afsPlan.assign(static_cast<std::size_t>(k.l_afs + 1), PlannedObject{});
  k.allocated = true;
  return 0;
}

// Lays objects along the line from B to C, where d marks how far the line is taken; A only tells
// on which side the street lies. False means that A, B and C are nearly in line. A lane without
// room or models returns true with whatever was planned, possibly nothing.
bool ZNkioAfsLane(KioskState& k, float ax, float ay, float bx, float by, float cx, float cy, float start,
                  float gapMin, float gapMax, std::int16_t kioMin, std::int16_t kioMax, std::int16_t afsMin,
                  std::int16_t afsMax) {
  kioClearPlans(k);
  if (!k.allocated || (k.l_kio < 0 && k.l_afs < 0)) return true;
  // Draws from a to b, both included: 2 and 5 give rand15() % 4 + 2. A minimum of 0, or one above
  // the maximum, gives 0 and leaves that kind out.
  const auto draw = [](int a, int b) { return 0 < a && a <= b ? kvo::rand15() % (b - a + 1) + a : 0; };
  const int nk = draw(kioMin, kioMax);
  const int na = draw(afsMin, afsMax);
  std::fill(k.kioUsed.begin(), k.kioUsed.end(), 0);
  std::fill(k.afsUsed.begin(), k.afsUsed.end(), 0);

  // Twice the signed area of the triangle A, B, C, positive when A is left of the direction from B
  // to C.
  const double otkl = static_cast<double>(ay) * (cx - bx) + static_cast<double>(ax) * (by - cy) +
                      (static_cast<double>(bx) * cy - static_cast<double>(by) * cx);
  // This also catches B equal to C, where the value is 0, and so keeps len from becoming a zero
  // divisor below.
  if (std::fabs(otkl) < 0.001) {
    TukSysClass::tukBox0("ERROR in ZNkioAfsLane: otkl < 0.001");
    return false;
  }
  // s is 1 with A on the right of the line and -1 with A on the left. The half turn for the left
  // case makes an object's own +y point away from A on both sides: along +x the angle is 0 with A
  // below and -180 with A above.
  const double s = otkl <= 0 ? 1.0 : -1.0;
  k.angle = -std::atan2(static_cast<double>(by) - cy, static_cast<double>(cx) - bx) * 180.0 / 3.141592653;
  if (s < 0) k.angle -= 180.0;

  const double len = std::hypot(static_cast<double>(cx) - bx, static_cast<double>(cy) - by);
  // The unit normal to the left of B to C; times s it points away from A.
  const KioPt n{(static_cast<double>(by) - cy) / len, (static_cast<double>(cx) - bx) / len};
  const auto point = [&](double d) {
    return KioPt{bx + d / len * (static_cast<double>(cx) - bx), by + d / len * (static_cast<double>(cy) - by)};
  };
  // Draws an unused model of count; -1 when the draws find none.
  const auto pick = [](std::vector<std::uint8_t>& used, int last, int most) {
    // The draws may hit used models each time, so -1 can come back while unused ones remain, and
    // the caller then ends that kind for this lane. With last 4 and most 2 there are three tries.
    const int tries = std::min(last, most) + 1;
    for (int i = 0; i < tries; ++i) {
      const int m = kvo::rand15() % (last + 1);
      if (!used[m]) {
        used[m] = 1;
        return m;
      }
    }
    return -1;
  };
  // Five steps between the limits give six possible gaps: 5 and 15 give 5, 7, 9, 11, 13 or 15.
  const double step = (static_cast<double>(gapMax) - gapMin) / 5;

  bool kioDone = nk <= 0 || k.l_kio < 0, afsDone = na <= 0 || k.l_afs < 0;
  double d = 0;
  bool kiosk = true;
  // A coin toss after each step chooses the next kind. A toss for a finished kind passes without
  // placing anything.
  for (int steps = 0; !(kioDone && afsDone); ++steps) {
    if (kiosk && !kioDone) {
      const int m = pick(k.kioUsed, k.l_kio, kioMax);
      if (m < 0) {
        kioDone = true;
      } else {
        const double g = steps == 0 ? start : gapMin + step * (kvo::rand15() % 6);
        const double p = d + g;
        // Room for the longest model is asked for whichever one was picked, so no object reaches
        // past C. With len 50 and maxLen 4 an object may start at 45.9 but not at 46.
        if (len <= k.maxLen + p) return true;
        const KioPt p1 = point(p);
        d = p + k.kioLen[m];
        const KioPt p2 = point(d);
        // Half the width moves the centre away from A, which puts the kiosk's near edge on the
        // lane line.
        const double off = k.kioWid[m] / 2 * s;
        k.kioPlan[k.kioCount++] = {static_cast<float>((p1.x + p2.x) / 2 + off * n.x),
                                   static_cast<float>((p1.y + p2.y) / 2 + off * n.y), static_cast<std::int16_t>(m)};
        // The second test ends the kind once each model has been used, and keeps kioCount within
        // kioPlan.
        if (k.kioCount >= nk || k.kioCount > k.l_kio) kioDone = true;
      }
    } else if (!kiosk && !afsDone) {
      const int m = pick(k.afsUsed, k.l_afs, afsMax);
      if (m < 0) {
        afsDone = true;
      } else {
        const double g = steps == 0 ? start : gapMin + step * (kvo::rand15() % 6);
        const double p = d + g;
        if (len <= k.maxLen + p) return true;
        const KioPt p1 = point(p);
        d = p + k.afsLen;
        const KioPt p2 = point(d);
        // The poster's far edge 0.1 m from the lane line, on A's side.
        const double off = -(0.1 + k.afsWid / 2) * s;
        // Posters stand across the line from the kiosks: with a width of 0.4 the centre is 0.3
        // from the line, toward A.
        k.afsPlan[k.afsCount++] = {static_cast<float>((p1.x + p2.x) / 2 + off * n.x),
                                   static_cast<float>((p1.y + p2.y) / 2 + off * n.y), static_cast<std::int16_t>(m)};
        if (k.afsCount >= na || k.afsCount > k.l_afs) afsDone = true;
      }
    }
    kiosk = kvo::rand15() % 2 == 0;
  }
  return true;
}

// All or nothing: if the file cannot be read, or one of the six lines is missing, empty or begins
// with '^', all values are the defaults. The smallest gap may have a fraction, the largest is read
// as an integer.
KioAfsParams znReadKioAfsParams() {
  const KioAfsParams defaults;
  std::string text;
  if (!kvo::readFile(kvo::nativePath("_kioafs.out"), text, kKioTextLimit)) return defaults;
  kvo::LineReader lines(text);
  std::string l[6];
  for (std::string& line : l)
    if (!lines.next(10, line) || line.empty() || line[0] == '^') return defaults;
  KioAfsParams p;
  p.kioMin = kioLineValue(l[0]);
  p.kioMax = kioLineValue(l[1]);
  p.afsMin = kioLineValue(l[2]);
  p.afsMax = kioLineValue(l[3]);
  p.gapMin = std::strtof(l[4].c_str(), nullptr);
  p.gapMax = kioLineValue(l[5]);
  // strtof accepts "nan" and "inf", which would spread into the positions along the lane.
  if (!std::isfinite(p.gapMin)) p.gapMin = defaults.gapMin;
  return p;
}

// With whole equal to 1 the lane given by A, B and C is planned and shown as a preview. With other
// values the points are ignored and the plan's segments are walked.
void ZNautoKioAfs(KioskState& k, KioskScene& scene, int whole, float ax, float ay, float bx, float by, float cx,
                  float cy) {
  if (!k.enabled) {
    znFreeKioAfsBuffers(k);
    return;
  }
  if (k.l_kio < 0 && k.l_afs < 0) {
    TukSysClass::tukBox0("ZNautoKioAfs: l_kio<0 && l_afs<0");
    return;
  }
  std::string trace;
  // Seeded before the first draw; a fixed seed repeats the layout as long as models, parameters
  // and plan stay the same.
  kvo::srand15(k.fixedSeed ? *k.fixedSeed : static_cast<unsigned>(std::time(nullptr)));
  const KioAfsParams p = znReadKioAfsParams();
  // Taken before anything is placed, so it marks where the objects of this run begin in the table.
  k.savedLastObject = scene.t.l_nob;

  if (whole == 1) {
    if (ZNkioAfsLane(k, ax, ay, bx, by, cx, cy, 0, p.gapMin, static_cast<float>(p.gapMax),
                     static_cast<std::int16_t>(p.kioMin), static_cast<std::int16_t>(p.kioMax),
                     static_cast<std::int16_t>(p.afsMin), static_cast<std::int16_t>(p.afsMax)) &&
        scene.modelsChild) {
      // The preview goes into the scene graph but not into the object table, and its name sets it
      // apart from the placed "^put^kioafs" quads.
      osg::ref_ptr<osg::Group> preview = new osg::Group;
      preview->setName("^tmp^kioafs");
      for (int i = 0; i < k.kioCount; ++i) {
        const PlannedObject& o = k.kioPlan[i];
        preview->addChild(kioFootprint(k.kioLen[o.model], k.kioWid[o.model], k.angle, o.x, o.y, 255, 255, 0).get());
        preview->addChild(planedit::plMakeTestPole(o.x, o.y, 0, 0, 255, 10).get());
      }
      for (int i = 0; i < k.afsCount; ++i) {
        const PlannedObject& o = k.afsPlan[i];
        preview->addChild(kioFootprint(k.afsLen, k.afsWid, k.angle, o.x, o.y, 0, 255, 255).get());
      }
      scene.modelsChild->addChild(preview.get());
    }
  } else {
    Kvo1ParmClass parm;
    parm.KVOflagParm();
    const PlanTables& t = scene.t;
    // enabled is tested again at each step because a full table clears it on the way. The trace so
    // far is still written afterwards.
    for (int w = 1; w <= t.l_st && w <= planedit::kMaxSegments && k.enabled; ++w) {
      if (t.c1st[w] > 0) kioPlaceAtNode(k, scene, p, parm.w_lane, parm.edgeWidth, w, 1, trace);
      if (t.c2st[w] > 0 && k.enabled) kioPlaceAtNode(k, scene, p, parm.w_lane, parm.edgeWidth, w, 2, trace);
    }
  }
  kvo::writeFileAtomic(kvo::nativePath("_prka.txt"), trace);
  // Leaves the generator at a fixed seed, so later draws do not depend on the time of this run.
  kvo::srand15(0);
}

// Works on the plan of the latest ZNkioAfsLane call, whose objects share k.angle. If the table
// fills midway, the entries already made stay.
void ZNputKioAfs(KioskState& k, KioskScene& scene, int colourSet) {
  if (k.kioCount < 1 && k.afsCount < 1) return;
  const unsigned char kio[3] = {static_cast<unsigned char>(colourSet == 1 ? 202 : 156),
                                static_cast<unsigned char>(colourSet == 1 ? 171 : 244),
                                static_cast<unsigned char>(colourSet == 1 ? 119 : 200)};
  const unsigned char afs[3] = {static_cast<unsigned char>(colourSet == 1 ? 189 : 240),
                                static_cast<unsigned char>(colourSet == 1 ? 124 : 182),
                                static_cast<unsigned char>(colourSet == 1 ? 197 : 160)};
  PlanTables& t = scene.t;
  const auto place = [&](const PlannedObject& o, std::uint8_t kind, double length, double width,
                         const unsigned char* c) {
    // The table is checked first, so no object shows that is not in it.
    if (t.l_nob >= kKioLastObjectIndex) {
      TukSysClass::tukBox0("LNOB buffer is full. Save scene by F9 in plan mode and increase LNOB in man_defs");
      k.enabled = false;
      return false;
    }
    if (scene.modelsChild) {
      osg::ref_ptr<osg::MatrixTransform> q = kioFootprint(length, width, k.angle, o.x, o.y, c[0], c[1], c[2]);
      q->setName("^put^kioafs");
      scene.modelsChild->addChild(q.get());
    }
    // l_nob is the last used index, so it is raised first. The highest index written is 1499, and
    // t.nob must have room for it.
    const int i = ++t.l_nob;
    planedit::ObjectEntry& e = t.nob[i];
    e = planedit::ObjectEntry{};
    e.b = 0;
    e.d = kind;
    e.x = o.x;
    e.y = o.y;
    e.z = 0;
    e.a = static_cast<float>(k.angle);
    e.s = 1.0f;
    e.l = 0;
    e.nom = static_cast<std::int16_t>(i);
    // Plan models count from 0 and nameInd from 1, so model 0 is stored as 1.
    e.nameInd = static_cast<std::int16_t>(o.model + 1);
    return true;
  };
  for (int i = 0; i < k.kioCount; ++i)
    if (!place(k.kioPlan[i], 1, k.kioLen[k.kioPlan[i].model], k.kioWid[k.kioPlan[i].model], kio)) return;
  for (int i = 0; i < k.afsCount; ++i)
    if (!place(k.afsPlan[i], 2, k.afsLen, k.afsWid, afs)) return;
}

// Replaces the third to fifth lines with angle, scale and height, each the value plus its change,
// and carries the other eight lines over. An angle of 90 with a change of 2.5 is written as
// 92.500000.
bool znNobParamsFile(const NobAdjust& a) {
  const char* name = "kwb08par.out";
  std::string text;
  if (!kvo::readFile(kvo::nativePath(name), text, kKioTextLimit)) {
    TukSysClass::tukBox(3, 0, 1, " kwb08par.out (for read)");
    return false;
  }
  kvo::LineReader reader(text);
  std::string lines[11];
  for (int i = 0; i < 11; ++i) {
    char where[48];
    std::snprintf(where, sizeof where, " kwb08par.out (line%d)", i + 1);
    if (!reader.next(256, lines[i])) {
      TukSysClass::tukBox(5, 0, 1, where);
      return false;
    }
    lines[i] = kvo::stripLineEnd(lines[i]);
    if (lines[i].size() > 60) {
      TukSysClass::tukBox(7, 0, 1, where);
      return false;
    }
  }
  char value[64];
  std::snprintf(value, sizeof value, "%f", a.angle + a.dAngle);
  lines[2] = value;
  std::snprintf(value, sizeof value, "%f", a.scale + a.dScale);
  lines[3] = value;
  std::snprintf(value, sizeof value, "%f", a.height + a.dHeight);
  lines[4] = value;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  // Opened only after all eleven lines were read and checked, so a short file or an overlong line
  // is refused before any writing.
  kvo::AtomicFile file(kvo::nativePath(name), false);
  if (!file.ok()) {
    TukSysClass::tukBox(3, 0, 1, " kwb08par.out (for write)");
    return false;
  }
  if (!file.write(out) || !file.commit()) {
    TukSysClass::tukBox(4, 0, 1, " kwb08par.out");
    return false;
  }
  TukSysClass::tukBox(95, 0, 2, "");
  return true;
}

}  // namespace signedit
