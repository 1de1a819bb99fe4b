// Road arrows and markings: flat grey pieces just above the road, built one
// marking at a time from "Scene000.rac" or for the crossing-line objects.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <string>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/KvoGeometry.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "marks/MarkFiles.h"
#include "marks/MarkNodes.h"
#include "model/ModelAlloc.h"

using namespace kvo1make;

namespace {

// A corner relative to the marking's insertion point; KVOpolarPoint turns it into scene
// coordinates using the marking's heading.
struct RacVertex {
  float along, left;
};

// Piece numbers start at 1, so piece 1 is row 0. Pieces 2 and 3, 4 and 5, and 6 and 7 are mirror
// pairs: only the sign of left differs.
const RacVertex kTriangles[7][3] = {
    {{0.288f, 0.26f}, {1.623f, 0}, {0.288f, -0.26f}},
    {{0, -0.222f}, {0.804f, -0.439f}, {1.623f, -0.222f}},
    {{0, 0.222f}, {0.804f, 0.439f}, {1.623f, 0.222f}},
    {{0.288f, 0.378f}, {1.623f, 0.118f}, {0.288f, -0.142f}},
    {{0.288f, 0.142f}, {1.623f, -0.118f}, {0.288f, -0.378f}},
    {{-1.462f, -0.332f}, {-0.674f, -0.538f}, {0.114f, -0.332f}},
    {{-1.462f, 0.332f}, {-0.674f, 0.538f}, {0.114f, 0.332f}},
};

// Pieces 1 to 3 are shafts about 0.12 wide. Pieces 4 to 6 run from -3 to 3 and lie side by side as
// the three stripes of type 6.
const RacVertex kBars[6][4] = {
    {{-1.623f, 0.061f}, {-1.623f, -0.061f}, {0.288f, -0.061f}, {0.288f, 0.061f}},
    {{-1.623f, 0.179f}, {0.288f, 0.179f}, {0.288f, 0.057f}, {-1.623f, 0.057f}},
    {{-1.623f, -0.057f}, {0.288f, -0.057f}, {0.288f, -0.179f}, {-1.623f, -0.179f}},
    {{-3, 0.25f}, {-3, -0.25f}, {3, -0.25f}, {3, 0.25f}},
    {{-3, 1.45f}, {-3, 0.957f}, {3, 0.95f}, {3, 1.45f}},
    {{-3, -0.95f}, {-3, -1.45f}, {3, -1.45f}, {3, -0.95f}},
};

// Corners follow the outline, as GL_QUADS needs. Pieces 10 and 11 are pieces 7 and 8 with both
// signs flipped, which is a half turn, so a change to one pair belongs in the other too.
const RacVertex kQuads[12][4] = {
    {{0.106f, 0.157f}, {-0.009f, 0.278f}, {-1.623f, 0.278f}, {-1.623f, 0.157f}},
    {{-0.009f, 0.278f}, {0.463f, -0.222f}, {1.109f, -0.222f}, {0.619f, 0.278f}},
    {{-0.009f, -0.278f}, {0.106f, -0.157f}, {-1.623f, -0.157f}, {-1.623f, -0.278f}},
    {{-0.009f, -0.278f}, {0.463f, 0.222f}, {1.109f, 0.222f}, {0.619f, -0.278f}},
    {{-1.4f, 0.057f}, {-1.017f, -0.332f}, {-0.38f, -0.332f}, {-0.756f, 0.057f}},
    {{-1.4f, -0.057f}, {-1.017f, 0.332f}, {-0.38f, 0.332f}, {-0.756f, -0.057f}},
    {{-0.912f, 0.548f}, {1.398f, 0.103f}, {1.398f, -0.111f}, {-0.912f, 0.364f}},
    {{-0.912f, -0.349f}, {0.852f, -0.004f}, {1.398f, -0.111f}, {-0.912f, -0.551f}},
    {{-0.585f, 0.296f}, {-0.128f, 0.203f}, {-0.128f, -0.196f}, {-0.585f, -0.286f}},
    {{0.912f, -0.548f}, {-1.398f, -0.103f}, {-1.398f, 0.111f}, {0.912f, -0.364f}},
    {{0.912f, 0.551f}, {-1.398f, 0.111f}, {-0.852f, 0.004f}, {0.912f, 0.349f}},
    {{0.585f, -0.296f}, {0.128f, -0.203f}, {0.128f, 0.196f}, {0.585f, 0.296f}},
};

// Pieces of the marking types 1..8 in building order: kind 't', 'b' or 'q'
// and the piece number.
struct RacPiece {
  char kind;
  int number;
};
// Row type - 1 lists the pieces of a type. Types 4 and 5 are mirror images, so their rows pair up
// piece by piece: triangles 4 and 5, triangles 6 and 7, bars 2 and 3, quads 5 and 6.
const std::vector<RacPiece> kRacTypes[8] = {
    {{'t', 1}, {'b', 1}},
    {{'t', 2}, {'q', 1}, {'q', 2}},
    {{'t', 3}, {'q', 3}, {'q', 4}},
    {{'t', 4}, {'t', 6}, {'b', 2}, {'q', 5}},
    {{'t', 5}, {'t', 7}, {'b', 3}, {'q', 6}},
    {{'b', 4}, {'b', 5}, {'b', 6}},
    {{'q', 7}, {'q', 8}, {'q', 9}},
    {{'q', 10}, {'q', 11}, {'q', 12}},
};

constexpr std::uint32_t kMarkingColour = 0x969696FFu;  // (150, 150, 150, 255)

osg::Vec4ub racColour(std::uint32_t c) {
  // Red sits in the top byte and alpha in the lowest; each cast keeps the low eight bits of the
  // shifted value, so 0x969696FF >> 24 gives 0x96 = 150.
  return osg::Vec4ub(static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                     static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c));
}

