// History queries: entries at positions relative to the current process position, the search
// for marked entries, and the position the user interface shows.
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

// The position that (contextDelta, historyDelta) names: the context current + contextDelta;
// in the current context the activation current + historyDelta, in an earlier one its last +
// historyDelta, in a later one its first + historyDelta. A position at the entry's length is
// the next entry's first activation.
bool resolve(NqMID* ctx, int32_t contextDelta, int32_t historyDelta, NavPosition* at,
             NavContextEntry* entry) {
    NavPosition p = nav_position(ctx, false);
    NqMID* stack = nav_stack(ctx, false);
    int32_t index = p.context + contextDelta;
    NavContextEntry e;
    if (p.context < 0 || !nav_entry(stack, index, &e)) return false;
    int32_t base = contextDelta == 0 ? p.history : contextDelta < 0 ? nav_last_activation(&e) : 0;
    int32_t history = base + historyDelta;
    int32_t length = nav_last_activation(&e) + 1;
    if (history == length) {
        index++;
        history = 0;
        if (!nav_entry(stack, index, &e) || nav_last_activation(&e) < 0) return false;
    } else if (history < 0 || history > length) {
        return false;
    }
    *at = {int16_t(index), int16_t(history)};
    if (entry) *entry = e;
    return true;
}

bool marked(uint16_t flags, char mark) {
    return mark == '$' ? (flags & (kActMarkDollar | kActMarkDollar2)) != 0
                       : (flags & kActMarkPercent) != 0;
}

void copy_params(const NavActivation& a, RequestParams* params) {
    nq_memset(params, 0, sizeof *params);
    nq_memcpy(params, a.request, sizeof a.request);
    RequestParamsAddRef(params);
}

bool same_text(NqMID* a, NqMID* b) {
    if (!a || !b) return false;
    int32_t n = GlueGetMIDSize(a), m = GlueGetMIDSize(b);
    const char* x = static_cast<const char*>(GlueMemLockStable(a));
    const char* y = static_cast<const char*>(GlueMemLockStable(b));
    int32_t i = 0;
    while (i < n && i < m && x[i] && x[i] == y[i])
        i++;
    bool equal = (i == n || !x[i]) && (i == m || !y[i]);
    GlueMemUnlock(a);
    GlueMemUnlock(b);
    return equal;
}

// Whether the entry a task record names must be requested again: 0 when the entry is held
// fresh, or held and shows the context's current URL (then the record gets the slave's current
// request record when it has no document of its own, when filling); 1 otherwise, with the
// entry in *entry.
int32_t needs_request(NqMID* ctx, NavTaskRecord* task, NavActivation* entry, bool fill) {
    if (!ctx || !task || (task->goFlags & 7)) return 0;
    if (!NavHistoryEntry(ctx, task->contextDelta, task->historyDelta, entry)) return 0;
    bool document = entry->rootDoc.document.entityMID != 0;
    if (!document) return 1;
    if (!(entry->rootDoc.document.docFlags & 1)) return 0; // fresh
    uint32_t url = entry->rootDoc.document.responseUriMID ? entry->rootDoc.document.responseUriMID
                                                          : entry->request[0];
    if (!same_text(word_ptr<NqMID>(url), NavContextGetUrl(ctx))) return 1;
    if (fill && !task->document.document.entityMID) {
        NavContext* c = NavContextLock(ctx);
        bool held = (c->slave.contentBits & kContentHasDocument) && c->slave.result.entityMID;
        NavRootDoc record = c->slave.currentRecord;
        NavContextUnlock(ctx);
        if (held) {
            task->document = record;
            NavRootDocRetain(&task->document);
        }
    }
    return 0;
}

} // namespace

int32_t NavHistoryPrevRequest(NqMID* ctx, NavTaskRecord* task, RequestParams* out) {
    NavActivation a;
    if (!needs_request(ctx, task, &a, true)) return 0;
    copy_params(a, out);
    if (!task->dataA && a.dataB) {
        task->dataA = a.dataB;
        GlueMemRetain(word_ptr<NqMID>(a.dataB));
    }
    return 1;
}

int32_t NavHistoryNeedsRepost(NqMID* ctx, NavTaskRecord* task) {
    NavActivation a;
    if (!needs_request(ctx, task, &a, false)) return 0;
    RequestParams p;
    nq_memset(&p, 0, sizeof p);
    nq_memcpy(&p, a.request, sizeof a.request);
    return p.requestType == kRequestPost ? 1 : 0;
}

int32_t NavHistoryEntry(NqMID* ctx, int32_t contextDelta, int32_t historyDelta,
                        NavActivation* out) {
    NavPosition at;
    NavContextEntry e;
    if (!ctx || !resolve(ctx, contextDelta, historyDelta, &at, &e)) return 0;
    return nav_activation(word_ptr<NqMID>(e.activations), at.history, out) ? 1 : 0;
}

NqMID* NavHistoryEntryUrl(NqMID* ctx, int32_t contextDelta, int32_t historyDelta) {
    NavActivation a;
    if (!NavHistoryEntry(ctx, contextDelta, historyDelta, &a)) return nullptr;
    return word_ptr<NqMID>(a.request[0]);
}

int32_t NavHistoryEntryParams(NqMID* ctx, int32_t contextDelta, int32_t historyDelta,
                              RequestParams* params, NavRootDoc* rootDoc) {
    NavActivation a;
    if (!NavHistoryEntry(ctx, contextDelta, historyDelta, &a)) return 0;
    if (params) copy_params(a, params);
    if (rootDoc) {
        *rootDoc = a.rootDoc;
        NavRootDocRetain(rootDoc);
    }
    return 1;
}

int32_t NavHistoryFindMarked(NqMID* ctx, const char* mark, int32_t skip, int32_t* contextDelta,
                             int32_t* historyDelta, RequestParams* params) {
    if (!ctx || !mark || (nq_strcmp(mark, "$") != 0 && nq_strcmp(mark, "%") != 0)) return 0;
    NavPosition p = nav_position(ctx, false);
    NqMID* stack = nav_stack(ctx, false);
    for (int32_t index = p.context; index >= 0; index--) {
        NavContextEntry e;
        if (!nav_entry(stack, index, &e)) continue;
        int32_t last = nav_last_activation(&e);
        int32_t from = index == p.context ? p.history - 1 : last;
        for (int32_t h = from; h >= 0; h--) {
            NavActivation a;
            if (!nav_activation(word_ptr<NqMID>(e.activations), h, &a) || !marked(a.flags, mark[0]))
                continue;
            if (skip-- > 0) continue;
            int32_t cd = index - p.context;
            if (contextDelta) *contextDelta = cd;
            if (historyDelta) *historyDelta = cd == 0 ? h - p.history : h - last;
            if (params) copy_params(a, params);
            return 1;
        }
    }
    return 0;
}

int32_t NavHistoryCurrentEntryLength() {
    NqMID* ctx = NavContextCurrent();
    NavPosition p = nav_position(ctx, true);
    NavContextEntry e;
    if (!ctx || !nav_entry(nav_stack(ctx, true), p.context, &e)) return 0;
    return nav_last_activation(&e) + 1;
}

int32_t NavHistoryCurrentIndex() {
    NqMID* ctx = NavContextCurrent();
    if (!ctx) return 0;
    NavPosition p = nav_position(ctx, true);
    return p.context < 0 || p.history < 0 ? 0 : p.history;
}
