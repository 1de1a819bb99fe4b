// The exam-ground edition of the simulator program.
#include <simulator/Edition.h>
#include <simulator/Startup.h>

int main(int argc, char** argv) { return runSimulator(argc, argv, examGroundEdition()); }
