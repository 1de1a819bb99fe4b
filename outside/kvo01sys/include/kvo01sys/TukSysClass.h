#pragma once
// System services: numbered message boxes and the question boxes.
//
// Every box prints "message N: text" (or "message: text" without a number)
// to standard error and appends it to the process's log. Who answers:
//  1. a presenter a program or a test installed with setPresenter;
//  2. in a scripted run (an answers file in force, below), the file: a
//     question it gives no answer for, or an answer that is none of the
//     question's buttons, takes the safe answer, and nothing is shown on
//     screen;
//  3. the box program on screen, in a process that asked for screen boxes
//     (showBoxesOnScreen) while there is a display: the caller waits for the
//     user's answer as for a modal box. Return takes the default button,
//     no for a question whose yes deletes, discards or writes over the
//     author's work, else yes. A box that ends without an answer (crashed,
//     killed, its display lost, its window destroyed) takes the safe answer;
//  4. nobody (a slave, a headless run): a question takes the safe answer.
// The safe answer is "no" (0) for a yes/no question and "cancel" (2) for a
// yes/no/cancel one; the log says when a question was answered so.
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
  // graphics window (on X11 its window id), or null.
  static void setMainWindowHWND(void* window);
  static void* mainWindow();

  // The message table: the wording of box N ("" when the table has none).
  static const char* text(int number);
  // The sign editor's prompt table, apart from the messages: the wording of
  // prompt N of its edit modes ("" when the table has none).
  static const char* prompt(int number);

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
  // Shows a box and answers as tukBox does. Installed by a program or a
  // test that answers boxes itself; an empty function removes it.
  using Presenter = std::function<int(const Box&)>;
  static void setPresenter(Presenter presenter);

  // A program with windows asks for its boxes on screen, from its start
  // (boxes before its window exists show centred on the screen). They are
  // shown by the box program `program` (empty: "kvo_box" beside the running
  // program) while $DISPLAY names a display. false turns it off again.
  static void showBoxesOnScreen(bool on, const std::string& program = {});

  // The answer a question takes when nobody can be asked.
  static int safeAnswer(const Box& box);

  // The answers file of a scripted run: $KVO_ANSWERS when set, else
  // "__answers.txt" when the working folder holds one that is a regular
  // file of this user and writable by nobody else; any other file of that
  // name is said once and answers nothing (the boxes are shown). One answer
  // per line, "<number> <answer>"; answers for one number are used in
  // order, the last one again when they run out. A scripted run says once
  // which file answers it, and every answer's log line names it; a file
  // refused unread (no regular file, too long) is named in the log.
  // Read once; reloadAnswers reads it again.
  static void reloadAnswers();

  // The process's log: $KVO_LOG, else "<program>.log" in the working folder.
  static void log(const std::string& line);
};
