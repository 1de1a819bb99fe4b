/*
 * Lets the user choose a free object in an external dialog and puts its model into the scene as a
 * preview waiting for confirmation. The dialog leaves its settings in a text file of eleven lines,
 * which are parsed, checked and turned into a model path through a per-folder index file. The
 * model is then loaded, wrapped in a transform and hung into the scene. Results go back through
 * the optional pointers of the scene structure, so each is tested before use. A nonzero result is
 * the number of the message already shown.
 */
#include <manipulators/SignObjects.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <osg/LOD>
#include <osg/Matrixd>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/SignKeys.h>
#include <manipulators/SignKiosks.h>
#include <manipulators/SignNames.h>
#include "dialogs/EditorDialog.h"

namespace signedit {

namespace {

constexpr std::size_t kNobLineSize = 257;  // 256 characters a line
constexpr std::size_t kNobTextLimit = 64 * 1024;
constexpr int kNobParamsMessage = 5;  // the parameter file cannot be read

// The order is that of the lines in the parameter file, and messages pick a name by line index.
// The parser and znNobParamsText follow the same order, so the three must change together.
const char* const kNobLineNames[11] = {"i_nob_ind", "c_nob_file", "f_nob_angle", "f_nob_scale",
                                       "f_nob_z",   "f_nob_x",    "f_nob_y",     "c_nob_node",
                                       "f_nob_lod", "b_nob_plan", "b_nob_type"};

std::string nobWhat(int line) { return std::string(" kwb08.out (") + kNobLineNames[line] + ")"; }

bool nobFloat(const std::string& line, float& out) {
  const double v = std::strtod(line.c_str(), nullptr);
  // The limit lies below the largest float, about 3.4e38, so the cast cannot overflow.
  if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
  out = static_cast<float>(v);
  return true;
}

// A bare file name: no folder part, drive or "..", nothing leaving the folder.
bool nobBareName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\:") != std::string::npos) return false;
  return kvo::isContainedName(name);
}

std::string nobIndexFileName(int folder) {
  char name[32];
  std::snprintf(name, sizeof name, "_p_nob%02d.txt", folder);
  return name;
}

}  // namespace

// Works on a local copy and writes out only when all lines pass, so a refusal leaves the caller's
// values as they were.
int znParseNobParams(const std::string& text, NobParams& out, std::string& what) {
  kvo::LineReader reader(text);
  std::string lines[11];
  for (int i = 0; i < 11; ++i) {
    if (!reader.next(kNobLineSize, lines[i])) {
      what = nobWhat(i);
      return kNobParamsMessage;
    }
    lines[i] = kvo::stripLineEnd(lines[i]);
  }
  NobParams p;
  bool ok = true;
  int bad = 0;
  // Checking goes on after a fault, but only the first bad line is kept for the message.
  const auto fail = [&](int line) {
    if (ok) bad = line;
    ok = false;
  };
  if (kvo::parseInt(lines[0], 0, kNobLastFolder, p.i_nob_ind) != kvo::NumberParse::Ok) fail(0);
  p.c_nob_file = lines[1];
  if (!nobBareName(p.c_nob_file)) fail(1);
  float* floats[5] = {&p.f_nob_angle, &p.f_nob_scale, &p.f_nob_z, &p.f_nob_x, &p.f_nob_y};
  for (int i = 0; i < 5; ++i)
    if (!nobFloat(lines[2 + i], *floats[i])) fail(2 + i);
  p.c_nob_node = lines[7];
  if (!nobFloat(lines[8], p.f_nob_lod)) fail(8);
  // The two flags default differently: the plan flag is on unless the line starts with 0, the type
  // flag is off unless it starts with 1.
  p.b_nob_plan = lines[9].empty() || lines[9][0] != '0';
  p.b_nob_type = !lines[10].empty() && lines[10][0] == '1';
  if (!ok) {
    what = nobWhat(bad);
    return kNobParamsMessage;
  }
  out = p;
  return 0;
}

std::string znNobParamsText(const NobParams& p) {
  const auto number = [](float v) {
    char text[64];
    // Six significant digits are written: 12.5 stays 12.5, and 1234567 becomes 1.23457e+06, a form
    // strtod reads back.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return std::string(text) + "\n";
  };
  return std::to_string(p.i_nob_ind) + "\n" + p.c_nob_file + "\n" + number(p.f_nob_angle) + number(p.f_nob_scale) +
         number(p.f_nob_z) + number(p.f_nob_x) + number(p.f_nob_y) + p.c_nob_node + "\n" + number(p.f_nob_lod) +
         (p.b_nob_plan ? "1\n" : "0\n") + (p.b_nob_type ? "1\n" : "0\n");
}

// Number 7 with node abc gives v~NOB00007-abc; an empty node leaves off the dash as well.
std::string znNobNodeName(int number, const std::string& node) {
  char name[32];
  std::snprintf(name, sizeof name, "v~NOB%05d", number);
  return node.empty() ? std::string(name) : std::string(name) + "-" + node;
}

