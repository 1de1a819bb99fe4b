#pragma once
// Tree pictures and ground textures of the demo installation: trees with a
// crown and a trunk on a transparent background (bare crowns and snowy firs
// in winter), grass and paving with some grain.
#include <osg/Image>
#include <osg/ref_ptr>

namespace demo {

// Tree images: one tree is kTreeW x kTreeH pixels, feet on the bottom row;
// the scene's tree cards stretch it over their width and height.
constexpr int kTreeW = 64, kTreeH = 128;

// The tree kinds of the scene's tree sets (1..4): broad-leaved, columnar
// (drawn on narrow, twice-high cards), light birch-like, fir.
constexpr int kTreeKinds = 4;

// Tree `variant` of `kind` (1..4) alone, RGBA, transparent around it.
osg::ref_ptr<osg::Image> drawTree(int kind, int variant, bool winter);

// The image of a variant pair as the scene's tree sets read it: variant
// 2 * pair in the left half, 2 * pair + 1 in the right half.
osg::ref_ptr<osg::Image> drawTreePair(int kind, int pair, bool winter);

// A seamlessly repeating w x h grass texture (snow in winter), RGB.
osg::ref_ptr<osg::Image> drawLawn(int w, int h, bool winter, unsigned seed);

// Seamlessly repeating paving slabs of a base colour (0..1), RGB: square
// slabs of `slab` pixels (w and h multiples of it) with darker joints.
osg::ref_ptr<osg::Image> drawPaving(int w, int h, int slab, float r, float g, float b, unsigned seed);

}  // namespace demo
