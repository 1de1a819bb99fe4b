#pragma once
// The box program of the system services: one modal box, answered by the
// user. Its exit code is the answer: 0 OK or no, 1 yes, 2 cancel; 3 when
// its arguments are wrong, 4 without a display.
#include <string>
#include <vector>

class QMessageBox;

namespace kvobox {

struct Request {
  std::string title;
  std::string text;
  enum Buttons { Ok, YesNo, YesNoCancel } buttons = Ok;
  int kind = 1;                // 1, 2: a message; 3: a question
  unsigned long owner = 0;     // the X window the box belongs to; 0: none
};

constexpr int kBadArguments = 3;
constexpr int kNoDisplay = 4;

// "--title T --text X --buttons ok|yesno|yesnocancel --kind N [--owner ID]"
bool parse(const std::vector<std::string>& args, Request& r);

// The box as the user sees it: the table's words with Russian buttons;
// Return takes the first button, Esc answers no (or cancel, or OK).
void build(QMessageBox& box, const Request& r);

// The answer for the button the box was closed with (its standard button).
int answerOf(int standardButton, const Request& r);

int run(int argc, char** argv);

}  // namespace kvobox
