#pragma once
// The scene model: the street network of the current scene in parallel
// arrays, the derived arrays of signs, crossings, stops, medians and
// islands, and the methods that read the network and build the scene.
//
// One plain object, no base class, no virtual functions. Several libraries
// hold a global instance; the other libraries read the public arrays of the
// instance that read the scene.
//
// Conventions: members named l_* hold the LAST valid index of their group
// (-1 = empty). Segment and node arrays are 1-based (entry 0 unused); the
// attribute-code pool and the record arrays are 0-based. Arrays are
// zero-filled heap blocks owned by the object and released by KVOfreeSt or
// the group's own release.
//
// Each object has its own tuning values, allocation flags, drawing settings
// and road-build state: two models in one process share nothing.
#include <osg/Vec4ub>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <scene/Kvo1MakeModule.h>

class SceneGrid;
namespace kvo1make {
struct RoadBuildState;
struct SceneEnv;
}  // namespace kvo1make
namespace osg {
class Geode;
class Geometry;
class Group;
class MatrixTransform;
class Node;
class StateSet;
}

class Kvo1MakeClass {
 public:
  Kvo1MakeClass();
  ~Kvo1MakeClass();
  // Copies every member: the copy shares the arrays, the drawing settings
  // and the road-build state of its source and must not release them.
  Kvo1MakeClass(const Kvo1MakeClass&);
  Kvo1MakeClass& operator=(const Kvo1MakeClass&);

  // Sets every tuning value and drawing setting to its default.
  void setTuningDefaults();
  // The drawing settings and build conditions the scene grid's geodes read,
  // and the state of the road build (the library's internal types).
  kvo1make::SceneEnv& sceneEnv() { return *env_; }
  const kvo1make::SceneEnv& sceneEnv() const { return *env_; }
  kvo1make::RoadBuildState& roadBuild() { return *build_; }
  const kvo1make::RoadBuildState& roadBuild() const { return *build_; }

  // ---- Street network -------------------------------------------------
  // mode 1 reads the ".kvo1" file open at its start; name is used in
  // messages. 0 = read; 1 = refused after a numbered message, with nothing
  // of the file kept. The caller closes the file.
  int KVOreadScene(int mode, const char* name, std::FILE* file);
  // True when the decimal text of value begins with "35160".
  static bool KVOchkPref(std::int32_t value);
  int KVOalloSt();
  void KVOalloStip();
  void KVOfreeSt();
  void KVOprintUref();

  // Counts of the scene's sign file (".kvo4"): answers the last sign
  // record index, nT1 and nZref get the other two; -1 when the file cannot
  // be opened or its head is refused (SignCodec.h: parseSignFileHead).
  int KVOreadLenZ1(int* nT1, int* nZref);

  // Stops and courtyard entrances ("Scene000.tas").
  void KVOreadTAS();
  void KVOprintTAS();
  void KVOfreeTAS();

  // Solid pieces of split dashed lines.
  void AlloXsol();
  void FreeXsol();
  void PrintXsol();

  // Islands.
  void AlloIsla();
  void FreeIsla();
  void PrintIsla();

  // ---- Geometry and attribute-code helpers ----------------------------
  static double KVOangle1(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4);
  static bool KVOperesLines(double x1, double y1, double x2, double y2, double x3, double y3,
                            double x4, double y4, double* px, double* py);
  bool KVOfindUzelPair(int end, int seg, int* m1, int* m2);
  std::int16_t KVOchkW4(int seg, std::int16_t lo, std::int16_t hi) const;
  std::int16_t KVOchkW4last(int seg, std::int16_t lo, std::int16_t hi) const;
  bool KVOchkW4all(int seg, std::int16_t lo, std::int16_t hi, std::int16_t capacity,
                   std::int16_t* count, std::int16_t* found) const;
  void KVOsetGazType(int seg);
  int KVOchk90otr(int seg, int end) const;
  bool KVOchk90tsvet(int seg, int end) const;

