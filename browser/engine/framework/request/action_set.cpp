// Action sets over a movable block of items. The block is locked only while items are read or
// written: releasing an action runs its owner's code, so items are taken out first.
#include "browser/engine/framework/request/action_set.h"

#include <cstring>

#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kItem = int32_t(sizeof(ActionSetItem));

int32_t count_of(NqMID* set) {
    return set ? NqMidGetSize(set) / kItem : 0;
}

ActionSetItem* items(NqMID* set) {
    return static_cast<ActionSetItem*>(NqMidLock(set));
}

void ref(uint32_t word) {
    if (word) NqMidRef(word_ptr<NqMID>(word));
}

void unref(uint32_t word) {
    if (word) NqMidUnref(word_ptr<NqMID>(word));
}

int32_t find(NqMID* set, uint32_t key) {
    int32_t n = count_of(set);
    if (!n) return -1;
    const ActionSetItem* it = items(set);
    int32_t at = -1;
    for (int32_t i = 0; i < n && at < 0; i++)
        if (it[i].key == key) at = i;
    NqMidUnlock(set);
    return at;
}

// The action record of an item, locked, or null.
RequestAction* lock_action(uint32_t action) {
    return action ? static_cast<RequestAction*>(NqMidLock(word_ptr<NqMID>(action))) : nullptr;
}

void unlock_action(uint32_t action) {
    if (action) NqMidUnlock(word_ptr<NqMID>(action));
}

// Takes the first item at or after from that matches out of the set (later items move up, the
// block shrinks by one item) and releases it: its index, or -1 when none matches.
template <typename Match>
int32_t remove_next(NqMID* set, int32_t from, Match match) {
    int32_t n = count_of(set);
    if (from >= n) return -1;
    ActionSetItem* it = items(set);
    int32_t at = -1;
    for (int32_t i = from; i < n && at < 0; i++)
        if (match(it[i])) at = i;
    ActionSetItem gone{};
    if (at >= 0) {
        gone = it[at];
        memmove(&it[at], &it[at + 1], size_t(n - at - 1) * sizeof(ActionSetItem));
    }
    NqMidUnlock(set);
    if (at < 0) return -1;
    NqMidResize(set, (n - 1) * kItem);
    ActionSetItemRelease(&gone);
    return at;
}

// Every item that matches: the number removed.
template <typename Match>
int32_t remove_all(NqMID* set, Match match) {
    int32_t removed = 0;
    for (int32_t at = 0; (at = remove_next(set, at, match)) >= 0;)
        removed++;
    return removed;
}

// A field of an item's action.
template <typename Read>
auto action_field(uint32_t action, Read read) {
    RequestAction* a = lock_action(action);
    auto v = a ? read(*a) : decltype(read(*a))();
    unlock_action(action);
    return v;
}

} // namespace

NqMID* ActionSetNew() {
    return NqMidNew(0);
}

void ActionSetAddRef(NqMID* set) {
    if (set) NqMidRef(set);
}

void ActionSetFree(NqMID* set) {
    if (!set) return;
    if (NqMidGetRefs(set) == 1) ActionSetClear(set);
    NqMidUnref(set);
}

void ActionSetItemRelease(ActionSetItem* item) {
    if (!item) return;
    if (item->action) RequestRelease(word_ptr<NqMID>(item->action));
    unref(item->url);
    unref(item->data);
    item->action = item->url = item->data = 0;
}

void ActionSetAppend(NqMID* source, NqMID* target) {
    int32_t n = count_of(source);
    if (!source || !target || !n) return;
    int32_t have = count_of(target);
    NqMidResize(target, (have + n) * kItem);
    ActionSetItem* to = items(target);
    const ActionSetItem* from = items(source);
    for (int32_t i = 0; i < n; i++) {
        to[have + i] = from[i];
        if (from[i].action) RequestRetain(word_ptr<NqMID>(from[i].action));
        ref(from[i].url);
        ref(from[i].data);
    }
    NqMidUnlock(source);
    NqMidUnlock(target);
}

