// The fuzz targets over the application table run without the saved-pages application: its
// factory makes nothing.
#include "browser/apps/snapshot/NaSnapshotSnapper.h"

NqApplication* snapshotapp() {
    return nullptr;
}