// The model is loaded before anything is changed, so a failed load leaves scene and mode alone.
bool znPlaceFreeObject(FreeObjectScene& sc, const NobParams& p, const std::string& modelPath) {
  osg::ref_ptr<osg::Node> model = kvo::readNodeFile(modelPath);
  if (!model) {
    TukSysClass::tukBox(1, 0, 1, modelPath.c_str());
    return false;
  }
  // The mark is taken to be the last child, so it has to go before the new group is appended
  // further down.
  if (sc.s.znMode >= SignMode::SignChoice && sc.placedMarkCount && *sc.placedMarkCount >= 1 && sc.modelsChild) {
    if (sc.modelsChild->getNumChildren() > 0) sc.modelsChild->removeChild(sc.modelsChild->getNumChildren() - 1);
    --*sc.placedMarkCount;
  }
  osg::ref_ptr<osg::Node> held = model;
  // A positive value hides the model beyond that distance from the eye; zero or less shows it at
  // any distance.
  if (p.f_nob_lod > 0) {
    osg::ref_ptr<osg::LOD> lod = new osg::LOD;
    lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
    lod->addChild(model.get(), 0.0f, p.f_nob_lod);
    held = lod;
  }
  const int number = findMaxNom(sc.t, "NOB");
  double x = sc.markX ? *sc.markX : 0.0, y = sc.markY ? *sc.markY : 0.0;
  // The object's own coordinates replace the marked point and are written back, so mark and object
  // agree.
  if (p.b_nob_type) {
    x = p.f_nob_x;
    y = p.f_nob_y;
    if (sc.markX) *sc.markX = x;
    if (sc.markY) *sc.markY = y;
  }
  // The adjustment keys rebuild the same matrix from the same values.
  ObjectPreview preview;
  preview.baseX = x;
  preview.baseY = y;
  preview.baseZ = p.f_nob_z;
  preview.baseAngle = p.f_nob_angle;
  preview.baseScale = p.f_nob_scale;
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform(znPreviewMatrix(preview));
  preview.node = group;
  group->setName(znNobNodeName(number < 0 ? 0 : number, p.c_nob_node));
  group->addChild(held.get());
  if (sc.modelsChild) sc.modelsChild->addChild(group.get());
  // The same group may hang under two parents, so one change of its matrix shows in both places.
  if (p.b_nob_plan && sc.sceneRoot) sc.sceneRoot->addChild(group.get());
  if (sc.currentGroup) *sc.currentGroup = group;
  if (sc.preview) *sc.preview = preview;
  if (sc.params) *sc.params = p;
  if (sc.modelFile) *sc.modelFile = p.c_nob_file;
  sc.s.znMode = SignMode::SignConfirm;
  return true;
}

// Zero covers a placed object, but also a dialog that was not accepted and a parameter file that
// could not be read. The parameters and offsets are reset first, so these early exits do not leave
// the last object's values behind.
int ZNputFreeObject(FreeObjectScene& sc) {
  if (sc.params) *sc.params = NobParams();
  if (sc.preview) {
    ObjectPreview& v = *sc.preview;
    v.flag = 0;
    v.dx = v.dy = v.dz = v.dAngle = v.dScale = 0;
  }
  if (!kvo01man::runEditorDialog("kwb08.exe", {}, "kwb08res.out")) return 0;
  const std::string accepted = kvo::nativePath("kwb08res.out");
  // The mere existence of this file means the dialog was accepted. It is removed at once so that
  // it cannot count for the next run.
  if (!kvo::fileExists(accepted)) return 0;
  std::remove(accepted.c_str());
  std::string text;
  if (!kvo::readFile(kvo::nativePath("kwb08par.out"), text, kNobTextLimit)) return 0;
  NobParams p;
  std::string what;
  if (const int message = znParseNobParams(text, p, what)) {
    TukSysClass::tukBox(message, 0, 1, what.c_str());
    return message;
  }
  const std::string indexName = nobIndexFileName(p.i_nob_ind);
  std::string head;
  kvo::ReadFault fault = kvo::ReadFault::None;
  // Only the first character of the index file is needed, as it helps to select the model folder
  // below. A refused read gives 7, other failures give 1, and an empty file gives 7 as well.
  if (!kvo::readFileHead(kvo::nativePath(indexName), head, 1, &fault)) {
    const int message = kvo::refused(fault) ? 7 : 1;
    TukSysClass::tukBox(message, 0, 1, indexName.c_str());
    return message;
  }
  if (head.empty()) {
    TukSysClass::tukBox(7, 0, 1, indexName.c_str());
    return 7;
  }
  const std::string folder = kvo::nativePath(znKioAfsFolder(p.i_nob_ind, head[0]));
  const std::optional<std::string> path = kvo::contentPath(folder, p.c_nob_file);
  if (!path) {
    what = nobWhat(1);
    TukSysClass::tukBox(5, 0, 1, what.c_str());
    return 5;
  }
  // The 1 matches the message that znPlaceFreeObject has already shown for a model it could not
  // load.
  return znPlaceFreeObject(sc, p, *path) ? 0 : 1;
}

}  // namespace signedit
