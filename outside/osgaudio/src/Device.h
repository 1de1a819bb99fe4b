#pragma once
// The audio device of the process (internal to the sound layer).
namespace osgAudio {
class Sample;
namespace device {

bool open();          // a device and context are up
void makeCurrent();   // makes the context current (no-op without one)
void trackBuffer(Sample* s);
void untrackBuffer(Sample* s);

}  // namespace device
}  // namespace osgAudio
