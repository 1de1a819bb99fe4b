#pragma once
// The plan editor's saves as steps over the tables. The network and the
// files laid out by its segment count (signs, street names) are one step:
// they are written together or not at all, so that no end of an editing
// run leaves a sign or name file that does not fit the network beside it.
// A file that was there at opening but not read, or read only in part (cut
// short: its whole records taken), is never written over without the
// author's yes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <manipulators/PlanTables.h>

namespace planedit {

// A print of what the table of f would write (the bytes of its file).
std::uint64_t tablePrint(const PlanTables& t, SceneFile f);

// The prints of the tables as they were read at opening or last written:
// a table whose print has changed holds edits that no save has written.
class SavedPrints {
 public:
  void takeAll(const PlanTables& t);
  void take(const PlanTables& t, SceneFile f);
  // Whether the table of f differs from its print.
  bool changed(const PlanTables& t, SceneFile f) const;
  // Edits no save has written: a changed table, or free tree lines drawn
  // since the last save. Nothing before the prints are first taken.
  bool unsaved(const PlanTables& t) const;

 private:
  bool taken_ = false;
  std::array<std::uint64_t, static_cast<std::size_t>(SceneFile::Count)> prints_ = {};
};

// Whether the table of f may be written to path: its file was read whole
// at opening (or written since), or the author says yes to question 320.
bool mayWriteOver(PlanTables& t, SceneFile f, const std::string& path);

// The paths of the step's files, as the scene names them.
struct NetworkFiles {
  std::string network, signs, names, lights;
  // The scene's: <scene>.kvo1, .kvo4, .kvo5 and .kvo3.
  static NetworkFiles of(const std::string& scene);
  // The order the step replaces them in (some may be left out), the one
  // set a start finishes or undoes after a save was cut off
  // (kvo::recoverFileSets).
  std::vector<std::string> inOrder() const { return {network, signs, names, lights}; }
};

// F11: the network (checked as PLwriteST checks it), the sign file with
// its lists rebuilt, the street-name file and, unless the light file read
// was of another version, the light file, all written before any replaces
// its old file; then the reloads of the network, the signs, the names and
// the lights. A sign or name file not read at opening that the author
// keeps is kept only while it still fits (the segment count is that of
// the file on disk); otherwise nothing is written. False after the
// message of what refused.
bool plSaveNetwork(PlanTables& t, const NetworkFiles& files);

}  // namespace planedit