// One piece of n vertices; with a grid it lands in the road-line cell of
// its first vertex and no geometry is answered.
osg::Geometry* makeRacPiece(SceneGrid* grid, double z, const RacVertex* v, int n, float x, float y,
                         float heading, std::uint32_t colour) {
  // The ref_ptr frees our hold on the vertices on the grid path, where no geometry takes them
  // over.
  osg::ref_ptr<osg::Vec3Array> verts = new osg::Vec3Array;
  for (int k = 0; k < n; ++k) {
    float px, py;
    KVOpolarPoint(true, v[k].along, v[k].left, x, y, heading, &px, &py);
    verts->push_back(osg::Vec3(px, py, static_cast<float>(z)));
  }
  if (grid) {
    if (n == 3)
      grid->prepRACtriangle(verts.get(), racColour(colour));
    else
      grid->prepRACrect(verts.get(), racColour(colour));
    return nullptr;
  }
  // The vertices are already in scene coordinates, so the geometry must not be put under a
  // transform that moves it again.
  auto* g = new osg::Geometry;
  g->setVertexArray(verts.get());
  osg::ref_ptr<osg::Vec4ubArray> colours = new osg::Vec4ubArray;
  colours->push_back(racColour(colour));
  g->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(n == 3 ? GL_TRIANGLES : GL_QUADS, 0, n));
  return g;
}

}  // namespace

osg::Geometry* Kvo1MakeClass::makeRacTriangle(int piece, float x, float y, float heading,
                                              std::uint32_t colour) {
  // Piece numbers index the table from 1; one outside it answers null, which KVOcreateRAC skips
  // just as it skips a piece laid in the grid.
  if (piece < 1 || piece > 7) return nullptr;
  return makeRacPiece(getSceneGrid(), sceneEnv().z_line, kTriangles[piece - 1], 3, x, y, heading,
                   colour);
}

osg::Geometry* Kvo1MakeClass::makeRacBar(int piece, float x, float y, float heading,
                                         std::uint32_t colour) {
  if (piece < 1 || piece > 6) return nullptr;
  return makeRacPiece(getSceneGrid(), sceneEnv().z_line, kBars[piece - 1], 4, x, y, heading, colour);
}

osg::Geometry* Kvo1MakeClass::makeRacQuad(int piece, float x, float y, float heading,
                                          std::uint32_t colour) {
  if (piece < 1 || piece > 12) return nullptr;
  return makeRacPiece(getSceneGrid(), sceneEnv().z_line, kQuads[piece - 1], 4, x, y, heading,
                   colour);
}

