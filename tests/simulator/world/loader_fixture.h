#pragma once
// Fixtures of the world-build tests: builders that report what the test
// asks for, and the prebuilt models of a working folder.
#include <osg/Group>

#include <set>
#include <string>
#include <vector>

#include <roadnet/StreetLamps.h>  // WorldState holds the lamps by reference
#include "world/WorldBuilders.h"
#include "world/WorldState.h"

namespace worldtest {

// Each builder records its call, reports built unless its group number is
// in notBuilt, and answers a geode named "geodeGrNNN" (the road builder
// also puts "geodeGr005" and "geodeGr006" under the groups it is given).
class FakeBuilders : public WorldBuilders {
 public:
  std::set<int> notBuilt;
  std::vector<std::string> calls;
  bool lightsPrimary = false;
  bool fileGiven = false;
  osg::ref_ptr<osg::MatrixTransform> arcs;  // what the training area finds

  osg::ref_ptr<osg::Node> makeGr001(bool* built) override { return make(1, built); }
  osg::ref_ptr<osg::Node> makeGr002(bool* built, osg::Group* markings,
                                    osg::Group* lawns) override;
  osg::ref_ptr<osg::Node> makeGr003(bool* built) override { return make(3, built); }
  osg::ref_ptr<osg::Node> makeGr004(bool* built) override { return make(4, built); }
  osg::ref_ptr<osg::Node> makeGr007(bool* built, std::FILE* f) override { return make(7, built, f); }
  osg::ref_ptr<osg::Node> makeGr008(bool* built, std::FILE* f) override { return make(8, built, f); }
  osg::ref_ptr<osg::Node> makeGr010(bool* built, std::FILE* f) override { return make(10, built, f); }
  osg::ref_ptr<osg::Node> makeGr012(bool* built, std::FILE* f) override { return make(12, built, f); }
  osg::ref_ptr<osg::Node> makeTrafficLights(bool primary) override;
  osg::ref_ptr<osg::Node> makeFontans() override;
  osg::ref_ptr<osg::MatrixTransform> loadDugaFromPath(const std::string& folder) override;

 private:
  osg::ref_ptr<osg::Node> make(int n, bool* built, std::FILE* f = nullptr);
};

// Writes "_kvo_data/_vgr_0NN.ive" (an empty group) for every prebuilt
// group number but those in skip, below the current folder.
void writePrebuiltModels(const std::set<int>& skip = {});
// Writes an empty group model at rel below the current folder.
void writeModel(const std::string& rel);

// The names of a group's children, in order.
std::vector<std::string> childNames(const osg::Group* g);

}  // namespace worldtest
