// Builds the demo installation: the working folder of a single-master city
// run, its data folders and the folders that stand for the drive roots.
//
//   kvo_make_demo <folder>
//
// The folder then serves as the installation folder ($KVO_HOME): the drive
// roots are its "drive_d" and "drive_c" folders.
#include <cstdio>

#include <kvo/display.h>
#include <kvo/files.h>
#include "DemoWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvo_make_demo <folder>\n");
    return 2;
  }
  // An installation already there holds a trainee journal's keys
  // ("db1.out") and the instructor's settings: it is never written over.
  if (kvo::isDirectory(argv[1]) && !kvo::listDirectory(argv[1]).empty()) {
    std::fprintf(stderr,
                 "kvo_make_demo: %s is not empty; its files (a trainee's db1.out, the settings) are kept: "
                 "give a new or empty folder\n",
                 argv[1]);
    return 2;
  }
  if (kvo::fileExists(argv[1]) && !kvo::isDirectory(argv[1])) {
    std::fprintf(stderr, "kvo_make_demo: %s is no folder\n", argv[1]);
    return 2;
  }
  kvo::registerImageAliases();
  demo::DemoWriter w(argv[1]);
  if (!demo::runSteps(w)) {
    std::fprintf(stderr, "kvo_make_demo: the demo installation in %s is incomplete\n", argv[1]);
    return 2;
  }
  std::printf("kvo_make_demo: %d files written to %s\n", w.filesWritten(), w.root().c_str());
  return 0;
}
