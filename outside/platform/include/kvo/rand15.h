#pragma once
// The project's one random generator: a 15-bit linear congruential
// generator (multiplier 214013, increment 2531011, bits 16..30 of the state)
// with srand/rand semantics. Every process of a run seeds it alike and so
// draws the same numbers in the same order; the C library's rand() is never
// used.

namespace kvo {

constexpr int RAND15_MAX = 32767;

void srand15(unsigned int seed);
int rand15();

}  // namespace kvo
