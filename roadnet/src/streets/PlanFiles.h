#pragma once
// The street network's readers of two plan-editor files, the street-name
// file (".kvo5") and the building file (".kvo2"), with the module tables
// they fill; the corner computation of a building footprint and the
// lawn-edge test of the segment's lawn check.
//
// Tables are sized from the counts of the scene model and of the file; a
// count that the file's size cannot hold refuses the file whole with the
// reader's numbered message (scene/TaggedFile.h).
#include <osg/Vec2f>
#include <osg/Vec3f>

#include <cstdint>
#include <string>
#include <vector>

#include <kvo1parm/Kvo1ParmClass.h>

class Kvo1MakeClass;
namespace zelvutils {
class VornStreetSegment;
}


// ---- street names -----------------------------------------------------------

struct PlOverheadPlate {  // 32-byte record of the first plate table
  std::uint8_t brev, mod;
  std::int16_t ist;
  float x, y, a;
  std::uint8_t b, fl, tl, tr, ml, mr, bl, br;
  std::int16_t nom, nt1, nt2, nt3;
};
struct PlStandPlate {  // 32-byte record of the second plate table
  std::uint8_t mod;
  std::int16_t ist;
  float x, y, a;
  std::uint8_t b, fl, tl, tr, ml, mr, bl, br;
  std::int16_t nom, nt1, nt2;
};

struct PlSnameTables {
  int segments = 0;            // per-segment tables hold entries 0..segments
  std::vector<std::int16_t> stid;
  std::vector<float> mn_f, mn_a, mn_x, mn_y, mw_f, mw_a, mw_x, mw_y;
  std::vector<std::int16_t> stn2, stn1;
  std::string stnm;
  std::vector<PlOverheadPlate> pts;
  std::vector<PlStandPlate> nts;
  std::int32_t l_stn = -1, l_stnm = -1, l_pts = -1, l_nts = -1;
  bool allocated = false;
};
// The process's tables.
PlSnameTables& plSnameTables();

// Allocates the street-name tables for the scene's segments 1..l_st and
// sets them unset (-1, -1.0).
void PLman(const Kvo1MakeClass* scene);
// 0 = read; 1 = missing file (no message), refused (message 7, 112 or 41)
// or cut short (message 41, the names and plates before the cut kept).
int plReadSname(int, const char* path, const Kvo1MakeClass* scene);
// Parses the bytes of a street-name file for `segments` segments into t.
// Answers 0 or 1 as plReadSname; box/text name the message to show (0 none).
// A file that does not fit the count (SceneFileFit.h) is refused whole with
// message 41; why, when given, says what did not fit.
int plParseSname(const std::string& bytes, int segments, PlSnameTables& t, int& box, std::string* why = nullptr);
// Name k into buffer (at least 72 bytes): at most 71 characters, then 0.
void znGetSname(int k, char* buffer);
std::string znGetSname(int k);
// The name of segment i; empty when it has none.
void znSegmentSname(int i, char* buffer);
std::string znSegmentSname(int i);
void PLfree();

// ---- buildings -----------------------------------------------------------------

struct PlBuilding {
  std::uint16_t type;
  std::int16_t second;
  char orientation;     // 'l' or 'w'
  std::uint8_t state;   // 13 deleted, otherwise 1
  float x1, y1, x2, y2;
};
struct PlBldTables {
  std::vector<PlBuilding> records;  // entries 0..last
  double d1 = 0, d2 = 0;            // margins from the header
  int last = -1;
};
PlBldTables& plBldTables();

// 0 = all records read; 1 = missing, refused, without records, or cut
// short (the records before the cut kept, with message 5 when there is
// one: BuildingCodec.h).
int plReadBld(int, const char* path, const Kvo1MakeClass* scene, double* margins);
// detail, when given, gets what the message adds after the file's name.
int plParseBld(const std::string& bytes, PlBldTables& t, int& box, std::string* detail = nullptr);
int plBldLastIndex();
// The four corners of building b, z = 0; false when b is not a building
// read, its kind lies outside the kind table or its placement is no
// number.
bool plBldCorners(int b, osg::Vec3f corners[4], const Kvo1ParmClass::BuildingKind* kinds);
// cmod 'b' (body) or 'z' (plot); tpov 'l' or 'w'; other letters end the
// process with a message. Corners in the order A-o, B-o, B+o, A+o.
void plGetBldCorns(char cmod, char tpov, std::uint16_t type, double x1, double y1, double x2,
                   double y2, double* c1x, double* c1y, double* c2x, double* c2y, double* c3x,
                   double* c3y, double* c4x, double* c4y, const Kvo1ParmClass::BuildingKind* kinds);

// ---- lawn edge -------------------------------------------------------------------

struct LawnEdgeArgs {
  double t, d;                             // the point in street coordinates
  const zelvutils::VornStreetSegment* segment;
  osg::Vec2f q[4];                         // lawn outline, street coordinates
  bool order;                              // direction of the street coordinates
  bool side;                               // set: c = -1
  osg::Vec2f normal;                       // out
  double penetration = 0;                  // out
};
bool lawnEdgeTest(LawnEdgeArgs& args);
