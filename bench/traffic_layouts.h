#pragma once
// The two street layouts the traffic benchmarks drive on: the demo town and
// a lattice of 16000 segments, written once to a scratch folder, read by
// the scene model and installed as the process's street network and lane
// graph; and those two steps for a benchmark's own layout.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"

namespace benchlayout {

enum Layout { kTown = 0, kGrid = 1 };

class Graph : public zelvutils::RoadElementManager {};

// The network net written to path and read back into a new scene model.
inline std::unique_ptr<Kvo1MakeClass> readLayout(const scenegen::Network& net, const std::string& path) {
  net.write(path);
  auto model = std::make_unique<Kvo1MakeClass>();
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    model->KVOreadScene(1, "Scene000.kvo1", f);
    std::fclose(f);
  }
  return model;
}

// Makes the model's streets (with their tram routes when `trams`) the
// process's street network, and their lane graph the process's; returns
// the graph built.
inline osg::ref_ptr<Graph> installStreets(Kvo1MakeClass& model, bool trams) {
  zelvutils::VornStreetManager* m = zelvutils::VornStreetManager::instance();
  m->init(&model);
  if (trams) m->initTramRoutes(&model);
  for (zelvutils::VornStreetSegment* s : m->getSegments()) {
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }
  osg::ref_ptr<Graph> graph = new Graph;
  graph->init();
  *zelvutils::RoadElementManager::instance() = *graph;
  return graph;
}

// Installs the layout; false when it is installed already.
inline bool install(Layout layout) {
  static std::map<int, std::unique_ptr<Kvo1MakeClass>> models;
  static std::string dir;
  static int installed = -1;
  if (installed == layout) return false;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kvobench.XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : ".";
    if (::chdir(dir.c_str()) != 0) dir = ".";
  }
  auto& model = models[layout];
  if (!model) {
    const scenegen::Network net = layout == kTown ? scenegen::town() : scenegen::gridNetwork(16000, 40, 3);
    model = readLayout(net, dir + "/layout" + std::to_string(layout) + ".kvo1");
  }
  installStreets(*model, true);
  installed = layout;
  return true;
}

}  // namespace benchlayout
