#pragma once
// What every file of the plan editor goes through: whole reads with their
// fault, whole writes with message 4, the numbered refusals and the
// reload actions queued once a file is in place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace planedit {

// The simulator's cluster actions that the editor's saves queue.
enum PlanAction {
  kReloadDynamicGroup = 8,
  kReloadBuildings = 9,
  kSaveCarPositions = 10,
  kReloadSigns = 16,
  kReloadStreetNames = 18,
  kReloadNobGroup = 20,
  kReloadTrafficLights = 22,
  kMakeTerrain = 29,
  kFinishSceneGrid = 30,
};

enum class FileRead { Read, Missing, Refused };
// Reads the file whole, or its first limit bytes (no file of the editor's
// means anything beyond its longest valid content). A file that is there but is
// no regular file or too large is refused with message 5 naming it. Without
// head, a file longer than limit is refused too: for a file of no head
// its length is its count, and its first bytes would read as a file cut
// short.
FileRead readWhole(const std::string& path, std::string& bytes, std::size_t limit, bool head = true);

// Writes the bytes whole (temporary file, then rename); on failure message
// 4 with the path, false, and the old file stays.
bool writeWhole(const std::string& path, const std::string& bytes);

// Files that belong together, replaced all or none (kvo::replaceFileSet):
// a failure (message 4 with its path, false) leaves all the old files, a
// kill leaves a set the next start finishes or undoes. A journal a start
// could not settle refuses every replace until it is mended: message 4
// names it and says so.
struct FileBytes {
  std::string path, bytes;
};
bool writeTogether(const std::vector<FileBytes>& files);

// Whether a file of that name is there, readable or not.
bool fileThere(const std::string& path);

// Queues a cluster action (every process acts on it once the current event
// is handled).
void queueAction(int id, const std::string& payload = std::string());

// Shows message box number with text (a message, not a question) and
// answers 1: a reader's refusal.
int refuseFile(int number, const std::string& text);

// Question 320: the author's yes to writing over a file not read, or read
// only in part, at path.
bool authorAllowsWriteOver(const std::string& path);

}  // namespace planedit
