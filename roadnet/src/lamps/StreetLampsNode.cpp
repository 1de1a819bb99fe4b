// The lamps in the scene: stands and switchable lights, and the light
// texture of their pools of light that the ground shaders sample at night.
#include <algorithm>
#include <cmath>

#include <osg/Image>
#include <osg/LOD>
#include <osg/PositionAttitudeTransform>
#include <osg/StateSet>

#include <roadnet/StreetLamps.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>

namespace zelvutils {

namespace {

constexpr float kLampRange = 200.0f;  // lamp geometry beyond this is culled
constexpr int kTexWidth = 2048, kTexHeight = 1024;
constexpr int kPoolHalf = 50;         // pixels each side of a lamp
constexpr double kLampHeight = 8.0;

// The scene model whose builders make the lamps: the one the street
// network was built from.
Kvo1MakeClass* sceneModel() { return VornStreetManager::instance()->getScene(); }

SceneGrid* sceneGrid() {
  Kvo1MakeClass* model = sceneModel();
  return model ? model->getSceneGrid() : nullptr;
}

osg::Node* inLod(osg::Node* child) {
  osg::PositionAttitudeTransform* t = new osg::PositionAttitudeTransform;
  if (child) t->addChild(child);
  osg::LOD* lod = new osg::LOD;
  lod->addChild(t, 0.0f, kLampRange);
  return lod;
}

void addClamped(unsigned char& c, double v) { c = static_cast<unsigned char>(std::min(255.0, c + v)); }


}  // namespace

void StreetLamps::createLampsNode() {
  // Without a model of its own scene (tests, tools) the builders of a fresh
  // model, which has no grid, make stand-alone geodes.
  Kvo1MakeClass local;
  Kvo1MakeClass* model = sceneModel() ? sceneModel() : &local;
  SceneGrid* grid = model->getSceneGrid();
  if (grid) grid->initStreetLamps();

  lampsNode = new osg::Group;
  osg::Group* stands = new osg::Group;
  lampsNode->addChild(stands);
  for (const LampPosition& l : lampPositions) {
    osg::Geode* g = model->KVOgeoFonarStand(l.x, l.y, static_cast<float>(l.angle));
    // With a grid the builder batched the stand into the grid's cells.
    if (!grid) stands->addChild(inLod(g));
  }

  lightsSwitch = new osg::Switch;
  lampsNode->addChild(lightsSwitch.get());
  for (const LampPosition& l : lampPositions) {
    osg::Geode* g = model->KVOgeoFonarLight(l.x, l.y, static_cast<float>(l.angle));
    if (!grid) lightsSwitch->addChild(inLod(g), false);
  }

  if (grid) {
    grid->finishInitStreetLamps();
    grid->setFonarLight(false);
  }
}

osg::Group* StreetLamps::getLampsNode() {
  if (!lampsNode) createLampsNode();
  return lampsNode.get();
}

void StreetLamps::setState(bool on) {
  state = on;
  if (lightsSwitch) {
    if (on)
      lightsSwitch->setAllChildrenOn();
    else
      lightsSwitch->setAllChildrenOff();
  }
  if (lampsOnUniform) lampsOnUniform->set(on);
  if (SceneGrid* grid = sceneGrid()) grid->setFonarLight(on);
}

void StreetLamps::initStateSetParams(float width, float height) {
  sceneWidth = width;
  sceneHeight = height;
  lampsOnUniform = new osg::Uniform("isStreetLampsOn", false);
  lampsTexture = nullptr;
  // A scene of no extent has no pixel to light.
  if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0)) return;

  lampsTexture = new osg::Texture2D;
  lampsTexture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP);
  lampsTexture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP);

  osg::ref_ptr<osg::Image> image = new osg::Image;
  image->allocateImage(kTexWidth, kTexHeight, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 0);

  const double w = width, h = height;
  for (const LampPosition& l : lampPositions) {
    const double fx = (w / 2 + l.x) * kTexWidth / w;
    const double fy = (h / 2 + l.y) * kTexHeight / h;
    // Lamps whose square misses the image altogether (or lie nowhere).
    if (!(fx > -kTexWidth - kPoolHalf && fx < 2.0 * kTexWidth + kPoolHalf && fy > -kTexHeight - kPoolHalf &&
          fy < 2.0 * kTexHeight + kPoolHalf))
      continue;
    const int px = static_cast<int>(fx), py = static_cast<int>(fy);
    osg::Vec3d d(2 * std::cos(l.angle), 2 * std::sin(l.angle), -kLampHeight);
    d.normalize();
    for (int j = std::max(0, py - kPoolHalf); j < std::min(kTexHeight, py + kPoolHalf); ++j) {
      const double wy = (h / 2) * ((j + 0.5) * 2 / kTexHeight - 1);
      for (int i = std::max(0, px - kPoolHalf); i < std::min(kTexWidth, px + kPoolHalf); ++i) {
        const double wx = (w / 2) * ((i + 0.5) * 2 / kTexWidth - 1);
        osg::Vec3d v(wx - l.x, wy - l.y, -kLampHeight);
        v.normalize();
        const double c = v * d;
        // Behind the lamp the light does not darken a neighbour's pool.
        const double k = c > 0 ? std::pow(c, 5) : 0.0;
        unsigned char* p = image->data(i, j);
        addClamped(p[0], k * 255);
        addClamped(p[1], k * 222);
        addClamped(p[2], k * 150);
        p[3] = 255;
      }
    }
  }
  lampsTexture->setImage(image.get());
}

void StreetLamps::applyStateSetParams(osg::StateSet* ss) {
  if (!ss) return;
  if (lampsTexture) ss->setTextureAttributeAndModes(1, lampsTexture.get(), osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("lampsTex", 1));
  ss->addUniform(new osg::Uniform("sceneWidth", static_cast<float>(sceneWidth)));
  ss->addUniform(new osg::Uniform("sceneHeight", static_cast<float>(sceneHeight)));
}

void StreetLamps::applyStateSetParams(osg::Node* node) {
  if (node) applyStateSetParams(node->getOrCreateStateSet());
}

osg::StateSet* StreetLamps::getStateSetParams() {
  osg::StateSet* ss = new osg::StateSet;
  applyStateSetParams(ss);
  return ss;
}

void StreetLamps::applyStreetLampsOnUniformToStateSet(osg::StateSet* ss) {
  if (ss && lampsOnUniform) ss->addUniform(lampsOnUniform.get());
}

}  // namespace zelvutils
