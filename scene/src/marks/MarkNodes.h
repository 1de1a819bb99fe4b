#pragma once
// Helpers shared by the builders of road arrows, crossing-line objects and
// speed bumps.
#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/ref_ptr>

#include <string>

namespace kvo1make {

// The model of a data file; a missing one ends the process after message 1
// with message (the path unless given).
osg::ref_ptr<osg::Node> requireModel(const std::string& path, const std::string& message = "");
// A transform turned by heading (radians) about the vertical axis, then
// moved to (x, y, z), holding child.
osg::MatrixTransform* placed(osg::Node* child, double heading, double x, double y, double z);
// Adds child to parent, inside an LOD shown from 0 to range when the
// master switch, the kind's switch and the scene's level-of-detail flag are
// all on.
void addWithLod(osg::Group* parent, osg::Node* child, bool kindSwitch, float range,
                bool lodScene);
// Message 7 for a record of file that names no segment of the network; the
// caller skips the record.
void segmentSkipped(const char* file, int record, int seg);
// "v~KKK%05d".
std::string objectName(const char* kind, int number);

}  // namespace kvo1make
