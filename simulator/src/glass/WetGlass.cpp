/*
 * Computes how water spreads over a pane and turns the result into a textured quad.
 * createFrontGlass builds the quad and calls precomputeGlassTexture, which draws random heights,
 * derives the flow map and the wiper mask from them and from the car, and then repeats
 * simulateGlassStep on the same buffers. The mass ends up in the alpha channel of the image, so
 * blending shows water where mass is left. All random numbers come from the one GlassRandom passed
 * down, so the order of the draws decides the picture. TextureMatrixUpdateCallback works later,
 * during update traversals, and only turns the finished texture.
 */
#include "glass/WetGlass.h"

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/Program>
#include <osg/TexEnv>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>

#include "world/Uniforms.h"

namespace {

// With this step simulateGlassStep makes 50 drop trials and lets a pixel pass on at most 10 units
// of mass.
constexpr double kStepSeconds = 0.01;
constexpr unsigned kGlassSeed = 1;
// Below this |cos(p - pi/2)| the windscreen lies flat in the view
// direction and its height origin runs off to infinity.
constexpr double kFlatPlane = 1e-6;

// Stops at the top of the byte: 250 + 10 gives 255, where plain byte arithmetic would wrap to 4.
inline unsigned char addSaturated(unsigned char a, int b) {
  const int s = a + b;
  return static_cast<unsigned char>(s > 255 ? 255 : s);
}

}  // namespace

// The state lives inside the returned function and wraps modulo 2^32. Seed 1 gives the state
// 2745024, whose bits from 16 up make the first draw 41. Copying the function copies the state, so
// two copies repeat each other's draws.
GlassRandom glassRandom(unsigned int seed) {
  return [state = static_cast<std::uint32_t>(seed)]() mutable {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
  };
}

void computeGlassFlow(const unsigned char* height, signed char* flow, int texW, int texH) {
  if (texW < 1 || texH < 1) return;
  const int last = texW - 1;
  for (int j = 0; j < texH - 1; ++j) {
    const unsigned char* below = height + static_cast<std::size_t>(j + 1) * texW;
    signed char* out = flow + static_cast<std::size_t>(j) * texW;
    for (int k = 0; k < texW; ++k) {
      // The neighbours wrap at the edges, as the drops do in simulateGlassStep. For L, B, R of 9,
      // 5, 9 the flow is down; for three equal heights it is left, or right in the last column.
      const int L = below[k == 0 ? last : k - 1], B = below[k], R = below[k == last ? 0 : k + 1];
      if (B < L && B < R)
        out[k] = FlowDown;
      else if (k != last)
        out[k] = (R < B && R < L) ? FlowRight : FlowLeft;
      else
        out[k] = (L < B && L < R) ? FlowLeft : FlowRight;
    }
  }
  // With a single row the loop above does not run, and this fills the whole map.
  std::fill(flow + static_cast<std::size_t>(texH - 1) * texW, flow + static_cast<std::size_t>(texH) * texW,
            static_cast<signed char>(FlowDown));
}

// Copies the car's values into a plain struct, so computeWiperMask needs no car.
WiperGeometry wiperGeometryOf(const VornCarShell& shell) {
  WiperGeometry g;
  g.front = shell.getRainDropFrontPos();
  const osg::Vec2f size = shell.getRainDropCenterRectangleSize();
  g.width = size.x();
  g.height = size.y();
  g.planeAngle = shell.getWipersPlaneAngle();
  g.leftPivot = shell.getWiperLeftPos();
  g.rightPivot = shell.getWiperRightPos();
  g.radius = shell.getWipersRadius();
  g.endAngle = shell.getWipersEndAngle();
  return g;
}