void ActionSetPut(NqMID* set, bool flag, uint32_t key, NqMID* action) {
    NQ_ASSERT(action != nullptr);
    if (!set || !action) return;
    uint32_t a = ptr_word(action);
    uint32_t url = action_field(a, [](const RequestAction& r) { return r.request.urlMID; });
    ref(url);
    int32_t at = find(set, key);
    if (at >= 0) {
        ActionSetItem* it = items(set);
        uint32_t oldAction = it[at].action, oldUrl = it[at].url;
        if (flag) it[at].flags |= kActionSetPutFlag;
        it[at].action = a;
        it[at].url = url;
        NqMidUnlock(set);
        if (oldAction) RequestRelease(word_ptr<NqMID>(oldAction));
        unref(oldUrl);
        return;
    }
    int32_t n = count_of(set);
    NqMidResize(set, (n + 1) * kItem);
    items(set)[n] = {key, a, url, 0, 0, flag ? kActionSetPutFlag : 0, 32, 0};
    NqMidUnlock(set);
    if (flag) {
        lock_action(a)->document.contentAttrs |= 1;
        unlock_action(a);
    }
}

NqMID* ActionSetFind(NqMID* set, uint32_t key) {
    int32_t at = find(set, key);
    if (at < 0) return nullptr;
    uint32_t a = items(set)[at].action;
    NqMidUnlock(set);
    return word_ptr<NqMID>(a);
}

NqMID* ActionSetFindData(NqMID* set, uint32_t key) {
    int32_t at = find(set, key);
    if (at < 0) return nullptr;
    uint32_t d = (items(set)[at].flags & kActionSetLoaded) ? items(set)[at].data : 0;
    NqMidUnlock(set);
    return word_ptr<NqMID>(d);
}

void ActionSetRemove(NqMID* set, uint32_t key) {
    remove_next(set, 0, [key](const ActionSetItem& i) { return i.key == key; });
}

void ActionSetRemoveKey(NqMID* set, uint32_t key) {
    ActionSetRemove(set, key);
}

bool ActionSetRemoveStatus(NqMID* set, int32_t status) {
    return remove_all(set, [status](const ActionSetItem& i) {
               return action_field(i.action, [](const RequestAction& r) { return r.status; }) ==
                      status;
           }) > 0;
}

void ActionSetRemoveKind(NqMID* set, uint8_t kind) {
    remove_all(set, [kind](const ActionSetItem& i) {
        return i.action &&
               action_field(i.action, [](const RequestAction& r) { return r.document.type; }) ==
                   kind;
    });
}

void ActionSetRemoveStreamed(NqMID* set) {
    remove_all(set, [](const ActionSetItem& i) {
        return action_field(i.action, [](const RequestAction& r) { return r.stream; }) != 0;
    });
}

int32_t ActionSetClear(NqMID* set) {
    if (!count_of(set)) return 0;
    remove_all(set, [](const ActionSetItem&) { return true; });
    return 1;
}

int32_t ActionSetMarkLoaded(NqMID* set, uint32_t key, NqMID* data, uint32_t word, bool flag) {
    int32_t at = find(set, key);
    if (at < 0) return 0;
    ActionSetItem* it = items(set);
    it[at].flags |= kActionSetLoaded | (flag ? kActionSetLoadedFlag : 0);
    bool keep = !it[at].data;
    if (keep) it[at].data = ptr_word(data);
    it[at].dataWord = word;
    NqMidUnlock(set);
    if (!keep && data) NqMidUnref(data);
    return 1;
}

bool ActionSetStoreData(NqMID* set, uint32_t key, NqMID* data, NqMID* headers, bool flag) {
    return ActionSetMarkLoaded(set, key, data, ptr_word(headers), flag) != 0;
}

void ActionSetUnmarkLoaded(NqMID* set, uint32_t key) {
    int32_t at = find(set, key);
    if (at < 0) return;
    items(set)[at].flags &= ~kActionSetLoaded;
    NqMidUnlock(set);
}

NqMID* ActionSetList(NqMID* set, uint16_t* count) {
    int32_t n = count_of(set);
    NqMID* list = NqMidNew(n * int32_t(sizeof(ActionSetListEntry)));
    int32_t written = 0;
    for (int32_t i = 0; i < n; i++) {
        ActionSetItem item = items(set)[i];
        NqMidUnlock(set);
        if ((item.flags & kActionSetPutFlag) || !(item.flags & kActionSetLoaded)) continue;
        uint32_t url = action_field(item.action, [](const RequestAction& r) { return r.request.urlMID; });
        NqMID* copy = url ? NqMidDuplicate(word_ptr<NqMID>(url), false, 4) : nullptr;
        ref(item.data);
        auto* e = static_cast<ActionSetListEntry*>(NqMidLock(list));
        e[written++] = {ptr_word(copy), item.data, item.flags & kActionSetLoadedFlag};
        NqMidUnlock(list);
    }
    NqMidResize(list, written * int32_t(sizeof(ActionSetListEntry)));
    if (count) *count = uint16_t(written);
    return list;
}
