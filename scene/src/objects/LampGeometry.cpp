// Street lamps drawn from procedural geometry: an octagonal mast, a slanted
// arm and a head of octagonal rings in greys of the time of day, and the
// warm glass that the road network switches on at night. With the scene
// grid every part goes into the grid's street-lamp cells.
#include <osg/Geode>
#include <osg/Geometry>

#include <cmath>
#include <string>

#include <kvo/lines.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/KvoGeometry.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "model/SceneFiles.h"
#include "objects/SceneObjects.h"

using namespace kvo1make;

// Turns small tables of lamp-local offsets into placed street lamps. KVOpolarPoint rotates an
// offset counterclockwise about the lamp's foot, and LampSink applies it to the vertices and
// passes the finished faces to the scene grid or to a geode. The mast, arm, ring and band helpers
// only choose table rows and heights. KVOgeoFonarStand settles the time of day, which it keeps in
// the shared scene environment, and draws the grey parts; KVOgeoFonarLight draws the glass
// separately. Both return null when a grid takes the parts.
void KVOpolarPoint(bool inRadians, float dx, float dy, float x, float y, float angle, float* outX,
                   float* outY) {
  const float pi = 3.141592653f;
  const float m = inRadians ? angle * 180.0f / pi : angle;
  const float r = std::sqrt(dx * dx + dy * dy);
  // Using absolute values keeps phi between 0 and 90 degrees; the signs are put back by the
  // branches below. A zero offset gives r = 0 and so the foot point itself.
  const float phi = std::atan2(std::fabs(dy), std::fabs(dx)) * 180.0f / pi;
  float theta;
  // Offsets with negative dx are measured from the opposite axis, and the subtraction in outX
  // mirrors them back. For (-1, 0) turned by 90 degrees, phi is 0 and theta -90, which gives (x, y
  // - 1).
  if (dx >= 0)
    theta = dy >= 0 ? m + phi : m - phi;
  else
    theta = dy >= 0 ? phi - m : -(m + phi);
  theta = theta * pi / 180.0f;
  *outX = dx >= 0 ? x + r * std::cos(theta) : x - r * std::cos(theta);
  *outY = y + r * std::sin(theta);
}

namespace kvo1make {

// Levels count from 1 and pick the row, the time of day picks the column: level 3 at time 1 is 60.
// Values out of range give 0, which is black, instead of reading past the table.
std::uint8_t lampGrey(int dayTime, int level) {
  static const std::uint8_t table[12][3] = {
      {65, 40, 20}, {55, 30, 15}, {85, 60, 30},  {75, 50, 25}, {90, 50, 30},  {45, 10, 10},
      {60, 10, 10}, {140, 50, 40}, {100, 50, 40}, {70, 40, 20}, {160, 70, 50}, {80, 40, 30}};
  if (dayTime < 0 || dayTime > 2 || level < 1 || level > 12) return 0;
  return table[level - 1][dayTime];
}

}  // namespace kvo1make