void computeWiperMask(const WiperGeometry& g, unsigned char* mask, int texW, int texH) {
  if (texW < 1 || texH < 1) return;
  const std::size_t n = static_cast<std::size_t>(texW) * texH;
  // Starting from 255 everywhere means the early return below leaves a complete mask with nothing
  // wiped.
  std::fill(mask, mask + n, static_cast<unsigned char>(255));
  const double c = std::cos(g.planeAngle - osg::PI_2);
  if (!std::isfinite(c) || std::fabs(c) < kFlatPlane) {
    std::printf("wiper mask: windscreen plane angle %g leaves no wiped area\n", g.planeAngle);
    return;
  }
  const double fy = g.front.y(), fz = g.front.z();
  // Moves the pivot's height into the pane's own slanted plane. With the centre at 1.0, the pivot
  // at 0.5 and c = 0.5, the 0.5 of vertical distance becomes 1.0 along the glass and z0 is 0. The
  // left pivot's height serves both wipers; only their y differs.
  const double z0 = fz - (fz - g.leftPivot.z()) / c;
  // The angle compared with this is measured from straight up towards +y, hence the quarter turn
  // taken off. It is an upper bound only: an end angle of pi gives a limit of pi/2, which every
  // negative angle also meets.
  const double limit = g.endAngle - osg::PI_2;
  const osg::Vec3f pivots[2] = {g.leftPivot, g.rightPivot};
  for (int j = 0; j < texH; ++j) {
    // Row 0 is the upper edge and column 0 the +y edge, the same layout as the texture coordinates
    // in createFrontGlass; changing one without the other would shift the wiped area. A single row
    // or column uses that edge and avoids a division by zero.
    const double z = fz + g.height / 2.0 - (texH > 1 ? g.height * j / (texH - 1.0) : 0.0);
    const double dz = z - z0;
    for (int k = 0; k < texW; ++k) {
      const double y = fy + g.width / 2.0 - (texW > 1 ? g.width * k / (texW - 1.0) : 0.0);
      for (const osg::Vec3f& p : pivots) {
        const double dy = y - p.y();
        if (std::sqrt(dy * dy + dz * dz) <= g.radius && std::atan2(dy, dz) < limit) {
          mask[static_cast<std::size_t>(j) * texW + k] = 0;
          // One wiper reaching the pixel is enough, so the second need not be tried.
          break;
        }
      }
    }
  }
}

// Works in place on buffers the caller keeps between steps. incomingImage must start zeroed; each
// step clears it again pixel by pixel, so no water is counted twice.
void simulateGlassStep(unsigned char* massImage, unsigned char* incomingImage, const unsigned char* /*heightImage*/,
                       const signed char* flowImage, const unsigned char* wiperMaskImage, int texW, int texH,
                       double dt, bool wiper, const GlassRandom& random) {
  // Written as !(dt > 0) so that NaN is refused as well.
  if (texW < 1 || texH < 1 || !(dt > 0) || !std::isfinite(dt)) return;
  // New drops land as incoming mass, so they join the glass in this step.
  const int trials = static_cast<int>(std::min(dt * 5000, 1e9));
  for (int t = 0; t < trials; ++t) {
    // About half of the trials make a drop. A skipped trial uses one draw and a landing one three,
    // so the position in the random sequence depends on the values drawn.
    if (random() % 2 != 0) continue;
    const int k = random() % texW;
    const int j = random() % texH;
    // Assigned, not added: two drops on one pixel in the same step count as one.
    incomingImage[static_cast<std::size_t>(j) * texW + k] = 128;
  }
  const int b = static_cast<int>(std::min(dt * 1000, 1e9));
  const int last = texW - 1;
  for (int j = 0; j < texH; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * texW;
    // Points at the alpha byte of the row's first RGBA pixel and moves on by 4.
    unsigned char* mass = massImage + row * 4 + 3;
    unsigned char* incoming = incomingImage + row;
    const signed char* flow = flowImage + row;
    // Null for the last row, where the mass given away leaves the glass.
    unsigned char* next = j + 1 < texH ? incomingImage + row + texW : nullptr;
    for (int k = 0; k < texW; ++k, mass += 4) {
      int m = *mass;
      if (m > kDropletMass) {
        // Never takes a pixel below the droplet mass: with b = 10, a mass of 35 gives 5 and stays
        // at 30, while 128 gives 10 and keeps 118.
        const int give = m - b < kDropletMass ? m - kDropletMass : b;
        m -= give;
        if (next) {
          int to = k + flow[k];
          if (to < 0) to = last;
          else if (to > last) to = 0;
          next[to] = addSaturated(next[to], give);
        }
      }
      // Incoming mass joins after the pixel has given its share. Since rows run from top to
      // bottom, adding it earlier would let water fall through several rows in one step.
      m += incoming[k];
      incoming[k] = 0;
      // Placed after the incoming mass is added, so a wiped pixel also loses the water that has
      // just arrived.
      if (wiper && wiperMaskImage[row + k] < 100) m = 0;
      *mass = static_cast<unsigned char>(m > 255 ? 255 : m);
    }
  }
}

