// Utilities of the text-entry module: a list of pointers in a memory handle, a gap opened in a
// handle, the console print and the assertion printer.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "browser/engine/uitext/uitext.h"

void MemListInit(MemList* list, int32_t step) {
    list->count = 0;
    list->step = step > 0 ? step : 4;
    list->capacity = 0;
    list->mid = nullptr;
}

bool MemListAppend(MemList* list, void* item) {
    if (list->count == list->capacity) {
        int32_t capacity = list->capacity + list->step;
        int32_t bytes = capacity * int32_t(sizeof(void*));
        if (!list->mid) {
            list->mid = GlueMemAlloc(bytes, 0);
            if (!list->mid) return false;
        } else if (GlueMemResize(list->mid, bytes, 0) != 0) {
            return false;
        }
        list->capacity = capacity;
    }
    auto** items = static_cast<void**>(GlueMemLock(list->mid));
    items[list->count++] = item;
    GlueMemUnlock(list->mid);
    return true;
}

void* MemListPop(MemList* list) {
    if (list->count == 0) return nullptr;
    auto** items = static_cast<void**>(GlueMemLock(list->mid));
    void* item = items[--list->count];
    GlueMemUnlock(list->mid);
    if (list->count == 0) {
        GlueMemFree(list->mid);
        list->mid = nullptr;
        list->capacity = 0;
    }
    return item;
}

bool MemListIsEmpty(const MemList* list) {
    return list->count == 0;
}

int32_t MemListGetCount(const MemList* list) {
    return list->count;
}

void* MemListGetItem(const MemList* list, int32_t index) {
    if (index < 0 || index >= list->count) return nullptr;
    auto** items = static_cast<void**>(GlueMemLock(list->mid));
    void* item = items[index];
    GlueMemUnlock(list->mid);
    return item;
}

bool MemListAddUnique(MemList* list, void* item) {
    for (int32_t i = 0; i < list->count; i++)
        if (MemListGetItem(list, i) == item) return true;
    return MemListAppend(list, item);
}

bool MemInsertGap(GlueMID mid, int32_t offset, int32_t count) {
    int32_t size = GlueGetMIDSize(mid);
    if (!mid || offset < 0 || offset > size || count < 0) return false;
    if (count == 0) return true;
    if (GlueMemResize(mid, size + count, 0) != 0) return false;
    auto* p = static_cast<uint8_t*>(GlueMemLock(mid));
    memmove(p + offset + count, p + offset, size_t(size - offset));
    GlueMemUnlock(mid);
    return true;
}

void UITextConsolePrint(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    GlueConsoleWrite(buffer);
}

void UITextAssertPrint(const char* text, int32_t line) {
    UITextConsolePrint("\nASSERT FAILED: %s", text ? text : "");
    GluePostEvent(kUITextPostMessage, 4097, line);
}
