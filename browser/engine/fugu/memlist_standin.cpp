// The UI toolkit's handle stack (MemList) in its least form until the toolkit's own lands: an
// array of 32-bit handles in one engine handle, grown by the list's step.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

void MemListInit(MemList* list, uint16_t step) {
    memset(list, 0, sizeof *list);
    list->step = step ? step : 1;
}

int32_t MemListPush(MemList* list, uint32_t handle) {
    if (list->count == list->capacity) {
        if (list->capacity > 65535 - list->step) return 0;
        int32_t bytes = int32_t(list->capacity + list->step) * 4;
        if (!list->array) {
            NqMID* m = GlueMemAlloc(bytes, 0);
            if (!m) return 0;
            list->array = ptr_word(m);
        } else if (GlueMemResize(word_ptr<NqMID>(list->array), bytes, 0) != 0) {
            return 0;
        }
        list->capacity = uint16_t(list->capacity + list->step);
    }
    static_cast<uint32_t*>(NqMidGetPtr(word_ptr<NqMID>(list->array)))[list->count++] = handle;
    return 1;
}

uint32_t MemListPop(MemList* list) {
    if (!list->count) return 0;
    uint32_t h = static_cast<uint32_t*>(NqMidGetPtr(word_ptr<NqMID>(list->array)))[--list->count];
    if (!list->count) {
        GlueMemRelease(word_ptr<NqMID>(list->array));
        list->array = 0;
        list->capacity = 0;
    }
    return h;
}

int32_t MemListIsEmpty(const MemList* list) {
    return list->count == 0;
}

uint16_t MemListGetCount(const MemList* list) {
    return list->count;
}

uint32_t MemListGetItem(const MemList* list, uint16_t index) {
    if (index >= list->count) return 0;
    return static_cast<const uint32_t*>(NqMidGetPtr(word_ptr<NqMID>(list->array)))[index];
}
