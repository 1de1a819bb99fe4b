/*
 * Gives the car its rear-view mirrors, each a quad textured by a camera that renders the scene
 * behind. setupMirrors reads the data of each side from the car body, asks mirrorWanted whether
 * this process shows it, and lets buildMirror make the glass and the camera around one shared
 * texture. The glass goes to the car body and the camera to the scene root. From then on
 * CameraUpdateCallback sets the camera's view from the car's pose in the update traversal, and
 * RTTCamCullCallback decides in the cull traversal whether the mirror is drawn. The update must
 * come first, or the picture would lag behind the car.
 */
#include "mirrors/Mirrors.h"

#include <osg/DisplaySettings>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Notify>

#include <cmath>

#include <cluster/VornCluster.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>

namespace {

// In radians, about 1.8 degrees.
constexpr double kSidePitch = 0.031415926535897934;  // the side mirrors look a little down
constexpr int kMaxTextureHeight = 1024;
// Only the top four bits are set, so a visitor whose traversal mask has none of them passes the
// mirror cameras by.
constexpr unsigned kMirrorCameraMask = 0xF0000000u;
const osg::Vec4f kBlack(0.f, 0.f, 0.f, 1.f);

// One mirror as the car body describes it.
struct MirrorData {
  MirrorSide side;
  const char* name;
  bool exists;
  double w, h;  // half-width, half-height
  osg::Vec3f pos, eye;
  // yaw and pitch aim the camera, turn rotates the glass itself, all in radians; border is how far
  // the black frame stands out beyond the glass.
  double yaw, pitch, border, turn;
  bool withTurn, withStem;
};

MirrorData mirrorData(const VornCarShell& s, MirrorSide side) {
  // The centre mirror keeps the zero yaw, pitch and turn set here; the switch fills them in for
  // the sides only.
  MirrorData d{side, "", false, 0, 0, {}, {}, 0, 0, 0, 0, false, false};
  switch (side) {
    case MirrorSide::Centre:
      d.name = "centre";
      d.exists = s.isCenterMirror();
      s.getCenterMirrorSize(d.w, d.h);
      d.pos = s.getCenterMirrorPos();
      d.eye = s.getCenterRTTCamPos();
      d.border = 0.0005;
      d.withStem = true;
      break;
    case MirrorSide::Left:
      d.name = "left";
      d.exists = s.isLeftMirror();
      s.getLeftMirrorSize(d.w, d.h);
      d.pos = s.getLeftMirrorPos();
      d.eye = s.getLeftRTTCamPos();
      d.yaw = s.getLeftRTTCamZAngle();
      d.pitch = kSidePitch;
      d.border = 0.002;
      // 30 degrees; the right mirror turns 60 degrees the other way.
      d.turn = 0.5235988;
      d.withTurn = true;
      break;
    case MirrorSide::Right:
      d.name = "right";
      d.exists = s.isRightMirror();
      s.getRightMirrorSize(d.w, d.h);
      d.pos = s.getRightMirrorPos();
      d.eye = s.getRightRTTCamPos();
      d.yaw = s.getRightRTTCamZAngle();
      d.pitch = kSidePitch;
      d.border = 0.002;
      d.turn = -1.0471976;
      d.withTurn = true;
      break;
  }
  return d;
}

// Expects four vertices in the order corners() gives them. The geometry takes its own reference to
// the array, so a caller may pass one held only by a temporary.
osg::ref_ptr<osg::Geometry> quadStrip(const osg::Vec3Array* vertices, const osg::Vec4f& colour) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  g->setVertexArray(const_cast<osg::Vec3Array*>(vertices));
  osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
  colours->push_back(colour);
  g->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::QUAD_STRIP, 0, 4));
  // OVERRIDE keeps the given colours unlit even where a node above switches lighting on.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  return g;
}

// Zigzag order for a quad strip: upper and lower at x0, then upper and lower at x1.
// createMirrorQuad lists its texture coordinates in the same order, so the two must change
// together.
osg::ref_ptr<osg::Vec3Array> corners(double x0, double y0, double x1, double y1, double z) {
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(x0, y1, z));
  v->push_back(osg::Vec3(x0, y0, z));
  v->push_back(osg::Vec3(x1, y1, z));
  v->push_back(osg::Vec3(x1, y0, z));
  return v;
}