// A new generator with the same seed each time, so equal arguments give equal water.
osg::Texture2D* precomputeGlassTexture(const VornCarShell* shell, osg::Texture2D* texture, int texW, int texH,
                                       bool wiper, int steps) {
  return precomputeGlassTexture(shell, texture, texW, texH, wiper, steps, glassRandom(kGlassSeed));
}

osg::Texture2D* precomputeGlassTexture(const VornCarShell* shell, osg::Texture2D* texture, int texW, int texH,
                                       bool wiper, int steps, const GlassRandom& random) {
  if (!texture) return nullptr;
  // A refused size returns the texture without an image, before anything is allocated or drawn
  // from random.
  if (texW < 1 || texH < 1 || texW > 8192 || texH > 8192) {
    std::printf("wet glass: texture size %d x %d refused\n", texW, texH);
    return texture;
  }
  const std::size_t n = static_cast<std::size_t>(texW) * texH;
  osg::ref_ptr<osg::Image> massImage = new osg::Image;
  massImage->allocateImage(texW, texH, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  unsigned char* mass = massImage->data();
  // The colour is the same in every pixel; the simulation changes only alpha, which starts at 0
  // for a dry glass.
  for (std::size_t i = 0; i < n; ++i) {
    mass[4 * i] = kGlassRgb[0];
    mass[4 * i + 1] = kGlassRgb[1];
    mass[4 * i + 2] = kGlassRgb[2];
    mass[4 * i + 3] = 0;
  }
  std::vector<unsigned char> incoming(n, 0), height(n), wiperMask(n, 255);
  std::vector<signed char> flow(n, FlowDown);
  // Heights are drawn before the drops, which uses up texW * texH numbers of the sequence.
  for (unsigned char& h : height) h = static_cast<unsigned char>(random() % 255);
  computeGlassFlow(height.data(), flow.data(), texW, texH);
  // Without a car the mask stays 255, so the wiper flag then clears nothing.
  if (shell) computeWiperMask(wiperGeometryOf(*shell), wiperMask.data(), texW, texH);
  for (int s = 0; s < steps; ++s)
    simulateGlassStep(mass, incoming.data(), height.data(), flow.data(), wiperMask.data(), texW, texH, kStepSeconds,
                      wiper, random);
  // The texture takes its own reference to the image, which keeps it alive after this function
  // returns.
  texture->setImage(massImage.get());
  return texture;
}

osg::ref_ptr<osg::PositionAttitudeTransform> createFrontGlass(VornCarShell* shell, float w, float h, int texW,
                                                              int texH, const osg::Vec3f& pos, const osg::Quat& att,
                                                              bool wiper, osg::TexMat* texMat, int steps,
                                                              bool cutCorner) {
  return createFrontGlass(shell, w, h, texW, texH, pos, att, wiper, texMat, steps, cutCorner,
                          glassRandom(kGlassSeed));
}

osg::ref_ptr<osg::PositionAttitudeTransform> createFrontGlass(VornCarShell* shell, float w, float h, int texW,
                                                              int texH, const osg::Vec3f& pos, const osg::Quat& att,
                                                              bool wiper, osg::TexMat* texMat, int steps,
                                                              bool cutCorner, const GlassRandom& random) {
  const float y0 = cutCorner ? -0.1f * w : -w / 2;
  // u follows from (w/2 - y0) / w: moving the corner to -0.1 w gives 0.5 + 0.1 = 0.6, so the water
  // is cropped there and not squeezed.
  const float u0 = cutCorner ? 0.6f : 1.0f;
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  vertices->push_back(osg::Vec3(0, y0, h / 2));
  vertices->push_back(osg::Vec3(0, -w / 2, -h / 2));
  vertices->push_back(osg::Vec3(0, w / 2, -h / 2));
  vertices->push_back(osg::Vec3(0, w / 2, h / 2));
  osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array;
  coords->push_back(osg::Vec2(u0, 0));
  coords->push_back(osg::Vec2(1, 1));
  coords->push_back(osg::Vec2(0, 1));
  coords->push_back(osg::Vec2(0, 0));
  osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
  quad->setVertexArray(vertices.get());
  quad->setTexCoordArray(0, coords.get());
  quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(quad.get());

  osg::ref_ptr<osg::PositionAttitudeTransform> transform = new osg::PositionAttitudeTransform;
  transform->setPosition(pos);
  transform->setAttitude(att);
  transform->addChild(geode.get());

  osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
  // The side windows rotate their texture coordinates, which pushes the corners outside 0..1;
  // repeating fills them with water.
  texture->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
  texture->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  precomputeGlassTexture(shell, texture.get(), texW, texH, wiper, steps, random);
  // Falls back to the image's own format where the driver lacks S3TC.
  texture->setInternalFormatMode(osg::Texture::USE_S3TC_DXT3_COMPRESSION);
  // The simulation is not run again for this texture, so the copy in main memory can go once it
  // has been uploaded.
  texture->setUnRefImageDataAfterApply(true);

  osg::StateSet* state = geode->getOrCreateStateSet();
  const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
  state->setTextureAttributeAndModes(0, texture.get(), onOverride);
  state->setTextureAttribute(0, new osg::TexEnv(osg::TexEnv::REPLACE));
  state->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  // A default BlendFunc weights by source alpha, the channel that holds the water mass.
  state->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  // Sorted by depth because blended panes need what lies behind them drawn first.
  state->setRenderBinDetails(14, "DepthSortedBin");
  if (texMat) state->setTextureAttributeAndModes(0, texMat, onOverride);

  // A missing shader file leaves its stage out; the texture still shows.
  osg::ref_ptr<osg::Program> program = new osg::Program;
  program->setName("frontGlass3Shader");
  for (const auto& stage : {std::make_pair(osg::Shader::VERTEX, "_kvo_shad/frontGlass3.vert"),
                            std::make_pair(osg::Shader::FRAGMENT, "_kvo_shad/frontGlass3.frag")}) {
    osg::ref_ptr<osg::Shader> shader = new osg::Shader(stage.first);
    loadShaderFile(shader.get(), stage.second);
    if (!shader->getShaderSource().empty()) program->addShader(shader.get());
  }
  // An empty program is not attached, which leaves the fixed texture stage in charge.
  if (program->getNumShaders() > 0) state->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
  // 0 is the texture unit the glass texture is bound to above.
  state->addUniform(new osg::Uniform("massesMap", 0));
  osg::ref_ptr<osg::Uniform> time = new osg::Uniform("time", 0.0f);
  time->setUpdateCallback(new TimeUniformUpdateCallback);
  state->addUniform(time.get());
  return transform;
}

TextureMatrixUpdateCallback::TextureMatrixUpdateCallback(VornCarShell* shell, osg::TexMat* texMat, float scale)
    : scale(scale), carShell(shell), texMat(texMat) {}

// Moves the texture centre to the origin, rotates, and moves it back. Speed 50 with scale -1 gives
// -0.5 rad, and 250 is held at 1 rad; only the upper end is limited, so a negative speed turns the
// other way.
osg::Matrix TextureMatrixUpdateCallback::matrixFor(double speed) const {
  const double s = std::min(speed * 0.01, 1.0);
  return osg::Matrix::translate(-0.5, -0.5, 0) * osg::Matrix::rotate(scale * s, osg::Vec3d(0, 0, 1)) *
         osg::Matrix::translate(0.5, 0.5, 0);
}

void TextureMatrixUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  osg::ref_ptr<VornCarShell> shell;
  // Locking the observer keeps the car alive for the duration of the update; if it is gone the
  // last matrix stays.
  if (texMat.valid() && carShell.lock(shell)) {
    const VornCarModel* model = shell->getCarModel();
    const VornCarState* state = model ? model->getCarState() : nullptr;
    if (state) texMat->setMatrix(matrixFor(state->getSpeed()));
  }
  // Runs whether or not the car was found, since the traversal has to go on to the nodes below.
  traverse(node, nv);
}
