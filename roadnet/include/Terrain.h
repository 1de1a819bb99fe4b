#pragma once
// The generated landscape around a street network with main streets.
#include <osg/Group>

// The terrain group of the scene running from -maxx to maxx and -maxy to
// maxy; empty when no segment is a main street.
osg::Group* makeTerrain(double maxx, double maxy, bool night, bool hill);
