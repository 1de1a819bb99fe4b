#pragma once
// The road-network library's main object: stands the light heads of every
// junction, switches their lamps each frame, advances, records and replays
// the junctions' lights, reads the scene's crossing file into the street
// segments, builds the fountain effect, and sends the lights' states to the
// other processes as an active object of the cluster.
#include <cluster/VornCluster.h>
#include <osg/Group>
#include <osg/NodeCallback>
#include <osg/Vec3f>

#include <cstdio>

#include <roadnet/TrafficLightModels.h>

// A crossing record as the street segments keep it.
struct zebout : public CrossingRecord {
  zebout() = default;
  explicit zebout(const CrossingRecord& r) : CrossingRecord(r) {}
};

namespace zelvutils {
class VornStreetCorner;
class VornStreetSegment;
}  // namespace zelvutils

class VornMakeClass : public ISerializable {
 public:
  VornMakeClass();
  VornMakeClass(const VornMakeClass& other) = default;
  VornMakeClass& operator=(const VornMakeClass& other) = default;

  // Reads the crossing file (already open) into the street segments.
  void loadZeboutFromFile(std::FILE* file);
  // The group of all junctions' light heads.
  osg::Node* makeTrafficLights(bool isPrimaryMaster);
  osg::Node* makeFontans();

  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  // The user car's position, kept current by the car manager.
  static osg::Vec3f carPos;

  // Where the head models come from (the scene-graph reader by default).
  void setModelLoader(const ModelLoader& loader) { loader_ = loader; }

  // The switch byte the program sets at start: light heads under
  // level-of-detail nodes (on after construction).
  void setUseLod(bool on) { useLod = on; }
  bool getUseLod() const { return useLod; }

 protected:
  osg::Group* createTrafficLights();
  osg::Group* createCornerTrafficLight(zelvutils::VornStreetCorner* corner);

 private:
  bool useLod;
  bool primaryMaster;
  ModelLoader loader_;
};

// The lights of the street network's junctions in their order (null for a
// junction without one).
JunctionLights streetNetworkLights();

// Which end of a segment touches a junction for the left-red-arrow code:
// 1 when the segment's begin point is nearer to the junction's centre (by
// the sum of the absolute coordinate differences) than its end point, else 2.
int junctionEndCode(const osg::Vec2f& centre, const osg::Vec2f& begin, const osg::Vec2f& end);

// Lamps of a car head: shows the light of its junction for one segment.
class TrafficLightUpdateCallbackForType3 : public virtual osg::NodeCallback {
 public:
  TrafficLightUpdateCallbackForType3(zelvutils::VornStreetCorner* corner, zelvutils::VornStreetSegment* segment);
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

 private:
  zelvutils::VornStreetCorner* corner;
  zelvutils::VornStreetSegment* segment;
  int lastFrame;
};

// Lamps of a pedestrian head: the pedestrian light of one direction.
class TrafficLightUpdateCallbackForPSvet : public virtual osg::NodeCallback {
 public:
  TrafficLightUpdateCallbackForPSvet(zelvutils::VornStreetCorner* corner, int direction);
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

 private:
  zelvutils::VornStreetCorner* corner;
  int direction;
  int lastFrame;
};

// The lights' step of each frame on the primary master.
class TrafficLightGroupUpdateCallbackForType3 : public virtual osg::NodeCallback {
 public:
  TrafficLightGroupUpdateCallbackForType3();
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

 private:
  int lastFrame;
};
