// The town's trees and roadside objects, laid by the plan editor's own F8
// on the network and the houses the earlier steps wrote: lawns with tree
// rows along the houses ("Scene000.g01", "Scene000.t01"), and the roadside
// objects that link the houses' back corners, with the lawn strips of the
// links across junctions ("Scene000.bbi", ".g02", ".t02"). An editing
// run's F8 lays the same trees again.
#include <string>
#include <vector>

#include <kvo/files.h>
#include "DemoWriter.h"
#include "EditorFiles.h"

namespace {

void writeTreesAndObjects(demo::DemoWriter& w) {
  const char* made = "Scene000.g01, .t01, .bbi, .g02 and .t02";
  demo::InFolder here(w.root());
  if (!here.ok()) return w.fail(w.root());
  std::vector<std::string> messages;
  const bool ok = demo::editorTreesAndObjects(messages);
  // The town is laid out so that every house gets its zones: a message of
  // the layout means the plan has gone wrong.
  std::string said;
  for (const std::string& m : messages) said += "\n  " + m;
  if (!ok || !messages.empty()) return w.fail(std::string(made) + said);
  for (const char* name : {"Scene000.g01", "Scene000.t01", "Scene000.bbi", "Scene000.g02", "Scene000.t02"})
    if (!kvo::fileExists(name)) w.fail(name);
}

// After the network (20), the houses (35) and the roadside models (38).
const bool treesRegistered = demo::registerStep("trees and roadside objects", 39, &writeTreesAndObjects);

}  // namespace
