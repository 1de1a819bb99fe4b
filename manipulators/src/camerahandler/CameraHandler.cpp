// Lets every event pass on to the handlers behind it.
#include <manipulators/CameraHandler.h>

bool CameraHandler::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }
