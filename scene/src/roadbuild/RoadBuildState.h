#pragma once
// State of a road build (KVOmakeGr002) shared by its phases and the
// geometry makers they call, and the plane-geometry functions of the
// builder. One per scene model (Kvo1MakeClass); the builder resets the
// per-build part at its set-up and the per-segment part at the start of
// every segment.
//
// A line is four doubles x1, y1, x2, y2 in scene metres; (x1, y1) belongs to
// end 1 of its segment. All four zero = no line.
#include <osg/Array>
#include <osg/ref_ptr>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class Kvo1MakeClass;
class SceneGrid;
namespace osg {
class Geode;
class Group;
class MatrixTransform;
class Node;
class StateSet;
}  // namespace osg

namespace kvo1make {

// The segment being built: its border working set and cross-section.
struct SegmentState {
  // ---- border working set ----
  double br1i[4] = {}, br2i[4] = {};  // curb lines, side 1 / side 2
  double tr1i[4] = {}, tr2i[4] = {};  // outer pavement edges
  double ga1i[4] = {}, ga2i[4] = {};  // lawn lines
  // Corner lines: side 1 end 1, side 1 end 2, side 2 end 1, side 2 end 2.
  // (x1, y1) = cut point on the curb line, (x2, y2) = middle of the chord.
  double br1c[4] = {}, br2c[4] = {}, br3c[4] = {}, br4c[4] = {};
  double br1a[4] = {}, br2a[4] = {};  // axis corner lines at end 1 / end 2
  double ax_k1[4] = {}, ax_k2[4] = {};
  double cp1k1[4] = {}, cp2k1[4] = {}, cq1k1[4] = {}, cq2k1[4] = {};
  double cp1k2[4] = {}, cp2k2[4] = {}, cq1k2[4] = {}, cq2k2[4] = {};
  double u1k1[4] = {}, u1k2[4] = {}, u2k1[4] = {}, u2k2[4] = {};  // junction cut lines
  // Divider lines of the lane-divider phase (cleared per segment).
  double mb2p[4] = {}, mb3p[4] = {}, mb4p[4] = {}, mb2m[4] = {}, mb3m[4] = {}, mb4m[4] = {};
  double m2p1[4] = {}, m3p1[4] = {}, m4p1[4] = {}, m2m1[4] = {}, m3m1[4] = {}, m4m1[4] = {};
  double m2p2[4] = {}, m3p2[4] = {}, m4p2[4] = {}, m2m2[4] = {}, m3m2[4] = {}, m4m2[4] = {};
  // The curb lines as they were before the width transitions moved their
  // ends (the second and third dividers meet them at straight joints).
  double br1iPre[4] = {}, br2iPre[4] = {};
  bool arcMade = false;  // the last corner line of a divider got its fillet