  // ---- Junction analysis ------------------------------------------------
  void KVOgetUzelAngles(int seg, int end, double* ang1, double* ang2, double* ang3) const;
  int KVOanalizWholeUzel(int seg, int end, int legs[4], int legEnds[4], int* legNeg, int* legPos,
                         int* legOpp, int* endOpp, int* sideSign, double* angMin, double* angMax,
                         double* angNeg, double* angPos, double* angOpp) const;

  // New lawn state set of segment i: its texture runs along the segment.
  osg::StateSet* initGazonCreation(int i) const;

  // ---- Scene grid -----------------------------------------------------
  SceneGrid* getSceneGrid() const;

  // ---- Scene objects -------------------------------------------------
  // Each builder reports in *done whether it built its part and always
  // answers a node; the caller attaches it only when done. A group's file
  // cut short (".kvo2", ".kvo4", ".kvo5", ".kvo6", and the signs group's
  // ".rac", ".cms", ".idn") shows its message and reports not done.
  osg::Node* KVOmakeGr001(bool* done);              // ground
  osg::Node* KVOmakeGr003(bool* done);              // outland strips
  osg::Node* KVOmakeGr004(bool* done);              // sky sphere
  osg::Node* KVOmakeGr007(bool* done, std::FILE* file);  // buildings (.kvo2)
  // One street lamp's stand and lit head at (x, y) turned by angle: a geode,
  // or null with the geometry put into the scene grid's lamp cells.
  osg::Geode* KVOgeoFonarStand(float x, float y, float angle);
  osg::Geode* KVOgeoFonarLight(float x, float y, float angle);
  // Plain quad of colour over the whole scene area at the ground height.
  osg::Geometry* KVOprepLand(osg::Vec4ub colour) const;
  // Training area: its position from "_figdrxy.txt" into xFD, yFD (false
  // when there is none), and its models at (x, y) with the description
  // filled; *done is false when the figure ground did not load.
  bool KVOxyFD();
  osg::Node* KVOcreateFD(float x, float y, bool* done);

  // ---- Buildings -----------------------------------------------------
  // Corners of a building from its placement line: cmod 'z' the plot, 'b'
  // the body; tpov 'l' or 'w'. Kind sizes and margins come from the scene
  // library's parameter object. False (outputs untouched) after a message
  // when cmod, tpov or the kind is not valid.
  bool plGetBldCorns(char cmod, char tpov, std::uint16_t btip, double x1, double y1, double x2,
                     double y2, double* c1x, double* c1y, double* c2x, double* c2y, double* c3x,
                     double* c3y, double* c4x, double* c4y) const;
  // Drawn building of a kind from its corners, z0 to z1: a transform named
  // "geodeGr007" holding its geodes, or empty with the faces put into the
  // scene grid's building slot kind - 1.
  osg::MatrixTransform* kvoCreateBld(int kind, double z0, double z1, double x1, double y1,
                                     double x2, double y2, double x3, double y3, double x4,
                                     double y4);
  // Wall texture state set of a kind: face 1 the length walls, 0 the width.
  osg::StateSet* makeBldTexStateSet(int face, int kind) const;
  osg::Geometry* makeBldTexQuad(double x1, double y1, double z1, double x2, double y2, double z2,
                                double x3, double y3, double z3, double x4, double y4, double z4,
                                osg::Vec4ub colour, const char* texture) const;
  osg::Geometry* makeBldTexTriangle(double x1, double y1, double z1, double x2, double y2,
                                    double z2, double x3, double y3, double z3, osg::Vec4ub colour,
                                    const char* texture) const;
  static osg::Geometry* makeBldWallQuad(double xa, double ya, double xb, double yb, double za,
                                        double zb, osg::Vec4ub colour);
  static osg::Geometry* makeBldPlainQuad(double xa, double ya, double xb, double yb, double za,
                                         double zb, osg::Vec4ub colour);
  static osg::Geometry* KVOroofQuad(double z, double x1, double y1, double x2, double y2,
                                    double x3, double y3, double x4, double y4, osg::Vec4ub colour);

