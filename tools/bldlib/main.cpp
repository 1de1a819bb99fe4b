#include "BldLibrary.h"

int main(int argc, char** argv) { return choice::run(bldlib::program(), argc, argv); }
