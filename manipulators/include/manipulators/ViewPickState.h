#pragma once
// What the free view picks in the scene for the sign editor, and the
// handshake between the two: one state for the whole library.
#include <osg/Node>
#include <osg/Vec3d>
#include <osg/ref_ptr>

#include <cstddef>
#include <string>

struct ViewPickState {
  // The longest object name a pick keeps; a longer one is cut.
  static constexpr std::size_t kNameCapacity = 259;

  bool coordinatePickArmed = false;  // Tab: the next middle release shows the hit points
  bool objectPickArmed = false;      // Tab while object picks are enabled
  bool objectPickEnabled = false;    // set by the sign editor
  bool pickAvailable = false;        // a pick waits for the sign editor
  bool selectionShown = false;       // set by the sign editor
  bool selectionCancel = false;      // Backspace over a shown selection
  std::string pickedObjectName;
  osg::ref_ptr<osg::Node> pickedNode;
  osg::Vec3d pickedPoint;

  static ViewPickState& instance();
  // Back to the state at load.
  void reset() { *this = ViewPickState(); }
};
