#pragma once
// The simulator program: start-up in its role, the frame loop and the
// shut-down. Answers the process's exit code (fatal messages end the
// process on their own with code 2).
int runSimulator(int argc, char** argv);
