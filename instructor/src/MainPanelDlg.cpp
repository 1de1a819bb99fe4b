/*
 * Builds the instructor's start window and runs it as a modal dialog. The constructor lays out the
 * controls, then OnInitDialog() reads the trainee, deals with waiting run files and fills in the
 * button texts, and only then does InitInstance() enter the dialog loop. The settings buttons open
 * further dialogs on the same working folder, while exit, return and start hand over to functions
 * whose PanelEnd answer decides whether the window closes. Controls are found again by their
 * numeric object names, so a number changed in one place has to change in the others.
 */
#include <instructor/MainPanelDlg.h>

#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cctype>
#include <memory>

#include <instructor/RunStart.h>
#include <kvo/files.h>
#include "CarDialog.h"
#include "Cp1251.h"
#include "DayTimeDialog.h"
#include "ExchangeFiles.h"
#include "Pictures.h"
#include "ResultImport.h"
#include "SettingsDialog.h"
#include "Texts.h"
#include "TrafficDialog.h"
#include "WeatherDialog.h"
#include "n51.h"

namespace tkr {
namespace {

// Takes exactly two digits and the extension in any case: "07.WAV" counts, "7.wav" and "007.wav"
// do not. The casts to unsigned char are needed because the ctype functions are undefined for
// negative char values.
bool isTwoDigitWav(const std::string& name) {
  if (name.size() != 6 || !std::isdigit(static_cast<unsigned char>(name[0])) ||
      !std::isdigit(static_cast<unsigned char>(name[1])) || name[2] != '.')
    return false;
  std::string ext = name.substr(3);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "wav";
}

// The id becomes the object name that findChild() looks up later. Auto-default is off because a
// QDialog would otherwise let Enter press whichever button has the focus instead of the start
// button.
QPushButton* makeButton(QWidget* parent, int id, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Answers -1 when the folder is missing, which the caller must tell apart from 0 for a folder
// without matching files. Names starting with a dot and subfolders are passed over.
int CountMessageSounds(const WorkFolder& wf) {
  const std::string dir = wf.path("vornData/carSounds/ErrMsg01");
  if (!kvo::isDirectory(dir)) return -1;
  int count = 0;
  for (const std::string& name : kvo::listDirectory(dir, "*.*")) {
    if (name.empty() || name[0] == '.') continue;
    if (kvo::isDirectory(dir + "/" + name)) continue;
    if (isTwoDigitWav(name)) ++count;
  }
  return count;
}

// buildControls() must come before OnInitDialog(), which writes to trainee_ and status_ and looks
// up buttons without checking for null.
MainPanelDlg::MainPanelDlg(const std::string& workDir, QWidget* parent)
    : QDialog(parent), wf_(workDir) {
  setObjectName("MainPanelDlg");
  // A borderless window at the top-left corner, with its own task-bar entry.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowIcon(programIcon());
  setWindowTitle("tkr05");
  QFont f = font();
  f.setPointSize(11);
  f.setBold(true);
  setFont(f);
  buildControls();
  move(0, 0);
  OnInitDialog();
}

void MainPanelDlg::buildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(2);
  // The three top buttons and the start button are created without text; OnInitDialog() supplies
  // it.
  QPushButton* exitButton = makeButton(this, 1000, QString());
  QPushButton* returnButton = makeButton(this, 1001, QString());
  QPushButton* helpButton = makeButton(this, 1002, QString());
  for (QPushButton* b : {exitButton, returnButton, helpButton}) {
    b->setMinimumHeight(32);
    top->addWidget(b, 1);
  }
  outer->addLayout(top);

  // The background picture carries the panel's other controls.
  auto* picture = new QLabel(this);
  picture->setObjectName("1032");
  picture->setPixmap(panelBackground(640, 470));
  picture->setScaledContents(true);
  picture->setMinimumSize(640, 450);
  outer->addWidget(picture, 1);

  // The layout belongs to the picture label, so the controls below are its children and are drawn
  // on top of the background.
  auto* inner = new QVBoxLayout(picture);
  inner->setContentsMargins(14, 10, 14, 10);
  inner->setSpacing(8);

  trainee_ = new QLineEdit(picture);
  trainee_->setObjectName("1029");
  trainee_->setReadOnly(true);
  trainee_->setFocusPolicy(Qt::ClickFocus);
  inner->addWidget(trainee_);

  auto* body = new QHBoxLayout;
  body->setSpacing(14);
  inner->addLayout(body, 1);

  auto* frame = new QGroupBox(picture);
  frame->setObjectName("leftFrame");
  auto* left = new QVBoxLayout(frame);
  left->setContentsMargins(12, 14, 12, 14);
  struct Entry {
    int id;
    QString text;
  };
  const Entry entries[] = {{1039, panelTexts().text(text::kSettings)},
                           {1005, GetMessageText(36)},
                           {1007, GetMessageText(37)},
                           {1009, GetMessageText(38)},
                           {1011, GetMessageText(39)},
                           {1013, GetMessageText(40)}};
  for (size_t i = 0; i < std::size(entries); ++i) {
    // A stretch before each entry but the first spreads the six buttons over the full height, with
    // the first at the top and the last at the bottom.
    if (i > 0) left->addStretch(1);
    QPushButton* b = makeButton(frame, entries[i].id, entries[i].text);
    b->setMinimumWidth(200);
    left->addWidget(b);
  }
  body->addWidget(frame);

  auto* right = new QVBoxLayout;
  right->setSpacing(8);
  auto* second = new QLabel(picture);
  second->setObjectName("1034");
  second->setFrameStyle(QFrame::Box | QFrame::Plain);
  second->setLineWidth(2);
  second->setPixmap(panelPicture(380, 300));
  second->setScaledContents(true);
  second->setMinimumSize(300, 240);
  right->addWidget(second, 1);

  auto* unused = new QPlainTextEdit(picture);
  unused->setObjectName("1014");
  unused->setReadOnly(true);
  unused->setEnabled(false);
  unused->hide();

  auto* startRow = new QHBoxLayout;
  startRow->addStretch(1);
  QPushButton* start = makeButton(picture, 1015, QString());
  start->setDefault(true);
  start->setMinimumSize(140, 32);
  startRow->addWidget(start);
  startRow->addStretch(1);
  right->addLayout(startRow);

  status_ = new QLabel(picture);
  status_->setObjectName("1036");
  status_->setAlignment(Qt::AlignCenter);
  right->addWidget(status_);
  body->addLayout(right, 1);

  connect(exitButton, &QPushButton::clicked, this, [this] { OnExitButton(); });
  connect(returnButton, &QPushButton::clicked, this, [this] { OnReturnButton(); });
  connect(helpButton, &QPushButton::clicked, this, [this] { OnHelpButton(); });
  connect(start, &QPushButton::clicked, this, [this] { OnStart(); });

  // The settings dialogs: each modal over the panel, its result unused.
  auto* exercise = findChild<QPushButton*>("1005");
  connect(exercise, &QPushButton::clicked, this, [this] {
    n51 dlg(wf_.dir(), this);
    dlg.exec();
  });
  // The factory is captured by copy since the click comes long after this function has returned.
  // The dialog is created anew for each click and destroyed when exec() returns, so it keeps no
  // state between openings.
  auto openOnClick = [this](const char* id, auto makeDialog) {
    connect(findChild<QPushButton*>(id), &QPushButton::clicked, this, [this, makeDialog] {
      auto dlg = makeDialog(wf_.dir(), this);
      dlg->exec();
    });
  };
  openOnClick("1039", [](const std::string& d, QWidget* p) { return std::make_unique<SettingsDialog>(d, p); });
  openOnClick("1007", [](const std::string& d, QWidget* p) { return std::make_unique<CarDialog>(d, p); });
  openOnClick("1009", [](const std::string& d, QWidget* p) { return std::make_unique<WeatherDialog>(d, p); });
  openOnClick("1011", [](const std::string& d, QWidget* p) { return std::make_unique<DayTimeDialog>(d, p); });
  openOnClick("1013", [](const std::string& d, QWidget* p) { return std::make_unique<TrafficDialog>(d, p); });
}

// The flag and the line are cleared first, so an unreadable file or one with fewer than three
// lines counts as no trainee instead of leaving old data in place.
void MainPanelDlg::readTrainee() {
  ProgramState& st = programState();
  st.traineeRun = false;
  traineeLine_.clear();
  // Lines cut as the import cuts them (at the row's width here), never
  // carried into the number or the group.
  const auto lines = readCutLines(wf_.path("db1.out"), 200, 3);
  if (!lines || lines->size() < 3) return;
  // The trainee's identity comes from an outside program in Windows-1251.
  const std::vector<std::string>& l = *lines;
  // Lines "A", "7" and "B2" give: Курсант: A  (№7 в группе "B2").
  traineeLine_ = QString::fromUtf8("Курсант: ") + fromCp1251(l[0]) + QString::fromUtf8("  (№") +
                 fromCp1251(l[1]) + QString::fromUtf8(" в группе \"") + fromCp1251(l[2]) +
                 QString::fromUtf8("\")");
  st.traineeRun = true;
}

void MainPanelDlg::OnInitDialog() {
  const int sounds = CountMessageSounds(wf_);
  // A missing folder (-1) raises no warning. One file more than kInitialisedMessages is still
  // accepted, because the count is compared after taking one off; two more bring up the box.
  if (sounds >= 0 && sounds - 1 > kInitialisedMessages)
    showBox(this, BoxIcon::Error, panelTexts().caption(),
            QString::fromUtf8(text::kSoundCountWarning)
                .arg(kInitialisedMessages)
                .arg(sounds - 1),
            true);

  // Has to run before the branch below, which depends on the traineeRun flag it sets.
  readTrainee();
  // Run files are filed under the trainee of db1.out; without one they
  // cannot be, and are set aside rather than left to be deleted.
  if (programState().traineeRun) {
    // Both branches set keepRunFiles_, which the exit and return buttons later pass on to
    // leavePanel().
    keepRunFiles_ = importRunResults(wf_.dir());
  } else {
    ResultImport aside(wf_.dir());
    aside.setAsideWithoutTrainee();
    keepRunFiles_ = aside.keepRunFiles();
  }

  programState().runCode = 0;
  trainee_->setText(traineeLine_);
  findChild<QPushButton*>("1000")->setText(GetMessageText(1));
  findChild<QPushButton*>("1001")->setText(GetMessageText(7));
  findChild<QPushButton*>("1002")->setText(GetMessageText(4));
  findChild<QPushButton*>("1015")->setText(GetMessageText(41));
  status_->setText(QString());
  findChild<QPushButton*>("1015")->setFocus();
}

// Any answer other than Close leaves the panel open for another try. reject() ends the exec() in
// InitInstance(), which ignores the dialog's result.
void MainPanelDlg::finishPanel(PanelEnd end) {
  if (end == PanelEnd::Close) reject();
}

// Exit and return differ only in the code given to leavePanel(): 0 here, 1 for return.
void MainPanelDlg::OnExitButton() { finishPanel(leavePanel(wf_, 0, this, keepRunFiles_)); }

void MainPanelDlg::OnReturnButton() { finishPanel(leavePanel(wf_, 1, this, keepRunFiles_)); }

void MainPanelDlg::OnHelpButton() {
  // A viewer opens the help file; no command interpreter. The panel stays
  // open, and says so when the help cannot be shown.
  const QString path = QFile::decodeName(wf_.path("tkr05.pdf").c_str());
  // Checked before the viewer is asked, so that a missing file and a missing viewer give different
  // messages.
  if (!wf_.readable("tkr05.pdf")) {
    showBox(this, BoxIcon::Exclamation, panelTexts().caption(),
            QString::fromUtf8(text::kHelpMissing) + path);
    return;
  }
  if (!uiHooks().openUrl(QUrl::fromLocalFile(path)))
    showBox(this, BoxIcon::Exclamation, panelTexts().caption(),
            QString::fromUtf8(text::kNoPdfViewer) + path);
}

void MainPanelDlg::OnStart() { finishPanel(startRun(wf_, this)); }

int SetupPanelApp::InitInstance(const std::string& workDir) {
  // The dialog lives on the stack and exec() blocks until it closes; the answer is 0 whichever way
  // that happened.
  MainPanelDlg dlg(workDir);
  dlg.exec();
  return 0;
}

}  // namespace tkr
