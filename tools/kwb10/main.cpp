#include "Kwb10.h"

int main(int argc, char** argv) { return kwb10::run(argc, argv); }
