#pragma once
// The box program of the system services: one modal box, answered by the
// user. Its exit code carries the answer (box/BoxExit.h); every other
// ending, its own faults included, is no answer.
#include <string>
#include <vector>

#include "box/BoxExit.h"

class QMessageBox;

namespace kvobox {

struct Request {
  std::string title;
  std::string text;
  enum Buttons { Ok, YesNo, YesNoCancel } buttons = Ok;
  int kind = 1;                // 1, 2: a message; 3: a question
  unsigned long owner = 0;     // the X window the box belongs to; 0: none
  bool defaultNo = false;      // Return answers no: the yes of the question loses work
};

// "--title T --text X --buttons ok|yesno|yesnocancel --kind N [--owner ID]
//  [--default yes|no]"
bool parse(const std::vector<std::string>& args, Request& r);

// The box as the user sees it: the table's words with Russian buttons;
// Return takes the default button (Да, or Нет when defaultNo, or OK), Esc
// answers no (or cancel, or OK).
void build(QMessageBox& box, const Request& r);

// The answer for the button the box was closed with (its standard button).
int answerOf(int standardButton, const Request& r);

int run(int argc, char** argv);

}  // namespace kvobox
