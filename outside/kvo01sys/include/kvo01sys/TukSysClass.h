#pragma once
// System services: numbered message boxes and the question boxes.
//
// Every box prints "message N: text" (or "message: text" without a number)
// to standard error and appends it to the process's log. In a session with
// a window a presenter shows it on screen and takes the user's answer;
// without one, questions take their answer from the answers file (or the
// default), so a headless or slave process never blocks.
//
// The box itself never ends the process: callers decide. fatal() is the one
// way a caller ends the process after a message: exit code 2.
#include <functional>
#include <string>

class TukSysClass {
 public:
  // kind 1 and 2: a message with OK (answer 0). kind 3: a question; with
  // a == 1 yes/no (1 yes, 0 no), with a == 2 yes/no/cancel (1, 0, 2).
  // Number 0 shows only the caller's text.
  static int tukBox(int number, int a, int kind, const char* text);
  static void tukBox0(const char* text);
  static void tukBox1(const char* text, const char* title);

  // The owner of on-screen boxes: the native handle of the program's first
  // graphics window.
  static void setMainWindowHWND(void* window);
  static void* mainWindow();

  // The message table: the wording of box N ("" when the table has none).
  static const char* text(int number);

  // Shows box N (or the text alone) and ends the process with exit code 2.
  [[noreturn]] static void fatal(int number, const char* text = "");
  [[noreturn]] static void fatal0(const char* text);
  [[noreturn]] static void fatal1(const char* text, const char* title);

  struct Box {
    int number;  // -1: no number (tukBox0, tukBox1)
    int a;
    int kind;
    std::string title;
    std::string text;  // table wording followed by the caller's text
  };
  // Shows a box on screen and answers as tukBox does. Installed by a
  // program that has a window; an empty function removes it.
  using Presenter = std::function<int(const Box&)>;
  static void setPresenter(Presenter presenter);

  // Where headless questions find their answers: $KVO_ANSWERS, else
  // "__answers.txt" in the working folder. One answer per line,
  // "<number> <answer>"; answers for one number are used in order, the last
  // one again when they run out. Without an answer a question is answered
  // yes (1).
  static void reloadAnswers();

  // The process's log: $KVO_LOG, else "<program>.log" in the working folder.
  static void log(const std::string& line);
};
