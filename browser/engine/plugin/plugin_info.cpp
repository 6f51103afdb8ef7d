// Information records and plug-in lists: records are counted through their handle's uses; the
// last release closes the instance and frees every handle the record owns.
#include <cstring>
#include <initializer_list>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

int32_t g_records = 0;
int32_t g_refused = 0; // records still to refuse (host tests of a full budget)

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

void release_word(uint32_t* h) {
    if (*h) GlueMemRelease(mid(*h));
    *h = 0;
}

// Closes the record's instance through slot 8 and clears it.
void close_instance(PluginInfo* p, uint32_t owner) {
    const PluginOps* ops = PluginOpsOf(p);
    uint32_t instance = p->handle;
    p->handle = 0;
    if (instance && ops && ops->close) ops->close(instance, owner);
}

} // namespace

PluginInfo* PluginInfoGet(uint32_t record) {
    return record ? static_cast<PluginInfo*>(NqMidGetPtr(mid(record))) : nullptr;
}

const PluginOps* PluginOpsOf(const PluginInfo* p) {
    return p && p->plugin ? word_ptr<const PluginOps>(p->plugin) : nullptr;
}

uint32_t PluginInfoCreate(uint32_t owner) {
    if (g_refused > 0) {
        g_refused--;
        return 0;
    }
    NqMID* m = GlueMemAlloc(int32_t(sizeof(PluginInfo)), 0);
    if (!m) return 0;
    GlueMemFix(m); // a record stays where it is: callers keep its address during a call
    auto* p = static_cast<PluginInfo*>(NqMidGetPtr(m));
    memset(p, 0, sizeof *p);
    p->owner = owner;
    p->length = -1;
    g_records++;
    return ptr_word(m);
}

void PluginInfoRetain(NqMID* record) {
    if (!record) {
        NqAssertFailed("pluginInfoMID", __FILE__, __LINE__);
        return;
    }
    GlueMemRetain(record);
}

void PluginInfoRelease(NqMID* record) {
    if (!record) {
        NqAssertFailed("pluginInfoMID", __FILE__, __LINE__);
        return;
    }
    if (GlueMemGetUseCount(record) <= 1) {
        auto* p = static_cast<PluginInfo*>(NqMidGetPtr(record));
        close_instance(p, 0);
        PluginParamListRelease(p->params);
        p->params = 0;
        for (uint32_t* h :
             {&p->typeMID, &p->srcMID, &p->locationMID, &p->dataMID, &p->nameMID, &p->extraMID})
            release_word(h);
        if (p->ownerHeld) release_word(&p->owner);
        memset(p, 0, sizeof *p);
        g_records--;
        GlueMemUnlock(record);
    }
    GlueMemRelease(record);
}

void PluginInfoClose(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p) {
        NqAssertFailed("0 && \"pluginInfoMID is kNoMID\"", __FILE__, __LINE__);
        return;
    }
    close_instance(p, p->owner);
    p->open = 0;
    auto* owner = p->owner ? static_cast<PluginOwner*>(NqMidGetPtr(mid(p->owner))) : nullptr;
    if (owner && owner->current == record) {
        owner->current = 0;
        PluginInfoRelease(mid(record));
    }
}

void PluginInfoStop(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    const PluginOps* ops = PluginOpsOf(p);
    if (p && p->handle && !p->suspended && ops) ops->stop(p->handle, p->owner, record);
}

void PluginInfoShow(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    const PluginOps* ops = PluginOpsOf(p);
    if (p && p->handle && !p->suspended && ops) ops->show(p->handle, p->owner, record);
}

int32_t PluginIsExternalType(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p || !p->typeMID) return 0;
    uint32_t flags = ContentTypeGetFlags(
        ContentTypeFromString(static_cast<const char*>(NqMidGetPtr(mid(p->typeMID)))));
    return (flags & (0x800 | 0x1000)) && !(flags & kFlagImage) ? 1 : 0;
}

// --- plug-in lists ------------------------------------------------------------------------------

namespace {

bool list_ok(const PluginList* list) {
    int32_t size = list->info ? GlueGetMIDSize(mid(list->info)) : 0;
    if (list->count == size / int32_t(sizeof(uint32_t))) return true;
    NqAssertFailed("states->count == (GlueGetMIDSize( states->info )/sizeof(GlueMID))", __FILE__,
                   __LINE__);
    return false;
}

} // namespace

void PluginListCloseAll(PluginList* list) {
    if (!list || !list->info || !list_ok(list)) return;
    for (int32_t i = 0; i < list->count; i++) {
        uint32_t record = static_cast<uint32_t*>(NqMidGetPtr(mid(list->info)))[i];
        PluginInfo* p = PluginInfoGet(record);
        if (p) close_instance(p, p->owner);
    }
}

void PluginListRetain(PluginList* list) {
    if (list && list->info) GlueMemRetain(mid(list->info));
}

void PluginListRelease(PluginList* list) {
    if (!list || !list->info) return;
    if (GlueMemGetUseCount(mid(list->info)) <= 1 && list_ok(list)) {
        for (int32_t i = 0; i < list->count; i++) {
            uint32_t record = static_cast<uint32_t*>(NqMidGetPtr(mid(list->info)))[i];
            if (record) PluginInfoRelease(mid(record));
        }
    }
    GlueMemRelease(mid(list->info));
    list->info = 0;
    list->count = 0;
}

int32_t PluginListAppend(PluginList* list, uint32_t record) {
    if (!list || !record) return 0;
    if (!list->info) {
        NqMID* m = GlueMemAlloc(int32_t(sizeof(uint32_t)), 0);
        if (!m) return 0;
        list->info = ptr_word(m);
        list->count = 0;
    } else if (GlueMemResize(mid(list->info), (list->count + 1) * int32_t(sizeof(uint32_t)), 0) !=
               0) {
        return 0;
    }
    static_cast<uint32_t*>(NqMidGetPtr(mid(list->info)))[list->count++] = record;
    GlueMemRetain(mid(record));
    return 1;
}

int32_t plugin_records_alive() {
    return g_records;
}

void plugin_records_refuse(int32_t count) {
    g_refused = count > 0 ? count : 0;
}
