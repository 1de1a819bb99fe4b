#pragma once
// Platform services that go through the scene-graph library.

namespace osg {
class GraphicsContext;
}

namespace kvo {

// Size of the screen the program shows on: the X screen through the
// scene graph's windowing interface; 1024x768 when there is no display.
void monitorSize(int& width, int& height);

// The native handle of a graphics window, as the message boxes take their
// owner: on X11 the window's id; null for anything else.
void* nativeWindowHandle(osg::GraphicsContext* window);

// Lets the image readers take ".dnz" and ".dnw" files as dds images.
// Safe to call more than once.
void registerImageAliases();

}  // namespace kvo
