// Targets without the cache's saved pages: none is found, and deleting one gives nothing back.
#include "browser/engine/framework/snapshot/snapshot.h"

CacheHandle SnapshotFindEntryByName(const char*) {
    return nullptr;
}

void SnapshotDelete(uint32_t) {}
