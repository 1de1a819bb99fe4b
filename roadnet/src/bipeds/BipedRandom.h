#pragma once
// A number between a and b from the project's generator, as the
// pedestrians draw their spots and offsets.
#include <kvo/rand15.h>

namespace zelvutils {

inline double bipedUniform(double a, double b) { return a + kvo::rand15() / (kvo::RAND15_MAX / (b - a)); }

}  // namespace zelvutils
