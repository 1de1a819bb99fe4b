#pragma once
// The signs group's pieces shared by its files and reached by its tests.
#include <osg/Geometry>
#include <osg/Group>

#include <string>
#include <vector>

#include <scene/SignCodec.h>

class Kvo1MakeClass;

namespace kvo1make {

// Model name (a file "_kvo_data/<name>.ive") and plate height of sign group
// g, index n (from 1); false when the pair has no model.
bool signModel(int group, int index, const char** name, float* height);

// Names of every model the signs group may load: posts, beam plates and
// each group's signs.
std::vector<std::string> signModelNames();

// Sizes the sign arrays of m for a sign file's last indices: the ranges
// for m's segments, posts, zref and sign-type pairs. A group that is too
// small for them is allocated anew (zero-filled); the ranges are emptied.
void ensureSignArrays(Kvo1MakeClass& m, int lastPost, int lastRef, int lastPair);

// Posts and plates of the file's post records, then the beams with their
// hanging signs, into group; the posts go into m's post arrays.
void buildSignPosts(Kvo1MakeClass& m, const SignFile& file, osg::Group* group);

}  // namespace kvo1make

// Upright quad (x1, y1)-(x2, y2) from z1 to z2 in one colour.
osg::Geometry* makeVerticalQuad(int red, int green, int blue, double x1, double y1, double z1,
                                double x2, double y2, double z2);
