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

}  // namespace kvo1make
