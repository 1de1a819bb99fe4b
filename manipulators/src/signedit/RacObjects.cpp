/*
 * Turns a dialog's three-line answer file into a model standing in the scene, for lane markers and
 * for signs hung on a wire. Each of the two answer steps reads and deletes the file, checks the
 * flag against a word the caller keeps between calls, puts the model and returns the next editor
 * mode. A lane marker stands where the middle line of its lane crosses a line supplied by the
 * caller. The plan table is changed only by znAppendRac, a separate call that takes a place and
 * number such as a put returns.
 */
#include <manipulators/SignRac.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <osg/MatrixTransform>

#include <kvo/files.h>
#include <kvo/scenefiles.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignLanes.h>
#include <manipulators/SignNames.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>

namespace signedit {

namespace {

using planedit::znFindStreetCode;

constexpr int kRacLast = 1499;  // the table's last usable index

std::string racBaseName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Returns false so that a caller can show the message and refuse in one return statement.
bool racBox55(const char* text) {
  TukSysClass::tukBox(55, 0, 1, text);
  return false;
}

// Codes are held with either sign, so the mirrored range is searched too: 930 to 931 also finds
// -931 and -930.
bool racHasCode(const PlanTables& t, int seg, std::int16_t lo, std::int16_t hi) {
  return znFindStreetCode(t, seg, lo, hi) != -1 || znFindStreetCode(t, seg, -hi, -lo) != -1;
}

// The found code is compared with the wanted one, so 931 does not pass for 930 or 932.
bool racHasExact(const PlanTables& t, int seg, std::int16_t a, std::int16_t b) {
  for (std::int16_t c : {a, b})
    if (znFindStreetCode(t, seg, c, -1) == c || znFindStreetCode(t, seg, static_cast<std::int16_t>(-c), -1) == -c)
      return true;
  return false;
}

}  // namespace

// Only the first character of a line counts: "12" reads as 1. Lines one and three must start with
// a digit; on line two anything but '1', even an empty line, gives flag 0. On failure out is
// untouched and badLine counts from 1.
bool znParseSignAnswer(const std::string& text, SignAnswer& out, int& badLine) {
  kvo::LineReader lines(text);
  char first[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::string line;
    // A dialog writes lines of at most 80 characters.
    if (!lines.next(81, line)) {
      badLine = i + 1;
      return false;
    }
    first[i] = line.empty() ? '\0' : line[0];
    if (i != 1 && (first[i] < '0' || first[i] > '9')) {
      badLine = i + 1;
      return false;
    }
  }
  out.lane = static_cast<std::int16_t>(first[0] - '0');
  out.flag = first[1] == '1' ? 1 : 0;
  out.model = static_cast<std::int16_t>(first[2] - '0');
  return true;
}

SignAnswerRead znReadSignAnswer(const std::string& answerFile, SignAnswer& out) {
  const std::string path = kvo::nativePath(answerFile);
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFile(path, text, kvo::kTextFileLimit, &fault)) {
    // A missing file is no error to the user, so it gets no message; other read faults do.
    if (fault == kvo::ReadFault::Missing) return SignAnswerRead::Missing;
    TukSysClass::tukBox(5, 0, 1, racBaseName(answerFile).c_str());
    return SignAnswerRead::Refused;
  }
  int bad = 0;
  if (!znParseSignAnswer(text, out, bad)) {
    const std::string what = racBaseName(answerFile) + " (" + std::to_string(bad) + " line)";
    TukSysClass::tukBox(5, 0, 1, what.c_str());
    return SignAnswerRead::Refused;
  }
  // Removed only after a full parse, so the next step cannot take the same answer again.
  std::remove(path.c_str());
  return SignAnswerRead::Done;
}

// flagWord keeps the first choice: 0 is undecided, 1 flag set, 2 flag clear. A later answer that
// disagrees needs box result 1 to pass, and the word still keeps the first choice.
bool znCheckSignFlag(std::int16_t& flagWord, std::uint8_t flag) {
  if (flagWord == 0) {
    flagWord = flag ? 1 : 2;
    return true;
  }
  if ((flag && flagWord == 2) || (!flag && flagWord == 1)) return TukSysClass::tukBox(163, 1, 3, "") == 1;
  return true;
}

// An end wins when it alone has a positive entry: c1st 12 with c2st 0 gives end 1. Otherwise the
// caller's end stands.
int znRacEnd(const PlanTables& t, int seg, int end) {
  if (seg < 1 || seg > t.l_st || seg >= static_cast<int>(t.c1st.size())) return end;
  const int q1 = t.c1st[seg], q2 = t.c2st[seg];
  if (q1 > 0 && q2 <= 0) return 1;
  if (q2 > 0 && q1 <= 0) return 2;
  return end;
}

