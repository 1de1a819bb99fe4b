// A second shared library of the test process with its own global parameter
// object, as the scene and road-network libraries keep theirs.
#include <params/Kvo2ParmClass.h>

namespace {
Kvo2ParmClass g_parm;
}

extern "C" {
void peerSetSceneType(int type) { g_parm.KVO2setSceneType(type); }
int peerSceneType() { return g_parm.KVO2getSceneType(); }
bool peerIsZima() { return g_parm.isZima(); }
void peerTreeArr() {
  g_parm.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}
float peerTreeDist() { return g_parm.treeDist; }
}
