#pragma once
// A figure ground in a scene model, the apparatus sounds and models in the
// working folder, and a training area reading them.
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <memory>
#include <string>

#include <roadnet/TrainingArea.h>
#include <scene/Kvo1MakeClass.h>

namespace areatest {

// The six apparatus sounds under vornData/carSounds ("sbit_flag" only
// when asked), as short tones.
void writeAreaSounds(bool withSbit = false);
// A small box model centred at (x, y, 0.5).
void writeModel(const std::string& path, float x, float y);
// A group of n small boxes, box i centred at (i, 2i, 0.5).
osg::ref_ptr<osg::Group> boxes(int n);

// A scene model with its figure ground filled as the scene builds it: four
// cones along x, two courses of 20 arcs, the board, and two gates of four
// posts, each element under a transform of its own.
struct FigureGround {
  FigureGround();
  std::unique_ptr<Kvo1MakeClass> make;
  osg::ref_ptr<osg::Group> nodes;
};

// The ground at (100, 50) through the position file, as init reads it.
void writePositionFile(float x = 100, float y = 50);

bool isIdentity(const osg::MatrixTransform* t);

}  // namespace areatest
