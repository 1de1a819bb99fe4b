// Street lamps in the sign editor: the lamp file, one lamp moved in it,
// the lamp markers and the coloured cylinder marker.
#include <manipulators/SignLamps.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include <osg/Geode>
#include <osg/Shape>
#include <osg/ShapeDrawable>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanGraph.h>

namespace signedit {

namespace {

const char* const kLampFile = "Scene000.fnr";
constexpr std::size_t kHeaderSize = 8;

bool refuse(int box, const std::string& text) {
  TukSysClass::tukBox(box, 0, 1, text.c_str());
  return false;
}

// The lamp file: as far as the most lamps reach for reading, whole (with
// any bytes after the records) for the rewrite, which keeps them.
bool readLampFile(std::string& bytes, bool whole) {
  const std::string path = kvo::nativePath(kLampFile);
  kvo::ReadFault fault = kvo::ReadFault::None;
  const std::size_t most = kHeaderSize + std::size_t{kMaxLamps} * kLampRecordSize;
  const bool read = whole ? kvo::readFile(path, bytes, kvo::kReadLimit, &fault)
                          : kvo::readFileHead(path, bytes, most, &fault);
  if (read) return true;
  if (kvo::refused(fault)) return refuse(5, std::string(kLampFile) + " (" + kvo::readFaultText(fault) + ")");
  return refuse(1, kLampFile);
}

// The count of a file whose header and records hold; 0 after the message
// of the first fault.
int checkedCount(const std::string& bytes) {
  kvo::ByteReader r(bytes);
  const std::int32_t tag = r.i32();
  if (!r.ok()) return refuse(5, "Scene000.fnr-1");
  if (tag != kLampFileTag) return refuse(7, kLampFile);
  const std::int32_t count = r.i32();
  if (!r.ok()) return refuse(5, "Scene000.fnr-2");
  if (count <= 0) return refuse(7, "Scene000.fnr (l_fnr<=0)");
  if (count > kMaxLamps) return refuse(7, "Scene000.fnr (l_fnr>=16000)");
  // The count is held to what the file holds before any record is taken.
  if (r.remaining() / kLampRecordSize < static_cast<std::size_t>(count)) return refuse(5, "Scene000.fnr-3");
  return count;
}

}  // namespace

bool readFinari(LampState& s) {
  std::string bytes;
  if (!readLampFile(bytes, false)) return false;
  const int count = checkedCount(bytes);
  if (count <= 0) return false;
  LampState next;
  next.xfnr.resize(count);
  next.yfnr.resize(count);
  next.nfnr.resize(count);
  for (int k = 0; k < count; ++k) {
    const std::size_t at = kHeaderSize + static_cast<std::size_t>(k) * kLampRecordSize;
    kvo::ByteReader r(bytes);
    next.xfnr[k] = r.f32At(at);
    next.yfnr[k] = r.f32At(at + 4);
    next.nfnr[k] = r.i16At(at + 12);
  }
  s.xfnr.swap(next.xfnr);
  s.yfnr.swap(next.yfnr);
  s.nfnr.swap(next.nfnr);
  s.l_fnr = count;
  s.lampsRead = true;
  return true;
}

bool reWriteFonari(LampState& s, int lamp, float x, float y) {
  std::string bytes;
  if (!readLampFile(bytes, true)) return false;
  const int count = checkedCount(bytes);
  if (count <= 0) return false;
  if (lamp < 0 || lamp >= count)
    return refuse(55, "reWriteFonari: no lamp " + std::to_string(lamp) + " in Scene000.fnr (l_fnr=" +
                          std::to_string(count) + ")");
  kvo::ByteWriter w(&bytes[0], bytes.size());
  w.seek(kHeaderSize + static_cast<std::size_t>(lamp) * kLampRecordSize);
  w.f32(x);
  w.f32(y);
  if (!w.ok()) return refuse(55, "reWriteFonari: record " + std::to_string(lamp));
  if (!kvo::writeFileAtomic(kvo::nativePath(kLampFile), bytes)) return refuse(4, kLampFile);
  if (lamp < s.l_fnr && lamp < static_cast<int>(s.xfnr.size()) && lamp < static_cast<int>(s.yfnr.size())) {
    s.xfnr[lamp] = x;
    s.yfnr[lamp] = y;
  }
  return true;
}

osg::ref_ptr<osg::MatrixTransform> znShowFnrMarks(LampState& s) {
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  group->setName("^fnr");
  readFinari(s);
  const int n = std::min({s.l_fnr, static_cast<int>(s.xfnr.size()), static_cast<int>(s.yfnr.size())});
  for (int k = 0; k < n; ++k) group->addChild(planedit::plMakeTestPole(s.xfnr[k], s.yfnr[k], 255, 255, 255).get());
  s.lampMarksShown = true;
  return group;
}

osg::ref_ptr<osg::MatrixTransform> ZNcylMarker(int colour) {
  static const float kColours[7][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
  const float* c = colour >= 1 && colour <= 7 ? kColours[colour - 1] : kColours[6];
  osg::ref_ptr<osg::ShapeDrawable> cylinder = new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(0, 0, 0), 0.5f, 1.0f));
  cylinder->setColor(osg::Vec4(c[0], c[1], c[2], 1));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName("zncyl");
  geode->addDrawable(cylinder);
  osg::ref_ptr<osg::MatrixTransform> marker = new osg::MatrixTransform;
  marker->addChild(geode);
  return marker;
}

}  // namespace signedit
