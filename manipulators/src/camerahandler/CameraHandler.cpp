// Lets every event pass on to the handlers behind it.
#include <kvo01man/CameraHandler.h>

bool CameraHandler::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }
