#pragma once
// The start-up steps that run before any viewer exists, in the order the
// program runs them. Each works on the start state; a fatal fault ends the
// process with its numbered message (exit code 2), the user's or a dialog
// program's refusal with exit code 1.
#include <string>

#include "startup/StartState.h"

class VornCluster;
class WorkingFolderLock;

// The drive of the system folder the parameter object names ('c' or 'd').
char systemDrive();
// The process that leads the run: the primary master, or a single master,
// which is the primary of a run of one.
bool leadsRun(const VornCluster& cluster);

// Message boxes on screen, from the start: a slave's folder or name keeps
// them off (its questions take their safe answers).
void showBoxesOnScreen(const std::string& argv0);
// Once the cluster has told the role: a slave or the panel shows none.
void keepBoxesOnMasters(const VornCluster& cluster);

// The run lock of the role in the working folder, before anything there is
// read or written. Held by another process: message 301 and exit code 2,
// nothing touched. A lock file that cannot be made is reported (message 3)
// and the run goes on unlocked.
void lockWorkingFolder(WorkingFolderLock& lock, const std::string& argv0);

// A run killed while it wrote a file leaves the file's partial copy (a
// whole-file write's temporary file, the road builder's "*.part" work
// files, the terrain's "Scene000.part.ive"), which nothing else removes;
// one killed while it replaced a set of files leaves the set half done.
// The process that owns the working folder (no role configuration folder),
// once it holds the folder's lock and before it writes anything or starts
// the processes that share the folder, finishes or undoes each such set
// (the one set the plan editor's network save writes, and only from a
// journal and files of this user; any other journal is left as it is,
// message 303 naming it, why, and the set's temporary files it keeps),
// then removes this user's partial copies: those exact names, no other.
void removePartialFiles(const WorkingFolderLock& lock, const std::string& argv0);
// Whether name is such a partial copy.
bool isPartialFile(const std::string& name);

// Role flags, edition, configuration folder; the monitor set-up of a master.
void readRoles(StartState& s, const std::string& argv0);

// Prints the roles and the folder; a slave without "__dosmsg.txt" goes quiet.
void announceRole(const StartState& s);

// The cluster reads its settings; stale work files go; the primary's file
// copy; the exercise log of a process that is no slave opens with its
// start event.
void joinCluster(const StartState& s, VornCluster& cluster);

// One argument: all three start-up switches 1; three: their values;
// any other count: no argument mode.
void readCommandLine(StartState& s, int argc, char** argv);

// The city removes the edition markers of the other editions.
void removeEditionMarkers();
// The edition's markers: the others' removed, its own created; one that
// cannot be created ends the process with message 3.
void setEditionMarkers(const Edition& e);

// The exam ground runs only the exam: a first line of "tkrmode1.out" that
// names another exercise type ends the process with message 55.
void checkExerciseType();

// The instructor's files of a mode-M cluster.
void distributeModeM(const StartState& s, const VornCluster& cluster);

// no_screen_config and "_conds.txt". A file that cannot be written is
// reported (message 3) and the process's readers take the chosen
// conditions instead of the file's.
void writeRunConditions(StartState& s);

// Image aliases, notification level and display defaults of the scene-graph
// library.
void prepareSceneGraph(StartState& s);

// is_master, the screen configuration, the edition markers and the cluster
// file of a master or slave.
void readViewConfig(StartState& s, const VornCluster& cluster);

// A master needs kwb01.exe to kwb03.exe as programs it can run; the first
// one missing ends the process with message 1 and exit code 1.
void checkDialogPrograms(const StartState& s);

// Flag defaults of the parameter objects and the scene model; a master
// loads both parameter sets.
void loadParameterSets(const StartState& s);

// A master's choice program, parameter dialog and run mode. A dialog
// program that cannot run, fails or leaves no answer refuses the run.
void parameterStep(StartState& s);

// The choice program of view mode 0 and its answer: '0' quits (exit code
// 1), '1' and '2' go on, anything else ends with its message.
void choiceProgram();
// The parameter step of an edition whose masters always drive: the mode-M
// files with the menu on and a view mode other than 0, the stop check, run
// mode 1.
void drivingParameterStep(StartState& s);

// The parameter step of an edition whose masters run the run mode their
// parameters hold: the choice program with the menu on in view mode 0, the
// requested run mode with the menu off. An edition without its editor view
// drives instead of editing and says so.
void heldRunModeParameterStep(StartState& s);

// The run's result for the exercise log: the distance the user car drove,
// taken by the process that leads the run; every other process keeps 0.
void takeRunResult(StartState& s, const VornCluster& cluster);

// A master starts its slaves and panel.
void startSlaveProcesses(StartState& s);

// Runs a dialog program of the working folder and waits for it: true when
// it ended with status 0; otherwise the failure is reported. answerFile,
// when given, is removed first: an earlier run's answer never counts.
bool runDialog(const char* name, const char* answerFile = nullptr);
