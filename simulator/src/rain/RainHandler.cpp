/*
 * Switches rain around a car on and off and keeps it changing: drops, ground splashes, thunder and
 * water on the glass. The R key in drive mode or a value from the stream attaches or detaches the
 * rain, and every FRAME event then carries out delayed glass changes and adjusts the thunder's
 * loudness. RainState is shared by the handler and the drops' callback: the callback picks the
 * drop model and, for the Leader, draws the rain's strength, which the handler turns into gain and
 * writes to the stream.
 */
#include "rain/RainHandler.h"

#include <osg/AlphaFunc>
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Switch>
#include <osg/Texture2D>
#include <osgAudio/SoundManager.h>
#include <osgDB/FileUtils>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

namespace {

constexpr int kKeyR = 82;
// The drops' callback reaches child index 7 + 8 = 15, so it needs all 16 models.
constexpr int kDropModels = 16;
constexpr int kSplashes = 100;
// With 100 splashes, one stays in place for about 20 frames on average.
constexpr int kSplashesMovedPerFrame = 5;
constexpr double kHeavyAfter = 5.0;
constexpr double kHeldAtLeast = 20.0;
constexpr double kDrawEvery = 2.0;
constexpr float kFlipChance = 0.4f;
constexpr double kMixedFramesFor = 8.0;
// Per second: the way from 0.2 to 1.0 takes 8 seconds, as long as the mixed drops are shown.
constexpr double kGainRate = 0.1;
constexpr double kMinGain = 0.2, kMaxGain = 1.0;
const char* const kThunderFile = "_kvo_snd/thunder-storm_mono2.wav";
const char* const kThunderState = "thunder-storm";

// An empty source falls back to the OSG timer. A given one must count in osg::Timer ticks, since
// delta_s converts its values.
rain::TickSource orTimer(rain::TickSource t) {
  if (t) return t;
  return [] { return osg::Timer::instance()->tick(); };
}

osg::ref_ptr<osg::Geode> splashQuad(osg::Texture2D* texture) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  const float h = 0.025f;
  v->push_back({h, h, 0});
  v->push_back({-h, h, 0});
  v->push_back({-h, -h, 0});
  v->push_back({h, -h, 0});
  osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
  t->push_back({1, 1});
  t->push_back({1, 0});
  t->push_back({0, 0});
  t->push_back({0, 1});
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back({1, 1, 1, 1});
  g->setVertexArray(v.get());
  g->setTexCoordArray(0, t.get());
  g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  osg::StateSet* ss = geode->getOrCreateStateSet();
  if (texture) ss->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  // Texels with alpha below 0.05 are discarded, so the empty part of a quad writes no depth.
  ss->setAttributeAndModes(new osg::AlphaFunc(osg::AlphaFunc::GEQUAL, 0.05f), osg::StateAttribute::ON);
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  return geode;
}

}  // namespace

// --- shared state and glasses ---

namespace rain {

RainState::RainState(TickSource t, Role r) : ticks(orTimer(std::move(t))), role(r) {}

double RainState::now() const {
  const osg::Timer* timer = osg::Timer::instance();
  return timer->delta_s(timer->getStartTick(), ticks());
}

// Entries 0 and 1 are wetness 1 and 2 with the wiper off, 2 and 3 the same with it on at either
// speed. Any other wetness gives -1, which shows no entry.
int glassesEntry(int wetness, int wiper) {
  if (wetness != 1 && wetness != 2) return -1;
  return (wiper == 0 ? 0 : 2) + (wetness - 1);
}

void showGlasses(VornCarShell* shell, int wetness, int wiper) {
  osg::Switch* sw = shell ? shell->getGlasses() : nullptr;
  if (!sw) return;
  sw->setAllChildrenOff();
  const int entry = glassesEntry(wetness, wiper);
  if (entry >= 0 && static_cast<unsigned>(entry) < sw->getNumChildren()) sw->setValue(entry, true);
}

}  // namespace rain

// --- handler ---

RainHandler::RainHandler(osg::Group* parent, VornCarShell* shell, const RainSettings& s)
    : parentGroup(parent), carShell(shell), night(s.night), state(new rain::RainState(s.ticks, s.role)) {}

// The drops' callback holds the state that holds the drops: let go.
RainHandler::~RainHandler() { state->rainDropMarker = nullptr; }

double RainHandler::secondsSince(osg::Timer_t tick) const {
  return osg::Timer::instance()->delta_s(tick, state->ticks());
}

