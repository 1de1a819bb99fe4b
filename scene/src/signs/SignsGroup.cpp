// The signs group: the frame of its build, the sign arrays the road network
// reads, the crossings the road builder hands over through "aux_file.x01",
// the end checks of "Scene000.x05" and the dump of the arrays.
#include <osg/MatrixTransform>

#include <cmath>
#include <cstdio>
#include <string>

#include <kvo/bytes.h>
#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/streams.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/CrossingFile.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SignCodec.h>
#include "model/ModelAlloc.h"
#include "model/ParmLink.h"
#include "roadbuild/CrossingRecords.h"
#include "roadbuild/RoadBuildState.h"
#include "signs/Signs.h"

namespace kvo1make {

namespace {

constexpr std::size_t kAuxRecord = kvo1make::AuxCrossing::kSize;

// The rest of the caller's file, bounded like every file the scene reads.
std::string readRest(std::FILE* f) {
  std::string bytes;
  kvo::readRest(f, bytes, kvo::kReadLimit);
  return bytes;
}

void say(const char* format, int a, int b, int c, int d) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  TukSysClass::tukBox0(text);
}

void releasePosts(Kvo1MakeClass& m) {
  release(m.z1_s);
  release(m.z1_x);
  release(m.z1_y);
  release(m.z1g1);
  release(m.z1n1);
  release(m.z1g2);
  release(m.z1n2);
  release(m.z1g3);
  release(m.z1n3);
  release(m.z1_b);
  release(m.z1_r);
  release(m.z1_a);
  release(m.z1_n);
}

}  // namespace

void ensureSignArrays(Kvo1MakeClass& m, int lastPost, int lastRef, int lastPair) {
  ModelState& st = m.modelState;
  Kvo1MakeClass::SignCapacity& cap = m.signCapacity;
  const std::int32_t ranges = (m.l_st > 0 ? m.l_st : 0) + 1;
  if (!st.rangeAllocated || !m.zbeg || !m.zend || cap.ranges < ranges) {
    if (st.rangeAllocated) {
      release(m.zbeg);
      release(m.zend);
    }
    m.zbeg = allocOrDie<std::int16_t>(ranges, "KVOalloZ1: bad calloc zbeg");
    m.zend = allocOrDie<std::int16_t>(ranges, "KVOalloZ1: bad calloc zend");
    for (std::int32_t i = 0; i < ranges; ++i) {
      m.zbeg[i] = 1;
      m.zend[i] = 0;
    }
    st.rangeAllocated = true;
    cap.ranges = ranges;
  }

  // Without post records nothing else is needed.
  const std::int64_t posts = std::int64_t{lastPost} + 2;
  if (posts <= 1) return;
  if (!st.signAllocated || cap.posts < posts) {
    if (st.signAllocated) releasePosts(m);
    const std::size_t n = static_cast<std::size_t>(posts);
    m.z1_s = allocOrDie<std::int32_t>(n, "KVOalloZ1: bad calloc z1_s");
    m.z1_x = allocOrDie<float>(n, "KVOalloZ1: bad calloc z1_x");
    m.z1_y = allocOrDie<float>(n, "KVOalloZ1: bad calloc z1_y");
    m.z1g1 = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1g1");
    m.z1n1 = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1n1");
    m.z1g2 = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1g2");
    m.z1n2 = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1n2");
    m.z1g3 = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1g3");
    m.z1n3 = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1n3");
    m.z1_b = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1_b");
    m.z1_r = allocOrDie<std::int8_t>(n, "KVOalloZ1: bad calloc z1_r");
    m.z1_a = allocOrDie<float>(n, "KVOalloSt: bad calloc z1_a");
    m.z1_n = allocOrDie<std::int16_t>(n, "KVOalloSt: bad calloc z1_n");
    st.signAllocated = true;
    cap.posts = static_cast<std::int32_t>(posts);
  }
  const std::int64_t refs = std::int64_t{lastRef} + 2;
  if (refs > 1 && (!st.zrefAllocated || cap.zref < refs)) {
    if (st.zrefAllocated) release(m.zref);
    m.zref = allocOrDie<std::uint16_t>(static_cast<std::size_t>(refs), "KVOalloZ1: bad calloc zref");
    st.zrefAllocated = true;
    cap.zref = static_cast<std::int32_t>(refs);
  }
  const std::int64_t pairs = std::int64_t{lastPair} + 2;
  if (pairs > 1 && (!st.t1Allocated || cap.pairs < pairs)) {
    if (st.t1Allocated) {
      release(m.t1_g);
      release(m.t1_n);
    }
    m.t1_g = allocOrDie<std::int8_t>(static_cast<std::size_t>(pairs), "KVOalloZ1: bad calloc t1_g");
    m.t1_n = allocOrDie<std::int8_t>(static_cast<std::size_t>(pairs), "KVOalloZ1: bad calloc t1_n");
    st.t1Allocated = true;
    cap.pairs = static_cast<std::int32_t>(pairs);
  }
}

}  // namespace kvo1make