  // ---- Road builder --------------------------------------------------
  // Builds the roads of the street network read last: returns the road
  // transform; the marking and lawn transforms go under their parents.
  // *done is false when a segment end could not be fitted (partial scene).
  osg::Node* KVOmakeGr002(bool* done, osg::Group* markingParent, osg::Group* lawnParent);
  // Phases of one segment pass, in the order the builder runs them.
  void KVOsegmentSetup(int i);
  bool KVOsegmentEnds(int i);
  void KVOaxisLines(int i);
  void KVOtramCutRecord(int i);
  void KVOsegmentGeode(int i);
  void KVOpavementPieces(int i);
  void KVOlawnStrips(int i);
  void KVOsegmentCurbs(int i);
  void KVOlaneDividers(int i);

  // End-check records of two-way segments ("Scene000.x05"): loaded at the
  // build's start, released at its end.
  void readX05();
  void freeX05();

  // Border lines at joints and junctions.
  float KVOww(int seg) const;
  bool KVOcutOneBrd(int mod, int nfar, int num, int kon, double wcut, double xper, double yper,
                    double xib1, double yib1, double xib2, double yib2, double xjb1, double yjb1,
                    double xjb2, double yjb2);
  int KVOgetFarCut(int kon, int iii, int index);
  bool KVOcountBrdSmeg(int mod, int kon, int iii, int jjj, int* nfar);
  bool KVOcountBrdUzel(int kon, int iii, int j, int k);

  // Curbs (null with the scene grid) and the curb, pavement and lawn points
  // of a segment end: side-2 curb, side-1 curb, side-2 pavement, side-1
  // pavement, side-2 lawn, side-1 lawn (x, y each).
  osg::Geometry* KVOprepBordSides(osg::Vec4ub colour, double x1, double y1, double x2, double y2);
  osg::Geometry* KVOprepBordTop(osg::Vec4ub colour, double x1, double y1, double x2, double y2);
  osg::Geometry* KVOprepBordSides1(osg::Vec4ub colour, double x1, double y1, double x2, double y2);
  osg::Geometry* KVOprepBordTop1(osg::Vec4ub colour, double x1, double y1, double x2, double y2);
  osg::Geometry* KVOprepBordSides2(osg::Vec4ub colour, double x1, double y1, double x2, double y2);
  osg::Geometry* KVOprepBordTop2(osg::Vec4ub colour, double x1, double y1, double x2, double y2);
  void KVOgetSTsides(int seg, short kon, double* r);
  // Pavement strip (null with the scene grid).
  osg::Geometry* kvoPrepareTrotRect(double x1, double y1, double x2, double y2, double x3,
                                    double y3, double x4, double y4);
  // Pavement pieces: rectangle as geometry (refused with the grid) or into
  // the grid (refused without), triangle, fan, quad and band (null with the
  // grid).
  osg::Geometry* kvoPrepareTrotRect1(double x1, double y1, double x2, double y2, double x3,
                                     double y3, double x4, double y4);
  osg::Geometry* kvoPrepareTrotRect2(double x1, double y1, double x2, double y2, double x3,
                                     double y3, double x4, double y4);
  osg::Geometry* kvoPrepareTrotSec2(double cx, double cy, double x1, double y1, double x2,
                                    double y2);
  osg::Geometry* kvoPrepareTrotSec3(double cx, double cy, const double a[5][2]);
  osg::Geometry* kvoPrepareTrotPol2(const double L[4], const double M[4]);
  osg::Geometry* kvoPrepareTrotPol3(const double A[5][2], const double B[5][2]);

  // Fillet points of a corner line (nalc + 1 of them into out); kvoArc01
  // picks nalc by kind and line length first. False: no fillet.
  bool kvoArc01(int kind, int type, double px, double py, const double line[4], double out[][2]);
  bool kvoArc00(int type, double px, double py, const double line[4], double out[][2]);
  // Shortens line A and the line B beside it at the start and/or the end by
  // a length of the two angles given for that end; false leaves both alone.
  bool trimPairAtNodes(int atStart, int atEnd, double A[4], double B[4], double angS1, double angS2,
                       double angE1, double angE2) const;

  // How the centre line and dividers end at a segment end: 0, 1 or 2.
  int KVOoneWayST(int seg, int end) const;

