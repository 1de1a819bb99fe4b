// The simulator program: one executable for every role of the cluster.
#include <simulator/Startup.h>

int main(int argc, char** argv) { return runSimulator(argc, argv); }
