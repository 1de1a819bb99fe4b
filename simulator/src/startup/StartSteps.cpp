/*
 * Carries out the start-up steps that runSimulator calls in turn, from guarding the working folder
 * to choosing the run mode and starting the slaves. What a step learns goes into StartState or
 * into the shared objects kvo1Parm, kvo2Parm and kvo1Make, where later steps and the viewer code
 * pick it up. The order matters, because the role is known from different places as start-up goes
 * on: first the program's own path, then config_dir, then the cluster once its settings are read,
 * and is_master last.
 */
#include "startup/StartSteps.h"

#include <osg/DisplaySettings>
#include <osg/Notify>
#include <osgUtil/RenderBin>
#include <vorncar/GlobalCarSimState.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <cluster/VornCluster.h>
#include <kvo/display.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include <manipulators/PlanSaves.h>
#include "startup/RoleConfig.h"
#include "startup/ScreenConfig.h"
#include "startup/SimGlobals.h"
#include "startup/StartFiles.h"
#include "startup/TextLines.h"
#include "world/ModeFiles.h"

char systemDrive() { return kvo2Parm.vista() ? 'c' : 'd'; }

bool leadsRun(const VornCluster& cluster) {
  return cluster.isPrimaryMaster() || cluster.isSingleMaster();
}

namespace {

void removeFile(const char* name) { std::remove(kvo::nativePath(name).c_str()); }

// Frees the scene model by hand, because std::exit unwinds no caller: the locals of runSimulator,
// the folder lock among them, are not destroyed, and the lock goes when the process ends.
[[noreturn]] void quitRun() {
  kvo1Make.KVOfreeSt();
  yxe1.FreeAmc1();
  std::fflush(nullptr);
  std::exit(1);
}

}  // namespace

void choiceProgram() {
  if (!runDialog("vibor.exe", "_vibor.out")) quitRun();
  // A buffer of 5 takes at most four characters of the first line, and only the first of them
  // counts: an answer of 12 is taken as 1. An empty file or an empty first line gives the null
  // character and so ends as malformed.
  const auto answer = readTextLines("_vibor.out", 5, 1);
  // A missing answer file is a malformed answer, never a read of nothing.
  const char c = answer ? firstChar(*answer, 0) : '\0';
  if (c == '0') quitRun();
  if (c != '1' && c != '2')
    TukSysClass::fatal0("Ошибка в структуре файла <_vibor.out>.\nДальшнейшая работа невозможна...");
}

bool runDialog(const char* name, const char* answerFile) {
  const kvo::DialogRun run = kvo::runDialog(name, {}, answerFile ? answerFile : "");
  if (run.ok()) return true;
  const std::string why = run.outcome != kvo::DialogRun::Ran
                              ? std::string("cannot run ") + name
                              : std::string(name) + " ended with status " + std::to_string(run.status);
  std::fprintf(stderr, "%s\n", why.c_str());
  TukSysClass::log(why);
  return false;
}

void showBoxesOnScreen(const std::string& argv0) {
  // StartState has no config_dir this early, so the role is taken from argv0. keepBoxesOnMasters
  // can later switch the boxes off, but not on.
  TukSysClass::showBoxesOnScreen(roleConfigDir(argv0).empty());
}

void keepBoxesOnMasters(const VornCluster& cluster) {
  if (cluster.isSlave() || cluster.isPanel()) TukSysClass::showBoxesOnScreen(false);
}

void lockWorkingFolder(WorkingFolderLock& lock, const std::string& argv0) {
  const std::string name = runLockFile(roleConfigDir(argv0));
  switch (lock.take(kvo::nativePath(name))) {
    case WorkingFolderLock::TAKEN:
      return;
    case WorkingFolderLock::HELD_ELSEWHERE:
      TukSysClass::fatal(301, (" (" + name + ")").c_str());
    case WorkingFolderLock::NO_FILE:
      // Said, and the run goes on unguarded: a folder where no file can be
      // made cannot hold an exercise log either.
      TukSysClass::tukBox(3, 0, 1, name.c_str());
      return;
  }
}

bool isPartialFile(const std::string& name) {
  for (const char* part : {"aux_file.x01.part", "aux_file.x02.part", "Scene000.part.ive"})
    if (kvo::wildcardMatch(part, name)) return true;
  return kvo::isTemporaryName(name);
}

