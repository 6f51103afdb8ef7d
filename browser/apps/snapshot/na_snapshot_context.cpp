// The page a save works on: the calls of the saved-page code over any NaSnapshotContext (the
// engine's page record, na_snapshot_page_context.cpp, or a test's page).
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/na_snapshot_neighbours.h"
#include "browser/framework/text/nq_string.h"

namespace {

NaSnapshotContext* of(NqRefCnt* context) {
    return static_cast<NaSnapshotContext*>(context);
}

} // namespace

void SnapshotContextGetUrl(NqRefCnt* context, NqString* out) {
    if (context)
        of(context)->getUrl(out);
    else
        out->set("");
}

void SnapshotContextGetTitle(NqRefCnt* context, NqString* out) {
    if (context)
        of(context)->getTitle(out);
    else
        out->set("");
}

NqMID* SnapshotContextGetPostData(NqRefCnt* context) {
    return context ? of(context)->getPostData() : nullptr;
}

NqMID* SnapshotContextGetWmlVars(NqRefCnt* context) {
    return context ? of(context)->getWmlVars() : nullptr;
}

void SnapshotContextGetSize(NqRefCnt* context, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
    if (context) of(context)->getSize(bytes, entries);
}

int32_t SnapshotContextStore(NqRefCnt* context, uint32_t sequence) {
    return context ? of(context)->store(sequence) : kSnapStsPuntError;
}