  // Services of the later phases and of the scene objects, called by the
  // builder (see roadbuild/LaterPhases.cpp).
  void KVOallowcp();
  void freewcp();
  void KVOreorgWCP();
  osg::Node* KVOdrawWCP();
  void AlloTMVstCut();
  void FreeTMVstCut();
  void KVOtmvAddOneSTways(int seg, osg::MatrixTransform* transform);
  void KVOattachG00(int mode);
  void KVOattachT00(int mode);
  osg::Node* KVOputTASobjects(int seg);
  osg::Node* KVOdrawLD12();
  void KVOtrapCount(int n_st, short tip_m, short tip_p, osg::Geode* geode,
                    osg::MatrixTransform* transform);
  bool KVOdvorSplitBord(const double line[4], double out1[4], double out2[4]);
  bool KVOprepareTrotRectDvor(double x0, double y0, double x1, double y1, double x2, double y2,
                              double x3, double y3);

  // Line makers of the road builder (null when the line went to the scene
  // grid), the dash-to-solid split, crossings with their records, the
  // type-940 middle lines and lawn strips.
  osg::Node* KVOdashLine(int mode, double x1, double y1, double x2, double y2);
  osg::Node* KVOoneSolidLine(int type, double width, double x1, double y1, double x2, double y2);
  osg::Node* KVOtwoSolidLine(double x1, double y1, double x2, double y2);
  // The geode of a solid line (no grid, or types 3 and 7), the solid line
  // into the grid (null); the double solid line as a transform of two
  // children (no grid), into the grid (grid only).
  osg::Node* KVOoneSolidLine1(int type, double width, double x1, double y1, double x2, double y2);
  osg::Node* KVOoneSolidLine2(int type, double width, double x1, double y1, double x2, double y2);
  osg::Node* KVOtwoSolidLine1(double x1, double y1, double x2, double y2);
  void KVOtwoSolidLine2(double x1, double y1, double x2, double y2);
  bool KVOsplitDash(int seg, int ikon, const double arrd[4], double dash[4], double solid[4]);
  bool KVOaddZebra(int make, std::FILE* file, osg::MatrixTransform* transform, int end, int seg,
                   int keepEditFlags, double x1, double y1, double x2, double y2, double hx,
                   double hy, double cx, double cy, double* px, double* py);
  // Lateral offsets (x, y) of seg's extra lanes (codes 910..939, either
  // sign) and of its type-940 lanes: the other direction's, then this one's.
  void KVOcountDDXM(int seg, double* ox1, double* oy1, double* ox2, double* oy2) const;
  void KVOcountDXCP(int seg, double* ox1, double* oy1, double* ox2, double* oy2) const;
  // Stripes of a crossing from its corners (outer edge 1, outer edge 2,
  // inner edge 1, inner edge 2): a geode, or null with the scene grid.
  osg::Geode* makeZebraStripes(double e1x, double e1y, double e2x, double e2y, double c1x,
                               double c1y, double c2x, double c2y);
  // Flat quad of colour (r, g, b) at height z: P1, P2 one side, P3, P4 the
  // other in the same order. The geode is lit or unlit as the scene's
  // night condition says.
  static osg::Geometry* makeFlatQuadGeometry(unsigned char r, unsigned char g, unsigned char b,
                                             double p1x, double p1y, double p2x, double p2y,
                                             double p3x, double p3y, double p4x, double p4y,
                                             double z);
  osg::Geode* makeFlatQuadGeode(unsigned char r, unsigned char g, unsigned char b, double p1x,
                                double p1y, double p2x, double p2y, double p3x, double p3y,
                                double p4x, double p4y, double z) const;
  void KVOdraw940midOTR(int seg, double x1, double y1, double x2, double y2,
                        osg::MatrixTransform* transform);
  void KVOdraw940midARC(int unused1, short unused2, const double points[][2],
                        osg::MatrixTransform* transform);
  osg::MatrixTransform* KVOcreateGaRect(int seg, const double e1[4], const double e2[4],
                                        int closeStart, int closeEnd);

