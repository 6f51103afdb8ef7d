// The saved-pages store's quota as the file categories report it for "sys/snapshots/": the
// whole byte budget that all saved pages share (NaSnapshotUsage spends it page by page).
#include "browser/apps/snapshot/NaSnapshot.h"

int32_t NqSavedPagesQuota() {
    return kSnapshotBudgetBytes;
}
