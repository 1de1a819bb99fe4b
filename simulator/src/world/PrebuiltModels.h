#pragma once
// Model files of the installation as the world build reads them, and the
// builders it calls.
#include <osg/Node>
#include <osg/ref_ptr>

#include "world/WorldBuilders.h"
#include "world/WorldState.h"

// A model the world cannot do without, named nodeName; one that cannot be
// read ends the process with message box 1 naming path (exit code 1).
osg::ref_ptr<osg::Node> readRequiredModel(const char* path, const char* nodeName);
// A model that may be missing: null then, without a message.
osg::ref_ptr<osg::Node> readOptionalModel(const char* path);

// The builders of a world: its own set, else the scene model's.
class BuildersOf {
 public:
  explicit BuildersOf(const WorldState& w)
      : fallback_(w.sceneModel, w.vornMake), chosen_(w.builders ? *w.builders : fallback_) {}
  WorldBuilders* operator->() { return &chosen_; }
  WorldBuilders& operator*() { return chosen_; }

 private:
  SceneModelBuilders fallback_;
  WorldBuilders& chosen_;
};
