// Parameter lists: a counted handle of {name, value} entries, both tracked string copies. Names
// and values come from the page, so each is copied (never a pointer into the document), cut to
// kPluginMaxParamText bytes, and a list holds at most kPluginMaxParams entries.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

PluginParam* entries(uint32_t list) {
    return static_cast<PluginParam*>(NqMidGetPtr(mid(list)));
}

const char* text(uint32_t h) {
    return h ? static_cast<const char*>(NqMidGetPtr(mid(h))) : "";
}

uint32_t bounded_copy(const char* s) {
    size_t n = strnlen(s, kPluginMaxParamText);
    NqMID* m = GlueMemAlloc(int32_t(n + 1), 0);
    if (!m) return 0;
    memcpy(NqMidGetPtr(m), s, n);
    static_cast<char*>(NqMidGetPtr(m))[n] = 0;
    return ptr_word(m);
}

} // namespace

int32_t PluginParamListCount(uint32_t list) {
    return list ? GlueGetMIDSize(mid(list)) / int32_t(sizeof(PluginParam)) : 0;
}

const char* PluginParamListFind(uint32_t list, const char* name) {
    int32_t n = PluginParamListCount(list);
    for (int32_t i = 0; i < n; i++)
        if (!strcmp(text(entries(list)[i].name), name)) return text(entries(list)[i].value);
    return nullptr;
}

int32_t PluginParamListAdd(uint32_t* list, const char* name, const char* value) {
    if (!list || !name) return 0;
    if (!value) value = "";
    int32_t n = PluginParamListCount(*list);
    size_t len = strnlen(name, kPluginMaxParamText);
    for (int32_t i = 0; i < n; i++) {
        const char* have = text(entries(*list)[i].name);
        if (strlen(have) == len && !strncmp(have, name, len)) return 1; // the first one wins
    }
    if (n >= kPluginMaxParams) return 0;
    uint32_t nameMID = bounded_copy(name), valueMID = bounded_copy(value);
    bool grown = false;
    if (nameMID && valueMID) {
        if (!*list) {
            NqMID* m = GlueMemAlloc(int32_t(sizeof(PluginParam)), 0);
            if (m) {
                *list = ptr_word(m);
                grown = true;
            }
        } else {
            grown = GlueMemResize(mid(*list), (n + 1) * int32_t(sizeof(PluginParam)), 0) == 0;
        }
    }
    if (!grown) {
        if (nameMID) GlueMemRelease(mid(nameMID));
        if (valueMID) GlueMemRelease(mid(valueMID));
        return 0;
    }
    entries(*list)[n] = {nameMID, valueMID};
    return 1;
}

void PluginParamListRelease(uint32_t list) {
    if (!list) return;
    if (GlueMemGetUseCount(mid(list)) <= 1) {
        int32_t n = PluginParamListCount(list);
        for (int32_t i = 0; i < n; i++) {
            PluginParam e = entries(list)[i];
            if (e.name) GlueMemRelease(mid(e.name));
            if (e.value) GlueMemRelease(mid(e.value));
        }
    }
    GlueMemRelease(mid(list));
}

uint32_t PluginParamArrayNew(uint32_t list) {
    int32_t n = PluginParamListCount(list);
    NqMID* m = GlueMemAlloc((n + 1) * int32_t(sizeof(PluginDevParam)), 0);
    return m ? ptr_word(m) : 0;
}

void PluginParamArrayFill(uint32_t list, uint32_t array) {
    if (!array) return;
    auto* dev = static_cast<PluginDevParam*>(NqMidGetPtr(mid(array)));
    int32_t n = PluginParamListCount(list);
    for (int32_t i = 0; i < n; i++) {
        PluginParam e = entries(list)[i];
        dev[i].name = static_cast<const char*>(GlueMemLock(mid(e.name)));
        dev[i].value = static_cast<const char*>(GlueMemLock(mid(e.value)));
    }
    dev[n] = {nullptr, nullptr};
}

void PluginParamArrayDone(uint32_t list, uint32_t array) {
    if (!array) return;
    if (!list || PluginParamListCount(list) == 0) {
        if (!list)
            NqAssertFailed("!\"Investigate this: piParamMID == kNoMID yet devPiParamMID exists!\"",
                           __FILE__, __LINE__);
        GlueMemRelease(mid(array));
        return;
    }
    auto* dev = static_cast<PluginDevParam*>(NqMidGetPtr(mid(array)));
    int32_t n = PluginParamListCount(list);
    for (int32_t i = 0; i < n; i++) {
        PluginParam e = entries(list)[i];
        if (dev[i].name != NqMidGetPtr(mid(e.name)))
            NqAssertFailed("devPiParamList->name == (char *)GetMIDData(piParam->nameMID)", __FILE__,
                           __LINE__);
        if (dev[i].value != NqMidGetPtr(mid(e.value)))
            NqAssertFailed("devPiParamList->value == (char *)GetMIDData(piParam->valueMID)",
                           __FILE__, __LINE__);
        GlueMemUnlock(mid(e.name));
        GlueMemUnlock(mid(e.value));
    }
    if (dev[n].name) NqAssertFailed("devPiParamList->name == 0", __FILE__, __LINE__);
    if (dev[n].value) NqAssertFailed("devPiParamList->value == 0", __FILE__, __LINE__);
    GlueMemRelease(mid(array));
}
