// The applications of the table that no fuzz target opens, the browser's settings screens,
// the provisioning agent's application and the device's root application, as the tests'
// recording applications.
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "tests/browser/apps/recording_app.h"

NqApplication* bsettings() {
    return recording_app_make("bsettings");
}

NqApplication* NqDefaultRootApp() {
    return recording_app_make(nullptr);
}

// The provisioning agent's application (its module is not part of these targets).
NqApplication* provagentapp() {
    return recording_app_make("provagentapp");
}
