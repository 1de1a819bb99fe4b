#pragma once
// Checks shared by the drawn-line file targets: whole records only, and a
// row's stations are bounded and advance, whatever its step.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "things/ThingFiles.h"

namespace drawnlinesfuzz {

inline void check(const std::uint8_t* data, std::size_t size, bool withRows, std::size_t recordSize) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = kvo1make::parseDrawnLines(bytes, withRows);
  if (lines.size() != size / recordSize) std::abort();
  for (const kvo1make::DrawnLine& l : lines) {
    const double L = std::hypot(static_cast<double>(l.x2) - l.x1, static_cast<double>(l.y2) - l.y1);
    const double S = kvo1make::joinedDecimal(l.a, l.b);
    const auto t = kvo1make::rowStations(L, S);
    if (t.size() > static_cast<std::size_t>(kvo1make::kRowLimit)) std::abort();
    if (!t.empty() && !(S > 0)) std::abort();
    for (std::size_t i = 1; i < t.size(); ++i)
      if (!(t[i] > t[i - 1])) std::abort();
    if (!std::isfinite(kvo1make::fractionDigits(l.c, l.d))) std::abort();
  }
}

}  // namespace drawnlinesfuzz
