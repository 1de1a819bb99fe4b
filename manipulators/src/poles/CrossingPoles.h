#pragma once
// Test poles at the crossings of the current scene: every record of the
// crossing file gets coloured poles and its light and sign models, all
// named "tuk_test_stolbik" so that they can be removed again. The crossing
// file is the one the simulator reads.
#include <string>

#include <osg/MatrixTransform>
#include <osg/Node>

#include <scene/CrossingFile.h>

namespace kvo01man {

inline const char* const kTestPoleName = "tuk_test_stolbik";

// An upright cylinder of radius 0.2 and height 80 standing at (x, y), in
// the colour (red, green, blue) of 0..255.
osg::MatrixTransform* makeTestPole(float x, float y, float red, float green, float blue);

// Reads `file` and places the poles and models under the first parent of
// the first "_vgr_001" node below root. Always true (the key is taken).
bool placeCrossingPoles(osg::Node* root, const std::string& file = kvo1make::crossingFile());

// Removes every node named "tuk_test_stolbik" below root from its parents.
bool removeCrossingPoles(osg::Node* root);

}  // namespace kvo01man