void buildMirror(VornCarShell* shell, osg::Node* modelNode, osg::Group* sceneRoot, const MirrorData& d) {
  // The texture's height and the camera's aspect divide by the half-sizes.
  if (!(d.w > 0.0) || !(d.h > 0.0)) {
    OSG_WARN << "Mirror " << d.name << ": half-size " << d.w << " x " << d.h << " is not positive; not built."
             << std::endl;
    return;
  }
  // The quad lies in its own x-y plane facing +z; turned to face the
  // driver (along -x of the car) with its width across the car.
  osg::Matrixd m = osg::Matrixd::rotate(-osg::PI_2, osg::Vec3d(0, 1, 0)) *
                   osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(1, 0, 0));
  // Applied before the translation, so the mirror turns about its own centre and not about the
  // car's origin.
  if (d.withTurn) m = m * osg::Matrixd::rotate(d.turn, osg::Vec3d(0, 0, 1));
  m = m * osg::Matrixd::translate(osg::Vec3d(d.pos));
  osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(m);

  const int texW = mirrorTextureWidth(d.side), texH = mirrorTextureHeight(texW, d.w, d.h);
  osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
  texture->setTextureSize(texW, texH);
  texture->setInternalFormat(GL_RGBA);
  texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
  texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);

  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  // The three layers lie 0.0005 apart, glass in front, then frame, then stem, so they do not fight
  // for the same depth. The frame is larger by the border and shows as a black rim.
  geode->addDrawable(createMirrorQuad(d.w, d.h, 0.0005, texture.get()).get());
  geode->addDrawable(createFrameQuad(d.w + d.border, d.h + d.border, 0.0, kBlack).get());
  if (d.withStem) geode->addDrawable(createColouredRect(-0.0005, -0.01, 0.0005, 0.02, -0.0005, kBlack).get());
  transform->addChild(geode.get());

  // The angle the mirror's height covers from a distance of 0.5: a half-height of 0.05 gives 2 *
  // atan(0.1), about 11.4 degrees.
  const double fovy = osg::RadiansToDegrees(2.0 * std::atan2(d.h, 0.5));
  // The same texture is on the glass, so what this camera draws appears there without a copy step.
  osg::ref_ptr<osg::Camera> camera = createRTTCamera(modelNode, fovy, d.w / d.h, texW, texH, texture.get());
  camera->setUpdateCallback(new CameraUpdateCallback(shell, d.eye, d.yaw, d.pitch));
  camera->setCullCallback(new RTTCamCullCallback);
  if (sceneRoot) sceneRoot->addChild(camera.get());
  camera->setNodeMask(kMirrorCameraMask);

  shell->addMirror(transform.get());
  if (VornCarModel* model = shell->getCarModel())
    if (VornCarState* state = model->getCarState()) state->addBackViewCamera(camera.get());
}

}  // namespace

// Takes a snapshot of the cluster's settings, so mirrorWanted depends on its arguments alone.
MirrorRole MirrorRole::of(const VornCluster& cluster) {
  MirrorRole r;
  r.clusterMode = cluster.clusterMode;
  r.primaryMaster = cluster.isPrimaryMaster();
  r.screenAngle = cluster.screenAngle;
  return r;
}

// Mode 0 shows every mirror in one process, mode 2 shares them out by screen, and other modes show
// none. In mode 2 an angle of -30 gets the left mirror; an angle within 0.01 of zero gets no side
// mirror, and the centre one only on the primary master.
bool mirrorWanted(MirrorSide side, const MirrorRole& role) {
  if (role.clusterMode == 0) return true;
  if (role.clusterMode != 2) return false;
  switch (side) {
    case MirrorSide::Centre: return role.primaryMaster;
    case MirrorSide::Left: return role.screenAngle < -0.01f;
    case MirrorSide::Right: return role.screenAngle > 0.01f;
  }
  return false;
}

int mirrorTextureWidth(MirrorSide side) { return side == MirrorSide::Centre ? 512 : 256; }

// Rounds up to a power of two. Width 512 with half-sizes 0.1 x 0.03 wants 153 rows and gets 256;
// the doubling stops at 1024. w must not be zero, which buildMirror checks beforehand.
int mirrorTextureHeight(int width, double w, double h) {
  const int wanted = static_cast<int>(width * h / w);
  int height = 1;
  while (height < wanted && height < kMaxTextureHeight) height *= 2;
  return height;
}

void setupMirrors(VornCarShell* shell, osg::Node* modelNode, osg::Group* sceneRoot) {
  setupMirrors(shell, modelNode, sceneRoot, MirrorRole::of(*VornCluster::instance()));
}

void setupMirrors(VornCarShell* shell, osg::Node* modelNode, osg::Group* sceneRoot, const MirrorRole& role) {
  if (!shell) return;
  for (MirrorSide side : {MirrorSide::Centre, MirrorSide::Left, MirrorSide::Right}) {
    const MirrorData d = mirrorData(*shell, side);
    // Both the car and this process's role have to agree before a mirror is built.
    if (d.exists && mirrorWanted(side, role)) buildMirror(shell, modelNode, sceneRoot, d);
  }
}