  // ---- segment set-up ----
  double doplen_p = 0, doplen_m = 0;              // widening of side 1 / side 2, metres
  std::int16_t kdop_p = 0, kdop_m = 0;            // widening classes 0..3
  std::int16_t is940p = -1, is940m = -1;          // code 940..949 / -949..-940, -1 none
  std::int16_t widenCode1 = -1, widenCode2 = -1;  // last 910..939 / -939..-910, -1 none
  bool lanes1ge2 = false, lanes1ge3 = false, lanes1is4 = false;
  bool lanes2ge2 = false, lanes2ge3 = false, lanes2is4 = false;
  bool edge950side1 = false, edge950side2 = false;
  bool busPocket = false, curbLaneDivider = false, dashSplitDone = false;
  std::int32_t i_dash2 = 0;
  bool partitionSeg = false;
  // Axis lines: the final line of each edge pass, kept for the dividers
  // and the tram record (base2 = side-2 edge, base1 = side-1 edge).
  double base1[4] = {}, base2[4] = {};
  // Axis points the crossing maker answered at end 1 / end 2 in the first
  // edge pass; valid only with their flag.
  double crossingEnd1[2] = {}, crossingEnd2[2] = {};
  bool crossingMade1 = false, crossingMade2 = false;
  // Middle line of the type-940 element of the side-2 edge (m) and of the
  // side-1 edge (p): start (x, y), end (x, y), which of them are known and
  // whether it was drawn.
  struct Mid940 {
    double start[2] = {}, end[2] = {};
    bool started = false, ended = false, drawn = false;
  };
  Mid940 mid940m, mid940p;
  // Partition records of the segment: the last index before its first
  // record, the last one the side-2 pass appended, the last one the side-1
  // pass filled, and whether a mismatch of the passes was reported.
  std::int32_t wcpFirst = -1, wcpLast1 = -1, wcpFilled = -1;
  bool wcpMismatch = false;
  bool onShownRoute = false;
  double ww = 0;  // axis to curb without widening
  double halfWidth[2] = {}, edgeOffset[2] = {}, off1[2] = {}, off2[2] = {}, cpOffset[2] = {};
  double offset940m[2] = {}, offset940p[2] = {};
  double jointAngle1 = 0, jointAngle2 = 0;
  std::int32_t kfar1 = 0, kfar2 = 0;
  std::int32_t savedCb = 0;
  std::int32_t uzelNfar = 0;  // out-value of the inner joint fit at junctions
  // Corners already carried round a direct joint by the pavement and the
  // lawn phase: side 1 end 1, side 2 end 1, side 1 end 2, side 2 end 2.
  bool trotCornerDone[4] = {}, lawnCornerDone[4] = {};
  // Lawn of the segment (KVOsetGazType) and its state set.
  std::string gazTexName = "_kvo_texu/gazon01.png";
  osg::ref_ptr<osg::StateSet> lawnStateSetRef;
  osg::StateSet* lawnStateSet = nullptr;
};

// Angle and bulge side of the fillet at each end, kept for reuse.
struct FilletState {
  double arc_ang1 = 180, arc_ang2 = 180;
  double arc_sgn1 = 0, arc_sgn2 = 0;
};

// The build as a whole.
struct BuildState {
  std::int32_t shownRoute = 0;
  bool lawnCodes90 = false;      // some segment has a lawn class 90..119
  bool x02Existed = false;       // "Scene000.x02" existed at set-up
  bool lodSceneAtBuild = false;  // lodScene remembered for the crossing maker
  bool partitionPassAllowed = false;
  bool ballo_wcp = false;  // central-partition records allocated
  std::int32_t l_stcut = -1, l_wcp = -1;
  // Central-partition outline records 0..l_wcp (capacity m_wcp) and their
  // chains (wcp_f, wcp_r); allocated by KVOallowcp, released by freewcp.
  std::int32_t m_wcp = 0, m_r_wcp = 0, l_f_wcp = -1, l_r_wcp = -1;
  std::int16_t* wcp_nst = nullptr;
  std::int8_t* wcp_end = nullptr;
  float *wcp_m_x = nullptr, *wcp_m_y = nullptr, *wcp_p_x = nullptr, *wcp_p_y = nullptr;
  std::int16_t* wcp_f = nullptr;
  std::int16_t* wcp_r = nullptr;
  // Records by segment and compared code, ascending, with the first entry
  // that may still be free: lookups stay constant-time in big networks.
  // Built for records 0..wcpIndexFor; rebuilt when l_wcp moved.
  struct WcpSlot {
    std::vector<std::int32_t> records;
    std::size_t next = 0;
  };
  std::unordered_map<std::uint32_t, WcpSlot> wcpIndex;
  std::int32_t wcpIndexFor = -2;
  // Tram cut records 0..l_stcut (capacity m_stcut): segment and the two
  // ends of its tram centre line; allocated by AlloTMVstCut.
  std::int32_t m_stcut = 0;
  bool stcutAllocated = false;
  std::int16_t* stcut_s = nullptr;
  float *tmv_x1cut = nullptr, *tmv_y1cut = nullptr, *tmv_x2cut = nullptr, *tmv_y2cut = nullptr;
  std::FILE* aux_x01 = nullptr;     // plate records of the build
  std::FILE* aux_x02 = nullptr;     // crossing records of the build
  // The first work file of the build that could not be written, as its
  // message (number 0: none). Kept only where such a fault refuses the
  // build rather than ending the process (workFileFault).
  int workFault = 0;
  std::string workFaultText;
  // A work file could not be made or written: with refuse (an editing
  // run) the fault is kept and the build is refused at its end; otherwise
  // the process ends with the message.
  void workFileFault(bool refuse, int box, const char* text);
  // Lateral offsets of the segment the crossing maker handles: extra
  // lanes and type-940 lanes, the other direction's (1) and this one's (2).
  struct LaneOffsets {
    double ddxm1[2] = {}, ddxm2[2] = {}, dxcp1[2] = {}, dxcp2[2] = {};
  } laneOffsets;
  osg::Vec4ub curbSideColour{80, 80, 80, 255}, curbTopColour{160, 160, 160, 255};
  osg::ref_ptr<osg::StateSet> segmentStateSet;
  std::int16_t treeKindList[4] = {1, 2, 3, 4};  // enabled kinds, ascending
  int treeKindCount = 0;
  double treeHeight = 0, treeWidth = 0;  // size of one tree
  osg::ref_ptr<osg::StateSet> treeStateSetRef;
  osg::StateSet* treeStateSet = nullptr;  // state set of the build's trees

