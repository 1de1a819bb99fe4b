// The plan editor's life cycle and view: construction, the scene's
// furniture, home, the editor start, movement and the free view's pose.
#include <manipulators/KVO_pl_MAN.h>

#include <osg/Notify>
#include <osg/Switch>
#include <osg/MatrixTransform>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/KVO_vm_MAN.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanSaves.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/VornKeySwitchMatrixManipulator.h>
#include <params/Kvo2ParmClass.h>
#include <scene/AttachmentCodec.h>
#include <vorncar/TukFindNode.h>

#include "libparm/LibraryParm.h"
#include "planedit/PlanIo.h"

namespace {

// One description picture serves every button of the three bars.
constexpr const char* kButtonDescription = "_kvo_data/buttons/but1descr.bmp";

// A button's name, its place on the HUD and its picture; the name is also what makeBar selects by.
struct ButtonPlace {
  const char* name;
  float x, y;
  const char* image;
};

const ButtonPlace kLeftButtons[] = {
    {"but4l", 5, 100, "_kvo_data/buttons/butts04a.bmp"},
    {"but3l", 5, 200, "_kvo_data/buttons/butts03a.bmp"},
    {"but2l", 5, 300, "_kvo_data/buttons/butts02a.bmp"},
    {"but1l", 5, 400, "_kvo_data/buttons/butts01a.bmp"},
};
const ButtonPlace kRightButtons[] = {
    {"but4r", 891, 100, "_kvo_data/buttons/butts04b.bmp"},
    {"but3r", 891, 200, "_kvo_data/buttons/butts03b.bmp"},
    {"but2r", 891, 300, "_kvo_data/buttons/butts02b.bmp"},
    {"but1r", 891, 400, "_kvo_data/buttons/butts01b.bmp"},
};
const ButtonPlace kBottomButtons[] = {
    {"but1b", 150, 45, "_kvo_data/buttons/butts01c.bmp"}, {"but2b", 300, 45, "_kvo_data/buttons/butts02c.bmp"},
    {"but3b", 450, 45, "_kvo_data/buttons/butts03c.bmp"}, {"but4b", 600, 45, "_kvo_data/buttons/butts04c.bmp"},
    {"but5b", 750, 45, "_kvo_data/buttons/butts05c.bmp"},
};

// The table's length is deduced from the array, so a button is added by adding a row. The selected
// name must be one from the same table.
template <std::size_t N>
osg::ref_ptr<VornToolBar> makeBar(const ButtonPlace (&places)[N], const char* selected) {
  osg::ref_ptr<VornToolBar> bar = new VornToolBar;
  for (const ButtonPlace& p : places)
    bar->addButton(new VornButton(p.name, p.x, p.y, 128, 64, kvo::nativePath(p.image),
                                  kvo::nativePath(kButtonDescription)));
  bar->select(selected);
  return bar;
}

// Makes child the only enabled child of its parent switch.
void showAlone(osg::Node* child) {
  // Looks at the first parent only, and does nothing when the node is null, has no parent or hangs
  // under something other than a switch. Turning on a single child turns its siblings off.
  if (!child || child->getNumParents() == 0) return;
  if (auto* sw = dynamic_cast<osg::Switch*>(child->getParent(0))) sw->setSingleChildOn(sw->getChildIndex(child));
}

// Directories and pipes do not count as present, only regular files.
bool fileExists(const char* name) { return kvo::isRegularFile(kvo::nativePath(name)); }

// The editor's drawings are lines and labels over the ground: a pick (which
// skips nodes with no mask bit above the lowest four, as the grid has) never
// needs them, and skipping them keeps a frame's pick as cheap on a large plan
// as on a small one.
constexpr osg::Node::NodeMask kDrawnOnly = 15;
osg::ref_ptr<osg::Group> drawingGroup() {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  // A new node has all mask bits set and would be entered by picks; 15 leaves just the lowest
  // four.
  g->setNodeMask(kDrawnOnly);
  return g;
}

TopDownView::Policy planPolicy() {
  TopDownView::Policy p;
  // The editor follows whichever view runs it.
  p.retakeCamera = true;
  return p;
}

}  // namespace

// The usual editor works on the shared tables and the library's parameters; the constructor below
// takes others in their place.
KVO_pl_MAN::KVO_pl_MAN(bool viewOnlyIn, int loadSceneIn)
    : KVO_pl_MAN(planedit::PlanTables::shared(), kvo01man::libraryParm(), viewOnlyIn, loadSceneIn) {}

// Tables and parameters are held by reference and must outlive the editor. Of the scene only the
// network is read here, and only with loadScene 1: the buildings and start positions follow in
// setNode, the remaining files in the first init.
KVO_pl_MAN::KVO_pl_MAN(planedit::PlanTables& tablesIn, Kvo1ParmClass& parmIn, bool viewOnlyIn, int loadSceneIn)
    : TopDownView(planPolicy()),
      tables(tablesIn),
      parm(parmIn),
      heading(0.0),
      moveUp(false), moveDown(false), moveRight(false), moveLeft(false),
      zoomIn(false), zoomOut(false), turnLeft(false), turnRight(false),
      carMarkerSize(10.0f),
      gridStep(100.0),
      curX(0.0), curY(0.0), prevX(0.0), prevY(0.0),
      piecePending(0),
      leftBarValue(0), rightBarValue(0), bottomBarValue(0),
      pieceLeftValue(0), pieceRightValue(0), pieceBottomValue(0),
      viewOnly(viewOnlyIn),
      loadScene(loadSceneIn),
      modes(0), helpShown(false), tooltipShown(false),
      snap(Snap::None), snapPixels(5),
      autoBldDone(false), autoBldZone(false), fkeysShown(false),
      specCP(0),
      ftFilePresent(false),
      bldFileRead(false),
      monitorHeight(768),
      tablesAllocated(false),
      networkSaved(false) {
  // A marker file of the set-up program asks the author to look first.
  if (fileExists("___sg.txt")) TukSysClass::tukBox(202, 0, 1, "");
  // Set before the settings are read, because plsetFTcur leaves ftCur as it is when its file
  // cannot be read.
  tables.ftCur[0] = 1;
  planedit::plsetFTcur(tables);
  {
    // The file counts as present only if it holds at least one whole lawn record; an empty or
    // shorter one is taken as no lines.
    std::string head;
    ftFilePresent = kvo::readFileHead(kvo::nativePath("Scene000.g03"), head, kvo1make::LawnZone::kSize) &&
                    head.size() == kvo1make::LawnZone::kSize;
  }
  planedit::PlanTables& t = tables;
  // The tables may still hold what an earlier editor left, so they are emptied before anything is
  // read into them.
  t.clearNetwork();
  t.clearFamilies();
  t.fileSegments = 0;
  t.notRead = {};
  t.bld.assign(planedit::kBuildingEntries, planedit::BuildingEntry{});
  // l_bld is the last index in use, so -1 stands for no buildings; 0 would mean one.
  t.l_bld = -1;
  readParameters();
  planedit::readSceneSize(t);
  t.hdr3 = 0.0f;
  t.hdr4 = 0.12f;
  t.hdr5 = 0.15f;
  {
    // Made anew beside the old one, never opened through it: a FIFO of
    // that name would hold the editor, a link would truncate its target.
    kvo::ReadFault fault = kvo::ReadFault::None;
    // The log is shared with copies of this manipulator and closed when the last holder lets go. A
    // shared pointer calls its deleter even for a null file, hence the test inside it.
    mouseLog.reset(kvo::createFreshFile(kvo::nativePath("mousecoords.txt"), &fault), [](std::FILE* f) {
      if (f) std::fclose(f);
    });
    if (!mouseLog) std::cout << "The file 'mousecoords.txt' was not opened\n";
    if (fault == kvo::ReadFault::NotRegular)
      TukSysClass::tukBox(3, 0, 1, "mousecoords.txt (is no regular file: the editor keeps no drawing log)");
  }
  if (loadScene == 1) {
    parm.KVOflagParm();
    // Read this early because setNode draws the segments and needs them in the tables. A non-zero
    // answer marks the file as not fully read if it is there.
    noteRead(planedit::SceneFile::Network, sceneFile(".kvo1"), planedit::PLreadST(t, 1, sceneFile(".kvo1")) == 0);
  }
  t.l_uref = 0;
  t.l_uzel = 0;
  // No start positions yet; setNode reads them when the scene is loaded.
  t.l_car = -1;
  t.carPosDirty = false;
  t.networkReady = false;
  monitorHeight = Kvo2ParmClass().KVO2monY();
  PrimaryMonitor::instance().set(PrimaryMonitor::instance().getWidth(), monitorHeight);
  // Clears away an answer left by an earlier run. If there is none the call simply fails, and its
  // result is not needed.
  std::remove(kvo::nativePath("kwb10.out").c_str());
  specCP = 0;
  t.l_bbi = -1;
}

// A copy edits the same tables and points at the same scene nodes and bars; nothing is built anew.
// osg::Object and osg::Callback are named because the most derived class constructs virtual bases
// itself, and they would otherwise not be copied from o. With tablesAllocated copied, a copy of a
// started editor does not read the scene files again.
KVO_pl_MAN::KVO_pl_MAN(const KVO_pl_MAN& o, const osg::CopyOp& op)
    : osg::Object(o, op), osg::Callback(o, op), TopDownView(o, op),
      tables(o.tables),
      parm(o.parm),
      heading(o.heading),
      moveUp(o.moveUp), moveDown(o.moveDown), moveRight(o.moveRight), moveLeft(o.moveLeft),
      zoomIn(o.zoomIn), zoomOut(o.zoomOut), turnLeft(o.turnLeft), turnRight(o.turnRight),
      carMarkerSize(o.carMarkerSize),
      modelsChild(o.modelsChild), segmentGroup(o.segmentGroup), gridSwitch(o.gridSwitch),
      gridStep(o.gridStep), hudGroup(o.hudGroup), planGroup(o.planGroup), carMarkerGroup(o.carMarkerGroup),
      leftBar(o.leftBar), rightBar(o.rightBar), bottomBar(o.bottomBar), prevBox(o.prevBox), currBox(o.currBox),
      curX(o.curX), curY(o.curY), prevX(o.prevX), prevY(o.prevY),
      piecePending(o.piecePending),
      leftBarValue(o.leftBarValue), rightBarValue(o.rightBarValue), bottomBarValue(o.bottomBarValue),
      pieceLeftValue(o.pieceLeftValue), pieceRightValue(o.pieceRightValue), pieceBottomValue(o.pieceBottomValue),
      mouseLog(o.mouseLog),
      viewOnly(o.viewOnly), loadScene(o.loadScene),
      modes(o.modes),
      helpShown(o.helpShown), tooltipShown(o.tooltipShown),
      snap(o.snap), snapPixels(o.snapPixels),
      autoBldDone(o.autoBldDone), autoBldZone(o.autoBldZone),
      fkeysShown(o.fkeysShown), bldEditor(o.bldEditor),
      specCP(o.specCP), kinds(o.kinds), ftFilePresent(o.ftFilePresent), bldFileRead(o.bldFileRead),
      monitorHeight(o.monitorHeight), tablesAllocated(o.tablesAllocated), networkSaved(o.networkSaved),
      areaFile(o.areaFile), savedPrints(o.savedPrints) {}

KVO_pl_MAN::~KVO_pl_MAN() {
  // Lets go of this editor's share of the log; a copy that still holds it keeps the file open.
  mouseLog.reset();
  areaFile.close();
  // The tables stay in the World (the sign editor shares them); the next
  // editor's construction and first start reset them.
  tablesAllocated = false;
  modelsChild = nullptr;
}

void KVO_pl_MAN::readParameters() {
  planedit::plResetBuildingSettings(tables, parm);
  planedit::plInitBuildingKinds(tables, parm, loadScene);
}

// Marks a file as unread only when reading failed and something of that name exists; a missing
// file has no content to lose. A file read in part counts too: readCarPositions answers 1 when
// positions were left over, although the tables hold those it took.
void KVO_pl_MAN::noteRead(planedit::SceneFile f, const std::string& path, bool read) {
  tables.unread(f) = !read && planedit::fileThere(path);
}

