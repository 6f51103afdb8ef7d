// The start of an object's transfer for the layout's fuzz targets, which run no request
// manager: the settings refuse it (state 4) or the record stays idle, as without a manager.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

// No card display runs here: windows get no owner, and one given by hand goes with its window.
void ObjectWindowOwner(uint32_t, uint32_t, uint32_t) {}
void ObjectWindowOwnerFree(uint32_t* owner) {
    if (owner && *owner) GlueMemRelease(word_ptr<NqMID>(*owner));
    if (owner) *owner = 0;
}

void ObjectStartTransfer(uint32_t record, int32_t, DrawList*) {
    PluginInfo* p = PluginInfoGet(record);
    if (p && !(p->playFlags & kPluginLoadAnyway) && BrowserConfigGetBool("browser:disable.objects"))
        p->state = kPluginFailed;
}

// Nothing is fetched: a reload of an object finds no request to start.
NqMID* ObjectLoad(uint32_t, const RequestStreamTable*, int32_t, int32_t) {
    return nullptr;
}
const RequestStreamTable kObjectStream = {nullptr, nullptr, nullptr, 0};
