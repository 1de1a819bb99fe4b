// Skeleton: the driver's head-up display texts.
#include <kvo01man/KVO_dr_MAN.h>

void KVO_dr_MAN::DRclearInf(int, int, int) {}
void KVO_dr_MAN::takeModelName() {}
void KVO_dr_MAN::writeInfoPanel() {}
void KVO_dr_MAN::updateHud() {}