// The question is asked only when there are unsaved edits, and only the answer 1 lets the run end.
bool KVO_pl_MAN::mayEndRun() const {
  return !hasUnsavedEdits() || TukSysClass::tukBox(321, 1, 3, "") == 1;
}

// KVOflagParm is called before every use of sceneName. A scene named Scene000 with ".kvo2" gives
// Scene000.kvo2.
std::string KVO_pl_MAN::sceneFile(const char* extension) const {
  parm.KVOflagParm();
  return std::string(parm.sceneName) + extension;
}

// Can be called again: each part is built only while it is missing, except the start markers,
// which are replaced every time. An early return leaves the later parts for the next call, so the
// order matters: the models group first, then the HUD, then the drawings.
void KVO_pl_MAN::setNode(osg::Node* n) {
  std::cout << "setNode" << std::endl;
  node = n;
  if (node.valid()) modelScale = node->getBound().radius();
  if (!node.valid()) return;
  if (!modelsChild.valid()) {
    modelsChild = findModelsChild(0);
    if (!modelsChild.valid()) return;
  }
  osg::Group* models = modelsChild->asGroup();
  if (!gridSwitch.valid()) {
    gridSwitch = new osg::Switch;
    gridStep = 100.0;
    gridSwitch->addChild(createGrid(100.0).get());
    models->addChild(gridSwitch.get());
  }
  if (!hud.valid()) {
    // Without a HUD nothing further is set up, and no segments or markers are drawn.
    if (!attachHud("PLMAN: Not vornHUD")) return;
    buildHud();
  }
  if (!hudGroup.valid()) {
    hudGroup = new osg::Group;
    hud->addNode(hudGroup.get());
  }
  if (!segmentGroup.valid()) {
    segmentGroup = drawingGroup();
    models->addChild(segmentGroup.get());
    // Segments are numbered from 1. They come from the network the constructor read, so an editor
    // started without a scene draws none here.
    for (int i = 1; i <= tables.l_st; ++i)
      segmentGroup->addChild(getMouseGeode(tables.x1st[i], tables.y1st[i], tables.x2st[i], tables.y2st[i]).get());
  }
  if (!planGroup.valid()) {
    planGroup = drawingGroup();
    models->addChild(planGroup.get());
    // Tied to the creation of planGroup, so that a second setNode does not split the network or
    // read the buildings again.
    if (loadScene == 1) loadNetworkDrawing();
  }
  // The old group goes as a whole; otherwise reading the positions again would put a second set of
  // markers over the first.
  if (carMarkerGroup.valid()) models->removeChild(carMarkerGroup.get());
  carMarkerGroup = drawingGroup();
  models->addChild(carMarkerGroup.get());
  if (loadScene == 1) {
    noteRead(planedit::SceneFile::Cars, sceneFile(".kvo0"),
             planedit::readCarPositions(tables, sceneFile(".kvo0")) == 0);
    for (int i = 1; i <= tables.l_car; ++i)
      planedit::addCarPosMarker(carMarkerGroup.get(), carMarkerSize, tables.carX[i], tables.carY[i],
                                static_cast<float>(tables.carHeading[i]));
    // Also clears the flag when no position was taken, which readCarPositions does not do.
    tables.carPosDirty = tables.l_car >= 1;
  }
}

void KVO_pl_MAN::buildHud() {
  createToolBars();
  prevBox = new VornEditPointBox(10, 740, 20, "prev ");
  hud->addEditPointBox("prev", prevBox.get());
  currBox = new VornEditPointBox(10, 710, 20, "curr ");
  hud->addEditPointBox("curr", currBox.get());
}

void KVO_pl_MAN::createToolBars() {
  // Drops the bars of an earlier call first, so they do not pile up on the HUD.
  removeToolBars();
  leftBar = makeBar(kLeftButtons, "but1l");
  rightBar = makeBar(kRightButtons, "but1r");
  bottomBar = makeBar(kBottomButtons, "but5b");
  hud->addToolBar(leftBar.get());
  hud->addToolBar(rightBar.get());
  hud->addToolBar(bottomBar.get());
  // These numbers are kept apart from the bars' own selection and have to be changed together with
  // it: the selected but1l and but1r go with 1, but5b with 4.
  leftBarValue = pieceLeftValue = 1;
  rightBarValue = pieceRightValue = 1;
  bottomBarValue = pieceBottomValue = 4;
}