// Builds one marking from its row of pieces. With a grid the pieces go there and the answer is
// null; otherwise the caller gets a geode that it must attach or hold. A type outside 1..8 lays
// nothing and, without a grid, gives an empty geode.
osg::Geode* Kvo1MakeClass::KVOcreateRAC(int type, float x, float y, float heading) {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setStateSet(sceneEnv().nightScene ? makeLitStateSet() : makeUnlitStateSet());
  if (type >= 1 && type <= 8) {
    for (const RacPiece& p : kRacTypes[type - 1]) {
      osg::Geometry* g = p.kind == 't'   ? makeRacTriangle(p.number, x, y, heading, kMarkingColour)
                         : p.kind == 'b' ? makeRacBar(p.number, x, y, heading, kMarkingColour)
                                         : makeRacQuad(p.number, x, y, heading, kMarkingColour);
      if (g) geode->addDrawable(g);
    }
  }
  // Tested only after the loop, because the loop is what fills the grid; the empty geode is then
  // freed by its ref_ptr.
  if (getSceneGrid()) return nullptr;
  // release() gives up the reference without deleting the geode, so it survives the return.
  return geode.release();
}

bool Kvo1MakeClass::KVOmakeRAC(bool* done, osg::MatrixTransform* group) {
  // The lane arrows of the previous build go even when the file went.
  l_mac = -1;
  std::string bytes;
  if (!readCompanionFile("Scene000.rac", bytes)) return true;
  std::vector<RacRecord> records;
  FileFault fault;
  // A refused file ends here; one cut short still parses as true and is caught by goOnAfter below.
  if (!parseRac(bytes, records, fault)) TukSysClass::fatal(fault.box, fault.text.c_str());
  // The records are counted before any is laid: a file cut short lays
  // none and ends the signs build with its message.
  if (!goOnAfter(fault, done)) return false;
  if (records.empty()) return true;

  // Sized from this file: a rebuild with more lane arrows gets new arrays.
  std::size_t bound = 0;
  // Counts lane-bound records before their segments are checked, so it is an upper limit: with
  // three of them, one naming a bad segment, n is 5 and only two are appended.
  for (const RacRecord& r : records)
    if (r.laneBound()) ++bound;
  const std::size_t n = bound + 2;
  std::int16_t* s = allocOrDie<std::int16_t>(n, "KVOmakeGr008: bad calloc mac_s");
  std::int8_t* k = allocOrDie<std::int8_t>(n, "KVOmakeGr008: bad calloc mac_k");
  float* x = allocOrDie<float>(n, "KVOmakeGr008: bad calloc mac_x");
  float* y = allocOrDie<float>(n, "KVOmakeGr008: bad calloc mac_y");
  std::int8_t* t = allocOrDie<std::int8_t>(n, "KVOmakeGr008: bad calloc mac_t");
  std::int8_t* b = allocOrDie<std::int8_t>(n, "KVOmakeGr008: bad calloc mac_b");
  // The old arrays are released only after all the new ones exist, and only if an earlier build
  // made them.
  if (modelState.macAllocated) {
    release(mac_s, mac_k, mac_x, mac_y, mac_t, mac_b);
  }
  mac_s = s;
  mac_k = k;
  mac_x = x;
  mac_y = y;
  mac_t = t;
  mac_b = b;
  modelState.macAllocated = true;

  SceneGrid* grid = getSceneGrid();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const RacRecord& r = records[i];
    // Only lane-bound records are checked against the segments and entered in the mac arrays; the
    // others are just drawn. Segments count from 1 to l_st, and a record outside that range is
    // neither entered nor drawn.
    if (r.laneBound()) {
      if (r.seg < 1 || r.seg > l_st) {
        segmentSkipped("Scene000.rac", static_cast<int>(i), r.seg);
        continue;
      }
      appendEntry(l_mac, mac_s, r.seg, mac_k, r.dir, mac_x, r.x, mac_y, r.y, mac_t, r.type, mac_b, r.lane);
    }
    if (grid) {
      // The null answer is dropped here: the pieces are already in the grid, and group stays
      // untouched.
      KVOcreateRAC(r.type, r.x, r.y, r.heading);
    } else {
      // The holder keeps its identity matrix, since the pieces carry scene coordinates; it serves
      // to give the marking its name.
      auto* holder = new osg::MatrixTransform;
      holder->setName(objectName("RAC", r.nom));
      holder->addChild(KVOcreateRAC(r.type, r.x, r.y, r.heading));
      group->addChild(holder);
    }
  }
  return true;
}