osg::ref_ptr<osg::Camera> createRTTCamera(osg::Node* subgraph, double fovy, double aspect, int texW, int texH,
                                          osg::Texture2D* texture) {
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setClearColor(osg::Vec4(0.1f, 0.1f, 0.3f, 1.0f));
  camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  camera->setProjectionMatrixAsPerspective(fovy, aspect, 0.1, 1000.0);
  // Absolute, so the view matrix from CameraUpdateCallback counts in world coordinates whatever
  // transforms stand above the camera.
  camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  camera->setViewport(0, 0, texW, texH);
  // Rendered ahead of the main view, so the glass shows this frame's texture.
  camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
  camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
  // Attached at level 0, without mipmaps or multisampling.
  camera->attach(osg::Camera::COLOR_BUFFER, texture, 0, 0, false, 0, 0);
  // Set here, so the mirror's near and far planes are not the view's.
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  if (subgraph) camera->addChild(subgraph);
  return camera;
}

osg::ref_ptr<osg::Geometry> createMirrorQuad(double w, double h, double z, osg::Texture2D* texture) {
  osg::ref_ptr<osg::Geometry> g = quadStrip(corners(-w, -h, w, h, z).get(), osg::Vec4f(1, 1, 1, 1));
  osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
  // Flipped left to right, as a mirror shows the scene behind.
  tc->push_back(osg::Vec2(1, 1));
  tc->push_back(osg::Vec2(1, 0));
  tc->push_back(osg::Vec2(0, 1));
  tc->push_back(osg::Vec2(0, 0));
  g->setTexCoordArray(0, tc.get());
  g->setUseDisplayList(false);
  g->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
  return g;
}

osg::ref_ptr<osg::Geometry> createFrameQuad(double w, double h, double z, const osg::Vec4f& colour) {
  return quadStrip(corners(-w, -h, w, h, z).get(), colour);
}

osg::ref_ptr<osg::Geometry> createColouredRect(double x0, double y0, double x1, double y1, double z,
                                               const osg::Vec4f& colour) {
  return quadStrip(corners(x0, y0, x1, y1, z).get(), colour);
}

// Keeps the eye offset in the car's frame; viewMatrix moves it into the world at each update.
CameraUpdateCallback::CameraUpdateCallback(VornCarShell* carShell, const osg::Vec3f& camEyeOffset, double camYaw,
                                           double camPitch)
    : carShell(carShell), camEyeOffset(camEyeOffset), camYaw(camYaw), camPitch(camPitch) {}

osg::Matrixd CameraUpdateCallback::viewMatrix() const {
  osg::ref_ptr<VornCarShell> shell;
  // Once the car is gone the view becomes the identity matrix.
  if (!carShell.lock(shell)) return osg::Matrixd();
  const osg::Vec3d eye = osg::Vec3d(shell->getPosition()) + shell->getAttitude() * osg::Vec3d(camEyeOffset);
  const VornCarModel* model = shell->getCarModel();
  // The eye follows the body's attitude, while the viewing direction follows the model's rotation
  // when there is a model.
  const osg::Quat q = model ? model->getRotation() : shell->getAttitude();
  const osg::Vec3d back = q * osg::Vec3d(-1, 0, 0), side = q * osg::Vec3d(0, 1, 0);
  // The minus sign tilts the view downwards: for a level, unrotated car with yaw 0 and pitch
  // 0.0314 the direction is about (-0.9995, 0, -0.0314).
  const osg::Quat pitch(-camPitch, side), yaw(camYaw, osg::Vec3d(0, 0, 1));
  const osg::Vec3d dir = (yaw * pitch) * back;
  return osg::Matrixd::lookAt(eye, eye + dir, osg::Vec3d(0, 0, 1));
}

// The camera's subgraph is the scene the update traversal reaches anyway;
// going on into it here would update the scene once more per mirror.
void CameraUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor*) {
  // On a node that is not a camera the callback does nothing.
  if (auto* camera = dynamic_cast<osg::Camera*>(node)) camera->setViewMatrix(viewMatrix());
}

// The stereo setting is read once here, so a later change does not reach this callback.
RTTCamCullCallback::RTTCamCullCallback() : stereo(osg::DisplaySettings::instance()->getStereo()) {}

void RTTCamCullCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  const osg::FrameStamp* fs = nv->getFrameStamp();
  const unsigned frame = fs ? fs->getFrameNumber() : 0;
  // In stereo the first cull of a frame is skipped and a second one in that frame goes through: at
  // frame 7 the first call finds 6 stored and skips, the next finds 7 and draws. Without stereo
  // every call traverses.
  if (!stereo || frame == lastCullFrame) traverse(node, nv);
  // Stored after the test; set earlier, it would make the first call of each frame look like the
  // second.
  lastCullFrame = frame;
}
