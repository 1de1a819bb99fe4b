// The training grounds' apparatus. The figure ground's elements live in the
// scene model's arrays; its counts come from a file, so a count beyond its
// array or an index beyond its count answers as if the element were absent.
#include <roadnet/TrainingArea.h>

#include <osg/MatrixTransform>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>
#include <osgDB/ReadFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <cluster/DataConverter.h>
#include <kvo/files.h>
#include <kvo/scenefiles.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>

namespace zelvutils {

namespace {

bool inRange(int i, int n) { return i >= 0 && i < n; }

struct SoundSpec {
  const char* name;
  const char* file;
  float gain;
};
const SoundSpec kSounds[6] = {{"zmeika", "vornData/carSounds/chpok01.wav", 1.0f},
                              {"skrip", "vornData/carSounds/skrip01.wav", 0.3f},
                              {"penaltySound", "vornData/carSounds/fdshtraf.wav", 1.0f},
                              {"flagDown1", "vornData/carSounds/FlagDown1.wav", 1.0f},
                              {"flagDown2", "vornData/carSounds/FlagDown2.wav", 1.0f},
                              {"sbit_flag", "vornData/carSounds/sbit_flag.wav", 1.0f}};

void setTransform(osg::MatrixTransform* t, const osg::Matrixd& m) {
  if (t) t->setMatrix(m);  // also recomputes the inverse and dirties the bound
}

}  // namespace

// A count from the scene model: -1 before the ground is built, refused
// (none used, reported once per kind) beyond its array.
int TrainingArea::sceneCount(std::int32_t n, int capacity, int kind, const char* what) const {
  if (n <= 0) return 0;
  if (n <= capacity) return n;
  if (!(countFaults & (1u << kind))) {
    countFaults |= 1u << kind;
    std::fprintf(stderr, "TrainingArea: error 1: %s count %d beyond %d, none used\n", what, n, capacity);
  }
  return 0;
}

TrainingArea::TrainingArea() { makeSounds(); }

TrainingArea::TrainingArea(const TrainingArea& other) : osg::Referenced(), ISerializable() { copyFrom(other); }

TrainingArea& TrainingArea::operator=(const TrainingArea& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

TrainingArea::~TrainingArea() = default;

void TrainingArea::copyFrom(const TrainingArea& o) {
  reInitCount = o.reInitCount;
  make = o.make;
  dugaLoaded = o.dugaLoaded;
  numDuga = o.numDuga;
  dugaGroup = o.dugaGroup;
  std::copy(&o.dugaPos[0][0], &o.dugaPos[0][0] + kMaxDuga * 2, &dugaPos[0][0]);
  std::copy(o.dugaFallen, o.dugaFallen + kMaxDuga, dugaFallen);
  numFlags = o.numFlags;
  flagGroup = o.flagGroup;
  std::copy(&o.flagAbsPos[0][0], &o.flagAbsPos[0][0] + kMaxFlags * 3, &flagAbsPos[0][0]);
  std::copy(&o.flagRelPos[0][0], &o.flagRelPos[0][0] + kMaxFlags * 3, &flagRelPos[0][0]);
  std::copy(o.flagState, o.flagState + kMaxFlags, flagState);
  figurPlaneExist = o.figurPlaneExist;
  figurBalls = o.figurBalls;
  figurRecording = o.figurRecording;
  zmeikaComplete = o.zmeikaComplete;
  doskaComplete = o.doskaComplete;
  lastFigurError = o.lastFigurError;
  lastFigurErrorTime = o.lastFigurErrorTime;
  doskaProgress = o.doskaProgress;
  doskaFail = o.doskaFail;
  zmeikaSound = o.zmeikaSound;
  gateSound = o.gateSound;
  penaltySound = o.penaltySound;
  flagDown1Sound = o.flagDown1Sound;
  flagDown2Sound = o.flagDown2Sound;
  sbitFlagSound = o.sbitFlagSound;
}

void TrainingArea::makeSounds() {
  osgAudio::SoundManager* sm = osgAudio::SoundManager::instance();
  osg::ref_ptr<osgAudio::SoundState>* slots[6] = {&zmeikaSound,    &gateSound,      &penaltySound,
                                                  &flagDown1Sound, &flagDown2Sound, &sbitFlagSound};
  for (int i = 0; i < 6; ++i) {
    const SoundSpec& s = kSounds[i];
    osgAudio::Sample* sample = nullptr;
    if (i == 5) {
      // Only some installations bring it.
      if (!kvo::fileExists(s.file)) {
        std::fprintf(stderr, "Failed to find file %s\n", s.file);
        continue;
      }
    }
    sample = sm->getSample(s.file, true);
    if (i == 5 && !sample) {
      std::fprintf(stderr, "Failed to find file %s\n", s.file);
      continue;
    }
    osg::ref_ptr<osgAudio::SoundState> st = new osgAudio::SoundState(s.name);
    st->setSample(sample);
    st->setGain(s.gain);
    st->setPitch(1.0f);
    st->setRolloffFactor(2.0f);
    st->setReferenceDistance(10.0f);
    st->setPlay(false);
    st->setLooping(false);
    sm->addSoundState(st.get());
    *slots[i] = st;
  }
}

osgAudio::SoundState* TrainingArea::getSound(const std::string& name) const {
  for (osgAudio::SoundState* s : {zmeikaSound.get(), gateSound.get(), penaltySound.get(), flagDown1Sound.get(),
                                  flagDown2Sound.get(), sbitFlagSound.get()})
    if (s && s->getName() == name) return s;
  return nullptr;
}

void TrainingArea::init(Kvo1MakeClass* m) {
  make = m;
  figurPlaneExist = m && m->KVOxyFD();
}

void TrainingArea::reInit() {
  ++reInitCount;
  figurBalls = 100;
  figurRecording = zmeikaComplete = doskaComplete = doskaFail = false;
  lastFigurError.clear();
  doskaProgress = 0;
}

// ---- arcs loaded from models ----

void TrainingArea::addDuga(osg::Node* model) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  t->addChild(model);
  dugaGroup->addChild(t.get());
  const osg::Vec3f c = model->getBound().center();
  dugaFallen[numDuga] = 0;
  dugaPos[numDuga][0] = c.x();
  dugaPos[numDuga][1] = c.y();
  std::printf("%f %f\n", c.x(), c.y());
  ++numDuga;
}

osg::MatrixTransform* TrainingArea::loadDugaFromPath(const std::string& folder) {
  const std::vector<std::string> files = kvo::listDirectory(folder, "*.ive", kvo::ListKind::Files);
  if (files.empty()) {
    std::printf("loadDugaFromPath: dir %s is empty\n", folder.c_str());
    return nullptr;
  }
  // A second load replaces the first: its arcs start from the first entry.
  dugaGroup = new osg::MatrixTransform;
  numDuga = 0;
  for (const std::string& name : files) {
    if (numDuga >= kMaxDuga) break;
    std::printf("%s\n", name.c_str());
    osg::ref_ptr<osg::Node> model = kvo::readNodeFile(folder + name);
    if (model) addDuga(model.get());
  }
  dugaLoaded = 1;
  return dugaGroup.get();
}

osg::MatrixTransform* TrainingArea::loadDugaFromGroup(osg::Group* group) {
  dugaGroup = new osg::MatrixTransform;
  numDuga = 0;
  for (unsigned i = 0; group && i < group->getNumChildren() && numDuga < kMaxDuga; ++i)
    addDuga(group->getChild(i));
  return dugaGroup.get();
}

// ---- flags ----

osg::Group* TrainingArea::createFlags(osg::Group* group, const osg::Matrixd& matrix) {
  flagGroup = new osg::Group;
  numFlags = 0;
  for (unsigned i = 0; group && i < group->getNumChildren() && numFlags < kMaxFlags; ++i) {
    osg::Node* child = group->getChild(i);
    osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
    t->addChild(child);
    flagGroup->addChild(t.get());
    const osg::Vec3d c = child->getBound().center();
    const osg::Vec3d abs = matrix.preMult(c);
    flagState[numFlags] = FLAG_STANDING;
    for (int k = 0; k < 3; ++k) {
      flagRelPos[numFlags][k] = static_cast<float>(c[k]);
      flagAbsPos[numFlags][k] = static_cast<float>(abs[k]);
    }
    ++numFlags;
  }
  return flagGroup.get();
}

void TrainingArea::resetFlags() {
  for (int i = 0; i < numFlags; ++i) {
    flagState[i] = FLAG_STANDING;
    setTransform(getFlagTransform(i), osg::Matrixd::identity());
  }
}

void TrainingArea::standUpApparatus() {
  for (int i = 0; i < getNumZmeika(); ++i) {
    setZmeikaFallen(i, 0);
    setTransform(getZmeikaMT(i), osg::Matrixd::identity());
  }
  for (int i = 0; i < getNumDug1(); ++i) {
    setDuga1Fallen(i, 0);
    setTransform(getDuga1MT(i), osg::Matrixd::identity());
  }
  for (int i = 0; i < getNumDug2(); ++i) {
    setDuga2Fallen(i, 0);
    setTransform(getDuga2MT(i), osg::Matrixd::identity());
  }
  for (int i = 0; i < getNumFGate(); ++i) {
    setFGateAngle(i, 0.0f);
    setTransform(getFGateMT(i), osg::Matrixd::identity());
  }
  for (int i = 0; i < getNumBGate(); ++i) {
    setBGateAngle(i, 0.0f);
    setTransform(getBGateMT(i), osg::Matrixd::identity());
  }
}

osg::Vec3f TrainingArea::getFlagAbsPos(int i) const {
  if (!inRange(i, numFlags)) return osg::Vec3f();
  return osg::Vec3f(flagAbsPos[i][0], flagAbsPos[i][1], flagAbsPos[i][2]);
}

osg::Vec3f TrainingArea::getFlagRelPos(int i) const {
  if (!inRange(i, numFlags)) return osg::Vec3f();
  return osg::Vec3f(flagRelPos[i][0], flagRelPos[i][1], flagRelPos[i][2]);
}

int TrainingArea::getFlagState(int i) const { return inRange(i, numFlags) ? flagState[i] : FLAG_STANDING; }

void TrainingArea::setFlagState(int i, int s) {
  if (inRange(i, numFlags)) flagState[i] = s;
}

osg::MatrixTransform* TrainingArea::getFlagTransform(int i) const {
  if (!inRange(i, numFlags) || !flagGroup || static_cast<unsigned>(i) >= flagGroup->getNumChildren()) return nullptr;
  return dynamic_cast<osg::MatrixTransform*>(flagGroup->getChild(static_cast<unsigned>(i)));
}

// ---- the figure ground ----

osg::Vec2f TrainingArea::getFigurPlanePos() const { return make ? osg::Vec2f(make->xFD, make->yFD) : osg::Vec2f(); }

int TrainingArea::getNumZmeika() const { return make ? sceneCount(make->l_zmei, kMaxZmeika, 0, "cone") : 0; }

osg::Vec2f TrainingArea::getZmeika(int i) const {
  return inRange(i, getNumZmeika()) ? osg::Vec2f(make->zmei_x[i], make->zmei_y[i]) : osg::Vec2f();
}

osg::MatrixTransform* TrainingArea::getZmeikaMT(int i) const {
  return inRange(i, getNumZmeika()) ? make->zmei_t[i] : nullptr;
}

int TrainingArea::isZmeikaFallen(int i) const { return inRange(i, getNumZmeika()) ? make->zmei_f[i] : 0; }

void TrainingArea::setZmeikaFallen(int i, int v) {
  if (inRange(i, getNumZmeika())) make->zmei_f[i] = v;
}

int TrainingArea::getNumDug1() const {
  if (dugaLoaded) return numDuga;
  return make ? sceneCount(make->l_duga, kMaxSceneDuga, 1, "arc") : 0;
}

int TrainingArea::getNumDug2() const {
  if (dugaLoaded) return 0;
  return make ? sceneCount(make->l_duga, kMaxSceneDuga, 1, "arc") : 0;
}

osg::Vec2f TrainingArea::getDuga1(int i) const {
  if (!inRange(i, getNumDug1())) return osg::Vec2f();
  if (dugaLoaded) return osg::Vec2f(dugaPos[i][0], dugaPos[i][1]);
  return osg::Vec2f(make->duga1_x[i], make->duga1_y[i]);
}

osg::MatrixTransform* TrainingArea::getDuga1MT(int i) const {
  if (!inRange(i, getNumDug1())) return nullptr;
  if (dugaLoaded) {
    if (!dugaGroup || static_cast<unsigned>(i) >= dugaGroup->getNumChildren()) return nullptr;
    return dynamic_cast<osg::MatrixTransform*>(dugaGroup->getChild(static_cast<unsigned>(i)));
  }
  return make->duga1_t[i];
}

int TrainingArea::isDuga1Fallen(int i) const {
  if (!inRange(i, getNumDug1())) return 0;
  return dugaLoaded ? dugaFallen[i] : make->duga1_f[i];
}

void TrainingArea::setDuga1Fallen(int i, int v) {
  if (!inRange(i, getNumDug1())) return;
  if (dugaLoaded)
    dugaFallen[i] = v;
  else
    make->duga1_f[i] = v;
}

osg::Vec2f TrainingArea::getDuga2(int i) const {
  return inRange(i, getNumDug2()) ? osg::Vec2f(make->duga2_x[i], make->duga2_y[i]) : osg::Vec2f();
}

osg::MatrixTransform* TrainingArea::getDuga2MT(int i) const {
  return inRange(i, getNumDug2()) ? make->duga2_t[i] : nullptr;
}

int TrainingArea::isDuga2Fallen(int i) const { return inRange(i, getNumDug2()) ? make->duga2_f[i] : 0; }

void TrainingArea::setDuga2Fallen(int i, int v) {
  if (inRange(i, getNumDug2())) make->duga2_f[i] = v;
}

osg::Vec2f TrainingArea::getDoskaPoint(int i) const {
  if (!make || !inRange(i, sceneCount(make->l_rdos, kDoskaPoints, 2, "board point"))) return osg::Vec2f();
  return osg::Vec2f(make->rdos_x[i], make->rdos_y[i]);
}

float TrainingArea::getDoskaHeight() const {
  if (!make) return 0;
  const int n = sceneCount(make->l_rdos, kDoskaPoints, 2, "board point");
  float h = 0;
  for (int i = 0; i < n; ++i) h = std::max(h, make->rdos_z[i]);
  return h;
}

int TrainingArea::getNumFGate() const { return make ? sceneCount(make->l_fgat, kMaxGate, 3, "front gate") : 0; }
int TrainingArea::getNumBGate() const { return make ? sceneCount(make->l_bgat, kMaxGate, 4, "back gate") : 0; }

osg::Vec2f TrainingArea::getFGate(int i) const {
  return inRange(i, getNumFGate()) ? osg::Vec2f(make->fgat_x[i], make->fgat_y[i]) : osg::Vec2f();
}
osg::Vec2f TrainingArea::getBGate(int i) const {
  return inRange(i, getNumBGate()) ? osg::Vec2f(make->bgat_x[i], make->bgat_y[i]) : osg::Vec2f();
}
osg::MatrixTransform* TrainingArea::getFGateMT(int i) const {
  return inRange(i, getNumFGate()) ? make->fgat_t[i] : nullptr;
}
osg::MatrixTransform* TrainingArea::getBGateMT(int i) const {
  return inRange(i, getNumBGate()) ? make->bgat_t[i] : nullptr;
}
float TrainingArea::getFGateAngle(int i) const { return inRange(i, getNumFGate()) ? make->fgat_a[i] : 0.0f; }
float TrainingArea::getBGateAngle(int i) const { return inRange(i, getNumBGate()) ? make->bgat_a[i] : 0.0f; }
void TrainingArea::setFGateAngle(int i, float a) {
  if (inRange(i, getNumFGate())) make->fgat_a[i] = a;
}
void TrainingArea::setBGateAngle(int i, float a) {
  if (inRange(i, getNumBGate())) make->bgat_a[i] = a;
}
float TrainingArea::getFGateR() const { return make ? make->fgat_r : 0.0f; }
float TrainingArea::getBGateR() const { return make ? make->bgat_r : 0.0f; }

// ---- sounds ----

void TrainingArea::playAt(osgAudio::SoundState* state, const osg::Vec3f& pos) {
  if (!state) return;
  state->setPlay(true);
  state->setLooping(false);
  state->setPosition(pos);
  osgAudio::SoundManager::instance()->pushSoundEvent(state, 100);
}

void TrainingArea::playZmeikaSound(const osg::Vec3f& pos) { playAt(zmeikaSound.get(), pos); }
void TrainingArea::playGateSound(const osg::Vec3f& pos) { playAt(gateSound.get(), pos); }
void TrainingArea::playPenaltySound(const osg::Vec3f& pos) { playAt(penaltySound.get(), pos); }

void TrainingArea::playFlagSound(const osg::Vec3f& pos, std::int32_t n) {
  if (n == 0) n = 1 + std::rand() % 2;
  if (Kvo2ParmClass().isVodez() && sbitFlagSound.valid())
    playAt(sbitFlagSound.get(), pos);
  else
    playAt(n == 1 ? flagDown1Sound.get() : flagDown2Sound.get(), pos);
}

double TrainingArea::checkQuadrangle(const osg::Vec2f& a, const osg::Vec2f& b, const osg::Vec2f& c,
                                     const osg::Vec2f& d, const osg::Vec2f& p) {
  auto cross = [](const osg::Vec2f& u, const osg::Vec2f& v) -> float { return u.x() * v.y() - u.y() * v.x(); };
  const float c1 = cross(b - a, p - a), c2 = cross(c - b, p - b), c3 = cross(d - c, p - c),
              c4 = cross(a - d, p - d);
  if (!(c1 < 0) || !(c2 < 0) || !(c3 < 0) || !(c4 < 0)) return -1.0;
  return std::fabs(c4) / (std::fabs(c4) + std::fabs(c1));
}

// ---- the slaves' stream ----

void TrainingArea::write(DataConverter* dc) {
  dc->write4(std::int32_t(figurPlaneExist ? 1 : 0));
  if (figurPlaneExist) {
    const int nz = getNumZmeika();
    dc->write4(std::int32_t(nz));
    for (int i = 0; i < nz; ++i) {
      dc->write4(std::int32_t(isZmeikaFallen(i)));
      osg::MatrixTransform* t = getZmeikaMT(i);
      dc->write(t ? t->getMatrix() : osg::Matrixd::identity());
    }
    for (int course = 0; course < 2; ++course) {
      const int n = course == 0 ? getNumDug1() : getNumDug2();
      dc->write4(std::int32_t(n));
      for (int i = 0; i < n; ++i) {
        dc->write4(std::int32_t(course == 0 ? isDuga1Fallen(i) : isDuga2Fallen(i)));
        osg::MatrixTransform* t = course == 0 ? getDuga1MT(i) : getDuga2MT(i);
        dc->write(t ? t->getMatrix() : osg::Matrixd::identity());
      }
    }
    for (int gate = 0; gate < 2; ++gate) {
      const int n = gate == 0 ? getNumFGate() : getNumBGate();
      dc->write4(std::int32_t(n));
      for (int i = 0; i < n; ++i) {
        dc->write4(gate == 0 ? getFGateAngle(i) : getBGateAngle(i));
        osg::MatrixTransform* t = gate == 0 ? getFGateMT(i) : getBGateMT(i);
        dc->write(t ? t->getMatrix() : osg::Matrixd::identity());
      }
    }
  }
  dc->write4(std::int32_t(numFlags));
  for (int i = 0; i < numFlags; ++i) {
    osg::MatrixTransform* t = getFlagTransform(i);
    dc->write(t ? t->getMatrix() : osg::Matrixd::identity());
  }
}

void TrainingArea::read(DataConverter* dc) { readChecked(dc); }

bool TrainingArea::readChecked(DataConverter* dc) {
  constexpr std::size_t kMatrix = 128, kItem = 4 + kMatrix;
  // A group's count: refused beyond the largest table it can fill or beyond
  // what the stream still holds.
  auto count = [dc](int table, std::size_t itemSize, const char* what, int& n) {
    std::int32_t v = 0;
    if (!dc->read4(v)) return false;
    if (v < 0 || v > table || static_cast<std::size_t>(v) * itemSize > dc->remaining()) {
      std::fprintf(stderr, "TrainingArea: error 2: received %s count %d refused\n", what, v);
      return false;
    }
    n = v;
    return true;
  };
  std::int32_t present = 0;
  if (!dc->read4(present)) return false;
  if (present != 0) {
    int n = 0;
    if (!count(kMaxZmeika, kItem, "cone", n)) return false;
    const int own = getNumZmeika();
    for (int i = 0; i < n; ++i) {
      std::int32_t f = 0;
      dc->read4(f);
      const osg::Matrixd m = dc->readMatrix();
      if (i >= own) continue;
      setZmeikaFallen(i, f);
      setTransform(getZmeikaMT(i), m);
    }
    for (int course = 0; course < 2; ++course) {
      if (!count(course == 0 ? kMaxDuga : kMaxSceneDuga, kItem, "arc", n)) return false;
      const int ownArcs = course == 0 ? getNumDug1() : getNumDug2();
      for (int i = 0; i < n; ++i) {
        std::int32_t f = 0;
        dc->read4(f);
        const osg::Matrixd m = dc->readMatrix();
        if (i >= ownArcs) continue;
        if (course == 0) {
          setDuga1Fallen(i, f);
          setTransform(getDuga1MT(i), m);
        } else {
          setDuga2Fallen(i, f);
          setTransform(getDuga2MT(i), m);
        }
      }
    }
    for (int gate = 0; gate < 2; ++gate) {
      if (!count(kMaxGate, kItem, "gate", n)) return false;
      const int ownPosts = gate == 0 ? getNumFGate() : getNumBGate();
      for (int i = 0; i < n; ++i) {
        float a = 0;
        dc->read4(a);
        const osg::Matrixd m = dc->readMatrix();
        if (i >= ownPosts) continue;
        if (gate == 0) {
          setFGateAngle(i, a);
          setTransform(getFGateMT(i), m);
        } else {
          setBGateAngle(i, a);
          setTransform(getBGateMT(i), m);
        }
      }
    }
  }
  int n = 0;
  if (!count(kMaxFlags, kMatrix, "flag", n)) return false;
  for (int i = 0; i < n; ++i) {
    const osg::Matrixd m = dc->readMatrix();
    if (i < numFlags) setTransform(getFlagTransform(i), m);
  }
  return !dc->overrun();
}

}  // namespace zelvutils
