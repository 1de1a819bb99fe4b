#include <vorncar/Units.h>

const double Units::_scaleFactor = 4.0 / 3.0;
// The double just below 0.8, as the speeds of every stored record assume.
const double Units::_speedFactor = 0.7999999999999999;
