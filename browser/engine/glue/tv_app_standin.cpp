// Stand-in of the browser application's neighbours until they land: a view message is a copy
// of its request, showing it is written to the stand-ins' log.
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_mid.h"

NqEvent* TVViewMessageCreate(NqEvent* request) {
    return new NqEvent(*request);
}

void TVViewMessageShow(NqEvent* message) {
    const char* url = message ? message->findString("NqTovaroUrl") : nullptr;
    EngineStandinLog("TVViewMessageShow %s", url ? url : "-");
}