namespace {

constexpr float kHeadBase = 2.0f;  // added to every arm and head height
constexpr float kMastTop = kHeadBase + 5.0f;
const osg::Vec4ub kGlass(242, 198, 104, 255);

using Ring = float[8][3];
// Ring corners are (dx, dy, height above the head base) with the arm pointing along positive dx.
// Corner numbers match between rings, which KVOfonarBand relies on when it joins them.
const Ring kR1 = {{1.364f, -0.114f, 5.711f}, {2.1f, -0.252f, 5.862f},  {2.247f, -0.211f, 5.892f},
                  {2.301f, -0.081f, 5.904f}, {2.301f, 0.081f, 5.904f}, {2.247f, 0.212f, 5.892f},
                  {2.1f, 0.252f, 5.862f},    {1.364f, 0.114f, 5.711f}};
const Ring kR2 = {{1.392f, -0.114f, 5.578f}, {2.128f, -0.252f, 5.73f}, {2.274f, -0.211f, 5.76f},
                  {2.329f, -0.081f, 5.771f}, {2.329f, 0.081f, 5.771f}, {2.274f, 0.212f, 5.76f},
                  {2.128f, 0.252f, 5.73f},   {1.392f, 0.114f, 5.578f}};
const Ring kR3 = {{1.632f, -0.109f, 5.594f}, {2.095f, -0.197f, 5.689f}, {2.208f, -0.165f, 5.713f},
                  {2.251f, -0.063f, 5.722f}, {2.251f, 0.063f, 5.722f},  {2.209f, 0.165f, 5.713f},
                  {2.094f, 0.197f, 5.689f},  {1.632f, 0.109f, 5.594f}};
// The glass outline is slightly larger and lower than kR3, 5.576 against 5.594 at the first
// corner, so the lit face covers the grey one from below instead of lying in the same plane.
const Ring kR4 = {{1.621f, -0.113f, 5.576f}, {2.102f, -0.204f, 5.675f}, {2.221f, -0.172f, 5.7f},
                  {2.265f, -0.066f, 5.709f}, {2.265f, 0.066f, 5.709f},  {2.221f, 0.172f, 5.7f},
                  {2.102f, 0.204f, 5.675f},  {1.621f, 0.113f, 5.576f}};
const Ring kU3 = {{1.618f, -0.109f, 5.663f}, {2.08f, -0.197f, 5.758f}, {2.194f, -0.165f, 5.782f},
                  {2.237f, -0.063f, 5.79f},  {2.237f, 0.063f, 5.79f},  {2.194f, 0.165f, 5.782f},
                  {2.08f, 0.197f, 5.758f},   {1.618f, 0.109f, 5.663f}};
const Ring kU4 = {{1.607f, -0.113f, 5.648f}, {2.088f, -0.194f, 5.747f}, {2.206f, -0.172f, 5.771f},
                  {2.25f, -0.066f, 5.78f},   {2.251f, 0.066f, 5.78f},   {2.206f, 0.172f, 5.771f},
                  {2.087f, 0.204f, 5.747f},  {1.607f, 0.113f, 5.648f}};

const float kMastOutline[8][2] = {{0.08f, 0.07f},   {0.08f, -0.07f}, {0.03f, -0.12f},
                                  {-0.03f, -0.12f}, {-0.08f, -0.07f}, {-0.08f, 0.07f},
                                  {-0.03f, 0.12f},  {0.03f, 0.12f}};
// Grey levels for lampGrey, one per side of the mast. The lamp is drawn unlit, so these
// differences are its only shading.
const int kMastGreys[8] = {3, 4, 1, 2, 6, 2, 1, 4};

// The arm's four quads: corners (dx, dy, height above the head base).
const float kArm[4][4][3] = {
    {{-0.27f, -0.069f, 4.856f}, {1.546f, -0.069f, 5.693f}, {1.53f, -0.069f, 5.729f}, {-0.287f, -0.069f, 4.892f}},
    {{-0.287f, -0.069f, 4.892f}, {1.53f, -0.069f, 5.729f}, {1.53f, 0.069f, 5.729f}, {-0.287f, 0.069f, 4.892f}},
    {{-0.27f, 0.069f, 4.856f}, {1.546f, 0.069f, 5.693f}, {1.53f, 0.069f, 5.729f}, {-0.287f, 0.069f, 4.892f}},
    {{-0.27f, -0.069f, 4.856f}, {1.546f, -0.069f, 5.693f}, {1.546f, 0.069f, 5.693f}, {-0.27f, 0.069f, 4.856f}}};
const int kArmGreys[4] = {10, 5, 10, 5};

// Where the parts of one lamp go: the lamp's geode, or the scene grid.
struct LampSink {
  float x, y, angle;
  SceneGrid* grid;
  osg::Geode* geode;
  int light;  // light flag of the grid parts

  osg::Vec3 point(float dx, float dy, float z) const {
    float px, py;
    KVOpolarPoint(true, dx, dy, x, y, angle, &px, &py);
    // Only dx and dy are rotated and moved; z passes through, so lamps stand at height 0.
    return osg::Vec3(px, py, z);
  }
  // With polygon the whole array is one face; otherwise it is read as quads and needs four
  // vertices for each. Callers hold v in a ref_ptr across the call.
  void add(osg::Vec3Array* v, osg::Vec4ub colour, bool polygon) const {
    if (grid) {
      if (polygon)
        grid->prepGeoFonarPoly(light, v, colour);
      else
        grid->prepGeoFonar(light, v, colour);
      return;
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v);
    osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
    c->push_back(colour);
    g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(polygon ? GL_POLYGON : GL_QUADS, 0, v->size()));
    geode->addDrawable(g.get());
  }
};

osg::Vec4ub grey(std::uint8_t g) { return osg::Vec4ub(g, g, g, 255); }

// One side quad of a mast part: outline points k and k+1 from z0 to z1.
void KVOfonarMast(const LampSink& s, int part, float scale, float z0, float z1, osg::Vec4ub colour) {
  // Parts 1 to 8 are the lower mast and 11 to 18 the upper one, both mapped to outline points 0 to
  // 7. Part 18 gives k = 7 and k1 = 0, which closes the octagon.
  const int k = (part > 10 ? part - 11 : part - 1) % 8;
  const int k1 = (k + 1) % 8;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(s.point(kMastOutline[k][0] * scale, kMastOutline[k][1] * scale, z0));
  v->push_back(s.point(kMastOutline[k1][0] * scale, kMastOutline[k1][1] * scale, z0));
  v->push_back(s.point(kMastOutline[k1][0] * scale, kMastOutline[k1][1] * scale, z1));
  v->push_back(s.point(kMastOutline[k][0] * scale, kMastOutline[k][1] * scale, z1));
  s.add(v.get(), colour, false);
}

// The part must be 1 to 4, as it indexes kArm without a check.
void KVOfonarArm(const LampSink& s, int part, osg::Vec4ub colour) {
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  for (const auto& c : kArm[part - 1]) v->push_back(s.point(c[0], c[1], kHeadBase + c[2]));
  s.add(v.get(), colour, false);
}

