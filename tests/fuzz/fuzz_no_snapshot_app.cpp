// The fuzz targets over the application table run without the saved-pages application: its
// factory makes nothing.
#include "browser/framework/apps/nq_apps_neighbours.h"

NqApplication* snapshotapp() {
    return nullptr;
}
