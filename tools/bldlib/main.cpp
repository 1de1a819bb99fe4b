#include "BldLibrary.h"

int main(int argc, char** argv) { return bldlib::run(argc, argv); }
