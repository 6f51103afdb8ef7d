// Targets of the saved-pages application without the engine's saved-page code and page
// records: no page is in the cache, none reloads, and a capture saves nothing.
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/framework/text/nq_string.h"

void SnapshotStartupCheck() {}

bool SnapshotIsStored(uint32_t) {
    return false;
}

bool SnapshotReload(const char*, int32_t* requests) {
    *requests = 0;
    return false;
}

void TVSnapshotGetUrl(TVSnapshotPage*, NqString* out) {
    out->set("");
}

NqMID* TVSnapshotGetRequestData(TVSnapshotPage*) {
    return nullptr;
}

NqMID* TVSnapshotGetVars(TVSnapshotPage*) {
    return nullptr;
}

void TVSnapshotEstimate(TVSnapshotPage*, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
}

int32_t TVSnapshotSave(TVSnapshotPage*, uint32_t) {
    return kSnapSaveFailed;
}
