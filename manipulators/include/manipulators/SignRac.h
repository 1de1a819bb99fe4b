#pragma once
// Roadside RAC objects laid on one lane of a street segment, and the models
// of signs hung on a wire over a lane: the answers of their two dialogs
// ("kwb12.out" for RAC objects, "kwb11.out" for suspended signs), the check
// that the dialogs' flag stays the same for the editor's lifetime, the lane
// position and angle of a RAC object and its table record.
//
// A refusal shows its numbered message and leaves tables and state as they
// were.
#include <cstdint>
#include <string>

#include <osg/Group>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>
#include <manipulators/SignModes.h>

class Kvo2ParmClass;

namespace signedit {

using planedit::PlanTables;

// One dialog answer: lane counted from the kerb (0..9), flag, model type
// (0..9).
struct SignAnswer {
  std::int16_t lane = 0;
  std::uint8_t flag = 0;
  std::int16_t model = 0;
};

enum class SignAnswerRead { Done, Missing, Refused };

// Parses the three answer lines. On failure badLine is the line (1..3) that
// is missing or does not start with a digit, and out is untouched.
bool znParseSignAnswer(const std::string& text, SignAnswer& out, int& badLine);

// Reads and then removes the answer file. Missing: nothing shown (the
// dialog was cancelled). A short file or a line not starting with a digit:
// message 5 naming the file and line, the file is left and out untouched.
SignAnswerRead znReadSignAnswer(const std::string& answerFile, SignAnswer& out);

// The flag of every RAC and suspended-sign answer must match the first
// one's: word 0 takes 1 (flag set) or 2 (clear); a mismatch asks message 163
// and a no answers false. The word is never reset.
bool znCheckSignFlag(std::int16_t& flagWord, std::uint8_t flag);

// The end of seg a RAC object goes to: end codes on exactly one end choose
// that end, otherwise end stays.
int znRacEnd(const PlanTables& t, int seg, int end);

// The extra lanes at end (1 or 2) of seg, from its extra-lane codes; end 1
// counts only the plain and the second transition form.
int znRacExtraLanes(const PlanTables& t, int seg, int end);

struct RacPlace {
  float x = 0, y = 0, a = 0;        // position, rotation (radians)
  double lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0;  // the lane line
};

// Position and angle of a RAC object on lane lane of seg towards end, where
// the pick line (px1, py1)-(px2, py2) crosses that lane. False with a plain
// message when the lines do not cross.
bool znRacPlace(const PlanTables& t, Kvo2ParmClass& parm2, int seg, int end, int lane, double laneWidth,
                double px1, double py1, double px2, double py2, RacPlace& out);

// Model files: type 1..8 of RAC objects, 1..5 of suspended signs; empty
// outside.
std::string znRacModelFile(int type);
std::string znSuspendedModelFile(int type);

// Where a RAC object goes: how 0 is the preview of a new object (the blue
// lane line "tmp_polosa" and the named object under root and modelsChild),
// how 1 and 2 place into group (how 2 as a lane marker: lane byte 0, model
// 6, which answer then holds). False, with its message, when the lines do
// not cross or the model does not load (message 55).
struct RacScene {
  osg::Group* root = nullptr;
  osg::Group* modelsChild = nullptr;
  osg::Group* group = nullptr;
};
struct RacPut {
  RacPlace place;
  std::int16_t number = -1;  // how 0: the new object's number
  std::string name;          // how 0: "v~RAC%05d"
  osg::ref_ptr<osg::Node> node;
};
bool znPutOneRac(const PlanTables& t, Kvo2ParmClass& parm2, int how, int seg, int end, SignAnswer& answer,
                 double laneWidth, double px1, double py1, double px2, double py2, const RacScene& scene, RacPut& out);

// F5 of a RAC placement on seg: end corrected by the end codes, the answer
// read from answerFile and its flag checked, then the preview. The mode to
// go to: LaneObjectConfirm previewed, Idle when it could not be placed,
// NoMode when the mode stays (dialog cancelled, answer refused or flag not
// confirmed; answer is then untouched).
SignMode znRacAnswerStep(const PlanTables& t, Kvo2ParmClass& parm2, int seg, int& end, std::int16_t& flagWord,
                         const std::string& answerFile, double laneWidth, double px1, double py1, double px2,
                         double py2, const RacScene& scene, SignAnswer& answer, RacPut& out);

// Appends a RAC record (message 55 on a full table, a bad end or segment).
bool znAppendRac(PlanTables& t, int seg, int end, std::int16_t number, const RacPlace& p, const SignAnswer& answer);

// Whether the sign point at distance d from the wire's first point fits lane
// lane (within half a lane); otherwise asks message 162 and a no answers
// false.
bool znCheckSuspendedLane(double d, int lane, double laneWidth);

// The model of a suspended sign of type (1..5; any other keeps an empty
// node) turned by the wire angle (radians) at the sign point, hanging just
// under a wire at height (0.02 below it), put into group. Null with message
// 55 when the model does not load.
osg::ref_ptr<osg::Node> znPutSuspendedModel(int type, double wireAngle, double x, double y, double height,
                                            osg::Group* group);

// F5 of a suspended sign whose sign point lies d from the first point of
// the drawn line: the answer read from answerFile, the lane and the flag
// checked, then the model hung into group. The mode to go to:
// SuspendedSignConfirm hung, WireLine when a question was answered no (the
// caller drops the old preview and the drawn line), Idle when the model
// does not load, NoMode when the mode stays (dialog cancelled or answer
// refused). answer is set only when read whole.
SignMode znSuspendedAnswerStep(double d, double laneWidth, std::int16_t& flagWord, const std::string& answerFile,
                               double wireAngle, double x, double y, double height, osg::Group* group,
                               SignAnswer& answer, osg::ref_ptr<osg::Node>& hung);

}  // namespace signedit
