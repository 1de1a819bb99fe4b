// Reading the street network into the scene model, array management and the
// text dump.
//
// The file is read and parsed whole by its codec (NetworkCodec.h) before
// anything of the model changes: a refused file, one cut inside its codes
// among them, leaves the model as it was.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/streams.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/NetworkCodec.h>
#include <scene/TaggedFile.h>
#include "model/ModelAlloc.h"
#include "model/ParmLink.h"
#include "model/SceneFiles.h"

using namespace kvo1make;

namespace {

// A null name counts as empty. The box text is the name with the detail joined on directly, so a
// detail has to bring its own separator. Nothing is returned: the caller still has to end its own
// read.
void refuse(int number, const char* name, const std::string& detail) {
  std::string text = name ? name : "";
  text += detail;
  TukSysClass::tukBox(number, 0, 1, text.c_str());
}

}  // namespace

// Accepts the tag of any kind of scene file, since only the family is tested; KVOreadScene leaves
// the exact kind to the parser.
bool Kvo1MakeClass::KVOchkPref(std::int32_t value) { return isSceneFileTag(value); }

// Returns 0 once the network is in the model and 1 when it is refused. The tram parameter is set
// to -1 first and gets 0 or 1 only at the end, so after a refusal it stays at -1. The file is not
// closed here; that remains with the caller.
int Kvo1MakeClass::KVOreadScene(int mode, const char* name, std::FILE* file) {
  parmSetTram(-1);
  roadParm().KVOflagParm();
  if (!name) name = "";
  if (mode != 1 || !file) {
    refuse(5, name, "");
    return 1;
  }

  // Everything the model can hold, read before anything of it changes.
  std::string bytes;
  // The read is bounded by the same limits that the parser gets, so both agree on the largest
  // network.
  kvo::readRest(file, bytes, networkFileBytes(kSceneNetworkLimits));
  const Parsed<NetworkFile> parsed = parseNetworkFile(bytes, kSceneNetworkLimits);
  // A network cut inside its codes is not read either: the road builder
  // would draw its streets without their stops, lanes and tracks.
  switch (parsed.ok() ? 0 : parsed.refusal.box) {
    case 0: break;
    // The tag's refusals name the scene's file, whatever the caller named.
    case 112: TukSysClass::fatal(112, "Scene000.kvo1"); return 1;
    // Box 7 has more than one cause, so the tag is checked again: only a tag outside the family is
    // reported under the scene's file name, while the other causes fall through to the caller's
    // name and the parser's detail.
    case 7:
      if (checkFileTag(bytes, kSceneFileTag) == FileTag::NotFamily) {
        refuse(7, "Scene000.kvo1", "");
        return 1;
      }
      [[fallthrough]];
    default: refuse(parsed.refusal.box, name, parsed.refusal.detail); return 1;
  }

  // The file is sound: it replaces whatever network the model held.
  const NetworkFile& n = parsed.file;
  // This must come before the new counts and KVOalloSt: KVOfreeSt sets the counts to -1, and
  // KVOalloSt clears the allocation flags without releasing anything, so arrays still held would
  // be lost.
  if (modelState.st_alloc) KVOfreeSt();
  hdr_sx = n.hdr[0];
  hdr_sy = n.hdr[1];
  hdr_f3 = n.hdr[2];
  hdr_zb = n.hdr[3];
  hdr_f5 = n.hdr[4];
  modelState.scene_x = hdr_sx;
  modelState.scene_y = hdr_sy;
  // KVOalloSt takes its array sizes from these three counts, so they are set before the call.
  l_st = static_cast<int>(n.segments.size());
  l_uref = static_cast<int>(n.refs.size());
  l_uzel = static_cast<int>(n.nodes.size());
  KVOalloSt();
  // The model counts segments from 1 and the parsed vectors from 0: segments[0] becomes x1st[1].
  // The refs and nodes below are shifted in the same way.
  for (int i = 1; i <= l_st; ++i) {
    const NetworkSegment& g = n.segments[static_cast<std::size_t>(i - 1)];
    x1st[i] = g.x1;
    y1st[i] = g.y1;
    x2st[i] = g.x2;
    y2st[i] = g.y2;
    t1st[i] = static_cast<std::int8_t>(g.lanes);
    t2st[i] = g.t2;
    t3st[i] = static_cast<std::int8_t>(g.t3);
    c1st[i] = g.c1;
    c2st[i] = g.c2;
  }
  for (int k = 1; k <= l_uref; ++k) {
    ubeg[k] = n.refs[static_cast<std::size_t>(k - 1)].first;
    uend[k] = n.refs[static_cast<std::size_t>(k - 1)].last;
  }
  for (int k = 1; k <= l_uzel; ++k) uzel[k] = n.nodes[static_cast<std::size_t>(k - 1)];
  // Without a pool, l_stip and the t4st entries keep the -1 that KVOalloSt gave them. Otherwise
  // l_stip is the last index, not the count: a pool of 5 entries gives 4. Unlike the segment
  // arrays, wtip and stip are filled from index 0.
  if (!n.pool.empty()) {
    l_stip = static_cast<int>(n.pool.size()) - 1;
    KVOalloStip();
    for (int i = 1; i <= l_st; ++i) t4st[i] = n.firsts[static_cast<std::size_t>(i - 1)];
    for (int k = 0; k <= l_stip; ++k) {
      wtip[k] = n.pool[static_cast<std::size_t>(k)].link;
      stip[k] = n.pool[static_cast<std::size_t>(k)].code;
    }
  }
  AlloXsol();
  AlloIsla();
  KVOprintUref();

  parmSetTram(0);
  // One segment for which KVOchkW4 answers something other than -1 is enough to set the parameter
  // to 1, so the search stops there.
  for (int i = 1; i <= l_st; ++i)
    if (KVOchkW4(i, 2001, 2100) != -1) {
      parmSetTram(1);
      break;
    }
  return 0;
}