void RainHandler::attachRainToCar() {
  const rain::Role role = state->role;
  // A Bystander gets the wet glass alone; splashes and thunder are kept for the Leader.
  if (role != rain::Role::Bystander && parentGroup.valid()) {
    rainGroup = createRainScene(carShell.get(), state.get(), night);
    parentGroup->addChild(rainGroup.get());
    if (role == rain::Role::Leader) {
      splashes = createRainSplashes(carShell.get());
      parentGroup->addChild(splashes.get());
      thunderSound = makeSoundNode(kThunderFile, kThunderState);
      if (thunderSound.valid()) parentGroup->addChild(thunderSound.get());
    }
  }
  // The glass starts at wetness 1, and frame() raises it to 2 once wetDelay has passed.
  wetness = 1;
  rain::showGlasses(carShell.get(), wetness, wiperMode);
  wetPending = true;
  wetStartTick = state->ticks();
  wetDelay = kHeavyAfter;
  wetTarget = 2;
  // Counts as a change of strength, so the mixed drops come first and the Leader can't flip the
  // strength for 20 seconds.
  state->lastHeavyToggleTime = state->now();
  rainOn = true;
}

void RainHandler::detachRainFromCar() {
  if (rainGroup.valid() && parentGroup.valid()) parentGroup->removeChild(rainGroup.get());
  // The drops hang on the car and not under rainGroup, so they come off through the shell. If no
  // drops were ever made, the shell's marker is left alone.
  if (state->rainDropMarker.valid() && carShell.valid()) carShell->setMarker(nullptr);
  if (splashes.valid() && parentGroup.valid()) parentGroup->removeChild(splashes.get());
  if (thunderSound.valid()) {
    if (osgAudio::SoundState* s = thunderSound->getSoundState()) {
      // allocateSource registered this state with the manager, so it has to be taken out there
      // too; the next attach makes a new one under the same name.
      s->setPlay(false);
      osgAudio::SoundManager::instance()->removeSoundState(s);
    }
    if (parentGroup.valid()) parentGroup->removeChild(thunderSound.get());
  }
  rain::showGlasses(carShell.get(), 0, wiperMode);
  wetness = 0;
  // A wetness change left pending would wet the glass again after the rain has ended.
  wetPending = false;
  wiperPending = false;
  rainGroup = nullptr;
  splashes = nullptr;
  thunderSound = nullptr;
  rainOn = false;
}

void RainHandler::frame(unsigned frameNumber) {
  const double now = state->now();
  if (thunderSound.valid()) {
    // lastGainTime moves only while there is thunder, so the first dt after a pause can be long;
    // the clamp still keeps the gain between 0.2 and 1.0.
    const double dt = now - lastGainTime;
    lastGainTime = now;
    thunderGain += (state->heavyRain ? kGainRate : -kGainRate) * dt;
    thunderGain = std::clamp(thunderGain, kMinGain, kMaxGain);
    if (osgAudio::SoundState* s = thunderSound->getSoundState()) s->setGain(static_cast<float>(thunderGain));
  }
  // Drops show only in the inside view. A mask of 0 also keeps the update traversal out, so their
  // callback rests meanwhile and draws no new strength.
  if (state->rainDropMarker.valid() && carShell.valid())
    state->rainDropMarker->setNodeMask(carShell->getBodyMode() == VornCarShell::INSIDE_BODY ? ~0u : 0u);
  if (wetPending && secondsSince(wetStartTick) > wetDelay) {
    rain::showGlasses(carShell.get(), wetTarget, wiperMode);
    wetness = wetTarget;
    wetPending = false;
  }
  if (wiperPending && secondsSince(wiperStartTick) > wiperDelay) {
    rain::showGlasses(carShell.get(), wetness, wiperTarget);
    wiperMode = wiperTarget;
    wiperPending = false;
  }
  if (frameNumber <= 10 || !carShell.valid() || !carShell->getWipers()) return;
  const VornCarModel* model = carShell->getCarModel();
  const VornCarState* carState = model ? model->getCarState() : nullptr;
  if (!carState) return;
  const int wiper = static_cast<int>(carState->getWiperState());
  if (wiper == wiperMode) return;
  wiperPending = true;
  wiperStartTick = state->ticks();
  // The glass follows the wipers late: it looks wiped 0.7 or 0.8 seconds after they start and
  // stays so for 3 seconds after they stop.
  switch (wiper) {
    case VornCarState::WIPERS_SLOW: wiperDelay = 0.8; wiperTarget = wiper; break;
    case VornCarState::WIPERS_FAST: wiperDelay = 0.7; wiperTarget = wiper; break;
    default: wiperDelay = 3.0; wiperTarget = 0; break;
  }
  // Taken over before the delay has passed: if it waited, the next frame would see the same change
  // again and set wiperStartTick anew, and the delay would never run out.
  wiperMode = wiperTarget;
}

