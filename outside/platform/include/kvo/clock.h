#pragma once
// Calendar time as the system reads it; tests can fix it.
#include <ctime>
#include <optional>

namespace kvo {

std::time_t clockNow();
std::tm clockLocal();  // local broken-down time of clockNow()

// Fixes the clock at t (nullopt: back to the real clock).
void setClockForTest(std::optional<std::time_t> t);

}  // namespace kvo