// Allocates the arrays of a network whose l_st, l_uref and l_uzel are already set, then reads the
// lawn and stop files that go with it. The flags and last indices are reset first without a
// release, so a model that still holds arrays must go through KVOfreeSt before this. The result is
// 0 on every return.
int Kvo1MakeClass::KVOalloSt() {
  l_mac = -1;
  modelState.macAllocated = false;
  l_mms = -1;
  modelState.mmsAllocated = false;
  modelState.mmsFileRead = false;
  l_mdn = -1;
  modelState.mdnAllocated = false;
  l_zref = -1;
  l_z1arr = -1;
  modelState.st_alloc = false;

  int nT1 = -1, nZref = -1;
  // KVOreadLenZ1 gives last indices, with -1 for none. Adding 2 turns them into element counts
  // with one spare: a last index of 9 gives 11 elements for 0..9, and -1 gives 1, which the tests
  // for more than 1 below take as nothing to allocate.
  int nZ1 = KVOreadLenZ1(&nT1, &nZref);
  nZ1 += 2;
  nT1 += 2;
  nZref += 2;

  // One element more than there are segments, because they are numbered from 1 to l_st.
  const std::size_t ns = static_cast<std::size_t>(l_st) + 1;
  allocEach(ns, "KVOalloSt", x1st, "x1st", y1st, "y1st", x2st, "x2st", y2st, "y2st", t1st, "t1st", t2st, "t2st",
            t3st, "t3st", c1st, "c1st", c2st, "c2st");
  ubeg = allocOrDie<std::int16_t>(static_cast<std::size_t>(l_uref) + 1, "KVOalloSt: bad calloc ubeg");
  uend = allocOrDie<std::int16_t>(static_cast<std::size_t>(l_uref) + 1, "KVOalloSt: bad calloc uend");
  uzel = allocOrDie<std::int16_t>(static_cast<std::size_t>(l_uzel) + 1, "KVOalloSt: bad calloc uzel");

  l_stip = -1;
  modelState.stipAllocated = false;
  t4st = allocOrDie<std::int16_t>(ns, "KVOalloSt: bad calloc t4st");
  // The -1 remains in place for a network without a code pool, as KVOreadScene then never fills
  // t4st.
  for (std::size_t i = 0; i < ns; ++i) t4st[i] = -1;

  zbeg = allocOrDie<std::int16_t>(ns, "KVOalloSt: bad calloc zbeg");
  zend = allocOrDie<std::int16_t>(ns, "KVOalloSt: bad calloc zend");
  // A begin of 1 with an end of 0 is an empty range: a loop from zbeg to zend runs no times until
  // real bounds are stored.
  for (std::size_t i = 0; i < ns; ++i) {
    zbeg[i] = 1;
    zend[i] = 0;
  }
  modelState.rangeAllocated = true;
  signCapacity = SignCapacity{};
  // signCapacity keeps allocated element counts rather than last indices, with 0 for a zref or
  // pair array that was not allocated.
  signCapacity.ranges = static_cast<std::int32_t>(ns);

  // The zref and t1 arrays are allocated only along with the posts, whatever their own counts say.
  // KVOfreeSt relies on this nesting when it tests their flags inside signAllocated.
  if (nZ1 > 1) {
    const std::size_t nz = static_cast<std::size_t>(nZ1);
    allocEach(nz, "KVOalloSt", z1_s, "z1_s", z1_x, "z1_x", z1_y, "z1_y", z1g1, "z1g1", z1n1, "z1n1",
              z1g2, "z1g2", z1n2, "z1n2", z1g3, "z1g3", z1n3, "z1n3", z1_b, "z1_b", z1_r, "z1_r", z1_a, "z1_a",
              z1_n, "z1_n");
    modelState.zrefAllocated = nZref > 1;
    if (modelState.zrefAllocated)
      zref = allocOrDie<std::uint16_t>(static_cast<std::size_t>(nZref), "KVOalloSt: bad calloc zref");
    modelState.t1Allocated = nT1 > 1;
    if (modelState.t1Allocated) {
      t1_g = allocOrDie<std::int8_t>(static_cast<std::size_t>(nT1), "KVOalloSt: bad calloc t1_g");
      t1_n = allocOrDie<std::int8_t>(static_cast<std::size_t>(nT1), "KVOalloSt: bad calloc t1_n");
    }
    modelState.signAllocated = true;
    signCapacity.posts = nZ1;
    signCapacity.zref = modelState.zrefAllocated ? nZref : 0;
    signCapacity.pairs = modelState.t1Allocated ? nT1 : 0;
  }
  modelState.st_alloc = true;

  readLawnFile();
  KVOreadTAS();
  return 0;
}

