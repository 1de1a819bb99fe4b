#pragma once
// Planting single trees: random variant, size and tint in a fixed order of
// the project's generator, into the scene grid or as billboard nodes.
#include <osg/Geometry>
#include <osg/Node>
#include <osg/StateSet>
#include <osg/Texture2D>

class SceneGrid;
namespace kvo1make {
struct SceneEnv;
}

// Plants a tree of the current tree kind (env's, which the variant draw may
// change) at (x, y). Without a grid answers the node "geodeGr06t"; with a
// grid the grid draws it and the answer is null.
osg::Node* placeTree(kvo1make::SceneEnv& env, SceneGrid* grid, double x, double y, double width,
                     double height, int tint, osg::StateSet* stateSet);
// A random variant of kind 1..4 (one draw); other kinds keep variant.
void pickTreeVariant(short* kind, int* variant);
osg::Geometry* makeTreeQuad(float width, float height, osg::Vec4ub colour);
// Of env's tree kind, lit as env says.
osg::StateSet* makeTreeStateSet(const kvo1make::SceneEnv& env, int variant, float* width,
                                bool nightProgram);
// Cached texture of (kind 1..4, variant 0..99); null outside.
osg::Texture2D* loadTreeTexture(int kind, int variant);
// Into grid, when there is one.
void addTreeToGrid(SceneGrid* grid, int kind, int variant, float width, float height,
                   osg::Vec4ub colour, osg::Vec3f position, bool simple);