bool RainHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  switch (ea.getEventType()) {
    case osgGA::GUIEventAdapter::FRAME: {
      ++framesSeen;
      // The view's frame number; without a view, the frames this handler saw.
      unsigned frameNumber = framesSeen;
      if (osg::View* view = aa.asView())
        if (const osg::FrameStamp* fs = view->getFrameStamp()) frameNumber = fs->getFrameNumber();
      frame(frameNumber);
      break;
    }
    case osgGA::GUIEventAdapter::KEYDOWN:
      if (ea.getKey() == kKeyR && GlobalCarSimState::instance()->isDriveModeEnabled()) {
        if (rainOn)
          detachRainFromCar();
        else
          attachRainToCar();
      }
      break;
    default:
      break;
  }
  // Claims no event, so other handlers still receive the key.
  return false;
}

void RainHandler::write(DataConverter* c) {
  // read() relies on this order and width of the two fields.
  c->write4(std::int32_t(rainOn ? 1 : 0));
  c->write4(std::int32_t(state->heavyRain ? 1 : 0));
}

void RainHandler::read(DataConverter* c) {
  // A field the stream does not carry changes nothing: a short frame must
  // not read as "no rain" and stop it.
  std::int32_t on = 0;
  if (!c->read4(on)) return;
  // Acts on a change only, so a repeated value neither rebuilds the scene nor restarts the
  // thunder.
  if (on <= 0 && rainOn)
    detachRainFromCar();
  else if (on > 0 && !rainOn)
    attachRainToCar();
  std::int32_t heavy = 0;
  if (c->read4(heavy)) state->heavyRain = heavy > 0;
}

// --- drops ---

DorvikRainUpdateCallback::DorvikRainUpdateCallback(VornCarShell* s, rain::RainState* st) : shell(s), state(st) {}

void DorvikRainUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  rain::RainState& r = *state;
  r.rainFrameInterval = r.heavyRain ? 0.02 : 0.05;
  const double t = r.now();
  // At most one model step per interval, so the cycle of 8 takes at least 0.16 seconds in heavy
  // rain and 0.4 in light rain.
  if (t - r.lastRainFrameTime > r.rainFrameInterval) {
    r.rainFrameCounter = (r.rainFrameCounter + 1) % 8;
    // Models 1..8 light, 9..16 heavy, 5..12 while the strength changes.
    const int offset = t - r.lastHeavyToggleTime < kMixedFramesFor ? 4 : r.heavyRain ? 8 : 0;
    auto* group = node ? node->asGroup() : nullptr;
    auto* sw = group && group->getNumChildren() > 0 ? dynamic_cast<osg::Switch*>(group->getChild(0)) : nullptr;
    // The child index is one below the model's number: counter 3 with offset 4 turns on child 7,
    // which is model 8.
    if (sw) sw->setSingleChildOn(r.rainFrameCounter + offset);
    r.lastRainFrameTime = t;
    // Chance decides for the Leader alone. Once a strength has held for 20 seconds, draws more
    // than 2 seconds apart each flip it with a chance of about 0.4, so a flip takes 2.5 draws on
    // average.
    if (r.role == rain::Role::Leader && t - r.lastHeavyToggleTime > kHeldAtLeast &&
        t - r.lastHeavyCheckTime > kDrawEvery) {
      r.lastHeavyCheckTime = t;
      const float draw = static_cast<float>(kvo::rand15()) / static_cast<float>(kvo::RAND15_MAX);
      if (draw < kFlipChance) {
        r.heavyRain = !r.heavyRain;
        r.lastHeavyToggleTime = t;
      }
    }
  }
  traverse(node, nv);
}

osg::ref_ptr<osg::Group> createRainScene(VornCarShell* shell, rain::RainState* state, bool night) {
  osg::ref_ptr<osg::Group> group = new osg::Group;
  osg::ref_ptr<osg::Switch> sw = new osg::Switch;
  const std::string stem = night ? "_kvo_data/_tukrain/night/tukrain" : "_kvo_data/_tukrain/day/tukrain";
  for (int i = 1; i <= kDropModels; ++i) {
    const std::string name = stem + std::to_string(i) + ".ive";
    osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath(name));
    // The callback finds models by child index, so leaving one out would shift all those after it.
    if (!model) TukSysClass::fatal(55, (name + " not found").c_str());
    sw->addChild(model.get(), false);
  }
  osg::ref_ptr<osg::PositionAttitudeTransform> drops = new osg::PositionAttitudeTransform;
  drops->addChild(sw.get());
  if (shell) {
    // Goes back from the front position by half the rectangle's height as seen along x. With a
    // front x of 1.5, a height of 0.8 and an angle of 60 degrees the drops sit at 1.5 - 0.5 * 0.4
    // = 1.3.
    const double h = shell->getRainDropCenterRectangleSize().y();
    drops->setPosition(
        osg::Vec3d(shell->getRainDropFrontPos().x() - std::cos(shell->getWipersPlaneAngle()) * h / 2, 0, 0));
  }
  drops->setUpdateCallback(new DorvikRainUpdateCallback(shell, state));
  // The shell takes the drops themselves, and the returned group stays empty. The state keeps them
  // as well, so that frame() can show and hide them.
  if (shell) shell->setMarker(drops.get());
  if (state) state->rainDropMarker = drops;
  return group;
}

