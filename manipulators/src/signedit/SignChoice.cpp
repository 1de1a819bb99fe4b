/*
 * Lets the user pick signs in a separate dialog program and puts a post with one to three of them
 * into the scene. The dialog answers through two text files: zntemp00.txt gives the number of
 * signs and zntemp01.txt one line per sign. The parsed choice is checked against the catalogue,
 * then turned to suit the street segment and stacked by height. Scene and editor state change only
 * after every model has loaded, so a failed placement leaves the earlier marker and mode as they
 * were.
 */
#include <manipulators/SignChoice.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <osg/Matrixd>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignNames.h>
#include "dialogs/EditorDialog.h"

namespace signedit {

namespace {

constexpr std::size_t kChoiceLineSize = 61;  // 60 characters a line
constexpr std::size_t kChoiceTextLimit = 64 * 1024;

const char* const kChoiceCountText = "ZNman: Ошибка num_zn при инициализации диалога";
const char* const kChoiceReadText = "ZNman: Ошибка чтения из файла <zntemp01.txt>.";
const char* const kChoicePos0Text = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (позиция 0).";
const char* const kChoicePos1Text = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (позиция 1).";
const char* const kChoicePosQText = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (позиция ?).";
const char* const kChoiceAnomText = "ZNman: Ошибка структуры данных в файле <zntemp01.txt> (anom[0]).";
const char* const kChoiceGoneText = "ОШИБКА kwb04! Отсутствует файл <zntemp01.txt>.";

bool choiceIsDigit(char c) { return c >= '0' && c <= '9'; }

// One sign line: its group and entry; false with the error text.
bool choiceParseLine(const std::string& line, int& group, int& index, std::string& error) {
  // A line reads group, dash, entry, and optionally a semicolon with text that is ignored:
  // "3-11;x" gives group 3, entry 11.
  if (line.empty() || line[0] < '1' || line[0] > '8') {
    error = kChoicePos0Text;
    return false;
  }
  if (line.size() < 2 || line[1] != '-') {
    error = kChoicePos1Text;
    return false;
  }
  std::size_t end = 2;
  while (end < line.size() && line[end] != ';') {
    if (!choiceIsDigit(line[end])) {
      error = kChoicePosQText;
      return false;
    }
    ++end;
  }
  // No digit stood between the dash and the semicolon or the end of the line.
  if (end == 2) {
    error = kChoiceAnomText;
    return false;
  }
  group = line[0] - '0';
  // An entry the catalogue does not hold would place no model.
  if (kvo::parseInt(line.substr(2, end - 2), 1, kCatalogueGroupCapacity, index) != kvo::NumberParse::Ok ||
      !znCatalogueEntry(group, index)) {
    // Groups 6 and 7 pass the first check but end here, because the catalogue has no entries for
    // them.
    error = kChoicePosQText;
    return false;
  }
  return true;
}

// Missing leaves it to the caller whether to say anything; Refused has already been reported.
enum class Answer { Read, Missing, Refused };

// An answer file of the dialog. One that is there but cannot be taken (no
// regular file, too large, unreadable) is said with message 5, not taken
// for a missing one.
Answer choiceReadText(const char* name, std::string& text) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFile(kvo::nativePath(name), text, kChoiceTextLimit, &fault)) return Answer::Read;
  if (!kvo::refused(fault)) return Answer::Missing;
  TukSysClass::tukBox(5, 0, 1, (std::string(name) + " (" + kvo::readFaultText(fault) + ")").c_str());
  return Answer::Refused;
}

// Takes the last child of the group for the marker, so nothing else may be added after it while it
// is pending. Without a positive counter nothing is removed.
void choiceRemoveLastMarker(SignChoiceScene& sc) {
  if (!sc.placedMarkCount || *sc.placedMarkCount <= 0 || !sc.modelsChild) return;
  if (sc.modelsChild->getNumChildren() > 0) sc.modelsChild->removeChild(sc.modelsChild->getNumChildren() - 1);
  --*sc.placedMarkCount;
}

}  // namespace

bool znParseSignCount(const std::string& text, int& count, std::string& error) {
  kvo::LineReader lines(text);
  std::string line;
  count = 0;
  // An empty file counts as zero signs and is no error, which the caller treats as a cancel.
  if (!lines.next(kChoiceLineSize, line)) return true;
  int n = 0;
  if (kvo::parseInt(line, 0, 3, n) != kvo::NumberParse::Ok) {
    error = kChoiceCountText;
    return false;
  }
  count = n;
  return true;
}

bool znParseSignLines(const std::string& text, int count, SignChoice& out, std::string& error) {
  // Filled in a local copy, so out keeps its old contents when any line is refused.
  SignChoice got;
  got.count = count;
  kvo::LineReader lines(text);
  std::string line;
  int read = 0;
  while (lines.next(kChoiceLineSize, line)) {
    if (!line.empty() && line[0] == ';') continue;
    int group = 0, index = 0;
    if (!choiceParseLine(line, group, index, error)) return false;
    // Lines beyond the count are still parsed and can fail the whole text, but they are not
    // stored. The limit of 3 protects the arrays.
    if (read < count && read < 3) {
      got.group[read] = group;
      got.index[read] = index;
    }
    ++read;
  }
  // Fewer lines than signs would leave slots from an earlier placement.
  if (read < count) {
    error = kChoiceReadText;
    return false;
  }
  out = got;
  return true;
}

