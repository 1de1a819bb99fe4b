// The library's one pick state.
#include <kvo01man/ViewPickState.h>

ViewPickState& ViewPickState::instance() {
  static ViewPickState state;
  return state;
}