// --- splashes ---

RainSplashesUpdateCallback::RainSplashesUpdateCallback(VornCarShell* s) : shell(s) {}

void RainSplashesUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  osg::Group* group = node ? node->asGroup() : nullptr;
  if (group && shell.valid() && group->getNumChildren() > 0) {
    osg::Vec3d heading = shell->getAttitude() * osg::Vec3d(1, 0, 0);
    // Flattened and normalized again, so that a pitching car neither lifts the splashes nor
    // shortens their distances.
    heading.z() = 0;
    heading.normalize();
    const osg::Vec3d side(-heading.y(), heading.x(), 0);
    osg::Vec3d p = shell->getPosition();
    p.z() = 0.01;
    const int n = static_cast<int>(group->getNumChildren());
    for (int i = 0; i < kSplashesMovedPerFrame; ++i) {
      auto* t = dynamic_cast<osg::PositionAttitudeTransform*>(group->getChild(kvo::rand15() % n));
      // a runs from 5 to 24.9 ahead of the car's position, b from -5 to 4.9 across it.
      const double a = (kvo::rand15() % 200) * 0.1 + 5;
      const double b = (kvo::rand15() % 100) * 0.1 - 5;
      if (t) t->setPosition(p + heading * a + side * b);
    }
  }
  traverse(node, nv);
}

osg::ref_ptr<osg::Node> createRainSplashes(VornCarShell* shell) {
  osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
  texture->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
  texture->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  if (osg::ref_ptr<osg::Image> image = kvo::readImageFile(kvo::nativePath("_kvo_texu/rainSplash.tga")))
    texture->setImage(image.get());
  osg::ref_ptr<osg::PositionAttitudeTransform> root = new osg::PositionAttitudeTransform;
  for (int i = 0; i < kSplashes; ++i) {
    osg::ref_ptr<osg::PositionAttitudeTransform> t = new osg::PositionAttitudeTransform;
    // The start places lie between -20 and 19.9 around the root's origin, not the car; the
    // callback brings the splashes over a few at a time. It writes the car's coordinates straight
    // into the children, so the root must stay without a transform of its own.
    const double x = (kvo::rand15() % 400) * 0.1 - 20;
    const double y = (kvo::rand15() % 400) * 0.1 - 20;
    t->setPosition(osg::Vec3d(x, y, 0.01));
    t->addChild(splashQuad(texture->getImage() ? texture.get() : nullptr).get());
    root->addChild(t.get());
  }
  root->setUpdateCallback(new RainSplashesUpdateCallback(shell));
  return root;
}

// --- sound ---

osg::ref_ptr<osgAudio::SoundNode> makeSoundNode(const std::string& fileName, const std::string& stateName) {
  const std::string path = kvo::nativePath(fileName);
  // A missing file or sample gives null, and the rain then goes on without thunder.
  if (!osgDB::fileExists(path)) {
    std::printf("File %snot found\n", fileName.c_str());
    return nullptr;
  }
  osgAudio::SoundManager* m = osgAudio::SoundManager::instance();
  osg::ref_ptr<osgAudio::Sample> sample = m->getSample(path, true);
  if (!sample) {
    std::printf("Failed to create sample %s\n", fileName.c_str());
    return nullptr;
  }
  osg::ref_ptr<osgAudio::SoundState> s = new osgAudio::SoundState(stateName);
  s->setSample(sample.get());
  s->setGain(static_cast<float>(kMinGain));
  s->setPitch(1.f);
  s->setRolloffFactor(1.f);
  s->setReferenceDistance(10.f);
  s->setAmbient(true);
  s->setLooping(true);
  // The priority first (registering it with the manager), so the start
  // takes a source at that priority.
  s->allocateSource(100, true);
  s->setPlay(true);
  return new osgAudio::SoundNode(s.get());
}
