#pragma once
// The working folder of a mode-M run: the traffic record "kwb09.out" from
// the instructor's files, the chosen scene copied in from the scene
// library, "sce_name.txt" for the instructor's program, and the scene work
// files that a new scene removes. Files are named relative to the working
// folder.
#include <string>

class Kvo2ParmClass;

// Prepares the working folder. Ends the process (exit code 2) when the car
// index is out of 0..6 or "kwb09.out" cannot be written; every other fault
// is reported and stops the copy.
void distributeModeFiles(Kvo2ParmClass& parm);
// Removes every "scene000.*" and "_figdrxy.txt" of the working folder.
void clearWorkingSceneFiles();
// Removes the 32 scene work files of the working folder (the city's new
// scene).
void removeSceneFiles();
// Removes the 13 scene files of an edition's new scene; the other work
// files stay.
void removeEditionSceneFiles();
// The file-system message of the kind (1..9) followed by the name.
void showFileSystemError(const char* name, int kind);
std::string fileSystemErrorText(const char* name, int kind);

// The caption of the file-system messages.
extern const char* const kFileSystemCaption;
