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
#include <scene/LampRecord.h>

namespace signedit {

namespace {

const char* const kLampFile = "Scene000.fnr";
using kvo1make::LampRecord;

bool refuse(int box, const std::string& text) {
  TukSysClass::tukBox(box, 0, 1, text.c_str());
  return false;
}

// The lamp file: as far as the most lamps reach for reading, whole (with
// any bytes after the records) for the rewrite, which keeps them.
bool readLampFile(std::string& bytes, bool whole) {
  const std::string path = kvo::nativePath(kLampFile);
  kvo::ReadFault fault = kvo::ReadFault::None;
  const std::size_t most = LampRecord::kHead + std::size_t{kMaxLamps} * LampRecord::kSize;
  const bool read = whole ? kvo::readFile(path, bytes, kvo::kReadLimit, &fault)
                          : kvo::readFileHead(path, bytes, most, &fault);
  if (read) return true;
  if (kvo::refused(fault)) return refuse(5, std::string(kLampFile) + " (" + kvo::readFaultText(fault) + ")");
  return refuse(1, kLampFile);
}

// The lamps of a file the codec takes whole; none after the message that
// refuses it. A file cut short ends the process: the editor would move a
// lamp of a part of the file, or write the part back.
std::vector<LampRecord> checkedLamps(const std::string& bytes) {
  kvo1make::ParsedRecords<LampRecord> p = kvo1make::parseLamps(bytes);
  switch (p.refusal) {
    case kvo1make::RecordRefusal::None: break;
    case kvo1make::RecordRefusal::Cut:
      TukSysClass::fatal(5, bytes.size() < 4   ? "Scene000.fnr-1"
                            : bytes.size() < 8 ? "Scene000.fnr-2"
                                               : "Scene000.fnr-3");
    case kvo1make::RecordRefusal::Empty: refuse(7, "Scene000.fnr (l_fnr<=0)"); break;
    case kvo1make::RecordRefusal::TooMany: refuse(7, "Scene000.fnr (l_fnr>=16000)"); break;
    default: refuse(7, kLampFile);
  }
  return std::move(p.records);
}

}  // namespace

bool readFinari(LampState& s) {
  std::string bytes;
  if (!readLampFile(bytes, false)) return false;
  const std::vector<LampRecord> lamps = checkedLamps(bytes);
  if (lamps.empty()) return false;
  LampState next;
  for (const LampRecord& l : lamps) {
    next.xfnr.push_back(l.x);
    next.yfnr.push_back(l.y);
    next.nfnr.push_back(l.segment);
  }
  s.xfnr.swap(next.xfnr);
  s.yfnr.swap(next.yfnr);
  s.nfnr.swap(next.nfnr);
  s.l_fnr = static_cast<int>(lamps.size());
  s.lampsRead = true;
  return true;
}

bool reWriteFonari(LampState& s, int lamp, float x, float y) {
  std::string bytes;
  if (!readLampFile(bytes, true)) return false;
  const int count = static_cast<int>(checkedLamps(bytes).size());
  if (count <= 0) return false;
  if (lamp < 0 || lamp >= count)
    return refuse(55, "reWriteFonari: no lamp " + std::to_string(lamp) + " in Scene000.fnr (l_fnr=" +
                          std::to_string(count) + ")");
  if (!kvo1make::moveLamp(bytes, static_cast<std::size_t>(lamp), x, y))
    return refuse(55, "reWriteFonari: record " + std::to_string(lamp));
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