using namespace kvo1make;

void Kvo1MakeClass::KVOalloZ1() {
  int lastPair = -1, lastRef = -1;
  const int lastPost = KVOreadLenZ1(&lastPair, &lastRef);
  ensureSignArrays(*this, lastPost, lastRef, lastPair);
}

namespace {

// The file's sign-type pairs, per-segment ranges and zref into the model.
void storeLists(Kvo1MakeClass& m, const SignFile& f) {
  m.l_t1arr = -1;
  for (const SignTypePair& p : f.pairs) {
    m.t1_g[++m.l_t1arr] = p.group;
    m.t1_n[m.l_t1arr] = p.number;
  }
  m.l_zref = -1;
  for (std::int16_t r : f.refs) m.zref[++m.l_zref] = static_cast<std::uint16_t>(r);
  for (int i = 1; i <= m.l_st && i <= static_cast<int>(f.ranges.size()); ++i) {
    const int b = f.ranges[i - 1].first, e = f.ranges[i - 1].last;
    // A range reaching outside zref would send its readers past the array.
    if (b <= e && (b < 0 || e > m.l_zref)) {
      say("Scene000.kvo4: segment %d: sign range %d..%d outside 0..%d, emptied", i, b, e, m.l_zref);
      continue;
    }
    m.zbeg[i] = static_cast<std::int16_t>(b);
    m.zend[i] = static_cast<std::int16_t>(e);
  }
}

// Crossings the road builder left in "aux_file.x01" for the segments whose
// class puts them in the sign layer. An existing "Scene000.x02" (the sign
// editor's) stays as it is: the records then go to "dummy.x02".
// A work file that cannot be made or written ends the process, or in an
// editing run refuses the build (false) after its message.
bool workFileFault(const Kvo1MakeClass& m, int box, const char* text) {
  if (!m.refuseBuildOnWorkFileFault) TukSysClass::fatal(box, text);
  TukSysClass::tukBox(box, 0, 1, text);
  return false;
}

bool addRoadCrossings(Kvo1MakeClass& m, osg::MatrixTransform* group) {
  const char* outName = kvo1make::hasSignCrossingFile() ? "dummy.x02" : kvo1make::kSignCrossingFile;
  kvo::AtomicFile out(kvo::nativePath(outName));
  if (!out.ok()) return workFileFault(m, 3, "Scene000.x02 (kvomake03: open for write)");
  std::string x01;
  if (!kvo::readFile(kvo::nativePath("aux_file.x01"), x01))
    TukSysClass::fatal(3, "aux_file.x01 (kvomake03: open for read)");
  const std::size_t records = x01.size() / kAuxRecord;
  if (records == 0) TukSysClass::fatal(5, "aux_file.x01 (kvomake03: read)");
  Kvo2ParmClass& p = parm();
  kvo::ByteReader in(x01);
  for (std::size_t k = 0; k < records; ++k) {
    const kvo1make::AuxCrossing r = kvo1make::readAuxCrossing(in.view(kAuxRecord));
    const int seg = r.segment;
    const double* v = r.values;
    if (seg < 1 || seg > m.l_st) {
      say("aux_file.x01: crossing record %d names segment %d (1..%d), skipped", static_cast<int>(k),
          seg, m.l_st, 0);
      continue;
    }
    double ox = 0, oy = 0;
    if (m.t2st[seg] < 0) {
      const double h = std::atan2(m.y1st[seg] - m.y2st[seg], m.x2st[seg] - m.x1st[seg]);
      const double w = p.KVO2widthCP(-m.t2st[seg]);
      ox = w * std::sin(h);
      oy = w * std::cos(h);
    }
    double px = 0, py = 0;
    if (m.c1st[seg] > 0)
      m.KVOaddZebra(1, out.file(), group, 1, seg, 0, v[0], v[1], v[2], v[3], v[4], v[5], ox, oy,
                    &px, &py);
    if (m.c2st[seg] > 0)
      m.KVOaddZebra(1, out.file(), group, 2, seg, 0, v[0], v[1], v[2], v[3], v[4], v[5], ox, oy,
                    &px, &py);
  }
  // A record the crossing maker could not write is the build's fault.
  kvo1make::RoadBuildState& rb = m.roadBuild();
  const bool written = rb.workFault == 0;
  rb.workFault = 0;
  if (!written || !out.commit()) return workFileFault(m, 4, outName);
  return true;
}

// Whether a sign file ends inside the overhead part's count, after every
// post: read as the builder reads it, such a file has no overhead signs
// and nothing missing.
bool endsInBeamCount(const std::string& bytes, int segments) {
  const Parsed<SignFileHead> head = parseSignFileHead(bytes);
  if (!head.ok()) return false;
  const auto entries = [](std::int32_t last) {
    return last < 0 ? std::size_t{0} : static_cast<std::size_t>(last) + 1;
  };
  const SignFileHead& h = head.file;
  const std::size_t postsEnd = SignFileHead::kSize + 2 * entries(h.lastPair) +
                               4 * static_cast<std::size_t>(segments) + 2 * entries(h.lastRef) +
                               SignPostRecord::kSize * entries(h.lastPost);
  return bytes.size() > postsEnd && bytes.size() < postsEnd + 4;
}

bool endCheckClass(const Kvo1MakeClass& m, int i) {
  const int c = static_cast<std::uint8_t>(m.t3st[i]);
  return c >= 100 && c < 120;
}

// "Scene000.x05": the right-angle checks at both ends of every segment of
// class 100..119, for the road builder's next load. Written once; removed
// when no such segment is left.
bool writeEndChecks(const Kvo1MakeClass& m) {
  const std::string path = kvo::nativePath("Scene000.x05");
  std::int32_t count = 0;
  for (int i = 1; i <= m.l_st; ++i)
    if (endCheckClass(m, i)) ++count;
  if (kvo::fileExists(path)) {
    if (count == 0) std::remove(path.c_str());
    return true;
  }
  if (count == 0) return true;
  std::string bytes;
  kvo::ByteWriter w(bytes);
  w.i32(count);
  for (int i = 1; i <= m.l_st; ++i) {
    if (!endCheckClass(m, i)) continue;
    w.i32(i);
    w.i32(m.c1st[i] > 0 ? m.KVOchk90otr(i, 1) : 32000);
    w.i32(m.c2st[i] > 0 ? m.KVOchk90otr(i, 2) : 32000);
  }
  kvo::AtomicFile out(path);
  if (!out.ok()) return workFileFault(m, 3, "Scene000.x05 (for write)");
  if (!out.write(bytes) || !out.commit()) return workFileFault(m, 4, "Scene000.x05");
  return true;
}

}  // namespace

