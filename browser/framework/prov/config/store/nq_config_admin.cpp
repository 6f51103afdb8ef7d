// The configuration service's start and stop.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/mark/nq_config_mark.h"
#include "browser/framework/prov/config/store/nq_config_listeners.h"
#include "browser/framework/prov/config/store/nq_config_mgr.h"
#include "browser/framework/prov/config/tmp/nq_config_tmp.h"
#include "browser/framework/prov/config/treedb/nq_config_treedb_store.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

bool gRunning;
bool gResetRequested;
NqString gDBSuffix; // the text that ends the configuration database's name, while running

bool reset_one(NqConfigStore* store, void*) {
    store->Reset();
    return true;
}

void drop_suffix() {
    gDBSuffix = NqString();
}

} // namespace

void NqConfigRequestReset() {
    gResetRequested = true;
}

void NqConfigAdminStart() {
    if (gRunning) NqConfigAdminStop(); // a second start begins afresh
    gRunning = true;
    gResetRequested = false;
    NqConfigRegisterMgr(&tmpStore);
    NqConfigMarkStart();
    char small[16];
    int32_t need = DevGetConfigDBSuffix(small, int32_t(sizeof small));
    if (need > int32_t(sizeof small)) {
        auto* text = static_cast<char*>(NqTempAlloc(need, kNqMemSeverityFatal));
        DevGetConfigDBSuffix(text, need);
        gDBSuffix.set(text);
        NqTempFree(text);
    } else {
        gDBSuffix.set(need > 0 ? small : "");
    }
    // The default store: every namespace no other store claims, kept in the tree database.
    auto* store = new NqConfigTreeDBStore(nullptr);
    if (!store->Open(gDBSuffix.text()) || !store->Register()) {
        NqAssertFailed("unable to add the default DB store", __FILE__, __LINE__);
        delete store;
        drop_suffix();
        return;
    }
    NqConfigMarkFinishStaged();
    DevConfigAvailable();
}

void NqConfigAdminStop() {
    if (gResetRequested) NqConfigForEachStore(reset_one, nullptr);
    gResetRequested = false;
    NqConfigTmpFree();
    NqConfigMarkStop();
    NqConfigUnregisterAll();
    NqConfigListenersFree(); // their records live on the suite heap, which may end next
    drop_suffix();
    gRunning = false;
}