// The highest group is tried first, so a segment with codes 930 and 910 yields 3. End 2 accepts
// the codes ending in 0 and 1, end 1 those ending in 0 and 2.
int znRacExtraLanes(const PlanTables& t, int seg, int end) {
  if (end == 2) {
    if (racHasCode(t, seg, 930, 931)) return 3;
    if (racHasCode(t, seg, 920, 921)) return 2;
    if (racHasCode(t, seg, 910, 911)) return 1;
    return 0;
  }
  if (racHasExact(t, seg, 930, 932)) return 3;
  if (racHasExact(t, seg, 920, 922)) return 2;
  if (racHasExact(t, seg, 910, 912)) return 1;
  return 0;
}

bool znRacPlace(const PlanTables& t, Kvo2ParmClass& parm2, int seg, int end, int lane, double laneWidth,
                double px1, double py1, double px2, double py2, RacPlace& out) {
  if (seg < 1 || seg > t.l_st || seg >= static_cast<int>(t.x1st.size())) return false;
  const int b = znRacExtraLanes(t, seg, end);
  const int e1 = znDopLaneCount(t, 1, seg, end);
  const int e2 = znDopLaneCount(t, 2, seg, end);
  int dir = end == 1 ? 1 : -1;
  const int n = t.t1st[seg];
  const int t2 = t.t2st[seg];
  // s counts whole lanes between the axis and the wanted one. With n = 3 and no extras, lane 3
  // gives 0 and lane 1 gives 2; at width 3.5 and P = 0 their middles lie 1.75 and 8.75 from the
  // axis.
  int s = n - lane + b;
  if (e1 > 0 || e2 > 0)
    s = n - lane + b + e1 + e2 - 1;
  else if (t2 < 0 && lane > n) {
    // Numbers above n continue on the other side of the axis: with n = 3, lane 4 gives s = 0 and
    // the direction flips.
    s = lane - n - 1;
    dir = -dir;
  }
  const double P = t2 < 0 ? parm2.KVO2widthCP(-t2) : 0.0;
  const double d = s * laneWidth + P + 0.5 * laneWidth;
  const double x1 = t.x1st[seg], y1 = t.y1st[seg], x2 = t.x2st[seg], y2 = t.y2st[seg];
  // The y difference is reversed, so a is the negated bearing. That makes (sin a, cos a) the
  // left-hand normal of the segment; dir = 1 shifts to the left for end 1, -1 to the right for end
  // 2.
  const float a = static_cast<float>(std::atan2(y1 - y2, x2 - x1));
  RacPlace p;
  p.a = -a;
  if (end == 1) p.a += 3.141592653f;
  const double dx = dir * d * std::sin(a), dy = dir * d * std::cos(a);
  p.lx1 = x1 + dx;
  p.ly1 = y1 + dy;
  p.lx2 = x2 + dx;
  p.ly2 = y2 + dy;
  double cx = 0, cy = 0;
  if (!Kvo1MakeClass::KVOperesLines(p.lx1, p.ly1, p.lx2, p.ly2, px1, py1, px2, py2, &cx, &cy)) {
    TukSysClass::tukBox0("ZNMAN02: BAD KVOperesLines() for RAC insertion point!!!");
    return false;
  }
  p.x = static_cast<float>(cx);
  p.y = static_cast<float>(cy);
  out = p;
  return true;
}

// A type outside 1 to 8 gives an empty name, which znPutOneRac takes as nothing to load: an empty
// group then stands in for the model.
std::string znRacModelFile(int type) {
  return type >= 1 && type <= 8 ? "_kvo_data/rac" + std::to_string(type) + ".ive" : std::string();
}

std::string znSuspendedModelFile(int type) {
  return type >= 1 && type <= 5 ? "_kvo_data/zn_5_82" + std::to_string(type) + ".ive" : std::string();
}