  // The scene grid of the last build; released when the next build
  // replaces it. Null without a grid.
  osg::ref_ptr<SceneGrid> gridHolder;
  SceneGrid* sceneGrid = nullptr;

  // The three transforms of the build in progress and the segment geode.
  osg::MatrixTransform* roadTransform = nullptr;
  osg::MatrixTransform* markingTransform = nullptr;
  osg::MatrixTransform* lawnTransform = nullptr;
  osg::ref_ptr<osg::Geode> segmentGeode;

  // Per-segment lookups of the stop records (first record of a segment)
  // and of the crossing lines (all of a segment, in file order), built once
  // for the arrays named by their keys; the stop models of a build by kind.
  struct RecordIndex {
    const void* tasKey = nullptr;
    std::int32_t tasLast = -2, tasSegs = -1;
    std::vector<std::int32_t> firstStop;
    const void* mmsKey = nullptr;
    std::int32_t mmsLast = -2, mmsSegs = -1;
    std::vector<std::vector<int>> crossings;
    std::vector<int> none;
  } records;
  std::map<int, osg::ref_ptr<osg::Node>> stopModels;
  osg::ref_ptr<osg::StateSet> fenceStateSet;  // fences without the grid

  // End-check records ("Scene000.x05"): segment, end 1, end 2.
  std::int32_t n_x05 = 0;
  std::int32_t* x05a = nullptr;
  std::int32_t* x05b = nullptr;
  std::int32_t* x05c = nullptr;

  // Tram pass: the cut record of each segment, built for the list named by
  // its key; whether the missing lamp file was reported (once per model).
  struct TramIndex {
    const void* key = nullptr;
    std::int32_t last = -2;
    std::vector<std::int32_t> record;  // by segment, -1 none
  } tramIndex;
  bool fnrMissingShown = false;
  // Record of each segment 1..l_st in the end-check records (the first
  // one of a segment), -1 none; built with them.
  std::vector<std::int32_t> x05First;
};

struct RoadBuildState : SegmentState, FilletState, BuildState {
  RoadBuildState();
  ~RoadBuildState();
  RoadBuildState(const RoadBuildState&) = delete;
  RoadBuildState& operator=(const RoadBuildState&) = delete;
};

// The records of the end-check file's bytes (segment, end 1, end 2); a
// count beyond the records held is cut to them. False with the numbered
// message that refuses the file: no count (5, "Scene000.x05 (1)") or a
// positive count and no record (5, "Scene000.x05 (2)").
struct X05Entry {
  std::int32_t seg, end1, end2;
};
bool parseX05(const std::string& bytes, std::vector<X05Entry>& out, int& box, std::string& text);

// Flat quad of width w around P1 P2 at height z, as every marking lays it,
// and the unlit marking geode "geodeGr005" of one such quad in one colour.
osg::Vec3Array* markQuad(double x1, double y1, double x2, double y2, double w, double z);
osg::Geode* markGeode(osg::Vec3Array* v, const osg::Vec4ub& colour);
// Route band along a line: into the grid when there is one (null), else a
// geode "geodeGr005" with a 6 m wide quadrilateral.
osg::Geode* makeTourLineGeode(SceneGrid* grid, double x1, double y1, double x2, double y2);
// Steps of the axis-line phase kept in their own files. stepc 1 works on
// the side-2 edge of a partition (or the axis), stepc 2 on the side-1 edge;
// L is the current line.
void wcpArcPoints(Kvo1MakeClass& m, int i, int stepc, int end, const double pts[][2], int n);
void wcpJointRecords(Kvo1MakeClass& m, int i, int stepc, const double L[4]);
void wcpBaseRecords(Kvo1MakeClass& m, int i, int stepc, const double L[4]);
// After both passes: records the side-1 pass left without a point take
// their side-2 point.
void wcpCloseSegment(Kvo1MakeClass& m);
void junctionEnds(Kvo1MakeClass& m, int i, int stepc, double L[4]);
// Draws the divider and corner lines the divider phase left for segment i.
void drawLaneDividers(Kvo1MakeClass& m, int i);

// Adds node to parent under an LOD (0..range) when the parameter object's
// lodOn, the kind's switch and lodScene are set and there is no grid, else
// directly.
void addUnderLod(osg::Group* parent, osg::Node* node, bool kindSwitch, double range, bool lodScene,
                 const SceneGrid* grid);

// What the painters of a segment's lines share: the segment, the builder's
// state and the road lines' LOD rule (lodOn, lodRoad1 and lodScene with no
// grid; the joint range distRoad1).
class LinePainter {
 protected:
  LinePainter(Kvo1MakeClass& m, int i);
  // Attaches n to the marking transform, under an LOD of 0..range when the
  // rule holds; a null n is passed over.
  void attach(osg::Node* n, double range);

