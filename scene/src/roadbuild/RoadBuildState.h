#pragma once
// State of a road build (KVOmakeGr002) shared by its phases and the
// geometry makers they call, and the plane-geometry functions of the
// builder. One copy per process; the builder resets the per-build part at
// its set-up and the per-segment part at the start of every segment.
//
// A line is four doubles x1, y1, x2, y2 in scene metres; (x1, y1) belongs to
// end 1 of its segment. All four zero = no line.
#include <osg/Array>
#include <osg/ref_ptr>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace osg {
class Geode;
class Geometry;
class Group;
class MatrixTransform;
class Node;
class StateSet;
}  // namespace osg

namespace kvo1make {

// ---- border working set of the current segment ----
extern double br1i[4], br2i[4];  // curb lines, side 1 / side 2
extern double tr1i[4], tr2i[4];  // outer pavement edges
extern double ga1i[4], ga2i[4];  // lawn lines
// Corner lines: side 1 end 1, side 1 end 2, side 2 end 1, side 2 end 2.
// (x1, y1) = cut point on the curb line, (x2, y2) = middle of the chord.
extern double br1c[4], br2c[4], br3c[4], br4c[4];
extern double br1a[4], br2a[4];  // axis corner lines at end 1 / end 2
extern double ax_k1[4], ax_k2[4];
extern double cp1k1[4], cp2k1[4], cq1k1[4], cq2k1[4];
extern double cp1k2[4], cp2k2[4], cq1k2[4], cq2k2[4];
extern double u1k1[4], u1k2[4], u2k1[4], u2k2[4];  // junction cut lines
// Divider lines of the lane-divider phase (cleared per segment).
extern double mb2p[4], mb3p[4], mb4p[4], mb2m[4], mb3m[4], mb4m[4];
extern double m2p1[4], m3p1[4], m4p1[4], m2m1[4], m3m1[4], m4m1[4];
extern double m2p2[4], m3p2[4], m4p2[4], m2m2[4], m3m2[4], m4m2[4];

// ---- per-segment state (segment set-up) ----
extern double doplen_p, doplen_m;  // widening of side 1 / side 2, metres
extern std::int16_t kdop_p, kdop_m;  // widening classes 0..3
extern std::int16_t is940p, is940m;  // code 940..949 / -949..-940, -1 none
extern std::int16_t widenCode1, widenCode2;  // last 910..939 / -939..-910, -1 none
extern bool lanes1ge2, lanes1ge3, lanes1is4, lanes2ge2, lanes2ge3, lanes2is4;
extern bool edge950side1, edge950side2;
extern bool busPocket, curbLaneDivider, dashSplitDone;
extern std::int32_t i_dash2;
extern bool partitionSeg;
extern bool onShownRoute;
extern double ww;  // axis to curb without widening
extern double halfWidth[2], edgeOffset[2], off1[2], off2[2], cpOffset[2];
extern double offset940m[2], offset940p[2];
extern double jointAngle1, jointAngle2;
extern std::int32_t kfar1, kfar2;
extern std::int32_t savedCb;
extern std::int32_t uzelNfar;  // out-value of the inner joint fit at junctions

// ---- fillet state ----
extern double arc_ang1, arc_ang2;
extern double arc_sgn1, arc_sgn2;

// ---- per-build state ----
extern std::int32_t shownRoute;
extern bool lawnCodes90;     // some segment has a lawn class 90..119
extern bool x02Existed;      // "Scene000.x02" existed at set-up
extern bool lodSceneAtBuild;  // lodScene remembered for the crossing maker
extern bool partitionPassAllowed;
extern std::int32_t l_stcut, l_wcp;
extern std::int32_t* stcut_s;       // segment of each tram cut record
extern std::FILE* aux_x01;          // plate records of the build
extern std::FILE* aux_x02;          // crossing records of the build
extern osg::Vec4ub curbSideColour, curbTopColour;
extern osg::ref_ptr<osg::StateSet> segmentStateSet;
extern osg::ref_ptr<osg::StateSet> treeStateSetRef;
extern osg::ref_ptr<osg::StateSet> lawnStateSetRef;
extern std::int16_t treeKindList[4];  // enabled kinds, ascending
extern int treeKindCount;

// The three transforms of the build in progress and the segment geode.
extern osg::MatrixTransform* roadTransform;
extern osg::MatrixTransform* markingTransform;
extern osg::MatrixTransform* lawnTransform;
extern osg::ref_ptr<osg::Geode> segmentGeode;

// ---- end-check records ("Scene000.x05") ----
extern std::int32_t n_x05;
extern std::int32_t* x05a;
extern std::int32_t* x05b;
extern std::int32_t* x05c;
void readX05();
void freeX05();
// The records of the file's bytes (segment, end 1, end 2); a count beyond
// the records held is cut to them. False with the numbered message that
// refuses the file: no count (5, "Scene000.x05 (1)") or a positive count
// and no record (5, "Scene000.x05 (2)").
struct X05Entry {
  std::int32_t seg, end1, end2;
};
bool parseX05(const std::string& bytes, std::vector<X05Entry>& out, int& box, std::string& text);

// ---- plane geometry ----
// Side value of Q on the directed line A -> B: > 0 left, < 0 right.
double sideValue(double ax, double ay, double bx, double by, double qx, double qy);
int sideOf(double ax, double ay, double bx, double by, double qx, double qy);
bool offsetLineCross(char away, double px, double py, double r, const double L0[4],
                     const double L1[4], const double L2[4], double out[4]);
bool trimPairAtNodes(int atStart, int atEnd, double A[4], double B[4], double angS1,
                     double angS2, double angE1, double angE2);
extern std::int32_t nalc;
bool kvoArc01(int kind, int type, double px, double py, const double line[4], double out[][2]);
bool kvoArc00(int type, double px, double py, const double line[4], double out[][2]);

// ---- pavement pieces (null with the scene grid) ----
osg::Geometry* kvoPrepareTrotRect1(double x1, double y1, double x2, double y2, double x3,
                                   double y3, double x4, double y4);
osg::Geometry* kvoPrepareTrotRect2(double x1, double y1, double x2, double y2, double x3,
                                   double y3, double x4, double y4);
osg::Geometry* kvoPrepareTrotSec2(double cx, double cy, double x1, double y1, double x2,
                                  double y2);
osg::Geometry* kvoPrepareTrotSec3(double cx, double cy, const double a[5][2]);
osg::Geometry* kvoPrepareTrotPol2(const double L[4], const double M[4]);
osg::Geometry* kvoPrepareTrotPol3(const double A[5][2], const double B[5][2]);

// Scene half extents the builder accepts before it sizes its grid.
bool sceneExtentsUsable(double sx, double sy);

// Widening class of an attribute code (either sign): 1, 2 or 3 lanes, 0 none.
int widenClass(int code);
// Partition width of kind k; kinds outside the tables have none.
float cpWidth(int k);

}  // namespace kvo1make
