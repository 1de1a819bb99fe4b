// Presets the run mode of the next start in parameter set 0 of
// "kvo01parm.bin" in the current folder (1 drive, 3 edit the scene, 5 new
// scene), with the start-up menu off, so that a start with a command-line
// switch runs in that mode. The other sets of the file are kept.
//
//   kvo_run_mode <mode>
#include <cstdio>
#include <string>

#include <kvo1parm/Kvo1ParmClass.h>

int main(int argc, char** argv) {
  const std::string arg = argc == 2 ? argv[1] : "";
  if (arg != "1" && arg != "3" && arg != "5") {
    std::fprintf(stderr, "usage: kvo_run_mode 1|3|5\n");
    return 2;
  }
  Kvo1ParmClass parm;
  parm.KVOdefaParm(0);
  // A malformed file is reported by the reader and written anew.
  parm.KVOreadParm(0);
  parm.menuFlag = 0;
  parm.quitFlag = 0;
  parm.presetMode = std::stoi(arg);
  if (parm.KVOwriteParm(0) != 0) {
    std::fprintf(stderr, "kvo_run_mode: cannot write kvo01parm.bin\n");
    return 2;
  }
  return 0;
}
