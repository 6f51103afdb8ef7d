// The start of an object's transfer for the layout's fuzz targets, which run no request
// manager: the settings refuse it (state 4) or the record stays idle, as without a manager.
#include "browser/engine/browser/browser.h"
#include "browser/engine/fugu/uiobject.h"

void ObjectStartTransfer(uint32_t record, int32_t, DrawList*) {
    PluginInfo* p = PluginInfoGet(record);
    if (p && !(p->playFlags & kPluginLoadAnyway) && BrowserConfigGetBool("browser:disable.objects"))
        p->state = kPluginFailed;
}
