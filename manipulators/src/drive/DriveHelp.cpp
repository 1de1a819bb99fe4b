// Skeleton: the help page of F1.
#include <kvo01man/KVO_dr_MAN.h>

void KVO_dr_MAN::toggleHelp() {}