// "Scene000.cms": the crossing lines of the central-partition lawns. A
// damaged file, a cut one among them, ends the process, as the builders
// cannot do without it.
void Kvo1MakeClass::readLawnFile() {
  std::string bytes;
  // With no lawn file read, mmsFileRead keeps the false that KVOalloSt set.
  if (!readCompanionFile("Scene000.cms", bytes)) return;
  std::vector<CmsLine> lines;
  FileFault fault;
  // The parser is given l_st, so the segment count has to be set before this call.
  if (!parseCms(bytes, l_st, lines, fault)) TukSysClass::fatal(fault.box, fault.text.c_str());
  if (!lines.empty()) {
    if (modelState.mmsAllocated) {
      release(mms_s);
      release(mms_x1);
      release(mms_y1);
      release(mms_x2);
      release(mms_y2);
    }
    const std::size_t n = lines.size() + 1;
    allocEach(n, "KVOmakeGr008", mms_s, "mms_s", mms_x1, "mms_x1", mms_y1, "mms_y1", mms_x2, "mms_x2",
              mms_y2, "mms_y2");
    l_mms = -1;
    modelState.mmsAllocated = true;
    for (const CmsLine& c : lines) appendLine(l_mms, mms_s, mms_x1, mms_y1, mms_x2, mms_y2, c);
  }
  // Set for an empty file too, so mmsFileRead without mmsAllocated means the file was read but
  // held no lines.
  modelState.mmsFileRead = true;
}

void Kvo1MakeClass::KVOalloStip() {
  modelState.stipAllocated = false;
  if (l_stip < 0) return;
  // Two elements more than the indices 0..l_stip need: an l_stip of 4 gives 7.
  const std::size_t n = static_cast<std::size_t>(l_stip) + 3;
  wtip = allocOrDie<std::int16_t>(n, "KVOalloStip: bad calloc wtip");
  stip = allocOrDie<std::int16_t>(n, "KVOalloStip: bad calloc stip");
  modelState.stipAllocated = true;
}

