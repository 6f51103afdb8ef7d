// Request lists: arrays of action handles in movable blocks that grow and shrink by 4 handles.
#include "browser/engine/framework/request/request_queues.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kStep = 4;

uint32_t* slots(const RequestList* list) {
    return static_cast<uint32_t*>(NqMidGetPtr(list->mid));
}

void grow(RequestList* list) {
    if (list->items < list->capacity) return;
    int32_t capacity = list->capacity + kStep;
    if (!list->mid)
        list->mid = NqMidNew(capacity * 4);
    else
        NqMidResize(list->mid, capacity * 4);
    list->capacity = uint16_t(capacity);
}

void shrink(RequestList* list) {
    if (list->capacity - list->items > 7 && NqMidGetLocks(list->mid) == 0) {
        int32_t capacity = list->items + kStep;
        if (NqMidResizeEx(list->mid, capacity * 4, 2)) list->capacity = uint16_t(capacity);
    }
}

void remove_at(RequestList* list, int32_t index) {
    uint32_t* s = slots(list);
    for (int32_t i = index + 1; i < list->items; i++)
        s[i - 1] = s[i];
    list->items--;
    shrink(list);
}

} // namespace

void RequestListInit(RequestList* list) {
    list->mid = NqMidNew(kStep * 4);
    list->items = 0;
    list->capacity = kStep;
}

void RequestListFree(RequestList* list) {
    NQ_ASSERT(list->items == 0);
    NqMidUnref(list->mid);
    *list = RequestList{};
}

int32_t RequestListCount(const RequestList* list) {
    return list->items;
}

void RequestListPrepend(RequestList* list, NqMID* action) {
    grow(list);
    uint32_t* s = slots(list);
    for (int32_t i = list->items; i > 0; i--)
        s[i] = s[i - 1];
    s[0] = ptr_word(action);
    list->items++;
}

void RequestListAppend(RequestList* list, NqMID* action) {
    grow(list);
    slots(list)[list->items++] = ptr_word(action);
}

NqMID* RequestListPop(RequestList* list) {
    if (list->items == 0) return nullptr;
    NqMID* head = word_ptr<NqMID>(slots(list)[0]);
    remove_at(list, 0);
    return head;
}

NqMID* RequestListPeek(const RequestList* list) {
    return list->items ? word_ptr<NqMID>(slots(list)[0]) : nullptr;
}

NqMID* RequestListAt(const RequestList* list, int32_t index) {
    return index >= 0 && index < list->items ? word_ptr<NqMID>(slots(list)[index]) : nullptr;
}

bool RequestListHasAction(const RequestList* list, NqMID* action) {
    for (int32_t i = 0; i < list->items; i++)
        if (slots(list)[i] == ptr_word(action)) return true;
    return false;
}

bool RequestListDelete(RequestList* list, NqMID* action) {
    for (int32_t i = 0; i < list->items; i++)
        if (slots(list)[i] == ptr_word(action)) {
            remove_at(list, i);
            return true;
        }
    return false;
}

void RequestListForEachBack(RequestList* list, RequestListProc proc, void* data) {
    // Walks a copy; an action the function took out of the list meanwhile is skipped.
    int32_t n = list->items;
    if (n == 0) return;
    NqMID* copy = NqMidNew(n * 4);
    auto* words = static_cast<uint32_t*>(NqMidLock(copy));
    for (int32_t i = 0; i < n; i++)
        words[i] = slots(list)[i];
    for (int32_t i = n - 1; i >= 0; i--) {
        NqMID* action = word_ptr<NqMID>(words[i]);
        if (!RequestListHasAction(list, action)) continue;
        if (!proc(action, data)) break;
    }
    NqMidUnlock(copy);
    NqMidUnref(copy);
}
