// A slave (or panel) process for the loopback tests:
//   cluster_slave_helper <pcluster.txt> <objects> <log> [first-frame ms] [loss ms]
// It registers the test objects, logs every action and object stream it
// receives, runs the cluster viewer's run() and leaves its log and the
// cluster's last report behind. Exit code: run()'s answer.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cluster/CompositeClusterViewer.h>
#include <kvo/files.h>
#include "loopback_common.h"

int main(int argc, char** argv) {
  if (argc < 4) return 3;
  VornCluster* cluster = VornCluster::instance();
  cluster->readSettings(argv[1]);
  if (argc > 4) cluster->firstFrameTimeoutMs = std::atoi(argv[4]);
  if (argc > 5) cluster->lossTimeoutMs = cluster->firstDrawTimeoutMs = std::atoi(argv[5]);
  std::string log;
  std::vector<std::unique_ptr<loop::Object>> objects;
  for (int k = 0; k < std::atoi(argv[2]); ++k) {
    objects.push_back(std::make_unique<loop::Object>(cluster, k, &log));
    cluster->addActiveObject(objects.back().get(), false);
  }
  int viewerArgc = 1;
  osg::ArgumentParser args(&viewerArgc, argv);
  osg::ref_ptr<CompositeClusterViewer> viewer = new CompositeClusterViewer(args);
  viewer->setClusterHandler(new loop::Recorder(cluster, false, &log));
  const int rc = viewer->run();
  log += "R " + cluster->lastReport() + "\n";
  kvo::writeFileAtomic(argv[3], log);
  std::fflush(stderr);
  std::_Exit(rc);
}
