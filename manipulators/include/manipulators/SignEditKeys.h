#pragma once
// The sign editor's four editing keys: Delete removes what the current
// mode has selected, Insert moves between the placement modes and the
// reference-mark view or puts the pending sign on a temporary pole, Tab
// turns a previewed object or toggles a display, BackSpace steps back.
// In a mode a key does not act in, it does nothing and counts as handled.
#include <string>

#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <manipulators/SignWork.h>

namespace signedit {

// Key codes of the event adapter for the four keys.
constexpr int kKeyBackSpace = 0xFF08;
constexpr int kKeyTab = 0xFF09;
constexpr int kKeyInsert = 0xFF63;
constexpr int kKeyDelete = 0xFFFF;

// Delete, Insert, Tab and BackSpace in the current mode: true for these
// four keys whatever they did, false (nothing changed) for any other key.
bool znEditKey(SignClickContext& c, int key);

// Mode 19's removal of the picked object (the free view's pick): its node,
// the table entries of its kind and number, then the marks rebuilt.
void znDeletePickedObject(SignClickContext& c);

// Every street name, its labels and bars wiped (Delete in modes 8 and 9).
void znDeleteAllStreetNames(SignClickContext& c);

// The pending sign of mode 6 as a pole with its signs: a transform named
// name with the pole ("zn_stolb.ive", or "tmpstolb.ive" on a temporary
// pole) and one to three signs turned by the sign angle, at the heights of
// the pole kind. Every model is read first: one that cannot be read gives
// message 1 with its path and null, nothing shown.
osg::ref_ptr<osg::MatrixTransform> znMakePolePreview(SignClickContext& c, const std::string& name);

}  // namespace signedit
