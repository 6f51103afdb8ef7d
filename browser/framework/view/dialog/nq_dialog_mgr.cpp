// The dialog manager: a global array of {dialog id, dialog, owner, layer} under one lock.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {
struct Item {
    uint32_t fDialogID;
    NqDialog* fDialog;
    uint32_t fOwner;
    NqDialogLayer* fLayer;
};
NqCriticalSection g_lock;
Item* g_items = nullptr;
int32_t g_count = 0, g_capacity = 0;

// From the last registered to the first; called under the lock.
Item* find(uint32_t dialogID) {
    for (int32_t i = g_count - 1; i >= 0; i--)
        if (g_items[i].fDialogID == dialogID) return &g_items[i];
    return nullptr;
}
} // namespace

void NqDialogMgr::Start() {}

void NqDialogMgr::Stop() {
    g_lock.enter();
    NQ_ASSERT_MSG(g_count == 0, "no dialog left registered");
    if (g_items) NqFree(g_items);
    g_items = nullptr;
    g_count = g_capacity = 0;
    g_lock.leave();
}

NqDialog* NqDialogMgr::DialogIDToDialog(uint32_t dialogID) {
    g_lock.enter();
    Item* item = find(dialogID);
    NqDialog* d = item ? item->fDialog : nullptr;
    g_lock.leave();
    return d;
}

uint32_t NqDialogMgr::DialogIDToAppID(uint32_t dialogID) {
    g_lock.enter();
    Item* item = find(dialogID);
    uint32_t owner = item ? item->fOwner : 0;
    g_lock.leave();
    return owner;
}

NqDialogLayer* NqDialogMgr::DialogIDToLayer(uint32_t dialogID) {
    g_lock.enter();
    Item* item = find(dialogID);
    NqDialogLayer* layer = item ? item->fLayer : nullptr;
    g_lock.leave();
    return layer;
}

void NqDialogMgr::Register(NqDialog* dialog, uint32_t dialogID, uint32_t owner) {
    g_lock.enter();
    // A growth that runs out of memory throws: the lock goes back with the exception.
    NqAutoCriticalSection guard(&g_lock);
    if (g_count == g_capacity) {
        int32_t cap = g_capacity ? g_capacity * 2 : 8;
        auto* items =
            static_cast<Item*>(NqMallocEx(cap * int32_t(sizeof(Item)), kNqMemSeverityFatal));
        if (g_count) memcpy(items, g_items, sizeof(Item) * size_t(g_count));
        if (g_items) NqFree(g_items);
        g_items = items;
        g_capacity = cap;
    }
    g_items[g_count++] = {dialogID, dialog, owner, nullptr};
    g_lock.leave();
}

bool NqDialogMgr::Unregister(uint32_t dialogID, NqDialog* dialog) {
    g_lock.enter();
    Item* item = find(dialogID);
    bool found = item != nullptr;
    if (item) {
        NQ_ASSERT_MSG(item->fDialog == dialog, "item->fDialog == dialog");
        int32_t index = int32_t(item - g_items);
        memmove(item, item + 1, sizeof(Item) * size_t(g_count - index - 1));
        // The table lives on the suite heap: an empty one is given back, so that nothing
        // outlives a heap that stops.
        if (--g_count == 0) {
            NqFree(g_items);
            g_items = nullptr;
            g_capacity = 0;
        }
    }
    g_lock.leave();
    return found;
}

void NqDialogMgr::SetLayer(uint32_t dialogID, NqDialogLayer* layer) {
    g_lock.enter();
    Item* item = find(dialogID);
    NQ_ASSERT_MSG(item != nullptr, "item");
    if (item) {
        NQ_ASSERT_MSG(item->fLayer == nullptr || layer == nullptr, "item->fLayer == nil");
        item->fLayer = layer;
    }
    g_lock.leave();
}

void NqDialogMgr::FireDismissActions(uint32_t owner) {
    // Firing posts events only, but a dialog may go while the lock is free: collect first.
    constexpr int32_t kBatch = 32;
    uint32_t ids[kBatch];
    int32_t n = 0;
    g_lock.enter();
    for (int32_t i = 0; i < g_count && n < kBatch; i++)
        if (g_items[i].fOwner == owner) ids[n++] = g_items[i].fDialogID;
    g_lock.leave();
    for (int32_t i = 0; i < n; i++)
        if (NqDialog* d = DialogIDToDialog(ids[i])) d->fireDismissAction(false);
}

int32_t NqDialogMgr::Count() {
    g_lock.enter();
    int32_t n = g_count;
    g_lock.leave();
    return n;
}
