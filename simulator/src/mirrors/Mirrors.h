#pragma once
// The user car's rear-view mirrors: a textured quad in the car body per
// mirror, fed every frame by a camera that renders the scene backwards from
// the mirror's eye point into the quad's texture. Which mirrors a process
// builds depends on its role and its screen in the cluster.
#include <osg/Camera>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/NodeCallback>
#include <osg/Texture2D>
#include <osg/Vec3f>
#include <osg/Vec4f>
#include <osg/observer_ptr>

class VornCarShell;
class VornCluster;

enum class MirrorSide { Centre = 0, Left = 1, Right = 2 };

// What of the cluster decides which mirrors a process builds.
struct MirrorRole {
  int clusterMode = 0;         // 0 every mirror, 2 by role and screen, other none
  bool primaryMaster = false;  // the centre mirror's process in mode 2
  float screenAngle = 0.f;     // degrees: < 0 a left screen, > 0 a right one
  static MirrorRole of(const VornCluster& cluster);
};

// Whether a process of that role builds the mirror (the car must have it too).
bool mirrorWanted(MirrorSide side, const MirrorRole& role);

// The texture width of a mirror: the interior one is seen larger.
int mirrorTextureWidth(MirrorSide side);
// The smallest power of two not below (int)(width * h / w), 1 to 1024.
// Takes positive half-sizes only.
int mirrorTextureHeight(int width, double w, double h);

// Builds the mirrors the car has and the process's role wants: each one's
// quad goes to the car body, its camera under sceneRoot (rendering
// modelNode) and into the car's state. The role is the process's own
// cluster's unless given.
void setupMirrors(VornCarShell* shell, osg::Node* modelNode, osg::Group* sceneRoot);
void setupMirrors(VornCarShell* shell, osg::Node* modelNode, osg::Group* sceneRoot, const MirrorRole& role);

// A pre-render camera drawing subgraph into texture (texW x texH) with
// the given vertical field of view (degrees) and aspect.
osg::ref_ptr<osg::Camera> createRTTCamera(osg::Node* subgraph, double fovy, double aspect, int texW, int texH,
                                          osg::Texture2D* texture);

// The mirror's glass, its picture flipped left to right.
osg::ref_ptr<osg::Geometry> createMirrorQuad(double w, double h, double z, osg::Texture2D* texture);
osg::ref_ptr<osg::Geometry> createFrameQuad(double w, double h, double z, const osg::Vec4f& colour);
osg::ref_ptr<osg::Geometry> createColouredRect(double x0, double y0, double x1, double y1, double z,
                                               const osg::Vec4f& colour);

// Points a mirror's camera backwards from its eye point on the car every
// update traversal.
class CameraUpdateCallback : public osg::NodeCallback {
 public:
  CameraUpdateCallback(VornCarShell* carShell, const osg::Vec3f& camEyeOffset, double camYaw, double camPitch);
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

  // The view matrix for the car body's pose as it stands.
  osg::Matrixd viewMatrix() const;

 private:
  // Observed only: the camera lives beside the car, not inside it.
  osg::observer_ptr<VornCarShell> carShell;
  osg::Vec3f camEyeOffset;
  double camYaw;
  double camPitch;
};

// In stereo the cull traversal visits the scene twice a frame; a mirror
// needs its picture only once.
class RTTCamCullCallback : public osg::NodeCallback {
 public:
  RTTCamCullCallback();
  explicit RTTCamCullCallback(bool stereo) : stereo(stereo) {}
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

 private:
  unsigned lastCullFrame = 0;
  bool stereo;
};
