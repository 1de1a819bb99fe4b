#pragma once
// Kiosks and posters lined up along streets: the models of the object
// library's folders 01 (kiosks) and 02 (posters) are measured, a random
// number of them is planned along a lane with random gaps, previewed, and
// appended to the plan editor's object table, which saves them with the
// scene. Also the rewrite of the placement dialog's parameter file.
//
// The draws come from the project's 15-bit generator, seeded by the
// placement (from the clock unless KioskState::fixedSeed is set) and seeded
// with 0 when it ends.
//
// A refusal shows its message and leaves the tables and the object table
// as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Vec3f>

#include <manipulators/PlanTables.h>

namespace signedit {

using planedit::PlanTables;

// Placement parameters of "_kioafs.out" (six lines; a missing line or one
// starting with '^' makes the whole file count as absent).
struct KioAfsParams {
  int kioMin = 2, kioMax = 7, afsMin = 2, afsMax = 7;
  float gapMin = 1.0f;
  int gapMax = 3;
};
KioAfsParams znReadKioAfsParams();

struct PlannedObject {
  float x = 0, y = 0;       // centre
  std::int16_t model = -1;  // model index
};

// The model tables, the last lane's plans and the placement's own values.
struct KioskState {
  bool allocated = false;
  int l_kio = -1, l_afs = -1;  // last model index, -1 none
  std::vector<std::uint8_t> kioUsed, afsUsed;
  std::vector<float> kioLen, kioWid;
  float afsLen = 0, afsWid = 0;  // every poster has the first one's size
  float maxLen = 0;              // the largest kiosk or poster length
  std::vector<PlannedObject> kioPlan, afsPlan;
  int kioCount = 0, afsCount = 0;
  double angle = 0;            // degrees, of the last lane planned
  bool enabled = true;         // cleared once the object table is full
  int savedLastObject = -1;    // the object table's last index before a placement
  std::optional<unsigned> fixedSeed;  // instead of the clock
};

// The scene a placement works on.
struct KioskScene {
  PlanTables& t;
  osg::Group* modelsChild = nullptr;  // null: nothing drawn
};

// The model folder of folder number 1 (kiosks) or 2 (posters) as the
// installation names it, the drive letter taken from "_p_nob%02d.txt".
std::string znKioAfsFolder(int folder, char drive);

// Builds the model tables from both folders. 0 when built (or when both
// folders are empty); -1 after a refusal (message 1 missing folder file or
// model, 7 empty folder file, or the sizes below 0.1), the tables freed.
int prepKioAfs(KioskState& k);
void znFreeKioAfsBuffers(KioskState& k);

// The bounding box of the model under m, mapped through m's matrix: the
// corners (xmin, ymin), (xmax, ymin), (xmax, ymax), (xmin, ymax) at zmin.
void znModelCorners(osg::Vec3f& c1, osg::Vec3f& c2, osg::Vec3f& c3, osg::Vec3f& c4, osg::MatrixTransform* m);

// Plans kiosks and posters along the lane from B to C: kiosks on the side
// away from A, posters 0.1 m from the lane line on A's side. A lying on
// the lane line is refused ("ERROR in ZNkioAfsLane: otkl < 0.001"),
// false, nothing planned. A kind without models plans nothing.
bool ZNkioAfsLane(KioskState& k, float ax, float ay, float bx, float by, float cx, float cy, float start,
                  float gapMin, float gapMax, std::int16_t kioMin, std::int16_t kioMax, std::int16_t afsMin,
                  std::int16_t afsMax);

// whole 1: plans the lane (A, B, C) and previews it ("^tmp^kioafs");
// whole 0: plans and places the first half of both sides of every street
// from each node of the network. "_prka.txt" traces the nodes.
void ZNautoKioAfs(KioskState& k, KioskScene& scene, int whole, float ax, float ay, float bx, float by, float cx,
                  float cy);

// Places the planned objects ("^put^kioafs", colours of set 1 or the
// other) and appends them to the object table; a full table stops it with
// a message and disables placement.
void ZNputKioAfs(KioskState& k, KioskScene& scene, int colourSet);

// The placement dialog's values and the adjustments the adjust keys made.
struct NobAdjust {
  double angle = 0, scale = 1, height = 0;
  double dAngle = 0, dScale = 0, dHeight = 0;
};
// Rewrites lines 3 to 5 of "kwb08par.out" with the adjusted angle, scale
// and height, the file written whole. False after message 3 (missing or
// not writable), 5 (a line missing), 7 (a line above 60 characters) or 4
// (write failed); the file is left as it was.
bool znNobParamsFile(const NobAdjust& a);

}  // namespace signedit
