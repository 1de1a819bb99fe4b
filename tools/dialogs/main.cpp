/*
 * Hands the command line to the dialogs and returns their status.
 */
#include "Dialogs.h"

int main(int argc, char** argv) { return dialogs::run(argc, argv); }
