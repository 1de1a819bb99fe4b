#pragma once
// How the box program tells its caller what the user answered: one exit
// code an answer, none of which any other ending gives. A crash or a kill
// ends it by a signal, the graphics library ends it with 1 when the display
// connection breaks, a failed start gives 127; each of those, and the box's
// own faults below, is no answer, and the question takes its safe answer.
namespace kvobox {

// 0 OK or no, 1 yes, 2 cancel: as the system services answer a question.
constexpr int kAnswerExitBase = 100;
constexpr int exitCodeOf(int answer) { return kAnswerExitBase + answer; }
// The answer an exit code gives, -1 when it gives none.
constexpr int answerOfExit(int code) {
  return code >= kAnswerExitBase && code <= kAnswerExitBase + 2 ? code - kAnswerExitBase : -1;
}

constexpr int kBadArguments = 3;
constexpr int kNoDisplay = 4;
// Another program destroyed the box's window before the user answered.
constexpr int kWindowGone = 5;

}  // namespace kvobox
