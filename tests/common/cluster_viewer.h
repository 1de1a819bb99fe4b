#pragma once
// A cluster viewer as a program makes it, from a command line that holds
// the program's name alone.
#include <osg/ArgumentParser>
#include <osg/ref_ptr>

#include <cluster/CompositeClusterViewer.h>
#include <cluster/VornCluster.h>

namespace kvotest {

inline osg::ref_ptr<CompositeClusterViewer> makeClusterViewer(VornCluster* cluster) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  osg::ArgumentParser args(&argc, argv);
  return new CompositeClusterViewer(args, cluster);
}

}  // namespace kvotest
