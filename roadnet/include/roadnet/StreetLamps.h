#pragma once
// The street lamps of a scene: their positions, the node with the lamp
// stands and switchable lights, and the night-lighting data (a light texture
// of the lamps' pools of light over the scene, plus uniforms) that the ground
// shaders use.
#include <osg/Referenced>
#include <osg/Switch>
#include <osg/Texture2D>
#include <osg/Uniform>
#include <osg/ref_ptr>

#include <string>
#include <vector>

namespace zelvutils {

class StreetLamps : public osg::Referenced {
 public:
  struct LampPosition {
    float x = 0, y = 0;
    float z = 0;         // height offset
    double angle = 0;    // direction the lamp faces (radians)
    int kind = 0;
    int segmentId = -1;  // street segment the lamp belongs to
  };

  StreetLamps();
  StreetLamps(const StreetLamps&) = default;
  StreetLamps& operator=(const StreetLamps&) = default;

  void clearLampsPositions() { lampPositions.clear(); }
  // The lamps of a scene lamp file (scene/LampRecord.h); one the codec
  // refuses adds none.
  void addLampsPositionsFromSceneFile(const std::string& name);
  // Lamps along the straight parts of every street but the main streets,
  // and round the bends; then writes the scene lamp file.
  void generateLampsPositions();
  // Lines "x y z angle kind"; a line counts only with all five values.
  void addLampsPositionsFromFile(const std::string& name);

  // Builds the node from the positions, replacing an earlier one.
  void createLampsNode();
  osg::Group* getLampsNode();
  void initStateSetParams(float width, float height);
  osg::StateSet* getStateSetParams();
  void applyStreetLampsOnUniformToStateSet(osg::StateSet* stateSet);
  void applyStateSetParams(osg::Node* node);
  void applyStateSetParams(osg::StateSet* stateSet);
  bool getState() const { return state; }
  void setState(bool on);

  const std::vector<LampPosition>& positions() const { return lampPositions; }
  const std::vector<LampPosition>& getLampPositions() const { return lampPositions; }
  osg::Texture2D* getLampsTexture() const { return lampsTexture.get(); }

 protected:
  ~StreetLamps() override;

 private:
  bool state = false;
  std::vector<LampPosition> lampPositions;
  osg::ref_ptr<osg::Group> lampsNode;
  osg::ref_ptr<osg::Switch> lightsSwitch;
  osg::ref_ptr<osg::Texture2D> lampsTexture;
  osg::ref_ptr<osg::Uniform> lampsOnUniform;
  double sceneWidth = 0, sceneHeight = 0;
};

}  // namespace zelvutils
