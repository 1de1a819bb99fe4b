// The start-up steps of the program that need no window.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <osg/Geode>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <vorncar/GlobalCarSimState.h>
#include "hostile_files.h"
#include "program_util.h"
#include "scripted_rename.h"
#include "sim_test_util.h"
#include "startup/SimGlobals.h"
#include "startup/StartFiles.h"
#include "startup/StartSteps.h"
#include "startup/ViewSteps.h"
#include "views/SimHandlers.h"

namespace {

TEST(CommandLine, SwitchesByArgumentCount) {
  struct Case {
    std::vector<std::string> args;
    bool argsMode;
    int sw1, sw2, sw3;
  } cases[] = {
      {{}, false, 0, 0, 0},
      {{"any text"}, true, 1, 1, 1},
      {{"4", "5"}, false, 0, 0, 0},  // two arguments count as none
      {{"3", "0", "7"}, true, 3, 0, 7},
      {{"x", "-2", "9y"}, true, 0, -2, 9},
      {{"1", "2", "3", "4"}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"_kvo01con"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    StartState s;
    readCommandLine(s, static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(s.args_mode, c.argsMode);
    EXPECT_EQ(s.start_sw1, c.sw1);
    EXPECT_EQ(s.start_sw2, c.sw2);
    EXPECT_EQ(s.start_sw3, c.sw3);
  }
}

class DialogPrograms : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    install();
    master.is_master = true;
  }
  void install() {
    clear();
    for (const char* name : {"kwb01.exe", "kwb02.exe", "kwb03"}) putScript(name, "exit 0\n");
  }
  StartState master;
};

// The check passes when the process goes on past it.
void passes(const StartState& s) {
  checkDialogPrograms(s);
  std::fflush(nullptr);
  std::_Exit(0);
}

TEST_F(DialogPrograms, ARegularExecutableUnderEitherName) {
  // Each program counts as "kwbNN.exe" or as "kwbNN" when the others are
  // there under their full names.
  for (const std::string program : {"kwb01", "kwb02", "kwb03"})
    for (const std::string& name : {program + ".exe", program}) {
      SCOPED_TRACE(name);
      clear();
      for (const char* other : {"kwb01", "kwb02", "kwb03"})
        if (other != program) putScript(other + std::string(".exe"), "exit 0\n");
      putScript(name, "exit 0\n");
      EXPECT_EQ(findExecutable(".", program + ".exe"), kvo::nativePath("./" + name));
      EXPECT_EXIT(passes(master), ::testing::ExitedWithCode(0), "");
    }
  // A slave needs none of them.
  clear();
  StartState slave;
  EXPECT_EXIT(passes(slave), ::testing::ExitedWithCode(0), "");
}

TEST_F(DialogPrograms, AnythingElseIsMissing) {
  enum Form { Missing, Folder, NotExecutable };
  for (Form form : {Missing, Folder, NotExecutable}) {
    SCOPED_TRACE(form);
    install();
    std::remove((root() + "/kwb02.exe").c_str());
    if (form == Folder) kvo::makeDirs(root() + "/kwb02.exe");
    if (form == NotExecutable) put("kwb02.exe", "#!/bin/sh\nexit 0\n");
    EXPECT_EXIT(checkDialogPrograms(master), ::testing::ExitedWithCode(1), "message 1: .*kwb02.exe");
  }
}

// The parameter step of a master with the choice program offered.
class ParameterStep : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    s.is_master = true;
    s.view_mode = 0;  // the choice program is offered only in this layout
    kvo1Parm.menuFlag = 1;
    kvo1Parm.quitFlag = 0;
    kvo1Parm.runMode = 0;
    // An answer an earlier run left behind.
    put("_vibor.out", "1\n");
  }
  void TearDown() override {
    kvo1Parm.menuFlag = 0;
    ::unsetenv("KVO_VIBOR_ANSWER");
    WorkFolder::TearDown();
  }
  void standIn(const std::string& name) {
    ASSERT_EQ(::symlink((simtest::binDir() + "/kvo_standin").c_str(), (root() + "/" + name).c_str()),
              0);
  }
  StartState s;
};

