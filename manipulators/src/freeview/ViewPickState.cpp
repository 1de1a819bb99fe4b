// The library's one pick state.
#include <manipulators/ViewPickState.h>

#include <kvo/world.h>

ViewPickState& ViewPickState::instance() {
  return kvo::World::current().slot<ViewPickState>([] { return ViewPickState(); });
}
