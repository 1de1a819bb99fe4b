#pragma once
// Zero-filled arrays of the scene model; a failed allocation ends the
// process with the caller's text.
#include <cstdlib>

#include "TukSysClass.h"

namespace kvo1make {

template <class T>
T* allocOrDie(std::size_t n, const char* what) {
  void* p = std::calloc(n ? n : 1, sizeof(T));
  if (!p) TukSysClass::fatal0(what);
  return static_cast<T*>(p);
}

template <class T>
void release(T*& p) {
  std::free(p);
  p = nullptr;
}

template <class T, class U, class... R>
void release(T*& p, U*& q, R*&... rest) {
  release(p);
  release(q, rest...);
}

// Puts a line's segment and ends at the entry after `last` of the five
// arrays and moves `last` on to it.
template <class Count, class Seg, class Line>
void appendLine(Count& last, Seg* s, float* x1, float* y1, float* x2, float* y2, const Line& l) {
  ++last;
  s[last] = l.seg;
  x1[last] = l.x1;
  y1[last] = l.y1;
  x2[last] = l.x2;
  y2[last] = l.y2;
}

}  // namespace kvo1make