void KVO_pl_MAN::removeToolBars() {
  if (!hud.valid()) return;
  // The loop goes over pointers to the members, so that each member itself is cleared; a copy in
  // the list would leave the old bar referenced.
  for (osg::ref_ptr<VornToolBar>* bar : {&leftBar, &rightBar, &bottomBar}) {
    if (bar->valid()) hud->removeToolBar(bar->get());
    *bar = nullptr;
  }
}

// The order follows the data: segments are committed and split before plMakeUref and the kerb
// lines go over them, and the buildings come last.
void KVO_pl_MAN::loadNetworkDrawing() {
  commitSegments();
  planedit::plSplitST(tables);
  planedit::plMakeUref(tables);
  drawKerbLines();
  bool empty = false;
  if (planedit::PLreadBld(tables, parm, planGroup.get(), sceneFile(".kvo2"), &empty) == 0)
    bldFileRead = true;
  // An empty building file counts as read, so it is not marked as unread, though bldFileRead stays
  // unset for it.
  noteRead(planedit::SceneFile::Buildings, sceneFile(".kvo2"), bldFileRead || empty);
  bldEditor.bldPickEnabled = true;
}

void KVO_pl_MAN::drawKerbLines() {
  parm.KVOflagParm();
  planedit::drawKerbLines(tables, planGroup.get(), parm.laneWidth(), parm.edgeWidth);
}

// Gives null when the adapter is not a viewer's view, so the result has to be tested before use.
osgViewer::View* KVO_pl_MAN::viewOf(osgGA::GUIActionAdapter& aa) const {
  return dynamic_cast<osgViewer::View*>(&aa);
}

// Sizes the start markers to about 4 pixels in radius at the home zoom: a half width of 500 across
// 1000 pixels is one unit a pixel, and 8 * 500 / 1000 = 4. Without a viewport the size stays as it
// was.
void KVO_pl_MAN::homeExtentsTaken() {
  if (const osg::Viewport* vp = camera->getViewport())
    if (vp->width() > 0) carMarkerSize = static_cast<float>(8.0 * homeHalfSize.x() / vp->width());
}

// The readers answer 0 when the file was read; any other answer goes to noteRead, and the
// remaining files are still read.
void KVO_pl_MAN::readSceneFiles() {
  using planedit::SceneFile;
  planedit::PlanTables& t = tables;
  noteRead(SceneFile::Signs, sceneFile(".kvo4"), planedit::PLreadZnaki(t, 1, sceneFile(".kvo4")) == 0);
  noteRead(SceneFile::Arrows, "Scene000.rac", planedit::PLreadRAC(t) == 0);
  noteRead(SceneFile::CrossingLines, "Scene000.cms", planedit::PLreadCMS(t) == 0);
  // Emptied here, so that a roadside file that is missing leaves no entries behind.
  t.l_bbi = -1;
  noteRead(SceneFile::Roadside, "Scene000.bbi", planedit::PLreadBBI(t) == 0);
  noteRead(SceneFile::Bumps, "Scene000.idn", planedit::PLreadIDN(t) == 0);
  noteRead(SceneFile::Stops, "Scene000.tas", planedit::znReadTAS(t) == 0);
  // The marks hang under the root node, not under the editor's own groups, and are put up after
  // the stops have been read.
  if (osg::ref_ptr<osg::Node> marks = planedit::znPutAllTASmarks(t))
    if (osg::Group* root = node.valid() ? node->asGroup() : nullptr) root->addChild(marks.get());
  noteRead(SceneFile::Names, sceneFile(".kvo5"), planedit::PLreadStnm(t, 1, sceneFile(".kvo5")) == 0);
  noteRead(SceneFile::Objects, sceneFile(".kvo6"), planedit::PLreadNB(t, 1, sceneFile(".kvo6")) == 0);
  noteRead(SceneFile::Lights, sceneFile(".kvo3"), planedit::PLreadSvt(t, 1, sceneFile(".kvo3")) == 0);
}

