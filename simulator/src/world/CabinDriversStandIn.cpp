// Stand-in for the cabin drivers: until their device links are built,
// every cabin gets the plain user driver, which passes no input.
#include <vorncar/VornDriver.h>

#include "CarCreation.h"

VornUserDriver* createCabinDriver(CabinGroup, VornCarModel*, osgViewer::CompositeViewer*) {
  return new VornUserDriver;
}
