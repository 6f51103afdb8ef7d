// The applications of the table that no fuzz target opens, the browser's settings screens and
// the device's root application, as the recording applications of the tests.
#include "browser/framework/apps/apps_standin.h"
#include "browser/framework/apps/nq_apps_neighbours.h"

NqApplication* bsettings() {
    return nq_apps_standin_make("bsettings");
}

NqApplication* NqDefaultRootApp() {
    return nq_apps_standin_make(nullptr);
}
