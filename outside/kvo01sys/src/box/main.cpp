/*
 * Passes the arguments to kvobox::run and returns its result as exit code.
 */
#include "box/MessageBox.h"

int main(int argc, char** argv) { return kvobox::run(argc, argv); }
