#pragma once
// The demo installation for tests that run the programs on it. Making it
// takes seconds, so a test run makes it once (ctest's fixture
// "demo_installation", or the first caller when a test program runs
// alone) and every test works on its own copy.
#include <string>

namespace kvotest {

// The shared installation, made when missing; empty when it cannot be made.
std::string demoInstallation();

// A private copy of the shared installation at dir (made when missing).
// Files of 1 MiB or more are hard links: the programs replace such files
// whole, never in place, so a copy cannot change the shared one.
bool copyDemoInstallation(const std::string& dir);

// Takes the terrain ("Scene000.ive") out of a copy, from the working folder
// and the scene folders a run copies from: a run without it builds
// everything else. Loading and drawing it costs a run seconds of both
// processors, so runs that do not look at it go without.
void dropTerrain(const std::string& dir);

}  // namespace kvotest
