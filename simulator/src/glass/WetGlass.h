#pragma once
// Water on the windscreen and the side windows. The water is simulated on
// the CPU once, while the user car is built; the result is a compressed
// texture on a quad, so the run pays only for choosing which glass shows.
#include <osg/NodeCallback>
#include <osg/PositionAttitudeTransform>
#include <osg/Quat>
#include <osg/TexMat>
#include <osg/Texture2D>
#include <osg/Vec3f>
#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <functional>

class VornCarShell;

// Draws of 0..32767. Each glass builder owns its own generator so the
// run's shared sequence, which every process keeps in step, is untouched.
using GlassRandom = std::function<int()>;
// The project's 15-bit generator with its own state, started at seed.
GlassRandom glassRandom(unsigned int seed);

// Where a drop leaving a pixel goes in the next row.
enum GlassFlow : signed char { FlowLeft = -1, FlowDown = 0, FlowRight = 1 };

// Water mass below which a drop stays put, and the glass colour.
constexpr int kDropletMass = 30;
constexpr unsigned char kGlassRgb[3] = {197, 196, 255};

// The flow map from the heights: down when the pixel below is strictly the
// lowest, else right when the one below-right is strictly lowest, else
// left; in the last column the left and right roles swap, so ties run to
// column 0. Rows wrap round; the last row gets FlowDown and is never read.
void computeGlassFlow(const unsigned char* height, signed char* flow, int texW, int texH);

// The windscreen data the wiper mask is computed from, in the car frame.
struct WiperGeometry {
  osg::Vec3f front;        // centre of the windscreen rectangle
  float width = 0, height = 0;
  double planeAngle = 0;   // windscreen plane, radians
  osg::Vec3f leftPivot, rightPivot;
  double radius = 0;       // wiper length
  double endAngle = 0;     // end of the sweep, radians
};
WiperGeometry wiperGeometryOf(const VornCarShell& shell);

// 0 where a wiper reaches, 255 elsewhere. A windscreen plane whose
// cos(p - pi/2) is near zero has no usable height origin: nothing is wiped.
void computeWiperMask(const WiperGeometry& g, unsigned char* mask, int texW, int texH);

// One step of the water: new drops, then every pixel heavier than a
// droplet runs down along its channel. massImage is RGBA, mass in alpha.
void simulateGlassStep(unsigned char* massImage, unsigned char* incomingImage, const unsigned char* heightImage,
                       const signed char* flowImage, const unsigned char* wiperMaskImage, int texW, int texH,
                       double dt, bool wiper, const GlassRandom& random);

// Simulates steps steps of 0.01 s on a fresh glass and gives the texture
// the resulting image. A texture size below 1 leaves the texture empty.
osg::Texture2D* precomputeGlassTexture(const VornCarShell* shell, osg::Texture2D* texture, int texW, int texH,
                                       bool wiper, int steps);
osg::Texture2D* precomputeGlassTexture(const VornCarShell* shell, osg::Texture2D* texture, int texW, int texH,
                                       bool wiper, int steps, const GlassRandom& random);

// A wet glass quad of w x h scene units in its local x = 0 plane, placed at
// pos with att in the car body's frame. cutCorner moves one upper corner
// inwards (the right window's shape).
osg::ref_ptr<osg::PositionAttitudeTransform> createFrontGlass(VornCarShell* shell, float w, float h, int texW,
                                                              int texH, const osg::Vec3f& pos, const osg::Quat& att,
                                                              bool wiper, osg::TexMat* texMat, int steps,
                                                              bool cutCorner);
osg::ref_ptr<osg::PositionAttitudeTransform> createFrontGlass(VornCarShell* shell, float w, float h, int texW,
                                                              int texH, const osg::Vec3f& pos, const osg::Quat& att,
                                                              bool wiper, osg::TexMat* texMat, int steps,
                                                              bool cutCorner, const GlassRandom& random);

// Turns a side window's water about the texture centre with the car's
// speed, up to one radian at speed 100; scale +1 left, -1 right.
class TextureMatrixUpdateCallback : public osg::NodeCallback {
 public:
  TextureMatrixUpdateCallback(VornCarShell* shell, osg::TexMat* texMat, float scale);
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
  // The matrix for a car speed.
  osg::Matrix matrixFor(double speed) const;
  float getScale() const { return scale; }
  osg::TexMat* getTexMat() const { return texMat.get(); }

 protected:
  ~TextureMatrixUpdateCallback() override = default;

 private:
  float scale;
  osg::observer_ptr<VornCarShell> carShell;  // the shell holds the glass: no cycle
  osg::ref_ptr<osg::TexMat> texMat;
};
