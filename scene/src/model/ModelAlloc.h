#pragma once
// Zero-filled arrays of the scene model; a failed allocation ends the
// process with the caller's text.
#include <cstdlib>
#include <string>

#include <kvo01sys/TukSysClass.h>

namespace kvo1make {

template <class T>
T* allocOrDie(std::size_t n, const char* what) {
  void* p = std::calloc(n ? n : 1, sizeof(T));
  if (!p) TukSysClass::fatal0(what);
  return static_cast<T*>(p);
}

// Arrays of n entries each, in turn: array, name, array, name, ...; a
// failure ends the process with "<who>: bad calloc <name>".
template <class T>
void allocEach(std::size_t n, const char* who, T*& p, const char* name) {
  p = allocOrDie<T>(n, (std::string(who) + ": bad calloc " + name).c_str());
}

template <class T, class... Rest>
void allocEach(std::size_t n, const char* who, T*& p, const char* name, Rest&&... rest) {
  allocEach(n, who, p, name);
  allocEach(n, who, rest...);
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

// Moves `last` on to the next entry and puts one value in each of the
// model's parallel arrays there: array, value, array, value, ...
template <class Count>
void appendEntry(Count& last) {
  ++last;
}

template <class Count, class T, class V, class... Rest>
void appendEntry(Count& last, T* array, const V& value, const Rest&... rest) {
  appendEntry(last, rest...);
  array[last] = value;
}

// Puts a line's segment and ends at the entry after `last` of the five
// arrays and moves `last` on to it.
template <class Count, class Seg, class Line>
void appendLine(Count& last, Seg* s, float* x1, float* y1, float* x2, float* y2, const Line& l) {
  appendEntry(last, s, l.seg, x1, l.x1, y1, l.y1, x2, l.x2, y2, l.y2);
}

}  // namespace kvo1make
