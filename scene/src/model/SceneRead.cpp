// Reading the street network into the scene model, array management and the
// text dump.
//
// The file is read and checked whole before anything of the model changes:
// every count against the file's size and the tables' capacities, every
// node reference, continuation and node-list entry against the segment and
// reference counts, every link of the attribute-code pool (including
// cycles), lane counts and partition kinds. A refused file leaves the model
// as it was.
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
#include <scene/NetworkCheck.h>
#include <scene/TaggedFile.h>
#include "model/ModelAlloc.h"
#include "model/ParmLink.h"
#include "model/SceneFiles.h"

using namespace kvo1make;

namespace {

// Reads exactly n bytes from f into out; false on a short read.
bool readBytes(std::FILE* f, std::size_t n, std::string& out) { return kvo::readStream(f, n, out); }

constexpr int kMaxSegments = 16000;
constexpr int kSegmentBytes = kvo1make::kNetworkSegmentBytes;
constexpr int kMaxInt16Index = 32767;  // node lists and pool links are int16

using Network = kvo1make::NetworkBytes;

void refuse(int number, const char* name, const std::string& why) {
  std::string text = name ? name : "";
  if (!why.empty()) text += " (" + why + ")";
  TukSysClass::tukBox(number, 0, 1, text.c_str());
}

}  // namespace

bool Kvo1MakeClass::KVOchkPref(std::int32_t value) { return isSceneFileTag(value); }

int Kvo1MakeClass::KVOreadScene(int mode, const char* name, std::FILE* file) {
  parmSetTram(-1);
  roadParm().KVOflagParm();
  if (!name) name = "";
  if (mode != 1 || !file) {
    refuse(5, name, "");
    return 1;
  }

  Network n;
  std::string buf;
  if (!readBytes(file, 4, buf)) {
    refuse(5, name, "");
    return 1;
  }
  const FileTag tag = checkFileTag(buf, kSceneFileTag);
  if (tag == FileTag::NotFamily) {
    refuse(7, "Scene000.kvo1", "");
    return 1;
  }
  if (tag != FileTag::Ok) TukSysClass::fatal(112, "Scene000.kvo1");

  if (!readBytes(file, 32, buf)) {
    refuse(5, name, "");
    return 1;
  }
  {
    kvo::ByteReader head(buf);
    for (float& h : n.hdr) h = head.f32();
    n.l_st = head.i32();
    n.l_uref = head.i32();
    n.l_uzel = head.i32();
  }
  if (n.l_st <= 0 || n.l_st > kMaxSegments) {
    refuse(7, name, "");
    return 1;
  }
  // Each segment end has at most one reference; list positions are int16.
  if (n.l_uref < 0 || n.l_uref > 2 * n.l_st) {
    refuse(7, name, "node reference count out of range");
    return 1;
  }
  if (n.l_uzel < 0 || n.l_uzel > kMaxInt16Index) {
    refuse(7, name, "node list length out of range");
    return 1;
  }
  if (!readBytes(file, static_cast<std::size_t>(n.l_st) * kSegmentBytes, n.segs) ||
      !readBytes(file, static_cast<std::size_t>(n.l_uref) * 4, n.refs) ||
      !readBytes(file, static_cast<std::size_t>(n.l_uzel) * 2, n.nodes)) {
    refuse(5, name, "");
    return 1;
  }
  // The code count may be missing: a network without attribute codes.
  if (readBytes(file, 4, buf)) {
    n.l_stip = kvo::ByteReader(buf).i32();
    if (n.l_stip < 0) n.l_stip = -1;
  }
  if (n.l_stip >= 0) {
    if (n.l_stip >= kMaxInt16Index) {
      refuse(7, name, "code count out of range");
      return 1;
    }
    if (!readBytes(file, static_cast<std::size_t>(n.l_st) * 2, n.firsts) ||
        !readBytes(file, static_cast<std::size_t>(n.l_stip + 1) * 4, n.pool)) {
      refuse(5, name, "");
      return 1;
    }
  }
  const std::string why = checkNetwork(n);
  if (!why.empty()) {
    refuse(7, name, why);
    return 1;
  }

  // The file is sound: it replaces whatever network the model held.
  if (modelState.st_alloc) KVOfreeSt();
  hdr_sx = n.hdr[0];
  hdr_sy = n.hdr[1];
  hdr_f3 = n.hdr[2];
  hdr_zb = n.hdr[3];
  hdr_f5 = n.hdr[4];
  modelState.scene_x = hdr_sx;
  modelState.scene_y = hdr_sy;
  l_st = n.l_st;
  l_uref = n.l_uref;
  l_uzel = n.l_uzel;
  KVOalloSt();
  kvo::ByteReader segs(n.segs), refs(n.refs), nodes(n.nodes);
  for (int i = 1; i <= l_st; ++i) {
    segs.f32s(x1st[i], y1st[i], x2st[i], y2st[i]);
    segs.i8s(t1st[i], t2st[i], t3st[i]);
    segs.i16s(c1st[i], c2st[i]);
  }
  for (int k = 1; k <= l_uref; ++k) {
    ubeg[k] = refs.i16();
    uend[k] = refs.i16();
  }
  for (int k = 1; k <= l_uzel; ++k) uzel[k] = nodes.i16();
  if (n.l_stip >= 0) {
    l_stip = n.l_stip;
    KVOalloStip();
    kvo::ByteReader firsts(n.firsts), pool(n.pool);
    for (int i = 1; i <= l_st; ++i) t4st[i] = firsts.i16();
    for (int k = 0; k <= l_stip; ++k) {
      wtip[k] = pool.i16();
      stip[k] = pool.i16();
    }
  }
  AlloXsol();
  AlloIsla();
  KVOprintUref();

  parmSetTram(0);
  for (int i = 1; i <= l_st; ++i)
    if (KVOchkW4(i, 2001, 2100) != -1) {
      parmSetTram(1);
      break;
    }
  return 0;
}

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
  int nZ1 = KVOreadLenZ1(&nT1, &nZref);
  nZ1 += 2;
  nT1 += 2;
  nZref += 2;

  const std::size_t ns = static_cast<std::size_t>(l_st) + 1;
  allocEach(ns, "KVOalloSt", x1st, "x1st", y1st, "y1st", x2st, "x2st", y2st, "y2st", t1st, "t1st", t2st, "t2st",
            t3st, "t3st", c1st, "c1st", c2st, "c2st");
  ubeg = allocOrDie<std::int16_t>(static_cast<std::size_t>(l_uref) + 1, "KVOalloSt: bad calloc ubeg");
  uend = allocOrDie<std::int16_t>(static_cast<std::size_t>(l_uref) + 1, "KVOalloSt: bad calloc uend");
  uzel = allocOrDie<std::int16_t>(static_cast<std::size_t>(l_uzel) + 1, "KVOalloSt: bad calloc uzel");

  l_stip = -1;
  modelState.stipAllocated = false;
  t4st = allocOrDie<std::int16_t>(ns, "KVOalloSt: bad calloc t4st");
  for (std::size_t i = 0; i < ns; ++i) t4st[i] = -1;

  zbeg = allocOrDie<std::int16_t>(ns, "KVOalloSt: bad calloc zbeg");
  zend = allocOrDie<std::int16_t>(ns, "KVOalloSt: bad calloc zend");
  for (std::size_t i = 0; i < ns; ++i) {
    zbeg[i] = 1;
    zend[i] = 0;
  }
  modelState.rangeAllocated = true;
  signCapacity = SignCapacity{};
  signCapacity.ranges = static_cast<std::int32_t>(ns);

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
// damaged file ends the process, as the builders cannot do without it.
void Kvo1MakeClass::readLawnFile() {
  std::string bytes;
  if (!readCompanionFile("Scene000.cms", bytes)) return;
  std::vector<CmsLine> lines;
  FileFault fault;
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
  modelState.mmsFileRead = true;
}