// Returns a bit set: 1 and 2 stand for the two opposite facing rules that znSignTurns applies, and
// 0 for a sign without one. Group 4 gives 1 for entry 12 and 2 for entry 5. The caller combines
// the bits of all signs, so 3 means that they disagree.
int znSignFacingSets(int group, int n) {
  const auto in = [n](int a, int b) { return a <= n && n <= b; };
  bool a = false, b = false;
  switch (group) {
    case 2:
      a = n == 1 || n == 8 || n == 9;
      b = in(2, 7);
      break;
    case 3:
      a = n == 1 || n == 2 || in(4, 7) || n == 16;
      b = n == 3 || in(8, 11) || in(17, 21);
      break;
    case 4:
      a = in(11, 13);
      b = in(1, 10) || in(14, 17);
      break;
    case 5:
      a = n == 2;
      b = n == 3;
      break;
    case 8:
      a = n == 1;
      b = n == 2 || n == 3;
      break;
    default:
      break;
  }
  return (a ? 1 : 0) | (b ? 2 : 0);
}

bool znSignTurns(int sets, double x, double y, double x1, double y1, double x2, double y2) {
  // Neither no rule nor two conflicting ones can decide a turn.
  if (sets != 1 && sets != 2) return false;
  const double len = std::hypot(x2 - x1, y2 - y1);
  if (len <= 0) return false;
  const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
  const double nx = -uy, ny = ux;  // left of u
  // Signed distance of the point from the street line, positive on the left. Shifting both ends by
  // it puts them level with the point, so only the position along the street counts.
  const double d = (x - x1) * nx + (y - y1) * ny;
  const double q1x = x1 + d * nx, q1y = y1 + d * ny, q2x = x2 + d * nx, q2y = y2 + d * ny;
  const bool nearFirst = std::hypot(x - q2x, y - q2y) > std::hypot(x - q1x, y - q1y);
  const double qx = nearFirst ? q1x : q2x, qy = nearFirst ? q1y : q2y;
  // Measured from the nearer end. On a street from (0,0) to (100,0), the point (20,5) gives 20 and
  // turns set 2, while (80,5) gives -20 and turns set 1.
  const double along = (x - qx) * ux + (y - qy) * uy;
  return sets == 1 ? along < 0 : along > 0;
}

SignHeights znStackHeights(const SignEditorState& s, int count, const float scale[3]) {
  // Fewer signs sit lower: one drops by 0.8, two by 0.4, three not at all. The post drops by the
  // same amount.
  const double drop = count == 1 ? 0.8 : count == 2 ? 0.4 : 0.0;
  SignHeights h;
  h.postBase = s.znSavedPostBaseZ - drop;
  h.sign[0] = s.znSavedSignZ - drop;
  h.sign[1] = s.znSavedSign2Z - drop;
  h.sign[2] = s.znSavedSign3Z - drop;
  // Each lower sign hangs half of both scales plus the gap below the one above. Scales 0.8 and 0.7
  // give 0.4 + 0.35 = 0.75 plus the gap. The third builds on the second, so the order of these two
  // lines matters.
  if (count >= 2) h.sign[1] = h.sign[0] - 0.5 * scale[0] - 0.5 * scale[1] - s.znSignGap;
  if (count >= 3) h.sign[2] = h.sign[1] - 0.5 * scale[1] - 0.5 * scale[2] - s.znSignGap;
  return h;
}