  // Lawns: the strip (cut at the segment's crossing lines or its stop or
  // courtyard entrance by KVOcreateGaRect), corner triangle, fan, quad and
  // band, with fences and trees as ga_zab says; null when the scene grid
  // took the lawn. A fence panel between two ground points (null: grid).
  osg::Node* KVOcreateGaRect1(const double e1[4], const double e2[4], int closeStart, int closeEnd);
  osg::MatrixTransform* KVOcreateGaRectCMS(int seg, const double e1[4], const double e2[4],
                                           int closeStart, int closeEnd);
  osg::Node* KVOcreateGaRectTAS(int seg, const double A[4], const double B[4], int endA, int endB);
  osg::Node* kvoCreateGaSec2(double ax, double ay, double x1, double y1, double x2, double y2);
  osg::Node* kvoCreateGaSec3(double ax, double ay, const double p[5][2]);
  osg::Node* kvoCreateGaPol2(const double e1[4], const double e2[4]);
  osg::Node* kvoCreateGaPol3(const double arcI[5][2], const double arcO[5][2], int fenceArc2);
  osg::Geode* prepFenceGeometry(double x1, double y1, double x2, double y2);

  // Gaps at stops and courtyard entrances: a line or a strip between two
  // lines cut symmetrically about the perpendicular to seg through (px, py)
  // (false: the point lies on the other side of the road); the gaps of the
  // segment being built in a pavement strip and in a marking line (points
  // written, taken pairwise as pieces).
  bool KVOsplitLine(int noTest, int seg, double w, double px, double py, const double line[4],
                    double out1[4], double out2[4]);
  bool KVOsplitRect(int seg, double w, double px, double py, const double A[4], const double B[4],
                    double first[4], double last[4], double first2[4], double last2[4]);
  bool KVOdvorSplitTrot(double w, const double A[4], const double B[4], double first[4],
                        double last[4], double first2[4], double last2[4]);
  int KVOdvorSplitCent(const double line[4], double out[][2]);
  // First stop record of seg (-1 none) and the crossing lines of seg in file
  // order, from an index built once for the arrays it was built on.
  int stopRecordOf(int seg);
  const std::vector<int>& crossingLinesOf(int seg);

  // Tram rails and overhead wires (the tram pass runs only with the scene
  // grid). kvoGetTMVcoord: the cut centre line of a tram segment.
  // KVOputTMVends: the continuations of one line (kind 0 rail, 1 first
  // wire, 2 second wire) lying side x offset from the segment's centre line.
  // KVOgetTMVxord: the continuation piece (P, M) at end kon towards n_next:
  // 0 none, 1 straight, 2 arc. Span wires: the lamp pairs of "Scene000.fnr"
  // that cross their tram segment at 60..120 degrees.
  void kvoGetTMVcoord(int n_next, double* x1, double* y1, double* x2, double* y2);
  void KVOtmvOneRail(double x1, double y1, double x2, double y2);
  void KVOputTMVends(int kind, int nst, double offset, double side, double x1, double y1,
                     double x2, double y2, osg::MatrixTransform* transform);
  std::int16_t KVOgetTMVxord(int kind, int nst, int kon, int n_next, double w_w, double f_z,
                             double x1, double y1, double x2, double y2, double* piece,
                             osg::MatrixTransform* transform);
  void KVOchkTMVroute(int nst);
  void KVOputTMVfonarPodves(osg::MatrixTransform* transform);
  bool KVOchkTMVpodves(int nst, double x1, double y1, double x2, double y2);

  void KVOput_tuk12(int) {}
  std::int16_t KVOget_tuk12() const { return 0; }

  // ======================================================================
  // Public data, in declaration order.

  // Switch bytes at the start of the object, set by the simulator program.
  bool lodScene;           // byte 0: levels of detail of the builders
  bool sceneFlag1;         // byte 1: not read by the scene library
  bool lawnsOn;            // byte 2: road builder switch, lawns allowed
  bool buildingGroupFlag;  // byte 3: the buildings builder builds buildings
  bool objectGroupFlag;    // byte 4: the objects builder builds objects
  // Set by the simulator program in an editing run: a work file of a
  // rebuild that cannot be made or written refuses that rebuild (its
  // message, the build not done, the old work files kept) instead of
  // ending the process.
  bool refuseBuildOnWorkFileFault = false;

