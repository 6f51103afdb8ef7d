// Targets without the saved-pages application: no sequence is one of its saved pages.
#include "browser/apps/snapshot/NaSnapshot.h"

bool SnapshotFrameworkIsKnown(uint32_t) {
    return false;
}
