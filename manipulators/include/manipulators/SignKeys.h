#pragma once
// The sign editor's keyboard commands that stand on their own: the
// debugging labels and lists, the adjustment of a previewed free object
// and of a street-name label, and the keys the editor's key handler hands
// on to the mode steps. KVO_zn_MAN::keyDown dispatches to these.
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/Node>

#include <manipulators/SignNameChains.h>
#include <manipulators/SignWork.h>

namespace signedit {

// Key codes of the event adapter the editor tests.
constexpr int kKeyF1 = 65470;
constexpr int kKeyF2 = 65471;
constexpr int kKeyF3 = 65472;
constexpr int kKeyF4 = 65473;
constexpr int kKeyF5 = 65474;
constexpr int kKeyF6 = 65475;
constexpr int kKeyF10 = 65479;
constexpr int kKeyF12 = 65481;

// Whether key is F1 or one of F5..F12: the keys tested before all others.
inline bool znIsFunctionKey(int key) { return key == kKeyF1 || (key >= kKeyF5 && key <= kKeyF12); }

// Debugging labels of segments 1..lastSeg under root, all named
// "_tmp_node": "*" at both ends, the number at the middle, "1" and "2"
// half-way from the middle to the first and second end. The arrays are
// 1-based; nothing is drawn without a root or segments. Answers the
// number of labels drawn.
int znLabelSegments(osg::Group* root, int lastSeg, const float* x1, const float* y1, const float* x2,
                    const float* y2);

// Lists the street-name plates on posts ("v~TAS...") below root in
// "-_-12tst.txt" (written whole): step, name, bounding-sphere centre and
// radius, one line each, and says whether any was found. Answers the count
// listed, -1 when the file could not be written (said so, nothing else).
int znWritePlateNodeList(osg::Node* root);

// The preview key's change of one offset: "(" ")" "[" "]" turn by 1 and 90
// degrees, ">" "<" scale by 0.1, the arrows and Page keys move by 0.1.
// False (nothing changed) for any other key.
bool znAdjustPreviewValue(ObjectPreview& p, int key);
// Rotation about the vertical by the whole angle, then the whole scale,
// then the move to the whole position.
osg::Matrixd znPreviewMatrix(const ObjectPreview& p);
// The preview transform reset and given znPreviewMatrix; nothing without one.
void znRebuildPreview(ObjectPreview& p);

// The label key's change of one correction of the label being adjusted:
// "(" ")" turn by 1, ">" "<" size by 1, the arrows move by 1. For those
// keys the label drawn last is removed from its parents, the change made
// and the label drawn again with ZNmodDrawText; the new label becomes the
// one drawn last. False (nothing changed) for any other key.
bool znAdjustLabel(NameLabelContext& nc, LabelWork& l, int key);

}  // namespace signedit
