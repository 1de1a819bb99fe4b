#pragma once
// What tests reach of the trackball's scene-tuning keys directly.
#include <string>

#include <osg/StateSet>

class KVO_tb_MAN;

namespace kvo01man {

// A new state set with the image of `file` as a clamped, modulated texture
// on unit 0, blending on and lighting off. *ok is false (after a warning
// box) when the image cannot be read; the texture then has no image.
osg::StateSet* imageStateSet(bool* ok, std::string file);

// The night sky of the key F7: false when the sky or its image is missing.
bool nightSky(KVO_tb_MAN& tb);

}  // namespace kvo01man
