#pragma once
// For tests only: puts the process-wide state of the parameter library back
// to its state at library load (caches, flags, scene type, the monitor check
// and the exercise log; open logs are closed without writing anything).
namespace kvo2parm {
void resetSharedStateForTest();
}