  Kvo1MakeClass& m_;
  RoadBuildState& rb_;
  int i_;
  bool lod_ = false;
  double dist_ = 0;
};

// The corners of a segment at its direct joints, in the order the corner
// phases handle them, with the far flag (1: the outer side of the bend).
// Corner index: side 1 end 1, side 2 end 1, side 1 end 2, side 2 end 2.
struct JointCorner {
  int side, end, far;
  int index() const { return (end - 1) * 2 + (side - 1); }
};

int jointCorners(const Kvo1MakeClass& m, int i, int kfar1, int kfar2, JointCorner out[4]);
// The lines of one joint corner: C (curb corner), G (from C's second point
// to the axis corner line's second point) and F (the far end of the side's
// curb line).
void jointCornerLines(const RoadBuildState& rb, const JointCorner& c, double C[4], double G[4],
                      double F[2]);

// A joint corner cut into a strip along the curb (the pavement or the
// lawn) whose inner edges on sides 1 and 2 are edge1 and edge2: where the
// side's curb line offset by r crosses the strip's edge, the edge's end
// moves there (cross). Arcs (c_b 3) are the curb's and the strip's, when
// both could be made.
struct StripCorner {
  double C[4], F[2], cross[4];
  bool hasCurb = false;
  bool arcs = false;
  double curbArc[20][2], stripArc[20][2];
};
// With shaped corners (c_b 2 or 3), cuts each joint corner of segment i
// and hands those cut to piece; done[corner index] says which were.
void cutStripCorners(Kvo1MakeClass& m, RoadBuildState& rb, int i, double r, double* edge1, double* edge2,
                     bool done[4], const std::function<void(const JointCorner&, const StripCorner&)>& piece);

// A span wire from (x1, y1) to (x2, y2) under transform, in its own LOD
// (0..distTramLamp).
void addSpanWire(Kvo1MakeClass& m, osg::MatrixTransform* transform, double x1, double y1,
                 double x2, double y2);

// Releases the partition records and the tram cut records of a build.
void releaseWcp(RoadBuildState& rb);
void releaseStcut(RoadBuildState& rb);

// ---- plane geometry ----
// Side value of Q on the directed line A -> B: > 0 left, < 0 right.
double sideValue(double ax, double ay, double bx, double by, double qx, double qy);
int sideOf(double ax, double ay, double bx, double by, double qx, double qy);
bool offsetLineCross(char away, double px, double py, double r, const double L0[4],
                     const double L1[4], const double L2[4], double out[4]);

// Widening class of an attribute code (either sign): 1, 2 or 3 lanes, 0 none.
int widenClass(int code);
// Partition width of kind k; kinds outside the tables have none.
float cpWidth(int k);

}  // namespace kvo1make