// Runs at every start of the editor, while the tables are filled at the first one alone.
void KVO_pl_MAN::init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter& aa) {
  takeCamera(aa);
  if (camera.valid()) {
    double left, right, bottom, top, zNear, zFar;
    // Takes the right and top limits as half extents, which holds for a projection centred on 0. A
    // camera that is not orthographic leaves the stored size alone.
    if (camera->getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar)) {
      orthoHalfSize = osg::Vec2f(static_cast<float>(right), static_cast<float>(top));
    }
  }
  if (hud.valid()) hud->addText("FKeys", 900, 730, "", osg::Vec4f(1, 0, 0, 1), 32);
  if (!tablesAllocated) {
    // The families come zero-filled with each editor; the network, the
    // buildings and the start positions were read before.
    tables.clearFamilies();
    // Set so that later starts keep the edits made since; clearing the families again would lose
    // them.
    tablesAllocated = true;
    if (loadScene == 1) readSceneFiles();
    // What the scene holds as it was opened: edits are measured from here.
    savedPrints.takeAll(tables);
  }
  showAlone(modelsChild.get());
  showAlone(hud.get());
  // Looks straight down at the ground point under the eye, with +y up on the screen. The target is
  // rounded to single precision.
  computePosition(eye, osg::Vec3d(static_cast<float>(eye.x()), static_cast<float>(eye.y()), 0.0),
                  osg::Vec3d(0, 1, 0));
  aa.requestContinuousUpdate(false);
  flushMouseEventStack();
  setMode(Mode::AreaRectangles, false);
  osg::ref_ptr<osg::Node> corner = kvo::readNodeFile(kvo::nativePath("_kvo_data/X-zero.ive"));
  // The corner marks come last, so a missing model costs only them: the mode and the view are
  // already set.
  if (!corner.valid()) {
    TukSysClass::tukBox0("PLMAN01 (init): Cannot attach X-zero.ive");
    return;
  }
  osg::Group* root = node.valid() ? node->asGroup() : nullptr;
  if (!root) return;
  // One loaded model hangs under two transforms and marks two opposite corners of the scene, (-x,
  // -y) and (+x, +y).
  for (int sign : {-1, 1}) {
    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(
        osg::Matrixd::translate(sign * tables.sceneSizeX, sign * tables.sceneSizeY, 1.0));
    at->setName("xzero1");
    at->addChild(corner.get());
    root->addChild(at.get());
  }
}

// Speeds are per second and scaled by the time between the last two events, so movement does not
// depend on the frame rate. With fewer than two events there is no time step and false is
// returned.
bool KVO_pl_MAN::calcMovement() {
  if (!previousEvent.valid() || !latestEvent.valid()) return false;
  double dt = latestEvent->getTime() - previousEvent->getTime();
  // Events can arrive with times out of order; a negative step would run every movement backwards,
  // so it counts as 0.
  if (dt < 0.0) {
    osg::notify(osg::INFO) << "warning dt = " << dt << std::endl;
    dt = 0.0;
  }
  // Movement scales with the zoom: 0.3 of the half width a second, so 150 units at a half width of
  // 500.
  const double step = 0.3 * orthoHalfSize.x() * dt;
  double dx = 0.0, dy = 0.0;
  // Up and down together cancel out, whereas right wins over left when both are held.
  if (moveUp && !moveDown) dy = step;
  if (moveDown && !moveUp) dy = -step;
  if (moveRight) dx = step;
  else if (moveLeft) dx = -step;
  if (moveUp || moveDown || moveRight || moveLeft) {
    eye.x() += static_cast<float>(dx);
    eye.y() += static_cast<float>(dy);
  }
  // The heading is in radians, as setViewManipulatorMatrix passes it to cos and sin.
  if (turnLeft) heading += 0.2 * dt;
  if (turnRight) heading -= 0.2 * dt;
  // The half width changes by a tenth a second and the half height by 0.75 of that, which keeps a
  // 4:3 view in shape: 400 by 300 with a of 20 becomes 380 by 285.
  const double a = 0.1 * orthoHalfSize.x() * dt;
  if (zoomIn) {
    // A long step would take the extents to 0 or below: the projection
    // needs an area, so zooming in stops at the smallest half extent.
    const float w = orthoHalfSize.x() - static_cast<float>(a);
    const float h = orthoHalfSize.y() - static_cast<float>(0.75 * a);
    if (w >= kMinHalfExtent && h >= kMinHalfExtent) {
      orthoHalfSize.x() = w;
      orthoHalfSize.y() = h;
    } else {
      // At the limit the height goes to the smallest half extent and the width follows by the
      // ratio, so the picture is not distorted. If the ratio is below 1 the width is held at the
      // smallest extent too.
      const float ratio = orthoHalfSize.y() > 0.f ? orthoHalfSize.x() / orthoHalfSize.y() : 4.f / 3.f;
      orthoHalfSize.y() = std::max(kMinHalfExtent, std::min(orthoHalfSize.y(), kMinHalfExtent));
      orthoHalfSize.x() = std::max(kMinHalfExtent, orthoHalfSize.y() * ratio);
    }
  } else if (zoomOut) {
    orthoHalfSize.x() += static_cast<float>(a);
    orthoHalfSize.y() += static_cast<float>(0.75 * a);
  }
  setOrthoScreenSize(orthoHalfSize);
  return true;
}

