#pragma once
// The states of the sign editor that pick another line of a mode's prompt
// (free placement, every street named, tram routes, the pick kinds of mode
// 89), the plain state first: a walk over every mode in each of them meets
// every line the prompts show.
#include <vector>

#include <manipulators/SignState.h>

namespace signtest {

using PromptState = void (*)(signedit::SignEditorState&);

inline const std::vector<PromptState>& promptStates() {
  using signedit::SignEditorState;
  static const std::vector<PromptState> states = {
      [](SignEditorState&) {},
      [](SignEditorState& s) { s.znFreePlacement = 1; },
      [](SignEditorState& s) { s.znStreetNameSel = 1; },
      [](SignEditorState& s) { s.znRouteShowOn = 1; },
      [](SignEditorState& s) { s.znMode89Kind = 1; },
      [](SignEditorState& s) { s.znMode89Kind = 2; },
      [](SignEditorState& s) { s.znMode89Kind = 3; },
      [](SignEditorState& s) { s.znMode89Kind = 4; },
      [](SignEditorState& s) { s.znMode89Kind = 20; },
  };
  return states;
}

}  // namespace signtest