namespace {

const char* whyLeft(kvo::JournalLeft why) {
  switch (why) {
    case kvo::JournalLeft::OtherSet:
      return "это не журнал сохранения сети улиц этой сцены или он называет файлы вне её набора";
    case kvo::JournalLeft::NotOwned:
      return "журнал или названный в нём файл принадлежит другому пользователю, не является обычным файлом "
             "или имеет вторую ссылку";
    case kvo::JournalLeft::Unreadable:
      return "журнал не читается: он повреждён или обрезан";
    case kvo::JournalLeft::Unsettled:
      break;
  }
  return "файлы не удалось ни дописать, ни вернуть к прежним; список файлов - в журнале";
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Without a slash rfind gives npos, and adding 1 wraps it to 0, so a bare name comes back whole.
std::string nameIn(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The network save's files as the working folder spells them.
std::vector<std::string> networkSet() {
  std::vector<std::string> set;
  for (const std::string& f : planedit::NetworkFiles::of(kvo1Parm.sceneName).inOrder())
    set.push_back(nameIn(kvo::nativePath(f)));
  return set;
}

}  // namespace

void removePartialFiles(const WorkingFolderLock& lock, const std::string& argv0) {
  // A lock file that could not be made leaves held() false, and then nothing is removed: another
  // process might be writing those very files. A slave's run stops here too, as the folder is not
  // its own to tidy.
  if (!lock.held() || !roleConfigDir(argv0).empty()) return;
  // A set of files replaced together first: its temporary files may be the
  // only whole set there is.
  const kvo::SetRecovery sets = kvo::recoverFileSets(".", networkSet());
  for (const std::string& j : sets.finished)
    TukSysClass::log("file set " + j + ": completed after an interrupted save");
  for (const std::string& j : sets.undone)
    TukSysClass::log("file set " + j + ": put back as before an interrupted save");
  for (const kvo::LeftJournal& j : sets.left) {
    std::string text = j.name + " (" + whyLeft(j.why) + ")";
    // held names the temporary files kept for the journals that were left; the removal loop below
    // skips them, though they may look like any other partial copy.
    if (!sets.held.empty()) text += ". Временные файлы сохранены: " + joined(sets.held);
    TukSysClass::tukBox(303, 0, 1, text.c_str());
  }
  // Only this user's own partial copies: another account's file in a
  // shared folder is not ours to remove.
  for (const std::string& name : kvo::listDirectory("", "*", kvo::ListKind::Files))
    if (isPartialFile(name) && std::find(sets.held.begin(), sets.held.end(), name) == sets.held.end() &&
        kvo::ownedFile(kvo::nativePath(name)))
      std::remove(kvo::nativePath(name).c_str());
}

void takeRunResult(StartState& s, const VornCluster& cluster) {
  s.run_result = leadsRun(cluster) ? GlobalCarSimState::instance()->getSumDistance() : 0.0;
}

void readRoles(StartState& s, const std::string& argv0) {
  tukGetNetSettings(s, systemDrive());
  kvo2Parm.putPelgan(s.edition->island);
  if (s.edition->removesParmFile) {
    // An edition that runs the run mode of its parameters would never edit
    // once the file is gone: its request is taken first, for this start only.
    if (s.edition->runModeFromParm) {
      Kvo1ParmClass requested;
      // Reads into an object of its own, so the global kvo1Parm stays untouched. Only a read that
      // answers 0 with the menu off passes its preset on; heldRunModeParameterStep uses it when
      // kvo1Parm has no preset.
      if (requested.KVOreadParm(0) == 0 && !requested.menuFlag) s.requestedRunMode = requested.presetMode;
    }
    removeFile("kvo01parm.bin");
  }
  kvo2Parm.KVO2setSceneType(s.edition->sceneType);
  s.config_dir = roleConfigDir(argv0);
  if (s.config_dir.empty() && s.edition->monitorSetup) tukMonCfg(s, [] { return kvo2Parm.KVO2monX(); });
}

void announceRole(const StartState& s) {
  const char* word = s.edition->logWord;
  std::printf("\n======> %s: isit_m=%d isit_r=%d isit_l=%d isit_f=%d\n", word, s.isit_m, s.isit_r,
              s.isit_l, s.isit_f);
  std::printf("======> %s: config_dir=<%s>\n", word, s.config_dir.c_str());
  std::fflush(stdout);
  if (!s.config_dir.empty() && (s.edition->slavesAlwaysQuiet || !canOpen("__dosmsg.txt"))) {
    if (!std::freopen("/dev/null", "w", stdout)) std::fprintf(stderr, "cannot silence output\n");
  }
}

void joinCluster(const StartState& s, VornCluster& cluster) {
  const Edition& e = *s.edition;
  // Goes first: leadsRun below and the later isSlave, isPanel and isMaster questions rest on these
  // settings.
  cluster.readSettings(s.config_dir + "pcluster.txt");
  if (e.setsLocale) std::setlocale(LC_CTYPE, "");
  if (e.removesRouteDisplay) removeFile("routshow.txt");
  if (e.removesTerrain) removeFile("SceneTerrain.ive");
  if (e.primaryFileCopy && leadsRun(cluster)) FileCopy::copy(cluster.getIP(), cluster.copyPort);
  if (e.exerciseTypeGate) checkExerciseType();
  // A slave of the one-folder layout runs in its master's folder: a log of
  // its own would overwrite the master's. The run's log is the master's.
  if (!s.config_dir.empty()) return;
  if (e.log == Edition::CITY_LOG) {
    // The -101 entry opens the log and shutDown adds -102 before closing it, so both must go by
    // the same edition's log kind.
    kvo2Parm.KVO2_opn_fdbc();
    kvo2Parm.KVO2_wrt_fdbc(-101, 0, 0);
  } else if (e.log == Edition::EXAM_LOG) {
    kvo2Parm.KVO2_opn_fdba();
    kvo2Parm.KVO2_wrt_fdba(-101, 0, 0);
  }
}

void checkExerciseType() {
  const auto first = readTextLines("tkrmode1.out", 80, 1);
  // A missing or empty file lets the run start; an empty line is a first
  // line like any other.
  if (!first || first->empty() || (*first)[0].empty()) return;
  if ((*first)[0][0] != '1') TukSysClass::fatal(55, " (tkrmode1.out)");
}

void readCommandLine(StartState& s, int argc, char** argv) {
  s.args_mode = false;
  if (!s.edition->commandLineSwitches) return;
  if (argc == 2) {
    s.start_sw1 = s.start_sw2 = s.start_sw3 = 1;
    s.args_mode = true;
  } else if (argc == 4) {
    s.start_sw1 = std::atoi(argv[1]);
    s.start_sw2 = std::atoi(argv[2]);
    s.start_sw3 = std::atoi(argv[3]);
    s.args_mode = true;
  }
}

void removeEditionMarkers() { setEditionMarkers(cityEdition()); }

void setEditionMarkers(const Edition& e) {
  for (const char* name : e.removedMarkers)
    if (name) removeFile(name);
  if (!e.createdMarker) return;
  // Without its marker the process would build another edition's world.
  if (!kvo::writeFileAtomic(kvo::nativePath(e.createdMarker), ""))
    TukSysClass::fatal(3, e.createdMarker);
}

void distributeModeM(const StartState& s, const VornCluster& cluster) {
  if (s.edition->distribute != Edition::AT_START) return;
  // Needs args_mode from readCommandLine: arguments on the command line switch this case off,
  // while the slave case below ignores them.
  if (!s.args_mode && clusterModeM(s.config_dir)) distributeModeFiles(kvo2Parm);
  if (kvo::fileExists(kvo::nativePath("../net_settings.dat")) && cluster.isSlave())
    distributeModeFiles(kvo2Parm);
}

void writeRunConditions(StartState& s) {
  s.no_screen_config = s.edition->modeMScreenFlag && noScreenConfig(s.config_dir);
  if (!s.edition->writesConditions) return;
  const Conditions chosen = readConditionInputs();
  if (writeConditions(chosen)) return;
  // Start-up goes on in the conditions chosen: the readers would otherwise
  // take the file as it stands (none: day, dry, lamps off).
  Kvo2ParmClass::KVO2keepConditions(conditionsText(chosen));
  TukSysClass::tukBox(3, 0, 1, "_conds.txt (занятие идёт в выбранных условиях, в файле остались прежние)");
}

void prepareSceneGraph(StartState& s) {
  s.user_car_made = false;
  if (s.edition->imageAliases) kvo::registerImageAliases();
  osg::setNotifyLevel(osg::FATAL);
  // Windows take their sample count from these defaults when they are created, so this has to come
  // before a viewer is realized.
  osg::DisplaySettings::instance()->setNumMultiSamples(4);
  osg::DisplaySettings::instance()->setSplitStereoAutoAdjustAspectRatio(false);
  // Opaque geometry nearest first within each state: the depth test then
  // spares the rasteriser what lies behind. The transparent bin keeps its
  // own back-to-front order.
  osgUtil::RenderBin::setDefaultRenderBinSortMode(osgUtil::RenderBin::SORT_BY_STATE_THEN_FRONT_TO_BACK);
}

void readViewConfig(StartState& s, const VornCluster& cluster) {
  // Later steps test this flag and not the cluster, so it has to be set before
  // checkDialogPrograms, loadParameterSets and parameterStep; until then it is false.
  s.is_master = cluster.isMaster();
  readInterfaceConfig(s, systemDrive());
  readReliefFlag(s);
  readPerakFlag(s);
  s.fixed_scene = s.is_relief || s.is_perak;
  checkClusterFile(s);
}

void checkDialogPrograms(const StartState& s) {
  if (!s.is_master) return;
  for (const char* name : {"kwb01.exe", "kwb02.exe", "kwb03.exe"}) {
    if (findExecutable(".", name).empty()) {
      TukSysClass::tukBox(1, 0, 1, name);
      std::fflush(nullptr);
      std::exit(1);
    }
  }
}

void loadParameterSets(const StartState& s) {
  kvo1Parm.KVOflagParm();
  kvo2Parm.KVO2flagParm();
  kvo1Make.lodScene = kvo2Parm.lodOn;
  kvo1Make.sceneFlag1 = kvo2Parm.bldOpt1;
  vornMake.setUseLod(kvo2Parm.lodOn);
  if (s.edition->sceneSwitchesOn)
    kvo1Make.lawnsOn = kvo1Make.buildingGroupFlag = kvo1Make.objectGroupFlag = true;
  if (s.is_master) {
    kvo1Parm.KVOdefaParm(0);
    kvo1Parm.KVOreadParm(0);
    kvo1Parm.KVOdefaParm(1);
    kvo1Parm.KVOreadParm(1);
  }
}

// Settles kvo1Parm.runMode for this pass of runSimulator's loop. The edition is asked first,
// alwaysDriving ahead of runModeFromParm; otherwise the menu flag, the view mode and the arguments
// decide. In that last case a start without arguments always ends in mode 1.
void parameterStep(StartState& s) {
  if (!s.is_master) return;
  if (s.edition->alwaysDriving) {
    drivingParameterStep(s);
    return;
  }
  if (s.edition->runModeFromParm) {
    heldRunModeParameterStep(s);
    return;
  }
  if (kvo1Parm.menuFlag) {
    if (s.view_mode == 0) {
      choiceProgram();
      if (s.args_mode && !runDialog("kwb01.exe")) quitRun();
    } else if (s.args_mode) {
      if (!runDialog("kwb01.exe")) quitRun();
    } else {
      kvo1Parm.runMode = 1;
    }
    // The dialogs are processes of their own, so both sets are read again to pick up anything they
    // stored.
    kvo1Parm.KVOreadParm(0);
    kvo1Parm.KVOreadParm(1);
    if (s.args_mode) {
      // In view mode 0 the stop flag is not heeded, since the choice program has already offered
      // the way out with its answer 0.
      if (kvo1Parm.quitFlag && s.view_mode != 0) quitRun();
    } else {
      kvo1Parm.runMode = 1;
    }
  } else {
    // A preset of 3 holds only with arguments: there runMode becomes 3, while without them the
    // next line turns it back to 1. A preset of 0 or less leaves the mode as it was.
    if (kvo1Parm.presetMode > 0) kvo1Parm.runMode = kvo1Parm.presetMode;
    if (!s.args_mode) kvo1Parm.runMode = 1;
  }
}

void drivingParameterStep(StartState& s) {
  if (kvo1Parm.menuFlag) {
    if (s.view_mode == 0) {
      choiceProgram();
    } else {
      distributeModeFiles(kvo2Parm);
      kvo1Parm.runMode = 1;
    }
    kvo1Parm.KVOreadParm(0);
    kvo1Parm.KVOreadParm(1);
    if (kvo1Parm.quitFlag && s.view_mode != 0) quitRun();
  }
  // Comes last so that neither the reads above nor a preset can leave another mode.
  kvo1Parm.runMode = 1;
}

void heldRunModeParameterStep(StartState& s) {
  if (kvo1Parm.menuFlag) {
    if (s.view_mode == 0) choiceProgram();
    kvo1Parm.KVOreadParm(0);
    kvo1Parm.KVOreadParm(1);
  } else if (kvo1Parm.presetMode > 0) {
    kvo1Parm.runMode = kvo1Parm.presetMode;
  } else if (s.requestedRunMode > 0) {
    // For example, readRoles took 5 from the parameter file before removing it and kvo1Parm's own
    // preset is 0: runMode becomes 5 here, and in an edition without an editor view the check
    // below turns it into 1.
    kvo1Parm.runMode = s.requestedRunMode;
  }
  const int mode = kvo1Parm.runMode;
  // Stands after the branches so that it catches an editing mode from any of them. It also keeps
  // mode 5 away from layoutByRunMode, which would ask and then remove scene files.
  if ((mode == 3 || mode == 5) && !s.edition->hasEditorView) {
    // Without its editor view an editing run would show nothing to edit.
    std::fprintf(stderr, "%s: run mode %d (scene editing) is not available in this edition; driving\n",
                 s.edition->logWord, mode);
    TukSysClass::log(std::string(s.edition->logWord) + ": scene editing is not available; run mode 1");
    kvo1Parm.runMode = 1;
  }
}

void startSlaveProcesses(StartState& s) {
  if (!s.is_master) return;
  // The plan is complete before startSlaves begins, so a bad cluster file ends the run before this
  // call has started any slave.
  startSlaves(planSlaveStart(s, systemDrive()));
}