  // Header of the street-network file (metres).
  float hdr_sx, hdr_sy;  // half extents: -hdr_sx..hdr_sx by -hdr_sy..hdr_sy
  float hdr_f3;          // third header value (ground height)
  float hdr_zb;          // base height: pavement level, foot of fences
  float hdr_f5;          // curb height

  // Segments 1..l_st.
  std::int32_t l_st;
  float* x1st;
  float* y1st;
  float* x2st;
  float* y2st;
  std::int16_t* c1st;  // k >= 1 node reference, -j continues into j, 0 free
  std::int16_t* c2st;
  std::int8_t* t1st;   // lanes per direction
  std::int8_t* t2st;   // -k: central partition of kind k
  std::int8_t* t3st;   // segment class
  std::int16_t* t4st;  // first pool entry of the segment's codes, -1 none

  // Attribute-code pool 0..l_stip.
  std::int16_t* wtip;  // next entry; <= 0 ends the list
  std::int16_t* stip;  // code; negative = side 2
  std::int32_t l_stip;

  // Sign references of the segments.
  std::int16_t* zbeg;
  std::int16_t* zend;
  std::uint16_t* zref;
  std::int32_t l_zref;

  // Street names of the scene objects.
  std::int32_t stnmData[4];
  std::int32_t l_stnm;

  // Sign-type table.
  std::int8_t* t1_g;
  std::int8_t* t1_n;
  std::int32_t l_t1arr;

  // Sign posts 0..l_z1arr.
  std::int32_t* z1_s;
  float* z1_x;
  float* z1_y;
  std::int8_t* z1g1;
  std::int8_t* z1n1;
  std::int8_t* z1g2;
  std::int8_t* z1n2;
  std::int8_t* z1g3;
  std::int8_t* z1n3;
  std::int8_t* z1_b;
  std::int8_t* z1_r;
  float* z1_a;
  std::int16_t* z1_n;
  std::int32_t l_z1arr;

  // Lane arrows and markings 0..l_mac.
  std::int16_t* mac_s;
  std::int8_t* mac_k;
  float* mac_x;
  float* mac_y;
  std::int8_t* mac_t;
  std::int8_t* mac_b;
  std::int32_t l_mac;

  // Stops and courtyard entrances 0..l_tas.
  std::uint8_t* tas_tip;  // 1..4 stop kinds, 20 courtyard entrance
  std::uint8_t* tas_dbl;  // non-zero: second point valid
  std::int16_t* tas_nst;
  float* tas_x1;
  float* tas_y1;
  float* tas_x2;
  float* tas_y2;
  std::int32_t l_tas;
  bool tasAllocated;
  bool tasRead;

  // Crossing lines of the central-partition lawn file 0..l_mms.
  std::int16_t* mms_s;
  float* mms_x1;
  float* mms_y1;
  float* mms_x2;
  float* mms_y2;
  std::int32_t l_mms;

  // Speed bumps 0..l_mdn.
  std::int16_t* mdn_s;
  float* mdn_x1;
  float* mdn_y1;
  float* mdn_x2;
  float* mdn_y2;
  std::int32_t l_mdn;

  std::int32_t reserved32[12];

  // Node references 1..l_uref and the node list 1..l_uzel.
  std::int32_t l_uref;
  std::int16_t* ubeg;  // first and last index in uzel of the OTHER
  std::int16_t* uend;  // segments at the end carrying the reference
  std::int32_t l_uzel;
  std::int16_t* uzel;  // segment numbers

  // Solid pieces of split dashed lines.
  std::int32_t* asol;
  std::int32_t* fsol;
  std::int32_t* lsol;
  std::int32_t l_asol, m_asol;
  std::int8_t* ksol;
  float* x1sol;
  float* y1sol;
  float* x2sol;
  float* y2sol;
  std::int32_t l_xsol, m_xsol;

