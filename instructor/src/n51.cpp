/*
 * Runs the dialog that picks the exercise type, its elements, the scene and the route options, and
 * keeps them in small files in the work folder. The constructor builds the controls, then fills
 * them from those files; the click handlers update the members, the enabling and the picture. The
 * scene path is written as soon as a scene is picked, while the other choices are written only on
 * OK. Two options are stored as the mere presence of a file, so switching them off deletes it. The
 * route pair passes through the shared program state, where the route settings dialog changes it.
 */
#include "n51.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>
#include <cstdlib>

#include <instructor/RunStart.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include "Pictures.h"
#include "SceneFileDialog.h"
#include "TextFiles.h"
#include "Texts.h"
#include "crout.h"

namespace tkr {
namespace {

constexpr std::size_t kModeLineLimit = 75;
constexpr int kPictureWidth = 220, kPictureHeight = 330;

// A line of "routevar.txt" read as atoi reads it; a number no int holds
// keeps the default instead of wrapping.
int routeNumber(const std::string& line, int fallback) {
  int v = 0;
  switch (kvo::parseInt(line, INT_MIN, INT_MAX, v)) {
    case kvo::NumberParse::Ok: return v;
    // A line such as "abc" gives 0, while 99999999999 does not fit an int and gives the fallback.
    case kvo::NumberParse::NoNumber: return 0;
    default: return fallback;
  }
}
constexpr std::size_t kNameLineLimit = 256;
constexpr std::size_t kMonitorLineLimit = 80;
// The longest full path the scene picker accepts, less one.
constexpr std::size_t kMaxScenePath = 258;

QString fileName(const std::string& bytes) { return QFile::decodeName(bytes.c_str()); }

}  // namespace

// Any character but '1' leads to the D: root, so OnLoadScene first makes sure that it has '0' or
// '1'.
std::string sceneRootFor(char monitorLine3) {
  return monitorLine3 == '1' ? "C:\\dat_qvkvo\\kvo_scene" : "D:\\dat_qvkvo\\kvo_scene";
}

n51::n51(const std::string& workDir, QWidget* parent) : QDialog(parent), wf_(workDir) {
  setObjectName("n51");
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  // The controls must exist first, since OnInitDialog writes texts and states straight into them.
  buildControls();
  OnInitDialog();
}

void n51::buildControls() {
  auto* outer = new QGridLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->setHorizontalSpacing(14);
  outer->setVerticalSpacing(10);

  auto* examGroup = new QGroupBox(this);
  examGroup->setObjectName("1016");
  auto* examLayout = new QVBoxLayout(examGroup);
  examGround_ = new QRadioButton(examGroup);
  examGround_->setObjectName("1025");
  examLayout->addWidget(examGround_);
  for (int i = 0; i < 5; ++i) {
    elementBoxes_[i] = new QCheckBox(examGroup);
    // The element boxes get the names 1017 to 1021.
    elementBoxes_[i]->setObjectName(QString::number(1017 + i));
    auto* row = new QHBoxLayout;
    row->addSpacing(24);
    row->addWidget(elementBoxes_[i]);
    examLayout->addLayout(row);
  }
  outer->addWidget(examGroup, 0, 0);

  auto* cityGroup = new QGroupBox(this);
  cityGroup->setObjectName("1023");
  auto* cityLayout = new QVBoxLayout(cityGroup);
  city_ = new QRadioButton(cityGroup);
  city_->setObjectName("1027");
  cityLayout->addWidget(city_);
  sceneLabel_ = new QLabel(cityGroup);
  sceneLabel_->setObjectName("1003");
  cityLayout->addWidget(sceneLabel_);
  scene_ = new QLineEdit(cityGroup);
  scene_->setObjectName("1029");
  scene_->setReadOnly(true);
  cityLayout->addWidget(scene_);
  loadScene_ = new QPushButton(cityGroup);
  loadScene_->setObjectName("1000");
  loadScene_->setAutoDefault(false);
  cityLayout->addWidget(loadScene_);
  auto* routeRow = new QHBoxLayout;
  route_ = new QCheckBox(cityGroup);
  route_->setObjectName("1037");
  routeSettings_ = new QPushButton(cityGroup);
  routeSettings_->setObjectName("1001");
  routeSettings_->setAutoDefault(false);
  routeRow->addWidget(route_, 1);
  routeRow->addWidget(routeSettings_);
  cityLayout->addLayout(routeRow);
  navigator_ = new QCheckBox(cityGroup);
  navigator_->setObjectName("1038");
  cityLayout->addWidget(navigator_);
  outer->addWidget(cityGroup, 1, 0);

  picture_ = new QLabel(this);
  picture_->setObjectName("1035");
  picture_->setScaledContents(true);
  picture_->setFixedSize(kPictureWidth, kPictureHeight);
  outer->addWidget(picture_, 0, 1, 2, 1, Qt::AlignTop);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(this);
  cancel->setObjectName("2");
  cancel->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addSpacing(20);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  outer->addLayout(buttons, 2, 0, 1, 2);

  // Qt makes radio buttons exclusive by themselves only among siblings, and these two sit in
  // different frames. The group makes choosing one clear the other; its ids match the values of
  // type_.
  types_ = new QButtonGroup(this);
  types_->addButton(examGround_, 1);
  types_->addButton(city_, 3);

  // clicked does not fire on setChecked, so OnInitDialog calls applyEnabling and showIllustration
  // itself after checking a button.
  connect(examGround_, &QRadioButton::clicked, this, [this] { OnExamGround(); });
  connect(city_, &QRadioButton::clicked, this, [this] { OnCity(); });
  // toggled also fires when OnInitDialog changes a box, so elements_ follows both loading and the
  // user. The index is captured by value because the loop variable is gone when the signal comes.
  for (int i = 0; i < 5; ++i)
    connect(elementBoxes_[i], &QCheckBox::toggled, this,
            [this, i](bool on) { elements_[i] = on ? 1 : 0; });
  connect(route_, &QCheckBox::clicked, this, [this] { OnRouteSwitch(); });
  connect(routeSettings_, &QPushButton::clicked, this, [this] { OnRouteSettings(); });
  connect(loadScene_, &QPushButton::clicked, this, [this] { OnLoadScene(); });
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void n51::OnInitDialog() {
  ProgramState& st = programState();

  // The scene loaded last, unless a scene has been chosen since.
  {
    LineFile f(wf_.path("sce_name.txt"));
    std::string name;
    if (f.isOpen() && f.next(kNameLineLimit, name)) sceneName_ = fileName(name);
    LineFile t(wf_.path("tkr_name.out"));
    std::string path;
    if (t.isOpen() && t.next(kNameLineLimit, path)) {
      const PathParts parts = splitPath(path);
      // The path that OnLoadScene saved wins over "sce_name.txt", but only if it has a name part.
      if (!parts.name.empty()) sceneName_ = fileName(parts.name);
    }
  }

  setWindowTitle(GetMessageText(42));
  examGround_->setText(GetMessageText(48));
  for (int i = 0; i < 5; ++i) elementBoxes_[i]->setText(GetMessageText(43 + i));
  city_->setText(GetMessageText(50));
  sceneLabel_->setText(GetMessageText(53));
  loadScene_->setText(GetMessageText(54));
  route_->setText(QString::fromUtf8(text::kRouteSwitch));
  routeSettings_->setText(panelTexts().text(text::kSettings));
  navigator_->setText(QString::fromUtf8(text::kNavigatorSwitch));
  // The OK and Cancel buttons are not kept as members, so they are found by the object names given
  // in buildControls. Changing a name there makes findChild return null here.
  findChild<QPushButton*>("1")->setText(GetMessageText(52));
  findChild<QPushButton*>("2")->setText(GetMessageText(11));
  if (!sceneName_.isEmpty()) scene_->setText(sceneName_);

  // Exercise type and elements.
  type_ = 1;
  {
    LineFile f(wf_.path("tkrmode1.out"));
    std::string line;
    if (f.isOpen() && f.next(kModeLineLimit, line)) {
      // Types 2 and 4 are accepted although they have no radio button: neither button is checked
      // then, and accept() writes the type back unless the user picks another.
      if (!line.empty() && line[0] >= '1' && line[0] <= '4') type_ = line[0] - '0';
      // Four flags and the line end at least.
      if (f.next(kModeLineLimit, line) && line.size() >= 4)
        for (int i = 0; i < 5; ++i) {
          // A line of four flags leaves the fifth element off: "1011" is read as 1, 0, 1, 1, 0.
          elements_[i] = i < static_cast<int>(line.size()) && line[i] == '1' ? 1 : 0;
          elementBoxes_[i]->setChecked(elements_[i] == 1);
        }
    }
  }

  // Only the presence of the file counts; accept() writes it empty.
  navigatorSwitch_ = wf_.exists("usenav.txt") ? 1 : 0;
  navigator_->setChecked(navigatorSwitch_ == 1);

  // The pair 1, 1 stands if the file is absent, and each half stands if its own line cannot be
  // read. This replaces the pair the program state held before.
  st.routeMode = 1;
  st.routeFlag = 1;
  if (wf_.exists("routevar.txt")) {
    LineFile f(wf_.path("routevar.txt"));
    std::string line;
    if (f.next(kModeLineLimit, line)) st.routeMode = routeNumber(line, st.routeMode);
    if (f.next(kModeLineLimit, line)) st.routeFlag = routeNumber(line, st.routeFlag);
    routeSwitch_ = 1;
  } else {
    routeSwitch_ = 0;
  }
  route_->setChecked(routeSwitch_ == 1);

  if (type_ == 1) examGround_->setChecked(true);
  if (type_ == 3) city_->setChecked(true);
  applyEnabling();
  showIllustration();
}

void n51::applyEnabling() {
  const bool exam = type_ == 1;
  const bool city = type_ == 3;
  for (QCheckBox* b : elementBoxes_) b->setEnabled(exam);
  loadScene_->setEnabled(city);
  sceneLabel_->setEnabled(city);
  scene_->setEnabled(city);
  // The route controls go with every type but the exam ground, the scene controls with type 3
  // alone. Type 2 or 4 therefore has the route but no scene to load.
  route_->setEnabled(!exam);
  routeSettings_->setEnabled(!exam && routeSwitch_ == 1);
  navigator_->setEnabled(!exam);
}

void n51::showIllustration() {
  // The city's picture for every kind of run that is not the exam ground.
  picture_->setPixmap(type_ == 1 ? exerciseIllustration(kPictureWidth, kPictureHeight)
                                 : cityIllustration(kPictureWidth, kPictureHeight));
}

void n51::OnExamGround() {
  type_ = 1;
  applyEnabling();
  showIllustration();
}

void n51::OnCity() {
  type_ = 3;
  applyEnabling();
  showIllustration();
}

void n51::OnRouteSwitch() {
  routeSwitch_ = route_->isChecked() ? 1 : 0;
  routeSettings_->setEnabled(routeSwitch_ == 1);
}

void n51::OnRouteSettings() {
  crout dlg(wf_.dir(), this);
  // The result can be ignored: on OK the dialog puts its pair into the program state, from where
  // accept() takes it for "routevar.txt".
  dlg.exec();
}

// The root comes in two forms: the native one serves to look for the file here, the Windows one
// starts the path that is returned. Cancelling, a missing file and a path that is too long all
// give an empty string.
std::string n51::openFile(const std::string& rootWin, const std::string& nativeRoot,
                          const std::string& extensions, const QString& title) {
  const std::string rel = uiHooks().chooseFile(this, nativeRoot, title, extensions);
  if (rel.empty()) return std::string();
  // A name the picker answers is kept inside the scene root.
  const auto native = kvo::contentPath(nativeRoot, rel);
  if (!native || !kvo::fileExists(*native)) return std::string();
  std::string full = rootWin + "\\" + rel;
  // The picker's answer may hold forward slashes: "a/b.sid" under the D: root becomes
  // D:\dat_qvkvo\kvo_scene\a\b.sid.
  for (char& c : full)
    if (c == '/') c = '\\';
  // A path of 257 bytes passes; one of 258 is refused.
  if (full.size() >= kMaxScenePath) {
    showBox(this, BoxIcon::Error, QString(), QString::fromUtf8(text::kPathTooLong));
    return std::string();
  }
  return full;
}

void n51::OnLoadScene() {
  // Shared ending for the checks below: it shows the message with the file or folder concerned and
  // then calls ExitAfterError. The checks run in order, since each needs what the one before it
  // found.
  auto endWith = [this](int message, const QString& what) {
    showBox(this, BoxIcon::Exclamation, GetMessageText(0), GetMessageText(message) + what, true);
    ExitAfterError(wf_);
  };

  if (!wf_.readable("__monitor.txt")) return endWith(28, "__monitor.txt");
  LineFile monitor(wf_.path("__monitor.txt"));
  std::string line3;
  if (!monitor.line(3, kMonitorLineLimit, line3)) return endWith(29, "__monitor.txt");
  // The test for an empty line must come first, as the character is read right after it.
  if (line3.empty() || (line3[0] != '0' && line3[0] != '1')) return endWith(30, "__monitor.txt");

  const std::string rootWin = sceneRootFor(line3[0]);
  const std::string nativeRoot = kvo::nativePath(rootWin);
  // The marker file is opened only to learn whether the scene root is there; nothing is read from
  // it.
  std::FILE* marker = std::fopen(kvo::findCaseInsensitive(nativeRoot + "/sidcount.bin").c_str(), "rb");
  if (!marker) return endWith(62, QString::fromStdString(rootWin));
  std::fclose(marker);

  const std::string path = openFile(rootWin, nativeRoot, "sid", GetMessageText(58));
  if (path.empty()) return;
  // Saving comes before the display, so the field changes only once "tkr_name.out" holds the new
  // path.
  if (!writeSettings("tkr_name.out", path + "\n")) return;
  sceneName_ = fileName(splitPath(path).name);
  scene_->setText(sceneName_);
}

bool n51::writeSettings(const char* name, const std::string& data) {
  const WriteResult r = writeWhole(wf_.path(name), data);
  if (r == WriteResult::Ok) return true;
  showBox(this, BoxIcon::Exclamation, GetMessageText(0),
          GetMessageText(r == WriteResult::OpenFailed ? 55 : 56) + QString::fromUtf8(name));
  // The dialog is already closed as cancelled when false is returned, so callers must stop at
  // once.
  reject();
  return false;
}

void n51::accept() {
  for (int i = 0; i < 5; ++i) elements_[i] = elementBoxes_[i]->isChecked() ? 1 : 0;
  routeSwitch_ = route_->isChecked() ? 1 : 0;
  navigatorSwitch_ = navigator_->isChecked() ? 1 : 0;

  bool anyElement = false;
  for (int e : elements_) anyElement = anyElement || e == 1;
  // Only the exam ground needs an element. The return leaves the dialog open, with nothing written
  // yet, so that the user can choose one.
  if (type_ == 1 && !anyElement) {
    showBox(this, BoxIcon::Exclamation, GetMessageText(0), GetMessageText(57));
    return;
  }

  std::string flags;
  // This gives five characters in box order: type 1 with the second and fourth boxes checked is
  // saved as "1" and "01010" on two lines.
  for (int e : elements_) flags += e == 1 ? '1' : '0';
  if (!writeSettings("tkrmode1.out", std::to_string(type_) + "\n" + flags + "\n")) return;

  const ProgramState& st = programState();
  if (routeSwitch_ == 1) {
    if (!writeSettings("routevar.txt",
                       std::to_string(st.routeMode) + "\n" + std::to_string(st.routeFlag)))
      return;
  } else {
    // The file has to go, because OnInitDialog takes its presence as the switch being on.
    wf_.remove("routevar.txt");
  }

  if (navigatorSwitch_ == 1) {
    if (!writeSettings("usenav.txt", std::string())) return;
  } else {
    wf_.remove("usenav.txt");
  }
  // Reached only when every file needed has been written.
  QDialog::accept();
}

}  // namespace tkr
