// fuzz-libs: osgAudioLayer
// A sound file of any content must never crash the sample reader; what it
// accepts holds whole frames of one or two channels.
#include <cstdint>
#include <cstdlib>

#include <osg/ref_ptr>

#include <osgAudio/Sample.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  osg::ref_ptr<osgAudio::Sample> s = new osgAudio::Sample(data, size, "fuzz");
  if (s->valid()) {
    if (s->channels() < 1 || s->channels() > 2 || s->data().empty() || s->data().size() % s->channels() != 0 ||
        s->data().size() > osgAudio::Sample::kMaxValues || s->getDuration() <= 0.0)
      std::abort();
  } else if (!s->data().empty()) {
    std::abort();
  }
  return 0;
}
