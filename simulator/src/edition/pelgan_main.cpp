// The island edition of the simulator program.
#include "Edition.h"
#include "Startup.h"

int main(int argc, char** argv) { return runSimulator(argc, argv, islandEdition()); }
