#pragma once
// Walking figures for the pedestrian data folder: people (head, torso, arms,
// legs) in a few clothing colours, drawn as sprite frames of every view.
#include <osg/Image>
#include <osg/ref_ptr>

#include <string>

namespace demo {

class DemoWriter;

// The figure's measures, in image pixels: the sprite size the parameters
// give every kind.
constexpr int kBipedImageW = 292, kBipedImageH = 230;
constexpr int kBipedKinds = 3;
constexpr int kBipedWalkFrames = 15;
// The scan counts the highest pose a change starts from, plus two: with
// changes 0-1, 0-2 and 1-2 a kind has three poses.
constexpr int kBipedPoses = 3;

// A joint posture of the figure; angles in radians.
struct BipedPosture {
  double hipL = 0, hipR = 0;            // thighs forward
  double kneeL = 0, kneeR = 0;          // knees bent
  double shoulderL = 0, shoulderR = 0;  // upper arms forward
  double spreadL = 0, spreadR = 0;      // upper arms out to the side
  double elbowL = 0, elbowR = 0;        // forearms bent forward
  double sway = 0;                      // the upper body to the figure's left, in rows
};

BipedPosture walkPosture(int frame);  // frame 0..14 of the walk loop
BipedPosture posePosture(int pose);   // the still image of pose 0..2
// Standing in pose, s (0..1) of the way into its movement.
BipedPosture standPosture(int pose, double s);
BipedPosture blend(const BipedPosture& a, const BipedPosture& b, double t);

// Frame of kind (1..kBipedKinds) seen from view (0 front, 1 back, 2 right,
// 3 left): RGBA, transparent around the figure, feet on the bottom row.
osg::ref_ptr<osg::Image> drawBiped(int kind, int view, const BipedPosture& p);

// Every kind's folders below folder (relative to the installation): walk
// 1, the walk-to-pose frames, the changes between the poses and one
// standing animation in each pose, in the four views, as ".dnw" frames.
void writeBipedKinds(DemoWriter& w, const std::string& folder);

}  // namespace demo
