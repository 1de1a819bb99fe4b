// Street names of the demo town: "Scene000.kvo5" (names in Windows-1251,
// the name each segment shows), and the direction and street-name plates
// the sign editor places at the crossings once the road builder has
// recorded them. The buildings come with buildings_demo, the plate models
// with plates_demo.
#include <string>
#include <vector>

#include <kvo/cp1251.h>
#include "DemoWriter.h"
#include "EditorFiles.h"
#include "SceneGen.h"

namespace {

void writeStreets(demo::DemoWriter& w) {
  const scenegen::Network net = scenegen::town();
  scenegen::StreetNames names;
  for (const char* n : {"Проспект Мира", "Северная улица", "Южная улица", "Западная улица",
                        "Садовая улица", "Школьная улица", "Улица Ленина", "Восточная улица",
                        "Тупиковый переулок"})
    names.names.push_back(kvo::utf8ToCp1251(n));  // kept in UTF-8 here
  // Segments in the town's order: avenue 1-4, north rim 5-8, south rim
  // 9-13, west side and cross streets 14-21 (two each), east side 22-24,
  // the dead end 25.
  names.stid.assign(net.count(), -1);
  for (int i = 1; i <= net.count(); ++i) {
    int k = 0;
    if (i <= 4) k = 0;
    else if (i <= 8) k = 1;
    else if (i <= 13) k = 2;
    else if (i <= 21) k = 3 + (i - 14) / 2;
    else if (i <= 24) k = 7;
    else k = 8;
    names.stid[i - 1] = static_cast<std::int16_t>(k);
  }
  w.binary("Scene000.kvo5", demo::editorSnameFile(names, net.count()));
}

// The plates as the sign editor places them all at once and the plan
// editor saves them, beside the names.
void writePlates(demo::DemoWriter& w) {
  demo::InFolder here(w.root());
  if (!here.ok()) return w.fail(w.root());
  std::vector<std::string> messages;
  const std::string bytes = demo::editorStreetPlates(messages);
  if (bytes.empty()) {
    std::string why;
    for (const std::string& m : messages) why += "; " + m;
    return w.fail("Scene000.kvo5 (the sign editor placed no plate" + why + ")");
  }
  w.binary("Scene000.kvo5", bytes);
}

const bool streetsRegistered = demo::registerStep("streets", 25, &writeStreets);
// The crossings are the road builder's, recorded by the crossings step.
const bool platesPlacedRegistered = demo::registerStep("street-name plates", 46, &writePlates);

}  // namespace
