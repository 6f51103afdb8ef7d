// The launcher's tests run without the browser engine: the browser's row of the application
// table (a single-instance row) makes a recording application.
#include "browser/framework/apps/apps_standin.h"
#include "browser/framework/apps/nq_apps_neighbours.h"

NqApplication* browser() {
    return nq_apps_standin_make("browser");
}
