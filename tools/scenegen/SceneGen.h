#pragma once
// Street networks for tests, benchmarks and the demo installation, written
// byte for byte in the street-network file format, with the companion
// files the scene model reads: crossing lines (".cms"), stops (".tas") and
// the sign file (".kvo4").
//
// Segments are numbered from 1. link() derives what meets each segment end
// from coinciding end points: nothing (free end), exactly one other segment
// (a joint, straight or bent: -j), or two or more (a junction: each end
// gets its own node reference listing the OTHER segments there, in
// increasing number).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <scene/IdnCodec.h>
#include <scene/LawnCodec.h>
#include <scene/RacCodec.h>
#include <scene/SignCodec.h>
#include <scene/StopCodec.h>
#include <scene/StreetNameCodec.h>
#include <scene/TaggedFile.h>

namespace scenegen {

constexpr std::int32_t kTag = kvo1make::kSceneFileTag;

struct Segment {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int8_t lanes = 1;  // lanes per direction
  std::int8_t t2 = 0;     // 0..3 centre line; -k central partition of kind k
  std::int8_t t3 = 0;     // class
  std::int16_t c1 = 0, c2 = 0;
};

struct NodeRef {
  std::int16_t beg = 0, end = 0;
};

class Network {
 public:
  // Header: half extents, third value, base height, curb height.
  float sx = 1000, sy = 1000, f3 = 0, zb = 0.12f, f5 = 0.15f;

  std::vector<Segment> segs;     // segment i is segs[i - 1]
  std::vector<NodeRef> refs;     // reference k is refs[k - 1]
  std::vector<std::int16_t> nodes;  // entry k is nodes[k - 1]

  int count() const { return static_cast<int>(segs.size()); }
  Segment& at(int id) { return segs.at(id - 1); }
  const Segment& at(int id) const { return segs.at(id - 1); }

  // Adds a segment; answers its number.
  int add(float x1, float y1, float x2, float y2, int lanes = 1, int t2 = 0, int t3 = 0);
  // Two parallel one-way segments (class 100), gap metres apart, driven in
  // opposite directions. Answers the first one's number.
  int addOneWayPair(float x1, float y1, float x2, float y2, float gap, int lanes = 1);
  // Appends an attribute code to the segment's list (in call order across
  // the network, as the editor appends them).
  void code(int id, std::int16_t value);
  // The codes of a segment, in list order.
  std::vector<std::int16_t> codesOf(int id) const;
  bool hasCodes() const { return !pool_.empty(); }

  // Derives c1/c2, node references and node lists from the geometry.
  void link();

  enum class Codes {
    Auto,      // the code count (-1 when there are none) and the codes
    NoCount,   // the file ends after the node list
  };
  std::string bytes(Codes mode = Codes::Auto) const;
  bool write(const std::string& path, Codes mode = Codes::Auto) const;

