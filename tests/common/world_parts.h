#pragma once
// The parts one process's world is made of, bound into its WorldState as
// the program's start-up binds them: the scene model, the parameter
// objects, the road-network object, the roots (the scene root over the
// model node and the HUD, the HUD's black backdrop) and the handler of the
// actions. Made in the working folder the actions read. For tests and
// benchmarks linked with the simulator's own libraries.
#include <unistd.h>

#include <climits>
#include <string>

#include <osg/Group>
#include <osg/ref_ptr>

#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/VornMakeClass.h>
#include <scene/Kvo1MakeClass.h>
#include "world/ActionHandler.h"
#include "world/WorldState.h"

namespace kvotest {

struct WorldParts {
  // The backdrop covers a main view of that size.
  WorldParts(VornCluster& c, int backdropWidth, int backdropHeight) : cluster(c) {
    sceneRoot = new osg::Group;
    modelNode = new osg::Group;
    modelNode->setName("ModelNode");
    sceneRoot->addChild(modelNode.get());
    hud = new VornHUD;
    sceneRoot->addChild(hud.get());
    backdrop = createSreenAlignedQuad(backdropWidth, backdropHeight, osg::Vec4f(0, 0, 0, 1));
    hud->addNode(backdrop.get());
    model.lodScene = model.sceneFlag1 = true;
    w.sceneModel = &model;
    w.sceneParm = &sceneParm;
    w.parm = &parm;
    w.vornMake = &vornMake;
    w.cluster = &cluster;
    w.sceneRoot = sceneRoot.get();
    w.modelNode = modelNode.get();
    w.mainHud = hud.get();
    w.hudBackdrop = backdrop.get();
    char buf[PATH_MAX];
    w.workDir = std::string(::getcwd(buf, sizeof buf) ? buf : ".") + "/";
    w.is_master = cluster.isMaster();
    // It reads the working folder: made last.
    handler = new ActionHandler(w);
  }
  WorldParts(const WorldParts&) = delete;
  WorldParts& operator=(const WorldParts&) = delete;

  Kvo1MakeClass model;
  Kvo1ParmClass sceneParm;
  Kvo2ParmClass parm;
  VornMakeClass vornMake;
  VornCluster& cluster;
  osg::ref_ptr<osg::Group> sceneRoot, modelNode;
  osg::ref_ptr<VornHUD> hud;
  osg::ref_ptr<osg::Node> backdrop;
  WorldState w;
  osg::ref_ptr<ActionHandler> handler;
};

}  // namespace kvotest
