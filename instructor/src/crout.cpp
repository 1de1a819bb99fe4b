/*
 * Lets the user set four linked switches and turns them into a route pair. The switches live in
 * the shared program state: opening the dialog loads them from "tkrmod1a.out" into that state and
 * then into the check boxes, and two click handlers keep the state and the enabling in step. On OK
 * all four boxes are read again and saved, and only after a good save does the pair reach the
 * program state.
 */
#include "crout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "TextFiles.h"
#include "Texts.h"

namespace tkr {

RoutePair routePairOf(int useNavigator, int showRouteOnNavigator, int useList,
                      int highlightStreet) {
  RoutePair p;
  // showRouteOnNavigator matters only with the navigator on. For example, switches 1, 0, 1, 1
  // reach the last branch and give mode 2, flag 1; with useList 0 they give mode 5, flag 0.
  if (!useNavigator) {
    p.mode = useList ? 3 : 0;
  } else if (showRouteOnNavigator) {
    p.mode = useList ? 1 : 4;
  } else {
    p.mode = useList ? 2 : 5;
  }
  p.flag = useList ? highlightStreet : 0;
  return p;
}

namespace {

QCheckBox* makeCheck(QWidget* parent, int id, const char* text) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::number(id));
  return c;
}

// A titled frame whose check boxes stand in a column.
QGroupBox* makeCheckGroup(QWidget* parent, int id, const char* title) {
  auto* g = new QGroupBox(QString::fromUtf8(title), parent);
  g->setObjectName(QString::number(id));
  // The layout attaches itself to the group, which then owns it; addCheck needs it to be there.
  new QVBoxLayout(g);
  return g;
}

QCheckBox* addCheck(QGroupBox* group, int id, const char* text) {
  QCheckBox* c = makeCheck(group, id, text);
  group->layout()->addWidget(c);
  return c;
}

}  // namespace

crout::crout(const std::string& workDir, QWidget* parent) : QDialog(parent), wf_(workDir) {
  setObjectName("crout");
  setWindowTitle(QString::fromUtf8(text::kRouteCaption));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 14, 12, 12);
  outer->setSpacing(16);

  QGroupBox* navGroup = makeCheckGroup(this, 1016, text::kRouteNavigatorGroup);
  navigator_ = addCheck(navGroup, 1017, text::kRouteUseNavigator);
  routeOnNavigator_ = addCheck(navGroup, 1018, text::kRouteShowOnNavigator);
  outer->addWidget(navGroup);

  QGroupBox* listGroup = makeCheckGroup(this, 1022, text::kRouteListGroup);
  list_ = addCheck(listGroup, 1019, text::kRouteUseList);
  highlight_ = addCheck(listGroup, 1020, text::kRouteHighlight);
  outer->addWidget(listGroup);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QString::fromUtf8(text::kRouteOk), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8(text::kRouteCancel), this);
  cancel->setObjectName("2");
  // In a dialog a push button is auto-default, so with the focus it would take the Enter key from
  // the OK button.
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // setChecked does not emit clicked, so these handlers stay silent during loading and
  // OnInitDialog sets the enabling itself.
  connect(navigator_, &QCheckBox::clicked, this, [this] { OnNavigatorSwitch(); });
  connect(list_, &QCheckBox::clicked, this, [this] { OnListSwitch(); });

  OnInitDialog();
}

void crout::OnInitDialog() {
  ProgramState& st = programState();
  LineFile f(wf_.path("tkrmod1a.out"));
  int* switches[4] = {&st.useNavigator, &st.showRouteOnNavigator, &st.useList,
                      &st.highlightStreet};
  std::string line;
  // The loop ends at the first line that cannot be read, and the switches after it keep the values
  // the program state already had.
  for (int i = 0; i < 4 && f.next(75, line); ++i)
    *switches[i] = !line.empty() && line[0] == '1' ? 1 : 0;

  navigator_->setChecked(st.useNavigator == 1);
  routeOnNavigator_->setChecked(st.showRouteOnNavigator == 1);
  list_->setChecked(st.useList == 1);
  highlight_->setChecked(st.highlightStreet == 1);
  routeOnNavigator_->setEnabled(st.useNavigator == 1);
  highlight_->setEnabled(st.useList == 1);
}

void crout::OnNavigatorSwitch() {
  programState().useNavigator = navigator_->isChecked() ? 1 : 0;
  routeOnNavigator_->setEnabled(navigator_->isChecked());
}

void crout::OnListSwitch() {
  programState().useList = list_->isChecked() ? 1 : 0;
  highlight_->setEnabled(list_->isChecked());
}

void crout::accept() {
  ProgramState& st = programState();
  st.useNavigator = navigator_->isChecked() ? 1 : 0;
  // A disabled box still reports its check mark, so this may be 1 with the navigator off;
  // routePairOf ignores it then.
  st.showRouteOnNavigator = routeOnNavigator_->isChecked() ? 1 : 0;
  st.useList = list_->isChecked() ? 1 : 0;
  st.highlightStreet = highlight_->isChecked() ? 1 : 0;

  const std::string data = std::to_string(st.useNavigator) + "\n" +
                           std::to_string(st.showRouteOnNavigator) + "\n" +
                           std::to_string(st.useList) + "\n" +
                           std::to_string(st.highlightStreet) + "\n";
  const WriteResult r = writeWhole(wf_.path("tkrmod1a.out"), data);
  if (r != WriteResult::Ok) {
    showBox(this, BoxIcon::Exclamation, panelTexts().caption(),
            QString::fromUtf8(r == WriteResult::OpenFailed ? text::kRouteOpenFailed
                                                           : text::kRouteWriteFailed));
    // A failed save closes the dialog as cancelled, with routeMode and routeFlag unchanged.
    reject();
    return;
  }
  const RoutePair p = routePairOf(st.useNavigator, st.showRouteOnNavigator, st.useList,
                                  st.highlightStreet);
  st.routeMode = p.mode;
  st.routeFlag = p.flag;
  QDialog::accept();
}

}  // namespace tkr
