// The library's one pick state.
#include <manipulators/ViewPickState.h>

ViewPickState& ViewPickState::instance() {
  static ViewPickState state;
  return state;
}
