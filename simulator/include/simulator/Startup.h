#pragma once
// The simulator program: start-up in its role, the frame loop and the
// shut-down, as the named steps of StartSteps.h and ViewSteps.h. Answers
// the process's exit code: 0 after a normal end, 1 when a slave or the
// panel was refused, lost its master or heard none (fatal messages end the
// process on their own with code 2; a refused start with code 1).
int runSimulator(int argc, char** argv);

struct Edition;
// The same program as an edition (the exam ground's perak_1).
int runSimulator(int argc, char** argv, const Edition& edition);