  // Islands 0..l_isla.
  std::int16_t* isla_n;
  std::uint8_t* isla_b;
  float *isla1x, *isla1y, *isla2x, *isla2y, *isla3x, *isla3y;
  float *isla4x, *isla4y, *isla5x, *isla5y, *isla6x, *isla6y;
  std::int32_t l_isla, m_isla;
  std::int16_t* k1_isla;
  std::int16_t* k2_isla;
  bool b_allo_isla;
  bool islaRefs;     // segment-to-island references wanted
  bool islaLastFlag;

  // Training area (own frame, origin at xFD, yFD).
  float xFD, yFD;
  float zmei_x[4], zmei_y[4];
  osg::MatrixTransform* zmei_t[4];
  std::int32_t zmei_f[4];
  std::int32_t l_zmei;
  float duga1_x[20], duga1_y[20];
  osg::MatrixTransform* duga1_t[20];
  std::int32_t duga1_f[20];
  float duga2_x[20], duga2_y[20];
  osg::MatrixTransform* duga2_t[20];
  std::int32_t duga2_f[20];
  std::int32_t l_duga;
  float rdos_x[8], rdos_y[8], rdos_z[8];
  std::int32_t l_rdos;
  float fgat_x[4], fgat_y[4], fgat_a[4];
  osg::MatrixTransform* fgat_t[4];
  float fgat_r, fgat_r2;
  std::int32_t l_fgat;
  float bgat_x[4], bgat_y[4], bgat_a[4];
  osg::MatrixTransform* bgat_t[4];
  float bgat_r, bgat_r2;
  std::int32_t l_bgat;

  // The builders' tuning values and the model's allocation flags.
  kvo1make::Tuning tuning;
  kvo1make::ModelState modelState;

  // ---- Objects group, roadside objects and drawn lines ---------------
  // Objects of the scene's object file (".kvo6") open at its start: models
  // from numbered folders, kiosks and poster stands.
  osg::Node* KVOmakeGr012(bool* done, std::FILE* file);
  // The stem of the one file of folder whose name begins with the five
  // digits of index; false after message 55 when none or several do, or
  // the folder cannot be listed (the object is then left out).
  static bool KVOfindNobFile(int index, const std::string& folder, std::string& stem);
  // A kiosk box from base to top over P1..P4 (null: into the scene grid).
  osg::Node* KVOmakeKiosk(int model, double zBase, double zTop, double x1, double y1, double x2,
                          double y2, double x3, double y3, double x4, double y4);
  // Wall texture of a kiosk: kind 0 side, 1 front, 2 back.
  osg::StateSet* KVOkioStateSet(int kind, int model) const;
  // A poster stand at (x, y) turned by heading degrees (null: into the grid),
  // one quad of its frame (part 1..13) and one picture (face 1 or 2).
  osg::Node* KVOmakeAfisha(int model, double x, double y, double heading);
  osg::Geometry* KVOafsPart(int part, double x, double y, double heading, osg::Vec4ub colour);
  osg::Geometry* KVOafsImage(int model, int face, double x, double y, double heading,
                             osg::Vec4ub colour);
  osg::StateSet* KVOafsStateSet(int model) const;
  // Roadside objects of "Scene000.bbi" with the lawns and trees of set 2;
  // null when the file is missing.
  osg::Node* KVOreadBBI();
  // Texture folders of kiosks and poster stands, set by KVOmakeGr012.
  std::string kioskFolder, posterFolder;
  // ---- Street-name plates and gantries (group 10) ---------------------
  // The street-name group from the open ".kvo5" file, read from its start.
  osg::Node* KVOmakeGr010(bool* done, std::FILE* file);
  // (Re)loads the 21 plate models; a missing one ends the process.
  void KVOreadTSnodes();
  // One plate: a transform named "v~TAS%05d" holding the body, its arrows
  // and texts; *sizeClass gets 17 or 25.
  osg::MatrixTransform* KVOmakeTS(short kind, float x, float y, float heading, bool straight,
                                  bool upLeft, bool upRight, bool midLeft, bool midRight,
                                  bool lowLeft, bool lowRight, int index, const char* name1,
                                  const char* name2, short* sizeClass);
  // One gantry "v~TAP%05d"; poles gets (-X, 0.002, X, 0.002).
  osg::MatrixTransform* KVOputPodvTS(bool reversePlate, short kind, int seg, float x, float y,
                                     float heading, bool straight, bool upLeft, bool upRight,
                                     bool midLeft, bool midRight, bool lowLeft, bool lowRight,
                                     int index, const char* name1, const char* name2,
                                     const char* name3, float* poles);
  // Poles and beam of a gantry over seg with lanes lanes; *beamHeight = 5.
  osg::Node* KVOprepPodvBase(int seg, char lanes, float* beamHeight, float* poles);
  // White panel a x b with hangers of length c, lit at night.
  osg::Geode* KVOpodvPanel(float a, float b, float c) const;
  // Black arrow pointing to -x, tip at x = -0.106.
  static osg::Geode* KVOpodvArrow();
  // Upright text facing -y at (x, y, z).
  static osg::MatrixTransform* KVOtext3D(float size, float x, float y, float z, const char* text);
  // Plate models and the gantries' centre flags of this model.
  struct PlateState;
  PlateState& plateState();
  std::shared_ptr<PlateState> plateState_;
  // ---- Signs group: posts, suspended signs, crossings of the road builder
  // The signs group from the open sign file (".kvo4"), with the crossings,
  // lane arrows, crossing-line objects and speed bumps of the working
  // folder's files; fills the sign arrays the road network reads.
  osg::Node* KVOmakeGr008(bool* done, std::FILE* file);
  // Allocates the per-segment sign ranges, the post arrays, zref and the
  // sign-type table for the counts of the scene's sign file.
  void KVOalloZ1();
  // Dump of the sign arrays into "__zref.txt", only when that file exists.
  void KVOprintZref();
  // Test marker: a cylinder 80 high at (x, y) in the colour (0..255 each).
  osg::MatrixTransform* stolbik(float x, float y, float red, float green, float blue);
  // Entries the sign arrays hold; a build that needs more reallocates them.
  struct SignCapacity {
    std::int32_t ranges = 0, posts = 0, zref = 0, pairs = 0;
  };
  SignCapacity signCapacity;