// Returns false for a count outside 1 to 3, an entry not in the catalogue or a model that does not
// load. segment indexes the plan tables directly, so the caller must pass a real one.
bool znPlaceChosenSigns(SignChoiceScene& sc, int segment, const SignChoice& choice) {
  SignEditorState& s = sc.s;
  const planedit::PlanTables& t = sc.t;
  const int count = choice.count;
  if (count < 1 || count > 3) return false;
  const CatalogueEntry* entry[3] = {nullptr, nullptr, nullptr};
  float scale[3] = {0, 0, 0};
  int sets = 0;
  for (int i = 0; i < count; ++i) {
    entry[i] = znCatalogueEntry(choice.group[i], choice.index[i]);
    if (!entry[i]) return false;
    scale[i] = entry[i]->scale;
    sets |= znSignFacingSets(choice.group[i], choice.index[i]);
  }
  const double x1 = t.x1st[segment], y1 = t.y1st[segment], x2 = t.x2st[segment], y2 = t.y2st[segment];
  // The angle that turns the y axis into the direction from the first end to the second. A segment
  // along positive x gives -90 degrees.
  double alpha = std::atan2(x1 - x2, y2 - y1) * 180.0 / 3.141592653;
  // The signs want opposite facings. The user is told, and the group is placed without the half
  // turn.
  if (sets == 3) TukSysClass::tukBox(50, 0, 1, "");
  if (znSignTurns(sets, sc.x, sc.y, x1, y1, x2, y2)) alpha += 180.0;
  if (alpha > 360.0) alpha -= 360.0;
  const SignHeights h = znStackHeights(s, count, scale);

  // Every model loads before anything is shown.
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  const std::string postPath = "_kvo_data/zn_stolb.ive";
  osg::ref_ptr<osg::Node> post = kvo::readNodeFile(postPath);
  if (!post) {
    TukSysClass::tukBox(1, 0, 1, postPath.c_str());
    return false;
  }
  osg::ref_ptr<osg::MatrixTransform> postAt = new osg::MatrixTransform(osg::Matrixd::translate(sc.x, sc.y, h.postBase));
  postAt->addChild(post.get());
  group->addChild(postAt.get());
  const double radians = alpha * 3.141592653 / 180.0;
  for (int i = 0; i < count; ++i) {
    const std::string path = std::string("_kvo_data/") + entry[i]->name + ".ive";
    osg::ref_ptr<osg::Node> model = kvo::readNodeFile(path);
    if (!model) {
      TukSysClass::tukBox(1, 0, 1, path.c_str());
      return false;
    }
    // OSG applies the left matrix first: the sign turns about its own axis and then moves to its
    // place. Swapped, it would swing around the scene origin.
    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(
        osg::Matrixd::rotate(radians, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(sc.x, sc.y, h.sign[i]));
    at->addChild(model.get());
    group->addChild(at.get());
  }

  // Choosing again replaces the marker of the earlier choice. This must come before the new group
  // is added, because the last child is the one removed.
  if (s.znMode >= SignMode::SignChoice) choiceRemoveLastMarker(sc);
  const int number = findMaxNom(t, "ZNS");
  char name[32];
  // The number is padded to five digits, so 7 gives "v~ZNS00007".
  std::snprintf(name, sizeof name, "v~ZNS%05d", number < 0 ? 0 : number);
  group->setName(name);
  s.znSignAngle = alpha;
  s.znSignSegment = segment;
  // Only the first sign goes into the current sign fields; the heights below are stored for all
  // three.
  s.znCurSignGroup = choice.group[0];
  s.znCurSignIndex = choice.index[0];
  s.znCurSignName = entry[0]->name;
  s.znCurSignScale = entry[0]->scale;
  s.znPostBaseZ = h.postBase;
  s.znSignZ = h.sign[0];
  s.znSign2Z = h.sign[1];
  s.znSign3Z = h.sign[2];
  if (sc.currentGroup) *sc.currentGroup = group;
  if (sc.modelsChild) sc.modelsChild->addChild(group.get());
  s.znMode = SignMode::SignConfirm;
  return true;
}

void ZNchooseSign(SignChoiceScene& sc) {
  sc.s.znSignAngle = 0;
  sc.s.znPendingPoleKind = 0;
  float px = 0, py = 0;
  // Segment 0 means that no street was found: the marker is taken away and the editor returns to
  // picking a place.
  const int segment = ZNgetSTnom(sc.t, sc.root, sc.x, sc.y, sc.x2, sc.y2, &px, &py);
  if (segment == 0) {
    choiceRemoveLastMarker(sc);
    sc.s.znMode = SignMode::SignPlace;
    return;
  }
  // An answer left from an earlier run must not stand in for a cancel.
  std::remove(kvo::nativePath("zntemp00.txt").c_str());
  kvo::DialogRun run;
  if (!kvo01man::runEditorDialog("kwb04.exe", {}, "zntemp01.txt", &run)) return;
  // A dialog that crashed or failed may have left half an answer.
  if (!run.ok()) {
    const std::string how = run.signal != 0 ? "сигнал " + std::to_string(run.signal) : "код " + std::to_string(run.status);
    TukSysClass::tukBox(312, 0, 1, ("kwb04.exe (" + how + ")").c_str());
    return;
  }
  // Only zntemp00.txt was deleted before the run, so it is the one that proves a fresh answer. If
  // either file is absent, the choice ends without a message.
  if (!kvo::fileExists(kvo::nativePath("zntemp01.txt")) || !kvo::fileExists(kvo::nativePath("zntemp00.txt")))
    return;
  std::string countText, signText, error;
  if (choiceReadText("zntemp00.txt", countText) != Answer::Read) return;
  int count = 0;
  if (!znParseSignCount(countText, count, error)) {
    TukSysClass::tukBox1(error.c_str(), kSignChoiceTitle);
    return;
  }
  if (count == 0) return;
  switch (choiceReadText("zntemp01.txt", signText)) {
    case Answer::Read: break;
    // Reached only if the file disappears after the check above.
    case Answer::Missing: TukSysClass::tukBox1(kChoiceGoneText, kSignChoiceTitle); return;
    case Answer::Refused: return;
  }
  SignChoice choice;
  if (!znParseSignLines(signText, count, choice, error)) {
    TukSysClass::tukBox1(error.c_str(), kSignChoiceTitle);
    return;
  }
  // The result is not needed: a model that fails to load has been reported, and the mode advances
  // only on success.
  znPlaceChosenSigns(sc, segment, choice);
}

}  // namespace signedit