void Kvo1MakeClass::KVOalloStip() {
  modelState.stipAllocated = false;
  if (l_stip < 0) return;
  const std::size_t n = static_cast<std::size_t>(l_stip) + 3;
  wtip = allocOrDie<std::int16_t>(n, "KVOalloStip: bad calloc wtip");
  stip = allocOrDie<std::int16_t>(n, "KVOalloStip: bad calloc stip");
  modelState.stipAllocated = true;
}

void Kvo1MakeClass::KVOfreeSt() {
  if (!modelState.st_alloc) return;
  release(x1st, y1st, x2st, y2st, t1st, t2st, t3st, c1st, c2st, t4st);
  release(ubeg, uend, uzel);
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
  for (int j = 0; j <= l_stip; ++j) std::fprintf(f, "%5d) wtip=%5d stip=%5d\n", j, wtip[j], stip[j]);
  std::fprintf(f, "\nArrays ubeg[], uend[]:  l_uref=%d\n", l_uref);
  for (int k = 1; k <= l_uref; ++k) std::fprintf(f, "%5d) ubeg=%5d uend=%5d\n", k, ubeg[k], uend[k]);
  std::fprintf(f, "\nArray uzel[]:  l_uzel=%d\n", l_uzel);
  for (int k = 1; k <= l_uzel; ++k)
    std::fprintf(f, "%5d) %5d\n", k, static_cast<unsigned>(static_cast<std::uint16_t>(uzel[k])));
  if (!out.commit()) TukSysClass::tukBox0("Error fopen for writing on file <__prt_st.txt>");
}