// Drawn as a single polygon, so the corners must stay convex and in order around the outline.
void KVOfonarRing(const LampSink& s, const Ring& ring, osg::Vec4ub colour) {
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  for (const auto& c : ring) v->push_back(s.point(c[0], c[1], kHeadBase + c[2]));
  s.add(v.get(), colour, true);
}

// Eight quads from the lower ring up to the upper one.
void KVOfonarBand(const LampSink& s, const Ring& lo, const Ring& up, osg::Vec4ub colour) {
  for (int k = 1; k <= 8; ++k) {
    // The last quad joins corner 7 to corner 0.
    const int a = k - 1, b = k % 8;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back(s.point(lo[a][0], lo[a][1], kHeadBase + lo[a][2]));
    v->push_back(s.point(lo[b][0], lo[b][1], kHeadBase + lo[b][2]));
    v->push_back(s.point(up[b][0], up[b][1], kHeadBase + up[b][2]));
    v->push_back(s.point(up[a][0], up[a][1], kHeadBase + up[a][2]));
    s.add(v.get(), colour, false);
  }
}

// First line of a text file of the working folder; false when missing or
// empty.
bool firstLine(const char* name, std::string& line) {
  if (!readFirstLine(name, line)) return false;
  // Stripped before the empty test, so a line holding nothing but its line end counts as missing.
  // Callers can then read line[0] without a further check.
  line = kvo::stripLineEnd(line);
  return !line.empty();
}

osg::Geode* newLampGeode() {
  osg::Geode* g = new osg::Geode;
  g->setStateSet(makeUnlitStateSet());
  return g;
}

}  // namespace

osg::Geode* Kvo1MakeClass::KVOgeoFonarStand(float x, float y, float angle) {
  SceneEnv& env = sceneEnv();
  // The time of day, once per model: "tkrmode4.out" may turn night on or
  // off; at night "tkrmod4a.out" tells the evening.
  if (!env.lampModeRead) {
    // Set before reading, so a missing file is not tried again for later lamps and the night flag
    // keeps its value. Buildings and ground read the same flag.
    env.lampModeRead = true;
    std::string line;
    if (firstLine("tkrmode4.out", line)) env.nightScene = line[0] == '1';
  }
  int dayTime = kLampDay;
  if (env.nightScene) {
    // A negative value means not read yet. A missing file is stored as 0, which selects the night
    // greys.
    if (env.lampEvening < 0) {
      std::string line;
      env.lampEvening = firstLine("tkrmod4a.out", line) && line[0] == '1' ? 1 : 0;
    }
    dayTime = env.lampEvening == 1 ? kLampEvening : kLampNight;
  }
  auto G = [dayTime](int level) { return grey(lampGrey(dayTime, level)); };

  SceneGrid* grid = getSceneGrid();
  // The geode exists only without a grid, so callers have to accept a null result.
  osg::ref_ptr<osg::Geode> geode = grid ? nullptr : newLampGeode();
  const LampSink s{x, y, angle, grid, geode.get(), 0};
  for (int p = 1; p <= 8; ++p) KVOfonarMast(s, p, 1.0f, 0.0f, kHeadBase, G(kMastGreys[p - 1]));
  // The upper mast has 0.6 of the lower one's width and runs from height 2 to 7. The arm begins at
  // 6.856 on its lower edge, just under the top.
  for (int p = 11; p <= 18; ++p) KVOfonarMast(s, p, 0.6f, kHeadBase, kMastTop, G(kMastGreys[p - 11]));
  for (int p = 1; p <= 4; ++p) KVOfonarArm(s, p, G(kArmGreys[p - 1]));
  KVOfonarRing(s, kR1, G(7));
  KVOfonarRing(s, kR2, G(9));
  Ring r1;  // the band's upper ring: R1 with vertex 1 at dx 2.101
  // Copied by element because built-in arrays cannot be assigned, and kR1 itself must stay
  // unchanged for other lamps.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 3; ++j) r1[i][j] = kR1[i][j];
  r1[1][0] = 2.101f;
  KVOfonarBand(s, kR2, r1, G(12));
  KVOfonarRing(s, kR3, G(11));
  KVOfonarBand(s, kR3, kU3, G(8));
  return geode.release();
}

// Uses a fixed colour and neither reads the mode files nor asks for the time of day, so it can be
// called before or after the stand. Its light flag of 1 tells the glass from the stand's parts in
// the grid.
osg::Geode* Kvo1MakeClass::KVOgeoFonarLight(float x, float y, float angle) {
  SceneGrid* grid = getSceneGrid();
  osg::ref_ptr<osg::Geode> geode = grid ? nullptr : newLampGeode();
  const LampSink s{x, y, angle, grid, geode.get(), 1};
  KVOfonarRing(s, kR4, kGlass);
  KVOfonarBand(s, kR4, kU4, kGlass);
  return geode.release();
}
