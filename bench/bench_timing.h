#pragma once
// Timing helpers the benchmarks share: the calling thread's processor time
// (unaffected by other processes on a loaded machine) and the median of a
// series of measurements.
#include <time.h>

#include <algorithm>
#include <vector>

namespace benchtiming {

inline double threadNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace benchtiming
