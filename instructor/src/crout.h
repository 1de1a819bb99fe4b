#pragma once
// Route display dialog: how the simulator shows a route (navigator, list of
// streets on the windscreen) and the route pair that follows from it.
#include <QDialog>

#include <string>

#include <instructor/Program.h>

class QCheckBox;

namespace tkr {

struct RoutePair {
  int mode = 0;
  int flag = 0;
};
// The route pair of the four switches.
RoutePair routePairOf(int useNavigator, int showRouteOnNavigator, int useList,
                      int highlightStreet);

class crout : public QDialog {
 public:
  explicit crout(const std::string& workDir, QWidget* parent = nullptr);

  void OnNavigatorSwitch();
  void OnListSwitch();
  void accept() override;

 private:
  void OnInitDialog();

  WorkFolder wf_;
  QCheckBox* navigator_ = nullptr;
  QCheckBox* routeOnNavigator_ = nullptr;
  QCheckBox* list_ = nullptr;
  QCheckBox* highlight_ = nullptr;
};

}  // namespace tkr
