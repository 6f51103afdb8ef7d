// The launcher's tests run without the browser engine: the browser's row of the application
// table (a single-instance row) makes a recording application.
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "tests/browser/apps/recording_app.h"

NqApplication* browser() {
    return recording_app_make("browser");
}
