#pragma once
// What the road build's picture tests share: the dark ground the simulator
// lays under the roads, and a built scene ready to render from above.
#include <osg/Group>
#include <osg/Image>
#include <osg/Node>
#include <osg/Vec4ub>
#include <osg/ref_ptr>

#include <string>

#include <scene/Kvo1MakeClass.h>

namespace roadpicture {

// The ground's colour, which carriageway pixels show.
const osg::Vec4ub kAsphalt(40, 40, 46, 255);

// Whether a pixel shows the ground.
bool isAsphalt(const osg::Vec4ub& c);
// A pixel as "r g b", for failure messages.
std::string show(const osg::Vec4ub& c);

// An unlit quad of the ground's colour over [x0, x1] x [y0, y1] at height 0.
osg::Node* asphalt(double x0, double x1, double y0, double y1);

// Reads the town "Scene000.kvo1" of the working folder into m with its
// lawns on (fails the test when it cannot).
void readTown(Kvo1MakeClass& m, const std::string& kvo1Path);

// Builds m's roads into its scene grid and puts the ground over the scene's
// extent, the roads, markings and lawns under a new root. With signs the
// sign layer of "Scene000.kvo4" follows before the grid is finished, as in
// the simulator: it draws the crossings of a town with segments of class
// 90..119.
void buildPicture(Kvo1MakeClass& m, osg::ref_ptr<osg::Group>& root, bool signs = false);

// root seen straight down over (cx, cy) in the program's w x h view,
// halfW metres either side across and halfH up and down; the picture stays
// in the build folder as name. Null without a graphics context.
osg::ref_ptr<osg::Image> fromAbove(osg::Node* root, int w, int h, double cx, double cy, double halfW,
                                   double halfH, const std::string& name);

}  // namespace roadpicture