// Whatever the choice program does short of answering, an old answer never
// lets the run go on.
TEST_F(ParameterStep, ChoiceProgramThatDoesNotAnswerRefusesTheRun) {
  struct Case {
    const char* name;
    const char* script;  // nullptr: no program
    bool executable;
    int code;
  } cases[] = {
      {"missing", nullptr, false, 1},
      {"not executable", "echo 1 > _vibor.out\n", false, 1},
      {"fails", "echo 1 > _vibor.out\nexit 3\n", true, 1},
      {"crashes", "echo 1 > _vibor.out\nkill -SEGV $$\n", true, 1},
      {"ends without an answer", "exit 0\n", true, 2},  // a malformed answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((root() + "/vibor.exe").c_str());
    put("_vibor.out", "1\n");
    if (c.script && c.executable) putScript("vibor.exe", c.script);
    if (c.script && !c.executable) put("vibor.exe", std::string("#!/bin/sh\n") + c.script);
    s.view_mode = 0;
    EXPECT_EXIT(parameterStep(s), ::testing::ExitedWithCode(c.code), "");
    if (!c.executable) {
      EXPECT_FALSE(has("_vibor.out")) << "the old answer was left";
    }
  }
}

TEST_F(ParameterStep, ChoiceProgramAnswers) {
  standIn("vibor.exe");
  ::setenv("KVO_VIBOR_ANSWER", "0", 1);
  EXPECT_EXIT(parameterStep(s), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(get("_vibor.out"), "0\n");
  ::setenv("KVO_VIBOR_ANSWER", "2", 1);
  parameterStep(s);
  EXPECT_EQ(kvo1Parm.runMode, 1);  // without arguments a master drives
}

// In argument mode the parameter dialog runs; anything but a clean end is
// a refusal.
TEST_F(ParameterStep, ParameterDialogInArgumentMode) {
  standIn("vibor.exe");
  s.args_mode = true;
  struct Case {
    const char* name;
    const char* script;  // nullptr: the stand-in
    int view_mode;
    int code;            // 0: goes on
  } cases[] = {
      {"stand-in after the choice", nullptr, 0, 0},
      {"stand-in alone", nullptr, 1, 0},
      {"fails after the choice", "exit 1\n", 0, 1},
      {"fails", "exit 4\n", 1, 1},
      {"crashes", "kill -ABRT $$\n", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((root() + "/kwb01.exe").c_str());
    if (c.script)
      putScript("kwb01.exe", c.script);
    else
      standIn("kwb01.exe");
    s.view_mode = c.view_mode;
    if (c.code == 0)
      parameterStep(s);
    else
      EXPECT_EXIT(parameterStep(s), ::testing::ExitedWithCode(c.code), "kwb01.exe ended with status");
  }
  std::remove((root() + "/kwb01.exe").c_str());
  EXPECT_EXIT(parameterStep(s), ::testing::ExitedWithCode(1), "cannot run kwb01.exe");
}

// The steps that build the viewer, on views that have no window.
class SceneSteps : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    master.is_master = true;
    master.info_screen = -1;
    argv_[0] = name_;
  }
  void TearDown() override {
    ::unsetenv("KVO_ANSWERS");
    TukSysClass::reloadAnswers();
    WorkFolder::TearDown();
  }
  void build(SceneState& scene, const StartState& s) { buildViewer(scene, s, 1, argv_); }
  StartState master;

 private:
  char name_[10] = "_kvo01con";
  char* argv_[2] = {nullptr, nullptr};
};

TEST_F(SceneSteps, ViewerRootsAndGuardsByRole) {
  SceneState scene;
  build(scene, master);
  ASSERT_TRUE(scene.viewer.valid() && scene.mainView.valid() && scene.sceneOptimizer);
  ASSERT_EQ(scene.sceneRoot->getNumChildren(), 2u);
  EXPECT_EQ(scene.sceneRoot->getChild(0), scene.modelNode.get());
  EXPECT_EQ(scene.modelNode->getName(), "ModelNode");
  EXPECT_EQ(scene.sceneRoot->getChild(1), scene.mainHud.get());
  const auto& handlers = scene.mainView->getEventHandlers();
  ASSERT_EQ(handlers.size(), 2u);
  EXPECT_NE(dynamic_cast<ExitHandler*>(handlers.front().get()), nullptr);
  EXPECT_NE(dynamic_cast<SystemKeysHandler*>(handlers.back().get()), nullptr);

  // A second pass (the new scene refused) leaves nothing of the first.
  osg::observer_ptr<CompositeClusterViewer> oldViewer = scene.viewer.get();
  osg::observer_ptr<osgViewer::View> oldView = scene.mainView.get();
  StartState slave;
  build(scene, slave);
  EXPECT_FALSE(oldViewer.valid());
  EXPECT_FALSE(oldView.valid());
  EXPECT_TRUE(scene.mainView->getEventHandlers().empty());
}