  // ---- Signs group: road arrows, crossing-line objects, speed bumps ----
  // Steps of the signs builder, in this order. Each reads its file of the
  // working folder ("Scene000.rac", "Scene000.cms", "Scene000.idn"; a missing
  // file is no error), adds its nodes to group (arrows and crossing-line
  // markings go into the scene grid when there is one) and refills its
  // arrays (mac_, mms_, mdn_). A foreign tag or a count beyond the tables
  // ends the process. A file cut short ends the signs build: false after
  // message 5, *done false (the road arrows lay none of its records, the
  // other two those before the cut). True: the build goes on (*done is
  // left as it is).
  bool KVOmakeRAC(bool* done, osg::MatrixTransform* group);
  bool KVOmakeCMS(bool* done, osg::MatrixTransform* group);
  bool KVOmakeIDN(bool* done, osg::MatrixTransform* group);
  // One road marking of type 1..8 at (x, y) along heading (radians): a geode
  // with one geometry per piece (empty for another type), or null with the
  // pieces put into the scene grid.
  osg::Geode* KVOcreateRAC(int type, float x, float y, float heading);
  // Pieces T1..T7, B1..B6 and Q1..Q12 of the markings; colour packed as
  // 0xRRGGBBAA. A geometry, or null with the piece put into the scene grid
  // (or for a piece number outside the list).
  osg::Geometry* makeRacTriangle(int piece, float x, float y, float heading, std::uint32_t colour);
  osg::Geometry* makeRacBar(int piece, float x, float y, float heading, std::uint32_t colour);
  osg::Geometry* makeRacQuad(int piece, float x, float y, float heading, std::uint32_t colour);

 private:
  void readLawnFile();
  // The training area of the buildings group.
  void addTrainingArea(osg::Group* root);

  std::shared_ptr<kvo1make::SceneEnv> env_;
  std::shared_ptr<kvo1make::RoadBuildState> build_;
};
