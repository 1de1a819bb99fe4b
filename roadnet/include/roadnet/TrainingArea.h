#pragma once
// The apparatus of the training grounds in one place: the figure ground's
// cones, arcs, board and gates (kept in the scene model's arrays), the arcs
// loaded from a folder of models, the flags of the grounds outside the city,
// the figure exercise's state, the apparatus sounds and the slaves' stream.
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/MatrixTransform>
#include <osg/Referenced>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstdint>
#include <string>

#include <cluster/VornCluster.h>

class Kvo1MakeClass;
namespace osgAudio {
class SoundState;
}

namespace zelvutils {

class TrainingArea : public osg::Referenced, public ISerializable {
 public:
  enum FlagState { FLAG_STANDING = 0 };
  static constexpr int kMaxDuga = 100;
  static constexpr int kMaxFlags = 200;
  // The scene model's capacities.
  static constexpr int kMaxZmeika = 4;
  static constexpr int kMaxSceneDuga = 20;
  static constexpr int kMaxGate = 4;
  static constexpr int kDoskaPoints = 8;

  TrainingArea();
  TrainingArea(const TrainingArea& other);
  TrainingArea& operator=(const TrainingArea& other);

  // ---- set-up ----
  void init(Kvo1MakeClass* make);
  virtual void reInit();
  // Null when the folder holds no "*.ive" file.
  osg::MatrixTransform* loadDugaFromPath(const std::string& folder);
  osg::MatrixTransform* loadDugaFromGroup(osg::Group* group);
  osg::Group* createFlags(osg::Group* group, const osg::Matrixd& matrix);
  virtual void resetFlags();
  virtual void resetFlagsPerak0() { resetFlags(); }
  // Stands the figure ground's cones, arcs and gate leaves up again
  // (upright or closed, transform identity), as a restart of the run does.
  virtual void standUpApparatus();

  // ---- apparatus (an index beyond its count answers zero or null) ----
  osg::Vec2f getFigurPlanePos() const;
  virtual bool isFigurPlaneExist() const { return figurPlaneExist; }

  int getNumZmeika() const;
  osg::Vec2f getZmeika(int i) const;
  osg::MatrixTransform* getZmeikaMT(int i) const;
  int isZmeikaFallen(int i) const;
  void setZmeikaFallen(int i, int v);

  int getNumDug1() const;
  osg::Vec2f getDuga1(int i) const;
  osg::MatrixTransform* getDuga1MT(int i) const;
  int isDuga1Fallen(int i) const;
  void setDuga1Fallen(int i, int v);

  int getNumDug2() const;
  osg::Vec2f getDuga2(int i) const;
  osg::MatrixTransform* getDuga2MT(int i) const;
  int isDuga2Fallen(int i) const;
  void setDuga2Fallen(int i, int v);

  osg::Vec2f getDoskaPoint(int i) const;
  float getDoskaHeight() const;

  int getNumFGate() const;
  osg::Vec2f getFGate(int i) const;
  osg::MatrixTransform* getFGateMT(int i) const;
  float getFGateAngle(int i) const;
  void setFGateAngle(int i, float a);
  float getFGateR() const;

  int getNumBGate() const;
  osg::Vec2f getBGate(int i) const;
  osg::MatrixTransform* getBGateMT(int i) const;
  float getBGateAngle(int i) const;
  void setBGateAngle(int i, float a);
  float getBGateR() const;

  int getNumFlags() const { return numFlags; }
  osg::Vec3f getFlagAbsPos(int i) const;
  osg::Vec3f getFlagRelPos(int i) const;
  int getFlagState(int i) const;
  void setFlagState(int i, int s);
  osg::MatrixTransform* getFlagTransform(int i) const;
  osg::Group* getFlagGroup() const { return flagGroup.get(); }
  osg::MatrixTransform* getDugaGroup() const { return dugaGroup.get(); }
  bool isDugaLoaded() const { return dugaLoaded != 0; }

  // ---- exercise state ----
  int getFigurBalls() const { return figurBalls; }
  void addFigurBalls(int n) { figurBalls += n; }
  bool isFigurRecording() const { return figurRecording; }
  void setFigurRecording(bool v) { figurRecording = v; }
  bool isZmeikaComplete() const { return zmeikaComplete; }
  void setZmeikaComplete(bool v) { zmeikaComplete = v; }
  bool isDoskaComplete() const { return doskaComplete; }
  void setDoskaComplete(bool v) { doskaComplete = v; }
  int getDoskaProgress() const { return doskaProgress; }
  virtual void setDoskaProgress(int progress) { doskaProgress = progress; }
  bool isDoskaFail() const { return doskaFail; }
  virtual void setDoskaFail(bool fail) { doskaFail = fail; }
  const std::string& getLastFigurError() const { return lastFigurError; }
  void setLastFigurError(const std::string& text) { lastFigurError = text; }
  std::int64_t getLastFigurErrorTime() const { return lastFigurErrorTime; }
  void setLastFigurErrorTime(std::int64_t t) { lastFigurErrorTime = t; }

  // ---- sounds at a world position ----
  void playZmeikaSound(const osg::Vec3f& pos);
  void playGateSound(const osg::Vec3f& pos);
  void playPenaltySound(const osg::Vec3f& pos);
  // n = 0 picks 1 or 2 at random.
  void playFlagSound(const osg::Vec3f& pos, std::int32_t n);
  osgAudio::SoundState* getSound(const std::string& name) const;

  // Where P lies between the edges D-A (0) and A-B (1) of the quadrangle
  // whose inside is right of A->B->C->D->A; -1 when not strictly inside.
  static double checkQuadrangle(const osg::Vec2f& a, const osg::Vec2f& b, const osg::Vec2f& c,
                                const osg::Vec2f& d, const osg::Vec2f& p);

  // ---- the slaves' stream ----
  void write(DataConverter* converter) override;
  // False when the stream is short or names more items than it holds;
  // what was read before stays applied.
  void read(DataConverter* converter) override;
  bool readChecked(DataConverter* converter);

  int getReInitCount() const { return reInitCount; }

 protected:
  ~TrainingArea() override;

  int reInitCount = 0;

 private:
  int sceneCount(std::int32_t n, int capacity, int kind, const char* what) const;
  void makeSounds();
  void copyFrom(const TrainingArea& other);
  void addDuga(osg::Node* model);
  void playAt(osgAudio::SoundState* state, const osg::Vec3f& pos);

  mutable unsigned countFaults = 0;
  Kvo1MakeClass* make = nullptr;
  std::int32_t dugaLoaded = 0;
  std::int32_t numDuga = 0;
  osg::ref_ptr<osg::MatrixTransform> dugaGroup;
  float dugaPos[kMaxDuga][2] = {};
  std::int32_t dugaFallen[kMaxDuga] = {};
  std::int32_t numFlags = 0;
  osg::ref_ptr<osg::Group> flagGroup;
  float flagAbsPos[kMaxFlags][3] = {};
  float flagRelPos[kMaxFlags][3] = {};
  std::int32_t flagState[kMaxFlags] = {};
  bool figurPlaneExist = false;
  std::int32_t figurBalls = 100;
  bool figurRecording = false;
  bool zmeikaComplete = false;
  bool doskaComplete = false;
  std::string lastFigurError;
  std::int64_t lastFigurErrorTime = 0;
  std::int32_t doskaProgress = 0;
  bool doskaFail = false;
  osg::ref_ptr<osgAudio::SoundState> zmeikaSound, gateSound, penaltySound, flagDown1Sound, flagDown2Sound,
      sbitFlagSound;
};

}  // namespace zelvutils
