#pragma once
// The factory's choices that need no models: which type the i-th of n
// computer cars gets, and which body variant and route a car shows. Every
// answer that would need a division by zero is "none" (-1).
#include <cstdint>
#include <vector>

namespace vorncar {

// The index of the first weight whose running sum exceeds i*W/n, W being
// the sum of the weights; negative weights count as 0. -1 when W or n is not
// above 0, i is negative or no running sum exceeds the target.
int chooseWeighted(const std::vector<std::int32_t>& weights, int i, int n);

// The body variant of a car whose type has built buildCount cars so far:
// buildCount modulo the number of variants; -1 without variants.
int bodyVariant(std::int32_t buildCount, unsigned variants);

// A tram's body variant, which is also its route number: the tram counter
// modulo the routes; a type with fewer variants than routes shows its last
// variant (fewerBodies tells it). body -1 without variants or routes.
struct TramBody {
  int body = -1;
  bool fewerBodies = false;
};
TramBody tramBody(std::uint32_t tramCounter, unsigned routes, unsigned variants);

}  // namespace vorncar
