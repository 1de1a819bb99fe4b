// The scene library folder of the demo town: scene 1, which "town.sid"
// names. When the instructor chooses the town, the simulator (cluster mode
// M) clears the working folder's scene files and copies them from here, so
// the library holds the same files: hard links to the working folder's
// ones, a copy where the file system has no links. Runs after every step
// that writes scene files.
#include <strings.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <kvo/files.h>
#include "DemoWriter.h"

namespace {

const char* const kLibrary = "drive_d/dat_qvkvo/kvo_scene/Scenes/00001/";

// The files the simulator copies from a scene folder.
bool isSceneFile(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return ::strcasecmp(stem.c_str(), "scene000") == 0 || ::strcasecmp(name.c_str(), "_figdrxy.txt") == 0 ||
         ::strcasecmp(name.c_str(), "ind.bin") == 0;
}

void writeSceneLibrary(demo::DemoWriter& w) {
  w.dir(kLibrary);
  int files = 0;
  for (const std::string& name : kvo::listDirectory(w.root(), "*", kvo::ListKind::Files)) {
    if (!isSceneFile(name)) continue;
    std::error_code ec;
    std::filesystem::create_hard_link(w.path(name), w.path(kLibrary + name), ec);
    if (ec) w.copy(kLibrary + name, w.path(name));
    ++files;
  }
  if (files == 0) w.fail(std::string(kLibrary) + " (no scene files in the working folder)");
}

const bool sceneLibraryRegistered = demo::registerStep("scene library", 990, &writeSceneLibrary);

}  // namespace