 private:
  struct Entry {
    int seg;
    std::int16_t value;
  };
  std::vector<Entry> pool_;
};

// The junctions the tests share (arms of 100 m; lanes per direction).
// Four arms leaving (0, 0): 1 east, 2 north, 3 west, 4 south.
Network fourArms(int lanes = 1);
// Three arms leaving (0, 0): 1 east, 2 north, 3 west.
Network threeArms(int lanes = 1);
// Two streets crossing at (0, 0): 1 comes from the west and 2 goes on
// east; 3 comes from the south and 4 goes on north.
Network crossing(int lanes = 2);
// 1 and 2 as in crossing(), 3 comes from the south and ends there.
Network teeCrossing(int lanes = 2);
// Two segments joined at (100, 0), the second turned by deg degrees.
Network bend(double deg);
// Two tram streets meeting at a right angle: 1 east into (100, 0), 2 on
// north, both on tram route 1 (code 2001).
Network tramBend();
// Roundabout: pieces 1..4 counter-clockwise around a square of half side
// 20 (class 90), exits 5..8 leaving each corner outward.
Network roundabout(bool exits = true);

// A segment as Network::add takes it.
struct SegmentSpec {
  double x1, y1, x2, y2;
  int lanes = 1, t2 = 0, t3 = 0;
};
// The segments added in order, then linked.
Network linked(std::initializer_list<SegmentSpec> segments);

// A straight road of n segments of the given length along x, each joined
// straight to the next.
Network straightRoad(int n, float length = 50);
// A lattice of streets cut to exactly n segments: four-way junctions
// inside, T junctions and bends at the rim. Junctions lie spacing metres
// apart; each street between two junctions is made of split segments joined
// straight (a network of 16000 segments needs split >= 3 for its node lists
// to fit their 16-bit indices).
Network gridNetwork(int n, float spacing = 40, int split = 1);
// A closed ring of n straight segments (n >= 3) on a circle of the given
// radius around the origin, each joined to the next at a bend: no junction
// and no free end anywhere.
Network ringRoad(int n, float radius, int lanes = 1);
// The demo town: about 1.2 km x 0.8 km of blocks (see town_demo.cpp).
Network town();

// A crossing line as its codec keeps it, made from the segment and the
// line's ends: two signs unless set.
struct CmsLine : kvo1make::CmsRecord {
  CmsLine(std::int16_t segment, float fromX, float fromY, float toX, float toY) {
    seg = segment;
    x1 = fromX;
    y1 = fromY;
    x2 = toX;
    y2 = toY;
    kind = 2;
  }
};
// "Scene000.cms", written by its codec (scene/LawnCodec.h).
std::string cmsFile(const std::vector<CmsLine>& lines);

// A stop (kinds 1..4) or courtyard entrance (20) as its codec keeps it.
using TasRecord = kvo1make::TasRecord;
// "Scene000.tas", written by its codec (scene/StopCodec.h).
std::string tasFile(const std::vector<TasRecord>& records);

// The demo town's stops and crossing line: codes two side-street segments
// as bus stops (kinds 3 and 4), one as a courtyard entrance, and answers
// their records and one crossing line across a lawn of another segment.
void townStops(Network& town, std::vector<TasRecord>& stops, std::vector<CmsLine>& crossings);

// Road arrows ("Scene000.rac") and speed bumps ("Scene000.idn") of the
// sign editor as their codecs keep them; an arrow points straight on along
// its segment unless set.
struct RacRecord : kvo1make::RacRecord {
  RacRecord() {
    dir = 1;
    type = 1;
  }
};
std::string racFile(const std::vector<RacRecord>& arrows);
using IdnRecord = kvo1make::IdnRecord;
std::string idnFile(const std::vector<IdnRecord>& bumps);
// The demo town's lane arrows before the avenue's junctions and a speed
// bump on a side street.
void townMarks(const Network& town, std::vector<RacRecord>& arrows, std::vector<IdnRecord>& bumps);

// Street-name file (".kvo5"), as the plan editor saves it: names, the
// plates, the name shown per segment and two label placements per segment.
struct PlateRecord {  // either plate table, 32 bytes as stored
  std::uint8_t mod = 1;
  std::uint8_t brev = 0;  // overhead plates only
  std::int16_t seg = 0;
  float x = 0, y = 0, a = 0;
  std::uint8_t state = 1;  // 13 = deleted, not written
  std::uint8_t flags[7] = {0, 0, 0, 0, 0, 0, 0};
  std::int16_t nom = 0, nt[3] = {-1, -1, -1};
};
struct Label {
  float f = -1, a = -1, x = -1, y = -1;
};
struct StreetNames {
  std::vector<std::string> names;    // Windows-1251 bytes
  std::vector<std::int16_t> second;  // per name; -1 when shorter than names
  std::vector<PlateRecord> overhead, standalone;
  // Per segment 1..n at index i - 1; missing entries are -1 / unset.
  std::vector<std::int16_t> stid;
  std::vector<Label> first, secondLabels;
  bool writeSecondLabels = true;
};
std::string snameFile(const StreetNames& names, int segments);
// A plate as the file keeps it in the overhead or the standing table.
kvo1make::StreetNamePlate plateRecord(const PlateRecord& p, bool overhead);

// Building file (".kvo2"): margins, then one 24-byte record per building
// that is not deleted (state 13), in table order.
struct Building {
  std::uint16_t type = 1;
  std::uint16_t seg = 0;
  char pov = 'l';
  std::uint8_t state = 1;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
std::string bldFile(double staLen, double staWid, const std::vector<Building>& buildings);


// A sign file without signs for a network of segments segments.
std::string emptySignFile(int segments);
// Just the 16-byte head of a sign file.
std::string signFileHead(std::int32_t lastPost, std::int32_t lastPair, std::int32_t lastRef);

// Objects (".kvo6"), roadside objects ("Scene000.bbi") and hand-drawn
// lines ("Scene000.ld1", "Scene000.ld2"), written by their codecs.
struct SceneObject {
  std::uint8_t state = 1;  // 13 = deleted
  std::int8_t folder = 0;  // 1 kiosk, 2 poster stand
  float x = 0, y = 0, z = 0, heading = 0, scale = 1, range = 0;
  std::int16_t object = 0, model = 0;
};
// An object in use of the given folder and model, its object number.
SceneObject sceneObject(int folder, int model, float x, float y, float heading = 0, float scale = 1, float range = 0,
                        int number = 0);
std::string objectFile(const std::vector<SceneObject>& objects, std::int32_t tag = kvo1make::kObjectFileTag);
struct RoadsideObject {
  char kind = 'a';
  std::uint8_t range = 0;  // 0 near, 1 far, 2 no model
  std::int8_t group = 20;
  std::int16_t model = 1;
  float x = 0, y = 0, heading = 0, scale = 1;
};
RoadsideObject roadsideObject(char kind, int range, int group, int model, float x, float y, float heading = 0,
                              float scale = 1);
std::string bbiFile(const std::vector<RoadsideObject>& objects);
struct DrawnLine {
  std::int16_t type = 1, a = 0, b = 0, c = 0, d = 0, e = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// A drawn line of the given type from (x1, y1) to (x2, y2), its parameters
// a to e in the second file's slots.
DrawnLine drawnLine(int type, float x1, float y1, float x2, float y2, int a = 0, int b = 0, int c = 0, int d = 0,
                    int e = 0);
std::string drawnLineFile(const std::vector<DrawnLine>& lines, bool second);
// Sign file (".kvo4") as the plan editor saves it: the sign-type pairs,
// per-segment lists made from the signs' segments, the post records and,
// unless left out, the beam part.
struct SignRecord {
  float x = 0, y = 0, z = 0, a = 0;  // a: degrees; radians for a hanging sign
  std::int32_t seg = 1;
  std::int8_t k = 1;  // plates on the post
  std::int8_t g1 = 0, n1 = 0, g2 = 0, n2 = 0, g3 = 0, n3 = 0;
  std::int8_t b = 1;  // segment end; 13 deleted
  std::int8_t r = 0;  // placement code
  std::int16_t nom = 0;
};
struct BeamRecord {
  std::int16_t n = 0;  // 32000: deleted
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct SignSet {
  std::vector<std::pair<std::int8_t, std::int8_t>> pairs;
  std::vector<SignRecord> signs;
  std::vector<BeamRecord> beams;
  bool beamPart = true;
};
std::string signFile(int segments, const SignSet& set);
// A sign as the file keeps it.
kvo1make::SignPostRecord postRecord(const SignRecord& s);
// The demo town's signs: posts at the approaches and a beam over the avenue.
SignSet townSigns(const Network& net);

void putI32(std::string& out, std::int32_t v);
void putI16(std::string& out, std::int16_t v);
void putF32(std::string& out, float v);
void putF64(std::string& out, double v);

}  // namespace scenegen
