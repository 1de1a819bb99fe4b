#pragma once
// The generated landscape around a street network with main streets.
#include <osg/Group>

// The terrain group of the scene running from -maxx to maxx and -maxy to
// maxy; empty when no segment is a main street.
osg::Group* makeTerrain(double maxx, double maxy, bool night, bool hill);
// The same with the random generator seeded with seed instead of the time;
// empty as well when an extent is not positive and finite.
osg::Group* makeTerrain(double maxx, double maxy, bool night, bool hill, unsigned seed);

#include <string>

// What two processes compare to know they hold the same terrain: counts of
// nodes, geometries, vertices and primitive sets, the bounds, and a
// checksum of every node's kind, name and level-of-detail ranges, every
// geometry's arrays and indices and every texture's picture.
std::string terrainFingerprint(osg::Node& terrain);
