// The application's soft keys from the engine's entries (a card's soft keys as the interface
// manager assigns them): one command per labelled entry, whose choice comes back to the
// application as the engine event (argument, event value); the soft keys a view message pushed
// follow as the menu, else the browser menu's entries; an entry's picture is decoded from its
// handle; the soft keys the page's opener asked to show are merged in. The layer keeps its set
// when the new one holds equal entries in order.
#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "ruda/arm/cpu.h"

namespace {

TVSoftKeysListener gListener;

// The label of an entry (NUL-terminated within its handle), or empty.
void label_of(const TVSoftKey& key, char* out, int32_t room) {
    out[0] = 0;
    NqMID* m = key.label ? word_ptr<NqMID>(key.label) : nullptr;
    int32_t n = m ? NqMidGetSize(m) : 0;
    const char* p = n > 0 ? static_cast<const char*>(NqMidLock(m)) : nullptr;
    if (!p) return;
    int32_t k = 0;
    for (; k < n && k < room - 1 && p[k]; k++)
        out[k] = p[k];
    out[k] = 0;
    NqMidUnlock(m);
}

bool same_entries(const NqSoftKeys* a, const NqSoftKeys* b) {
    const NqSKItem* x = a->first();
    const NqSKItem* y = b->first();
    for (; x && y; x = x->fNext, y = y->fNext)
        if (!x->equals(*y)) return false;
    return !x && !y;
}

void install(NqTovaroApp* app, const TVSoftKey* list, int32_t count) {
    NqSoftKeys* set = nullptr;
    int32_t added = 0;
    for (int32_t i = 0; i < count; i++) {
        char label[64];
        label_of(list[i], label, int32_t(sizeof label));
        NqMID* data = list[i].image ? word_ptr<NqMID>(list[i].image) : nullptr;
        NqImage* picture = data ? NqImage::CreateFromMID(data) : nullptr;
        if (!label[0] && !picture) continue; // an empty position
        if (!set) set = new NqSoftKeys;
        // The entry takes the picture's reference.
        set->addCommand(uint32_t(list[i].event), uint16_t(list[i].argument), 0,
                        label[0] ? label : nullptr, picture, list[i].intent);
        if (++added == 1 && count > 1) set->addMarker(NqSKItem::kSecondary_MarkerType);
    }
    NqSoftKeys* menu = app->topPushedSoftKeys();
    if (!menu) menu = TVGetBrowserMenuSoftKeys();
    if (menu) {
        if (!set) set = new NqSoftKeys;
        set->addMarker(NqSKItem::kAccel_MarkerType);
        set->addAll(*menu);
    }
    // The soft keys the page's opener asked for join the set.
    if (NqSoftKeys* shown = app->topShowSoftKeys()) {
        if (!set) set = new NqSoftKeys;
        set->merge(*shown);
    }
    NqSoftKeys* current = app->NqViewLayer::getSoftKeys();
    if (set && current && same_entries(set, current)) {
        set->Release();
        return;
    }
    app->NqViewLayer::setSoftKeys(set);
    if (set) set->Release();
}

} // namespace

// The application's soft keys carry a copy of the browser menu's entries, made when the page
// gave its soft keys: when what the menu shows may have changed while the page stayed (a page
// saved since, the application shown again), the copy's entries are shown or hidden by what
// holds now, and the changed set replaces the application's.
void TVRefreshBrowserMenuStates() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app || !app->browserMenu() || NqGetCurrAppCtx() != app->getAppCtx()) return;
    NqSoftKeys* current = app->NqViewLayer::getSoftKeys();
    if (!current) return;
    NqSoftKeys* fresh = new NqSoftKeys(*current);
    NaBrowserMenu::UpdateStates(fresh);
    if (!same_entries(fresh, current)) app->NqViewLayer::setSoftKeys(fresh);
    fresh->Release();
}

void TVSetSoftKeysListener(TVSoftKeysListener listener) {
    gListener = listener;
}

void TVSetSoftKeys(const TVSoftKey* list, int32_t count) {
    if (count < 0 || !list) count = 0;
    if (count > kTVSoftKeyMax) count = kTVSoftKeyMax;
    if (gListener) gListener(list, count);
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app || NqGetCurrAppCtx() != app->getAppCtx()) return;
    if (!NqExceptions_Inited()) {
        install(app, list, count);
        return;
    }
    NqTryRun([&] { install(app, list, count); });
}
