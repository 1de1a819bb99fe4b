// Stand-in for the rule checker's keys: until rule checking is built there
// is no handler to add.
#include "CarCreation.h"

void addRuleInputHandler(osgViewer::View*) {}