TEST_F(SceneSteps, MainViewJoinsTheViewerWithBackdropAndColour) {
  struct Case {
    bool examGround;
    osg::Vec4 colour;
  } cases[] = {{true, osg::Vec4(0, 0, 0, 1)},
               {false, osg::Vec4(96.0f / 255, 91.0f / 255, 62.0f / 255, 1)}};
  for (const Case& c : cases) {
    std::remove((root() + "/_perak0.txt").c_str());
    if (c.examGround) put("_perak0.txt", "");
    SceneState scene;
    build(scene, master);
    scene.mainView->getCamera()->setViewport(0, 0, 800, 600);
    finishMainView(scene, master);
    EXPECT_EQ(scene.mainView->getCamera()->getClearColor(), c.colour);
    EXPECT_EQ(scene.mainView->getSceneData(), scene.sceneRoot.get());
    EXPECT_EQ(scene.viewer->clusterView(), scene.mainView.get());
    ASSERT_TRUE(scene.hudBackdrop.valid());
    EXPECT_TRUE(scene.mainHud->containsNode(scene.hudBackdrop.get()));
    const auto* quad = dynamic_cast<osg::Geode*>(scene.hudBackdrop.get());
    ASSERT_NE(quad, nullptr);
    // The viewport's width, and its height with room to spare.
    const osg::BoundingBox box = quad->getBoundingBox();
    EXPECT_FLOAT_EQ(box.xMax() - box.xMin(), 800.0f);
    EXPECT_FLOAT_EQ(box.yMax() - box.yMin(), 800.0f);
  }
}

