#pragma once
// Crossing records and the light heads built from them.
//
// A crossing record (one per crossing at a segment end, written by the
// scene builder) carries the places and kinds of the light heads of
// that approach. buildApproachHeads stands the heads of one approach in a
// junction's group; what it needs of the street network comes in as plain
// facts, so the heads can be built and checked without a network.
#include <osg/Group>
#include <osg/PositionAttitudeTransform>
#include <osg/Vec3f>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <roadnet/TrafficLightHeads.h>
#include <scene/CrossingRecord.h>

// The crossing record and its reader are the scene library's.
using CrossingRecord = kvo1make::CrossingRecord;
using kvo1make::readCrossingRecords;

// Level-of-detail settings of the light heads.
struct LightLodSettings {
  bool useLod = true;    // the object's own switch
  bool lodOn = true;     // the parameter block's switch
  bool carHeads = true;
  bool suspendedHeads = true;
  bool bipedHeads = true;
  float carRange = 250.f;
  float stopRange = 200.f;  // stop signs and suspended heads
  float bipedRange = 200.f;
};

// Whose light state a car head shows.
enum class HeadFor { Segment, Paired, Left };

// What the street network says about one approach of a junction.
struct ApproachFacts {
  int direction = 0;          // of the segment at the junction's light (0 without car heads)
  HeadArrows arrows;          // of the segment, for the order it enters the junction
  bool hasPaired = false;     // the record's paired segment exists
  HeadArrows pairedArrows;    // of the paired segment, for its entering order
  bool hasIsland = false;     // the segment has an island in its entering order
  osg::Vec3f islandPoint;     // its first island point
  bool hasLeft = false;       // the junction has a left segment for this one
  HeadArrows leftArrows;      // of that segment, for its entering order
};

// Loads a model; null when it cannot be loaded.
typedef std::function<osg::Node*(const std::string& path)> ModelLoader;
// Loads through the scene-graph library's reader, each file once.
osg::Node* loadLightModel(const std::string& path);

struct ApproachHeadHooks {
  std::function<void(TrafficLightPAT* head, HeadFor target)> carHead;
  std::function<void(osg::PositionAttitudeTransform* head, int direction)> bipedHead;
};

// Degrees of a record to radians as the heads use them.
double headingRadians(float degrees);

// Stands the heads of one approach (front, back, turn and suspended car
// heads, the stop sign, pedestrian heads A, B and C, a lone pedestrian pole)
// in corner. A missing stop sign or suspended-head body ends the process
// with its message.
void buildApproachHeads(const CrossingRecord& r, const ApproachFacts& facts, const LightLodSettings& lod,
                        const ModelLoader& load, osg::Group* corner, const ApproachHeadHooks& hooks);
