// The view and application fuzz targets run without the browser engine: the application
// table's browser cannot be made.
#include "browser/framework/apps/nq_apps_neighbours.h"

NqApplication* browser() {
    return nullptr;
}