TEST_F(SceneSteps, FixedClippingPlanesKeepTheShape) {
  SceneState scene;
  build(scene, master);
  osg::Camera* camera = scene.mainView->getCamera();
  camera->setProjectionMatrixAsFrustum(-1.0, 1.0, -0.75, 0.75, 2.0, 100.0);
  fixCameraSettings(scene);
  double l, r, b, t, n, f;
  ASSERT_TRUE(camera->getProjectionMatrixAsFrustum(l, r, b, t, n, f));
  EXPECT_NEAR(n, 0.1, 1e-9);
  EXPECT_NEAR(f, 2000.0, 1e-6);
  EXPECT_NEAR(r, 0.05, 1e-9);
  EXPECT_NEAR(b, -0.0375, 1e-9);
  EXPECT_EQ(camera->getComputeNearFarMode(), osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  EXPECT_EQ(scene.viewer->getKeyEventSetsDone(), 0);
}

TEST_F(SceneSteps, NewSceneQuestion) {
  put("answers.txt", "75 0\n75 1\n");
  ::setenv("KVO_ANSWERS", (root() + "/answers.txt").c_str(), 1);
  TukSysClass::reloadAnswers();
  kvo1Parm.runMode = 5;
  master.view_mode = 3;  // no layout outside the drive: no window here
  SceneState scene;
  build(scene, master);
  EXPECT_FALSE(layoutByRunMode(scene, master));  // refused: back to the parameter step
  EXPECT_FALSE(scene.viewer.valid() || scene.mainView.valid() || scene.sceneRoot.valid());
  EXPECT_FALSE(has("_figdrxy.txt"));
  build(scene, master);
  EXPECT_TRUE(layoutByRunMode(scene, master));
  EXPECT_EQ(get("_figdrxy.txt"), "0\n");
  kvo1Parm.runMode = 0;
}

// Shut-down takes the scene, the views with their cameras and the viewer
// while the program still runs, and leaves no window owner behind.
TEST_F(SceneSteps, ReleaseLeavesNothingForTheProcessEnd) {
  SceneState scene;
  build(scene, master);
  scene.mainView->getCamera()->setViewport(0, 0, 640, 480);
  finishMainView(scene, master);
  osg::observer_ptr<CompositeClusterViewer> viewer = scene.viewer.get();
  osg::observer_ptr<osgViewer::View> view = scene.mainView.get();
  osg::observer_ptr<osg::Camera> camera = scene.mainView->getCamera();
  osg::observer_ptr<osg::Group> root = scene.sceneRoot.get();
  osg::observer_ptr<osg::Node> backdrop = scene.hudBackdrop.get();
  int marker = 0;
  TukSysClass::setMainWindowHWND(&marker);
  scene.release();
  EXPECT_FALSE(viewer.valid());
  EXPECT_FALSE(view.valid());
  EXPECT_FALSE(camera.valid());
  EXPECT_FALSE(root.valid());
  EXPECT_FALSE(backdrop.valid());
  EXPECT_EQ(TukSysClass::mainWindow(), nullptr);
  scene.release();  // twice is harmless
}

// A new scene removes the city's 32 work files, or an edition's 13 scene
// files; the city's editing runs take the projection file, the editions'
// keep the projection their windows give.
TEST_F(SceneSteps, NewSceneFilesAndProjectionFileByEdition) {
  static const char* const kEditionFiles[] = {
      "Scene000.kvo0", "Scene000.kvo1", "Scene000.kvo2", "Scene000.kvo3", "Scene000.kvo4",
      "Scene000.kvo5", "Scene000.kvo6", "Scene000.x02",  "Scene000.x03",  "Scene000.x04",
      "Scene000.fnr",  "aux_file.x01",  "aux_file.x02"};
  // Work files only the city's new scene removes.
  static const char* const kCityOnly[] = {"Scene000.x05", "Scene000.cms", "Scene000.sgp", "Scene000.ld1",
                                          "Scene000.ive", "Scene000.tas", "Scene000.ist", "tkr_name.out"};
  struct Case {
    const char* name;
    const Edition* edition;
    int runMode;
    bool projectionFile, editionFilesGo, cityFilesGo;
  } cases[] = {
      {"city, new scene", &cityEdition(), 5, true, true, true},
      {"city, edit", &cityEdition(), 3, true, false, false},
      {"island, new scene", &islandEdition(), 5, false, true, false},
      {"island, edit", &islandEdition(), 3, false, false, false},
      {"exam ground, new scene", &examGroundEdition(), 5, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    put("answers.txt", "75 1\n");
    TukSysClass::reloadAnswers();
    for (const char* f : kEditionFiles) put(f, "x");
    for (const char* f : kCityOnly) put(f, "x");
    put("sce_name.txt", "town\n");  // no work file of either
    put("_camconfig.txt", "perspective 20 1.5 1 500\n");
    StartState s = master;
    s.edition = c.edition;
    s.view_mode = 3;  // no window here
    kvo1Parm.runMode = c.runMode;
    SceneState scene;
    build(scene, s);
    ASSERT_TRUE(layoutByRunMode(scene, s));  // the question is answered yes
    for (const char* f : kEditionFiles) EXPECT_EQ(has(f), !c.editionFilesGo) << f;
    for (const char* f : kCityOnly) EXPECT_EQ(has(f), !c.cityFilesGo) << f;
    EXPECT_TRUE(has("sce_name.txt"));
    EXPECT_EQ(has("_figdrxy.txt"), c.runMode == 5);
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    scene.mainView->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    EXPECT_EQ(std::fabs(fovy - 20.0) < 1e-6, c.projectionFile) << fovy;
  }
  kvo1Parm.runMode = 0;
}

// The run's result is the distance the user car drove, taken by the
// process that leads the run (a single master here).
class RunResult : public simtest::WorkFolder {};

TEST_F(RunResult, TheDistanceDriven) {
  put("__monitor.txt", "1\n0\n0\n");  // the run state reads the settings
  GlobalCarSimState::instance()->setSumDistance(123.5);
  VornCluster cluster;
  ASSERT_TRUE(cluster.isSingleMaster());
  StartState s;
  takeRunResult(s, cluster);
  EXPECT_EQ(s.run_result, 123.5);
  GlobalCarSimState::instance()->setSumDistance(0.0);
}

// One process of a role per working folder: the lock is refused while
// another holds it, and goes with its holder however that ends.
class FolderLock : public simtest::WorkFolder {};

TEST_F(FolderLock, OneHolderPerRoleAndReleasedWithItsProcess) {
  EXPECT_EQ(runLockFile(""), "_kvo_run.lck");
  EXPECT_EQ(runLockFile("../slave_r/"), "_kvo_run_r.lck");
  EXPECT_EQ(runLockFile("../slave_l/"), "_kvo_run_l.lck");
  EXPECT_EQ(runLockFile("../slave_f/"), "_kvo_run_f.lck");
  const std::string path = root() + "/_kvo_run.lck";
  {
    WorkingFolderLock first, second, slave;
    EXPECT_EQ(first.take(path), WorkingFolderLock::TAKEN);
    EXPECT_EQ(second.take(path), WorkingFolderLock::HELD_ELSEWHERE);
    EXPECT_FALSE(second.held());
    // The one-folder layout's slaves share the master's folder.
    EXPECT_EQ(slave.take(root() + "/_kvo_run_r.lck"), WorkingFolderLock::TAKEN);
    first.release();
    EXPECT_EQ(second.take(path), WorkingFolderLock::TAKEN);
  }
  // A holder that is killed leaves the lock free.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WorkingFolderLock held;
    const char ok = held.take(path) == WorkingFolderLock::TAKEN ? '1' : '0';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(3);
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  WorkingFolderLock mine;
  EXPECT_EQ(mine.take(path), WorkingFolderLock::HELD_ELSEWHERE);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.take(path), WorkingFolderLock::TAKEN);
  ::close(ready[0]);
  ::close(ready[1]);

  // No lock file can be made where a folder of its name stands.
  put("_kvo_run_f.lck/x", "");
  WorkingFolderLock none;
  EXPECT_EQ(none.take(root() + "/_kvo_run_f.lck"), WorkingFolderLock::NO_FILE);
}

// A run killed while it wrote leaves partial copies; the folder's owner
// removes them when it starts, and only them: the exact names its writers
// make, not names that merely look alike.
TEST_F(FolderLock, PartialFilesOfAKilledRunGoAtTheNextStart) {
  const char* partial[] = {"Scene000.kvo4.tmp.kvoa1B2c3", "kvo01parm.bin.tmp.kvoXXXXXX", "aux_file.x02.part",
                           "AUX_FILE.X01.PART", "Scene000.part.ive"};
  const char* kept[] = {"Scene000.kvo4", "notes.tmp", "notes.tmpbackup", "report.tmp2024Q4",
                        "Scene000.kvo4.tmpa1B2c3", "a.tmp.kvoab", "c.tmp.kvoabcdefg", "x.part",
                        ".tmp.kvoabcdef", "sub/d.tmp.kvoabcdef"};
  for (const char* n : partial) put(n, "half");
  for (const char* n : kept) put(n, "whole");
  WorkingFolderLock lock;
  // Without the folder's lock nothing is touched.
  removePartialFiles(lock, "_kvo01con");
  for (const char* n : partial) EXPECT_TRUE(has(n)) << n;
  ASSERT_EQ(lock.take(root() + "/_kvo_run.lck"), WorkingFolderLock::TAKEN);
  // A slave of the one-folder layout shares its master's folder: not its to clean.
  removePartialFiles(lock, "../slave_r/_kvo01con_r");
  for (const char* n : partial) EXPECT_TRUE(has(n)) << n;
  removePartialFiles(lock, "_kvo01con");
  for (const char* n : partial) EXPECT_FALSE(has(n)) << n;
  for (const char* n : kept) EXPECT_TRUE(has(n)) << n;
}

// A run killed while it replaced the network with its sign and name files
// leaves them half replaced; the next start finishes the set from the
// files it kept, before its cleanup could take them. Killed before the
// set's journal, only temporary files are left: the old set stands.
TEST_F(FolderLock, AStartAfterAKillFinishesAHalfReplacedSet) {
  const std::vector<std::string> set = {"Scene000.kvo1", "Scene000.kvo4", "Scene000.kvo5", "Scene000.kvo3"};
  WorkingFolderLock lock;
  ASSERT_EQ(lock.take(root() + "/_kvo_run.lck"), WorkingFolderLock::TAKEN);
  const auto state = [&] {
    int olds = 0, news = 0;
    for (const std::string& n : set) {
      olds += get(n) == "old " + n;
      news += get(n) == "new " + n;
    }
    return olds == 4 ? "old" : news == 4 ? "new" : "mixed";
  };
  // 0 renames: killed before the journal; 4: the old files are aside;
  // 5: the new network in place beside the old names; 8: all in place.
  for (int killAfter : {0, 1, 4, 5, 7, 8}) {
    SCOPED_TRACE("killed after rename " + std::to_string(killAfter));
    std::vector<kvo::FileContent> fresh;
    for (const std::string& n : set) {
      put(n, "old " + n);
      fresh.push_back({root() + "/" + n, "new " + n});
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (killAfter == 0) {
        // Its new files on disk, no journal yet.
        std::vector<std::unique_ptr<kvo::AtomicFile>> made;
        for (const kvo::FileContent& f : fresh) {
          made.push_back(std::make_unique<kvo::AtomicFile>(f.path));
          if (!made.back()->write(f.bytes) || !made.back()->prepare()) ::_exit(1);
        }
        ::kill(::getpid(), SIGKILL);
      }
      kvotest::RenameScript script{{}, killAfter};
      kvo::replaceFileSet(fresh, kvotest::scriptedRename(script));
      ::_exit(0);
    }
    ASSERT_EQ(kvotest::waitForExit(child), 128 + SIGKILL);
    if (killAfter == 5) {
      ASSERT_STREQ(state(), "mixed");
    }

    removePartialFiles(lock, "_kvo01con");
    EXPECT_STREQ(state(), killAfter == 0 ? "old" : "new");
    for (const char* what : {"*.tmp.kvo*", "*.kvoset"})
      for (const std::string& n : kvo::listDirectory(root(), what)) ADD_FAILURE() << "left behind: " << n;
  }
}

// A set whose files were changed by hand since is left with them all, and
// said (message 303 naming its journal); the other partial files go.
TEST_F(FolderLock, ASetTheStartCannotSettleIsSaidAndKept) {
  WorkingFolderLock lock;
  ASSERT_EQ(lock.take(root() + "/_kvo_run.lck"), WorkingFolderLock::TAKEN);
  put("Scene000.kvo1.kvoset",
      "kvo file set 1\n"
      "1\tScene000.kvo1\tScene000.kvo1.tmp.kvoAAAAAA\tScene000.kvo1.tmp.kvoBBBBBB\n"
      "1\tScene000.kvo4\tScene000.kvo4.tmp.kvoCCCCCC\tScene000.kvo4.tmp.kvoDDDDDD\n"
      "end\n");
  // The new network in place, its old one aside, but the old sign file
  // back in place by hand with the new one beside it: no state a replace
  // leaves.
  put("Scene000.kvo1", "new");
  put("Scene000.kvo1.tmp.kvoBBBBBB", "old");
  put("Scene000.kvo4", "old");
  put("Scene000.kvo4.tmp.kvoCCCCCC", "new");
  put("Scene000.kvo6.tmp.kvoEEEEEE", "half");
  testing::internal::CaptureStderr();
  removePartialFiles(lock, "_kvo01con");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(kvotest::saysMessage(err, 303, "Scene000.kvo1.kvoset")) << err;
  EXPECT_TRUE(kvotest::saysMessage(err, 303, "Scene000.kvo1.tmp.kvoBBBBBB, Scene000.kvo4.tmp.kvoCCCCCC")) << err;
  for (const char* n : {"Scene000.kvo1.kvoset", "Scene000.kvo1", "Scene000.kvo1.tmp.kvoBBBBBB", "Scene000.kvo4",
                        "Scene000.kvo4.tmp.kvoCCCCCC"})
    EXPECT_TRUE(has(n)) << n;
  EXPECT_FALSE(has("Scene000.kvo6.tmp.kvoEEEEEE"));
}

// Another account that can write into a shared working folder plants a
// journal and the files it names: the author's next start replaces and
// removes nothing for it, says it, and leaves that account's files alone.
TEST_F(FolderLock, AJournalAnotherAccountPlantsIsSaidAndNotCarriedOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another account";
  WorkingFolderLock lock;
  ASSERT_EQ(lock.take(root() + "/_kvo_run.lck"), WorkingFolderLock::TAKEN);
  const char* mine[] = {"vibor.exe", "Scene000.kvo6", "db1.out", "Scene000.kvo1"};
  for (const char* n : mine) put(n, std::string("author's ") + n);
  const std::vector<std::string> planted = {"Scene000.kvo1.kvoset", "vibor.exe.tmp.kvoAAAAAA",
                                            "Scene000.kvo6.tmp.kvoAAAAAA", "db1.out.tmp.kvoAAAAAA"};
  for (const std::string name : {"Scene000.kvo1.kvoset", "vibor.exe.kvoset"}) {
    SCOPED_TRACE(name);
    put(name,
        "kvo file set 1\n"
        "1\tvibor.exe\tvibor.exe.tmp.kvoAAAAAA\tvibor.exe.tmp.kvoBBBBBB\n"
        "1\tScene000.kvo6\tScene000.kvo6.tmp.kvoAAAAAA\tScene000.kvo6.tmp.kvoBBBBBB\n"
        "1\tdb1.out\tdb1.out.tmp.kvoAAAAAA\tdb1.out.tmp.kvoBBBBBB\n"
        "end\n");
    for (std::size_t k = 1; k < planted.size(); ++k) put(planted[k], "planted");
    for (const std::string& n : planted)
      if (has(n)) {
        ASSERT_EQ(::chown((root() + "/" + n).c_str(), 12345, 12345), 0) << n;
      }
    put("kvo01parm.bin.tmp.kvoXXXXXX", "half");  // this user's own
    testing::internal::CaptureStderr();
    removePartialFiles(lock, "_kvo01con");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(err, 303, name + " (")) << err;
    for (const char* n : mine) EXPECT_EQ(get(n), std::string("author's ") + n);
    for (std::size_t k = 1; k < planted.size(); ++k) EXPECT_EQ(get(planted[k]), "planted") << planted[k];
    EXPECT_TRUE(has(name));
    EXPECT_FALSE(has("kvo01parm.bin.tmp.kvoXXXXXX"));
    std::remove((root() + "/" + name).c_str());
  }
}