osg::Node* Kvo1MakeClass::KVOmakeGr008(bool* done, std::FILE* file) {
  osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
  *done = true;
  l_z1arr = -1;
  roadParm().KVOflagParm();

  // The arrays are sized from the very file this build reads. A file
  // shorter than its head holds no signs, as one of no bytes: no message,
  // and the rest of the group is built.
  const std::string bytes = readRest(file);
  const int segments = l_st > 0 ? l_st : 0;
  const Parsed<SignFile> parsed =
      bytes.size() < SignFileHead::kSize ? Parsed<SignFile>{} : parseSignFile(bytes, segments);
  ensureSignArrays(*this, -1, -1, -1);
  for (std::int32_t i = 0; i < signCapacity.ranges; ++i) {
    zbeg[i] = 1;
    zend[i] = 0;
  }
  const std::string refused = "Scene000.kvo4" + parsed.refusal.detail;
  switch (parsed.taken() ? 0 : parsed.refusal.box) {
    case 0: {
      // Without posts there is nothing to build or to list.
      const SignFile& f = parsed.file;
      if (!f.posts.empty()) {
        const auto last = [](std::size_t n) { return static_cast<int>(n) - 1; };
        ensureSignArrays(*this, last(f.posts.size()), last(f.refs.size()), last(f.pairs.size()));
        storeLists(*this, f);
        buildSignPosts(*this, f, root.get());
      }
      // A file cut short ends the build after the posts before the cut
      // (the road network still reads them): its message, and the group
      // is dropped.
      if (parsed.cut() && !endsInBeamCount(bytes, segments)) {
        TukSysClass::tukBox(parsed.refusal.box, 0, 1, refused.c_str());
        *done = false;
        return root.release();
      }
      break;
    }
    case 7:
      // No file of the scene: the group goes on without signs.
      TukSysClass::tukBox(7, 0, 1, refused.c_str());
      *done = false;
      break;
    case 112:
      TukSysClass::fatal(112, refused.c_str());
    default:
      TukSysClass::tukBox(parsed.refusal.box, 0, 1, refused.c_str());
      *done = false;
      return root.release();
  }

  if ((build_->lawnCodes90 && !addRoadCrossings(*this, root.get())) ||
      (modelState.signAllocated && !writeEndChecks(*this))) {
    *done = false;
    return root.release();
  }
  // Each ends the build on a file of its own cut short.
  if (!KVOmakeRAC(done, root.get()) || !KVOmakeCMS(done, root.get()) || !KVOmakeIDN(done, root.get()))
    return root.release();
  KVOprintZref();
  return root.release();
}