bool znPutOneRac(const PlanTables& t, Kvo2ParmClass& parm2, int how, int seg, int end, SignAnswer& answer,
                 double laneWidth, double px1, double py1, double px2, double py2, const RacScene& scene, RacPut& out) {
  // A lane marker sits on the lane it is given; only its record's lane
  // byte is 0.
  if (how == 2) answer.model = 6;
  RacPlace p;
  // The crossing is taken first so that a refusal leaves no preview behind.
  if (!znRacPlace(t, parm2, seg, end, answer.lane, laneWidth, px1, py1, px2, py2, p)) return false;
  // Cleared only after znRacPlace has used the real lane; the caller gets the changed answer back.
  if (how == 2) answer.lane = 0;
  osg::ref_ptr<osg::Node> model = new osg::Group;
  const std::string file = znRacModelFile(answer.model);
  if (!file.empty()) {
    model = kvo::readNodeFile(kvo::nativePath(file));
    if (!model) return racBox55("ZNMAN02: bad zpdv_node for RAC");
  }
  if (how == 0 && scene.root) {
    osg::ref_ptr<osg::MatrixTransform> lane = new osg::MatrixTransform;
    lane->setName("tmp_polosa");
    lane->addChild(znMakeLineGeode(5, 0.05, p.lx1, p.ly1, p.lx2, p.ly2));
    scene.root->addChild(lane);
  }
  // OSG applies the left matrix first, so the model turns about its own origin and is then moved.
  osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(
      osg::Matrixd::rotate(p.a, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(p.x, p.y, 0.01));
  at->addChild(model);
  RacPut put;
  put.place = p;
  if (how == 0) {
    put.number = static_cast<std::int16_t>(findMaxNom(t, "RAC"));
    char name[16];
    std::snprintf(name, sizeof name, "v~RAC%05d", static_cast<int>(put.number));
    put.name = name;
    at->setName(put.name);
    // One node hangs under both groups, so removing it from one leaves it in the other.
    if (scene.root) scene.root->addChild(at);
    if (scene.modelsChild) scene.modelsChild->addChild(at);
  } else if (scene.group) {
    scene.group->addChild(at);
  }
  put.node = at;
  out = put;
  return true;
}

// No usable answer or a declined flag gives NoMode, a failed put gives Idle. The end is corrected
// before the answer is read, so it may change even when the step stops.
SignMode znRacAnswerStep(const PlanTables& t, Kvo2ParmClass& parm2, int seg, int& end, std::int16_t& flagWord,
                         const std::string& answerFile, double laneWidth, double px1, double py1, double px2,
                         double py2, const RacScene& scene, SignAnswer& answer, RacPut& out) {
  end = znRacEnd(t, seg, end);
  SignAnswer read;
  if (znReadSignAnswer(answerFile, read) != SignAnswerRead::Done) return SignMode::NoMode;
  if (!znCheckSignFlag(flagWord, read.flag)) return SignMode::NoMode;
  answer = read;
  return znPutOneRac(t, parm2, 0, seg, end, answer, laneWidth, px1, py1, px2, py2, scene, out)
             ? SignMode::LaneObjectConfirm
             : SignMode::Idle;
}

// The checks precede the increment, so a refusal leaves the table and its count alone.
bool znAppendRac(PlanTables& t, int seg, int end, std::int16_t number, const RacPlace& p, const SignAnswer& answer) {
  if (t.l_rac >= kRacLast || t.l_rac + 1 >= static_cast<int>(t.rac.size())) return racBox55("l_rac > LZNAK1");
  if (end != 1 && end != 2) return racBox55("k_rac!=1 && !=2");
  if (seg < 1) return racBox55("n_street<=0");
  if (seg > t.l_st) return racBox55("n_street>l_st");
  planedit::ArrowEntry& r = t.rac[++t.l_rac];
  r = planedit::ArrowEntry{};
  r.s = static_cast<std::int16_t>(seg);
  r.k = static_cast<std::uint8_t>(end);
  r.n = number;
  r.x = p.x;
  r.y = p.y;
  r.a = p.a;
  r.t = static_cast<std::uint8_t>(answer.model);
  // Lane and flag share one byte: lane 3 is stored as 3, or as 103 with the flag set.
  r.b = static_cast<std::uint8_t>(answer.lane + (answer.flag ? 100 : 0));
  return true;
}

// Accepts half a lane either way: lane 2 at width 3.5 covers 5.25 to 8.75. Outside that the user
// decides.
bool znCheckSuspendedLane(double d, int lane, double laneWidth) {
  if (std::fabs(d - lane * laneWidth) <= 0.5 * laneWidth) return true;
  return TukSysClass::tukBox(162, 1, 3, "") == 1;
}

// Null means that the model failed to load; a type without a file still gives a node, holding an
// empty group.
osg::ref_ptr<osg::Node> znPutSuspendedModel(int type, double wireAngle, double x, double y, double height,
                                            osg::Group* group) {
  osg::ref_ptr<osg::Node> model = new osg::Group;
  const std::string file = znSuspendedModelFile(type);
  if (!file.empty()) {
    model = kvo::readNodeFile(kvo::nativePath(file));
    if (!model) {
      racBox55("ZNMAN02: bad zpdv_node for znak-podves");
      return nullptr;
    }
  }
  // Just under the wire, which hangs at the sign height.
  osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(
      osg::Matrixd::rotate(wireAngle, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(x, y, height - 0.02));
  at->addChild(model);
  if (group) group->addChild(at);
  return at;
}

SignMode znSuspendedAnswerStep(double d, double laneWidth, std::int16_t& flagWord, const std::string& answerFile,
                               double wireAngle, double x, double y, double height, osg::Group* group,
                               SignAnswer& answer, osg::ref_ptr<osg::Node>& hung) {
  SignAnswer read;
  if (znReadSignAnswer(answerFile, read) != SignAnswerRead::Done) return SignMode::NoMode;
  answer = read;
  // The lane is settled before the flag, so declining it leaves flagWord as it was.
  if (!znCheckSuspendedLane(d, read.lane, laneWidth)) return SignMode::WireLine;
  if (!znCheckSignFlag(flagWord, read.flag)) return SignMode::WireLine;
  hung = znPutSuspendedModel(read.model, wireAngle, x, y, height, group);
  return hung ? SignMode::SuspendedSignConfirm : SignMode::Idle;
}

}  // namespace signedit
