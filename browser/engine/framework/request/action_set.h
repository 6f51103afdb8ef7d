// Action sets: keyed lists of request actions (a page's embedded loads) in one movable block of
// 28-byte items, shared by reference counting on the block. An item holds one reference on its
// action, its URL and its data block. Used on the framework's event loop only.
#pragma once

#include <cstdint>

struct NqMID;

struct ActionSetItem {
    uint32_t key;      // the request key
    uint32_t action;   // the action's handle
    uint32_t url;      // the action's URL when the item was put
    uint32_t data;     // the data handed over when the load finished, or 0
    uint32_t dataWord; // the word handed over with it
    uint32_t flags;    // bit 0 put with the flag, bit 1 loaded, bit 2 loaded with the flag
    uint16_t options;  // 32 at creation
    uint16_t unused;
};
static_assert(sizeof(ActionSetItem) == 28);

// An entry of ActionSetList: a copy of the action's URL, the item's data (one more reference)
// and the item's flags & 4.
struct ActionSetListEntry {
    uint32_t url;
    uint32_t data;
    uint32_t flags;
};

constexpr uint32_t kActionSetPutFlag = 1, kActionSetLoaded = 2, kActionSetLoadedFlag = 4;

NqMID* ActionSetNew(); // an empty set
void ActionSetAddRef(NqMID* set);
// The holder of the last reference releases every item first.
void ActionSetFree(NqMID* set);
void ActionSetItemRelease(ActionSetItem* item);
// The source's items copied behind the target's, each copy with references of its own.
void ActionSetAppend(NqMID* source, NqMID* target);
// Stores the action (its reference passes to the set) under the key: an item of the key takes
// the new action and its URL (and, with the flag, bit 0); else a new item is appended, and with
// the flag the action's contentAttrs bit 0 is set.
void ActionSetPut(NqMID* set, bool flag, uint32_t key, NqMID* action);
NqMID* ActionSetFind(NqMID* set, uint32_t key); // no added reference; null when absent
// The data of the key's first item once it was marked loaded (no added reference), else null.
NqMID* ActionSetFindData(NqMID* set, uint32_t key);
void ActionSetRemove(NqMID* set, uint32_t key); // the first item of the key
void ActionSetRemoveKey(NqMID* set, uint32_t key);
bool ActionSetRemoveStatus(NqMID* set, int32_t status); // true when any went
void ActionSetRemoveKind(NqMID* set, uint8_t kind);     // the action's content type
void ActionSetRemoveStreamed(NqMID* set);               // actions with a stream table
int32_t ActionSetClear(NqMID* set); // 0 when it was empty, else 1
// On the first item of the key: loaded (with the flag, bit 2 as well); it keeps its first data
// block (a later one is released) and takes the word. 1, or 0 (the block stays the caller's)
// without such an item.
int32_t ActionSetMarkLoaded(NqMID* set, uint32_t key, NqMID* data, uint32_t word, bool flag);
void ActionSetUnmarkLoaded(NqMID* set, uint32_t key);
// The same for the layout's loads: the header list is the item's word (the set takes no
// reference on it); true when an item had the key.
bool ActionSetStoreData(NqMID* set, uint32_t key, NqMID* data, NqMID* headers, bool flag);
// A new block of entries for the items loaded and not put with the flag, in item order; their
// number in *count.
NqMID* ActionSetList(NqMID* set, uint16_t* count);
