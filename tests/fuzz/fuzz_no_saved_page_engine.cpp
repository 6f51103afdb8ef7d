// Targets of the saved-pages application without the engine's saved-page entries: no page is in
// the cache and the start-up check finds nothing to count (the application's engine calls stay
// the ones it has when no glue installed any).
#include "browser/engine/framework/snapshot/snapshot.h"

void SnapshotStartupCheck() {}

bool SnapshotIsStored(uint32_t) {
    return false;
}
