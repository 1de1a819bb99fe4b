/*
 * Adds extra views to the viewer from a small text file. The file is taken whole or not at all:
 * each filled line must pass a strict check before a view is made. Each accepted entry then gets
 * its own root, follow manipulator and head-up display, while the world beneath is shared, and its
 * manipulator and root are kept in the world state as well.
 */
#include "edition/AdditionalViews.h"

#include <osgViewer/ViewerEventHandlers>


#include <hud/VornHUD.h>
#include <manipulators/KVO_fl_MAN.h>

#include <kvo/lines.h>
#include <kvo01sys/TukSysClass.h>
#include "startup/TextLines.h"

namespace {

bool blank(const std::string& line) {
  return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// "<screen> <type>" and nothing else but white space.
bool parseLine(const std::string& line, AdditionalView& v) {
  std::size_t used = 0;
  if (kvo::parseInt(line, 0, kMaxAdditionalScreen, v.screen, &used) != kvo::NumberParse::Ok) return false;
  // For "2 1" the first number uses one character and leaves " 1" for the second; "2 1 x" fails on
  // what remains after it.
  const std::string rest = line.substr(used);
  if (kvo::parseInt(rest, 0, 1, v.viewType, &used) != kvo::NumberParse::Ok) return false;
  return blank(rest.substr(used));
}

}  // namespace

std::vector<AdditionalView> readAdditionalViews(const std::string& path) {
  // One more line than the views allowed, so that a file with too many is
  // seen as such.
  const auto lines = readTextLines(path, 80, 64);
  if (!lines) return {};
  std::vector<AdditionalView> views;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    if (blank(line)) continue;
    AdditionalView v;
    // A fifth filled line refuses the file before it is parsed, and the views already read go with
    // it. Blank lines count in the reported number, so it matches the line in an editor.
    if (views.size() == static_cast<std::size_t>(kMaxAdditionalViews) || !parseLine(line, v)) {
      TukSysClass::tukBox(7, 0, 1, (path + ", line " + std::to_string(i + 1)).c_str());
      return {};
    }
    views.push_back(v);
  }
  return views;
}

void readAddConfig(osgViewer::CompositeViewer& viewer, const StartState& s, osg::Group* modelNode,
                   WorldState& w) {
  // The folder and the name are joined as they stand, so config_dir must end in a separator.
  for (const AdditionalView& v : readAdditionalViews(s.config_dir + "s_config.txt")) {
    FollowView f;
    f.manipulator = new KVO_fl_MAN;
    f.manipulator->setViewType(v.viewType == 0 ? KVO_fl_MAN::BEHIND : KVO_fl_MAN::ABOVE);
    osg::ref_ptr<VornHUD> hud = new VornHUD;
    f.manipulator->setHUD(hud.get());
    f.root = new osg::Group;
    // One world node becomes a child of each root, so a change to it shows in all these views.
    if (modelNode) f.root->addChild(modelNode);
    f.root->addChild(hud.get());
    osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
    view->setSceneData(f.root.get());
    view->setCameraManipulator(f.manipulator.get());
    view->addEventHandler(new osgViewer::WindowSizeHandler);
    view->setUpViewOnSingleScreen(static_cast<unsigned>(v.screen));
    viewer.addView(view.get());
    w.followViews.push_back(f);
  }
}
