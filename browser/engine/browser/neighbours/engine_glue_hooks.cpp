// The engine glue's hooks for the host tests and tools: the soft keys handed over, recorded;
// a host that is told of the device dialogs (and whether they show); the starts that answer the
// engine's fetches in place of the glue's network road (TVNetStart and TVNetCancel of
// browser/engine/glue/tv_net.cpp ask for them). Without a host they are empty and the glue's
// own roads run.
#include "browser/engine/browser/neighbours/engine_glue.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"

namespace {

GlueStandinDialogHook gDialogHook;
GlueStandinNetStart gNetStart;
GlueStandinNetSubmit gNetSubmit;
GlueStandinNetCancel gNetCancel;
int32_t gDialogShown = 1;
struct SoftKeyCopy {
    char label[48];
    int32_t event;
    int32_t argument;
};
SoftKeyCopy gSoftKeys[kTVSoftKeyMax];
int32_t gSoftKeyCount = -1;

void record_soft_keys(const TVSoftKey* list, int32_t count) {
    if (count < 0 || !list) count = 0;
    if (count > kTVSoftKeyMax) count = kTVSoftKeyMax;
    for (int32_t i = 0; i < count; i++) {
        SoftKeyCopy& c = gSoftKeys[i];
        c.label[0] = 0;
        NqMID* m = list[i].label ? word_ptr<NqMID>(list[i].label) : nullptr;
        int32_t n = m ? NqMidGetSize(m) : 0;
        const char* p = n > 0 ? static_cast<const char*>(NqMidLock(m)) : nullptr;
        if (p) {
            int32_t k = 0;
            while (k < n && k < int32_t(sizeof c.label) - 1 && p[k]) {
                c.label[k] = p[k];
                k++;
            }
            c.label[k] = 0;
            NqMidUnlock(m);
        }
        c.event = list[i].event;
        c.argument = list[i].argument;
    }
    gSoftKeyCount = count;
}

// The device dialogs' host: each dialog logged and told to the hook while shown.
int32_t host_open(uint32_t kind, const char* text) {
    EngineStandinLog("TVOpenDeviceDialog %x %s", kind, text);
    if (gDialogShown && gDialogHook) gDialogHook(kind, text);
    return gDialogShown;
}

void host_close() {
    EngineStandinLog("TVCloseDeviceDialog");
    if (gDialogHook) gDialogHook(0, "");
}

} // namespace

void glue_standin_watch_soft_keys() {
    gSoftKeyCount = -1;
    TVSetSoftKeysListener(record_soft_keys);
}

int32_t glue_standin_soft_key_count() {
    return gSoftKeyCount;
}

const char* glue_standin_soft_key(int32_t i, int32_t* event, int32_t* argument) {
    if (i < 0 || i >= gSoftKeyCount) return nullptr;
    if (event) *event = gSoftKeys[i].event;
    if (argument) *argument = gSoftKeys[i].argument;
    return gSoftKeys[i].label;
}

void glue_standin_set_dialog_hook(GlueStandinDialogHook hook) {
    gDialogHook = hook;
    TVSetDeviceDialogHost(host_open, host_close);
}

// The tests' and host tools' starts answer the engine's fetches in place of the glue's road
// (TVNetStart and TVNetCancel of browser/engine/glue/tv_net.cpp ask for them).
void glue_standin_set_net(GlueStandinNetStart start, GlueStandinNetSubmit submit) {
    gNetStart = start;
    gNetSubmit = submit;
}

void glue_standin_set_net_cancel(GlueStandinNetCancel cancel) {
    gNetCancel = cancel;
}

GlueStandinNetStart glue_standin_net_start() {
    return gNetStart;
}

GlueStandinNetCancel glue_standin_net_cancel() {
    return gNetCancel;
}

void glue_standin_set_dialog_shown(int32_t shown) {
    gDialogShown = shown;
}

void glue_standin_reset() {
    glue_standin_set_dialog_hook(nullptr);
    gDialogShown = 1;
    glue_standin_watch_soft_keys();
    gNetCancel = nullptr;
    tv_app_debug_reset();
}

GlueStandinNetSubmit glue_standin_net_submit() {
    return gNetSubmit;
}
