#pragma once
// Platform services that go through the scene-graph library.

namespace kvo {

// Size of the screen the program shows on: the X screen through the
// scene graph's windowing interface; 1024x768 when there is no display.
void monitorSize(int& width, int& height);

// Lets the image readers take ".dnz" and ".dnw" files as dds images.
// Safe to call more than once.
void registerImageAliases();

}  // namespace kvo
