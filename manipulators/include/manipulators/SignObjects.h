#pragma once
// A model of the object library put freely into the scene: the object
// dialog ("kwb08.exe") accepts by writing "kwb08res.out" and leaves its
// choice in "kwb08par.out" (eleven lines: folder index, model file, angle,
// scale, z, x, y, node name part, visibility distance, plan flag, type
// flag; NobParams, the one description of the file for the editor and the
// dialog); the model is loaded from the library folder of that index and
// shown at the marked point as the pending object.
//
// A malformed answer shows its numbered message and changes nothing.
#include <string>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>
#include <manipulators/SignState.h>

namespace signedit {

// The folder index must fit the object table's folder byte as the saved
// file reads it back.
constexpr int kNobLastFolder = 127;

struct NobParams {
  int i_nob_ind = 0;
  std::string c_nob_file;
  float f_nob_angle = 0, f_nob_scale = 1.0f, f_nob_z = 0, f_nob_x = 0, f_nob_y = 0;
  std::string c_nob_node;
  float f_nob_lod = 0;
  bool b_nob_plan = false, b_nob_type = false;
};

// The pending object as the adjustment keys see it: where the dialog's
// answer and the marked point put it, and the offsets the keys add. F9
// sets the flag (the keys adjust it) and clears it again; Return stores
// base plus offsets.
struct ObjectPreview {
  int flag = 0;  // 1: the keys adjust it
  osg::ref_ptr<osg::MatrixTransform> node;
  double baseX = 0, baseY = 0, baseZ = 0;
  float dx = 0, dy = 0, dz = 0;
  float baseAngle = 0, dAngle = 0;  // degrees
  float baseScale = 1, dScale = 0;
};

// The parameters of "kwb08par.out". 0 when whole; otherwise the message
// number (5) with its text in what (" kwb08.out (<name>)" of the first
// missing or malformed line): a missing line, a folder index outside
// 0..kNobLastFolder, or a model name that is empty or has a folder part,
// drive or "..".
int znParseNobParams(const std::string& text, NobParams& p, std::string& what);
// The text of "kwb08par.out" as the object dialog writes it: the eleven
// lines, numbers as "%g" writes them, the flags 1 or 0.
std::string znNobParamsText(const NobParams& p);

// "v~NOB%05d", then "-" and node when node is not empty.
std::string znNobNodeName(int number, const std::string& node);

// What the object step works on.
struct FreeObjectScene {
  SignEditorState& s;
  planedit::PlanTables& t;
  osg::Group* sceneRoot = nullptr;    // also holds the object when b_nob_plan is set
  osg::Group* modelsChild = nullptr;  // the pending object goes here
  int* placedMarkCount = nullptr;
  osg::ref_ptr<osg::MatrixTransform>* currentGroup = nullptr;  // set to the pending object
  NobParams* params = nullptr;     // the answer in force; reset at the start
  std::string* modelFile = nullptr;  // the current model file name
  double* markX = nullptr;         // the marked point; moved by b_nob_type
  double* markY = nullptr;
  ObjectPreview* preview = nullptr;  // its offsets and flag reset at the start
};

// The pending object from parameters already read, the model loaded from
// modelPath: false after message 1 with the path when it does not load,
// nothing changed; otherwise shown, mode 6, and the preview takes its
// transform, place, angle and scale with no offsets.
bool znPlaceFreeObject(FreeObjectScene& sc, const NobParams& p, const std::string& modelPath);

// F8 in mode 5: the dialog, its answer, the library folder and the model.
// Returns 0 when placed or cancelled (nothing changed but the reset
// parameters, offsets and flag), else the number of the message shown
// (1 index file or model missing, 5 parameter line, 7 empty index file).
int ZNputFreeObject(FreeObjectScene& sc);

}  // namespace signedit