// Places the free view behind the plan's current centre so that it looks towards it. It does
// nothing unless the viewer is composite, its first view has the key-switch manipulator, and key
// '1' holds a KVO_vm_MAN.
void KVO_pl_MAN::setViewManipulatorMatrix(osgViewer::View& view) {
  auto* viewer = dynamic_cast<osgViewer::CompositeViewer*>(view.getViewerBase());
  if (!viewer || viewer->getNumViews() == 0) return;
  osgViewer::View* main = viewer->getView(0);
  auto* keys = dynamic_cast<VornKeySwitchMatrixManipulator*>(main->getCameraManipulator());
  if (!keys) return;
  auto* free = dynamic_cast<KVO_vm_MAN*>(keys->getMatrixManipulatorWithKey('1'));
  if (!free) return;
  double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
  main->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
  // fovy comes in degrees; a is 90 degrees less half of it, in radians: 66 degrees for a fovy of
  // 48.
  const float a = static_cast<float>(osg::PI_2 - fovy * osg::PI / 180.0 * 0.5);
  const float h = orthoHalfSize.y();
  const float twelve = 0.20943951023931953f;
  // Law of sines in a triangle whose side 2h lies opposite the 12 degree angle. A fovy of 48 gives
  // sin(24 - 12) / sin(12) = 1, so L is 2h, H about 0.81h and the distance back about 2.83h. At a
  // fovy of 24 or less L would not be positive.
  const float L = std::sin(static_cast<float>(fovy * osg::PI / 360.0) - twelve) * 2.0f * h / std::sin(twelve);
  const float H = std::cos(a) * L;
  const osg::Vec3f c(static_cast<float>(eye.x()), static_cast<float>(eye.y()), H);
  const osg::Vec3f d0(0.0f, -(std::sin(a) * L + h), 0.0f);
  const float ch = static_cast<float>(std::cos(heading)), sh = static_cast<float>(std::sin(heading));
  // Turns the offset about the vertical by the heading. At heading 0 the eye stands on the -y side
  // and looks along +y; z stays 0, so eye and target are both at height H.
  const osg::Vec3f d(d0.x() * ch - d0.y() * sh, d0.x() * sh + d0.y() * ch, 0.0f);
  free->computePositionInStopMode(c + d, c, osg::Vec3d(0, 0, 1));
}

// The drawing is only made here; the caller adds it to a group, as setNode does with segmentGroup.
osg::ref_ptr<osg::Geode> KVO_pl_MAN::getMouseGeode(double x1, double y1, double x2, double y2) {
  return planedit::getMouseGeode(x1, y1, x2, y2);
}

osg::ref_ptr<osg::Geode> KVO_pl_MAN::createGrid(double step) {
  return planedit::createGrid(step, tables.sceneSizeX, tables.sceneSizeY, node.get());
}

// The text goes into planGroup, whose mask keeps picks from entering it.
void KVO_pl_MAN::PLdrawText(float r, float g, float b, float size, float x, float y, const std::string& text) {
  planedit::PLdrawText(planGroup.get(), r, g, b, size, x, y, text);
}