// Does nothing unless st_alloc is set, so a repeated call is harmless. The optional arrays are
// released by their own flags, each cleared along with its release.
void Kvo1MakeClass::KVOfreeSt() {
  if (!modelState.st_alloc) return;
  release(x1st, y1st, x2st, y2st, t1st, t2st, t3st, c1st, c2st, t4st);
  release(ubeg, uend, uzel);
  // With -1 as the count, loops from 1 to the count run no times while no network is held.
  l_st = -1;
  l_uref = -1;
  l_uzel = -1;
  if (modelState.stipAllocated) {
    release(wtip, stip);
    l_stip = -1;
    modelState.stipAllocated = false;
  }
  if (modelState.rangeAllocated) {
    release(zbeg, zend);
    modelState.rangeAllocated = false;
  }
  if (modelState.signAllocated) {
    release(z1_s, z1_x, z1_y, z1g1, z1n1, z1g2, z1n2, z1g3, z1n3, z1_b, z1_r, z1_a, z1_n);
    if (modelState.zrefAllocated) release(zref);
    if (modelState.t1Allocated) release(t1_g, t1_n);
    modelState.zrefAllocated = modelState.t1Allocated = false;
    modelState.signAllocated = false;
  }
  l_z1arr = -1;
  l_t1arr = -1;
  l_zref = -1;
  signCapacity = SignCapacity{};
  modelState.st_alloc = false;

  FreeXsol();
  FreeIsla();
  // The stop arrays belong to the network read with them.
  KVOfreeTAS();

  if (modelState.macAllocated) {
    release(mac_s, mac_k, mac_x, mac_y, mac_t, mac_b);
    l_mac = -1;
    modelState.macAllocated = false;
  }
  if (modelState.mmsAllocated) {
    release(mms_s, mms_x1, mms_y1, mms_x2, mms_y2);
    l_mms = -1;
    modelState.mmsAllocated = false;
  }
  if (modelState.mdnAllocated) {
    release(mdn_s, mdn_x1, mdn_y1, mdn_x2, mdn_y2);
    l_mdn = -1;
    modelState.mdnAllocated = false;
  }
}

// Writes the network arrays as text, only when a dump is requested for that path. KVOreadScene
// calls it after the arrays are filled.
void Kvo1MakeClass::KVOprintUref() {
  const std::string path = kvo::nativePath("__prt_st.txt");
  if (!kvo::dumpRequested(path)) return;
  kvo::AtomicFile out(path, false);
  std::FILE* f = out.file();
  if (!f) {
    TukSysClass::tukBox0("Error fopen for writing on file <__prt_st.txt>");
    return;
  }
  std::fprintf(f, "ST-arrays:  l_st=%d\n", l_st);
  for (int i = 1; i <= l_st; ++i)
    std::fprintf(f,
                 "%5d) x1st=%8.1f y1st=%8.1f x2st=%8.1f y2st=%8.1f   c1st=%5d c2st=%5d  t1st=%3d "
                 "t2st=%3d t3st=%3d t4st=%5d\n",
                 i, x1st[i], y1st[i], x2st[i], y2st[i], c1st[i], c2st[i], t1st[i], t2st[i],
                 t3st[i], t4st[i]);
  std::fprintf(f, "\nArrays WTIP[], STIP[]:  l_stip=%d\n", l_stip);
  // Starts at 0, unlike the other lists here; an l_stip of -1 prints no line, so the unallocated
  // arrays are not touched.
  for (int j = 0; j <= l_stip; ++j) std::fprintf(f, "%5d) wtip=%5d stip=%5d\n", j, wtip[j], stip[j]);
  std::fprintf(f, "\nArrays ubeg[], uend[]:  l_uref=%d\n", l_uref);
  for (int k = 1; k <= l_uref; ++k) std::fprintf(f, "%5d) ubeg=%5d uend=%5d\n", k, ubeg[k], uend[k]);
  std::fprintf(f, "\nArray uzel[]:  l_uzel=%d\n", l_uzel);
  // The nodes are stored as signed 16-bit values but printed as unsigned: a stored -1 shows as
  // 65535.
  for (int k = 1; k <= l_uzel; ++k)
    std::fprintf(f, "%5d) %5d\n", k, static_cast<unsigned>(static_cast<std::uint16_t>(uzel[k])));
  if (!out.commit()) TukSysClass::tukBox0("Error fopen for writing on file <__prt_st.txt>");
}
