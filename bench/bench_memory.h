#pragma once
// Freed memory stays with the process, so that every build a benchmark
// repeats reuses the pages the builds before it had, whatever its size:
// else glibc hands a big build's arrays back to the system as they are
// freed and keeps a small one's, the big build alone pays fresh pages, and
// how much that costs depends on the machine's load.
#include <malloc.h>

namespace benchmemory {

inline void keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, -1);
}

}  // namespace benchmemory
