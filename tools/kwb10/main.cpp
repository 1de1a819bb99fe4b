/*
 * Runs the profile-code program in the choice dialog and returns its status.
 */
#include "Kwb10.h"

int main(int argc, char** argv) { return choice::run(kwb10::program(), argc, argv); }