// A journal that lost its last line after a save stopped in its renames:
// the start cannot read it, and keeps every temporary file of the set,
// the only copies of part of it, naming them.
TEST_F(FolderLock, AnUnreadableJournalKeepsAndNamesEveryTemporaryFileOfTheSet) {
  WorkingFolderLock lock;
  ASSERT_EQ(lock.take(root() + "/_kvo_run.lck"), WorkingFolderLock::TAKEN);
  std::vector<kvo::FileContent> fresh;
  for (const char* n : {"Scene000.kvo1", "Scene000.kvo4"}) {
    put(n, std::string("old ") + n);
    fresh.push_back({root() + "/" + n, std::string("new ") + n});
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kvotest::RenameScript script{{}, 3};  // both old files aside, the new network in place
    kvo::replaceFileSet(fresh, kvotest::scriptedRename(script));
    ::_exit(0);
  }
  ASSERT_EQ(kvotest::waitForExit(child), 128 + SIGKILL);
  const std::string journal = get("Scene000.kvo1.kvoset");
  put("Scene000.kvo1.kvoset", journal.substr(0, journal.rfind("end")));
  const std::vector<std::string> temporary = kvo::listDirectory(root(), "*.tmp.kvo*");
  ASSERT_EQ(temporary.size(), 3u);
  put("kvo01parm.bin.tmp.kvoXXXXXX", "half");

  testing::internal::CaptureStderr();
  removePartialFiles(lock, "_kvo01con");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(kvotest::saysMessage(err, 303, "Scene000.kvo1.kvoset (")) << err;
  for (const std::string& n : temporary) {
    EXPECT_TRUE(has(n)) << n;
    EXPECT_TRUE(kvotest::saysMessage(err, 303, n)) << n << "\n" << err;
  }
  EXPECT_EQ(err.find("список файлов"), std::string::npos) << "an unreadable journal lists nothing";
  EXPECT_FALSE(has("kvo01parm.bin.tmp.kvoXXXXXX"));
}

}  // namespace
