#pragma once
// Sound files for the tests, made with the sound-file library.
#include <string>

namespace soundtest {

// A sine tone as a 16-bit wav file. False when it cannot be written.
bool writeTone(const std::string& path, double seconds, double frequency = 440.0, int rate = 22050,
               int channels = 1, double amplitude = 0.5);

// Root mean square of every sample of a sound file (full scale 1.0);
// frames and rate of the file come back too. -1 when unreadable.
double rmsLevel(const std::string& path, long* frames = nullptr, int* rate = nullptr);

}  // namespace soundtest
