#include "box/MessageBox.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace kvobox {

bool parse(const std::vector<std::string>& args, Request& r) {
  bool titled = false, texted = false;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string& value = args[i + 1];
    if (key == "--title") {
      r.title = value;
      titled = true;
    } else if (key == "--text") {
      r.text = value;
      texted = true;
    } else if (key == "--buttons") {
      if (value == "ok") r.buttons = Request::Ok;
      else if (value == "yesno") r.buttons = Request::YesNo;
      else if (value == "yesnocancel") r.buttons = Request::YesNoCancel;
      else return false;
    } else if (key == "--kind") {
      if (value != "1" && value != "2" && value != "3") return false;
      r.kind = value[0] - '0';
    } else if (key == "--default") {
      if (value != "yes" && value != "no") return false;
      r.defaultNo = value == "no";
    } else if (key == "--owner") {
      char* end = nullptr;
      r.owner = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end) return false;
    } else {
      return false;
    }
  }
  return args.size() % 2 == 0 && titled && texted;
}

void build(QMessageBox& box, const Request& r) {
  box.setWindowTitle(QString::fromStdString(r.title));
  box.setText(QString::fromStdString(r.text));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(r.kind == 3 ? QMessageBox::Question : r.kind == 2 ? QMessageBox::Warning : QMessageBox::Information);
  if (r.buttons == Request::Ok) {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  } else {
    QMessageBox::StandardButtons b = QMessageBox::Yes | QMessageBox::No;
    if (r.buttons == Request::YesNoCancel) b |= QMessageBox::Cancel;
    box.setStandardButtons(b);
    box.setDefaultButton(r.defaultNo ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(r.buttons == Request::YesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
    box.button(QMessageBox::Yes)->setText("&Да");
    box.button(QMessageBox::No)->setText("&Нет");
    if (r.buttons == Request::YesNoCancel) box.button(QMessageBox::Cancel)->setText("Отмена");
  }
  if (r.buttons == Request::Ok) box.button(QMessageBox::Ok)->setText("OK");
  // A modal box of a program that may fill the screen: above its windows.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

int answerOf(int standardButton, const Request& r) {
  switch (standardButton) {
    case QMessageBox::Yes:
      return r.buttons == Request::Ok ? 0 : 1;
    case QMessageBox::Cancel:
      return r.buttons == Request::YesNoCancel ? 2 : 0;
    default:
      return 0;
  }
}

namespace {

// Over the owner's window, and its transient so that a window manager keeps
// it in front of it.
void placeOver(QMessageBox& box, unsigned long owner) {
  QWindow* window = owner ? QWindow::fromWinId(static_cast<WId>(owner)) : nullptr;
  box.winId();
  if (window && box.windowHandle()) box.windowHandle()->setTransientParent(window);
  // A foreign window may not tell its size: then the screen's centre,
  // where the program's own window stands when it fills the screen.
  const auto centre = [&box, window] {
    QPoint c;
    if (window && window->width() > 0 && window->height() > 0)
      c = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
    else if (const QScreen* screen = box.screen())
      c = screen->geometry().center();
    if (!c.isNull()) box.move(c - QPoint(box.width() / 2, box.height() / 2));
  };
  // Placed before it shows (a window it first stood over would keep the
  // hole until it draws again), and once more when its size is final.
  box.adjustSize();
  centre();
  QTimer::singleShot(0, &box, [&box, centre] {
    centre();
    box.raise();
    box.activateWindow();
  });
}

// Notes the end of a window another program destroyed (an X client may
// destroy any window): the box then waits for nobody and gives no answer.
class WindowGone : public QAbstractNativeEventFilter {
 public:
  explicit WindowGone(QMessageBox& box) : box_(box), window_(static_cast<xcb_window_t>(box.winId())) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    if (static_cast<const xcb_destroy_notify_event_t*>(message)->window != window_) return false;
    gone = true;
    box_.done(0);
    return true;
  }
  bool gone = false;

 private:
  QMessageBox& box_;
  xcb_window_t window_;
};

}  // namespace

int run(int argc, char** argv) {
  Request r;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!parse(args, r)) return kBadArguments;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return kNoDisplay;
  QApplication app(argc, argv);
  QMessageBox box;
  build(box, r);
  placeOver(box, r.owner);
  // The program that asks may end while the box is up (killed, or ended
  // by another thread): the box goes with it.
  const pid_t parent = ::getppid();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&box, parent] {
    if (::getppid() != parent) box.done(box.escapeButton() ? box.standardButton(box.escapeButton()) : 0);
  });
  watch.start(300);
  WindowGone destroyed(box);
  app.installNativeEventFilter(&destroyed);
  const int clicked = box.exec();
  if (destroyed.gone) return kWindowGone;
  return exitCodeOf(answerOf(clicked, r));
}

}  // namespace kvobox