void Kvo1MakeClass::KVOprintZref() {
  const std::string path = kvo::nativePath("__zref.txt");
  // The dump is switched on by creating the file.
  if (!kvo::dumpRequested(path)) return;
  kvo::AtomicFile out(path, false);
  if (!out.ok()) {
    TukSysClass::tukBox0("Error fopen for writing on file <_-_zref.txt>");
    return;
  }
  std::FILE* f = out.file();
  Kvo2ParmClass& p = parm();
  std::fprintf(f, "ST-arrays:  l_st=%d\n", l_st);
  for (int i = 1; i <= l_st && i < signCapacity.ranges; ++i)
    std::fprintf(f, "%3d) x1st=%8.1f y1st=%8.1f x2st=%8.1f y2st=%8.1f   zbeg=%5d zend=%5d  typecp=%2d\n",
                 i, x1st[i], y1st[i], x2st[i], y2st[i], zbeg[i], zend[i],
                 t2st[i] < 0 ? p.KVO2typeCP(-t2st[i]) : 0);
  std::fprintf(f, "\nArray zref[]:  l_zref=%d\n", l_zref);
  for (int k = 0; zref && k <= l_zref; ++k) std::fprintf(f, "%3d) %5u\n", k, static_cast<unsigned>(zref[k]));
  std::fprintf(f, "\nz1_... arrays: l_z1arr=%d\n", l_z1arr);
  for (int k = 0; z1_s && k <= l_z1arr; ++k)
    std::fprintf(f,
                 "%3d) z1_s=%5d  z1_x=%8.1f z1_y=%8.1f  z1g1=%2d z1n1=%2d  z1g2=%1d z1n2=%2d  z1g3=%1d "
                 "z1n3=%2d  z1_r=%3d z1_n=%5d z1_b=%2d\n",
                 k, z1_s[k], z1_x[k], z1_y[k], z1g1[k], z1n1[k], z1g2[k], z1n2[k], z1g3[k], z1n3[k],
                 z1_r[k], z1_n[k], z1_b[k]);
  std::fprintf(f, "\nMAC arrays:  l_mac=%d\n", l_mac);
  for (int k = 0; mac_s && k <= l_mac; ++k)
    std::fprintf(f, "%3d) mac_s[]=%5d mac_k[]=%1d mac_x[]=%8.1f mac_y[]=%8.1f mac_t[]=%1d mac_b[]=%3d\n", k,
                 mac_s[k], mac_k[k], mac_x[k], mac_y[k], mac_t[k], mac_b[k]);
  std::fprintf(f, "\nMMS arrays:  l_mms=%d\n", l_mms);
  for (int k = 0; mms_s && k <= l_mms; ++k)
    std::fprintf(f, "%3d) mms_s[]=%5d mms_x1[]=%8.1f mms_y1[]=%8.1f mms_x2[]=%8.1f mms_y2[]=%8.1f\n", k,
                 mms_s[k], mms_x1[k], mms_y1[k], mms_x2[k], mms_y2[k]);
  std::fprintf(f, "\nMDN arrays:  l_mdn=%d\n", l_mdn);
  for (int k = 0; mdn_s && k <= l_mdn; ++k)
    std::fprintf(f, "%3d) mdn_s[]=%5d mdn_x1[]=%8.1f mdn_y1[]=%8.1f mdn_x2[]=%8.1f mdn_y2[]=%8.1f\n", k,
                 mdn_s[k], mdn_x1[k], mdn_y1[k], mdn_x2[k], mdn_y2[k]);
  if (!out.commit()) TukSysClass::tukBox0("Error fopen for writing on file <_-_zref.txt>");
}
