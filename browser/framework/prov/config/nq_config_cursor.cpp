// Listing children: counts, cursors and the next name in the three result forms.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/nq_config_cursor.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/prov/config/nq_config_sink.h"
#include "browser/framework/prov/config/store/nq_config_store.h"

char NqConfigCursorSeparator(const char* key) {
    const char* colon = strchr(key, ':');
    return colon && colon[1] ? '.' : ':';
}

NqConfigCursor* NqConfigOpenStoreCursor(NqConfigStore* store, uint32_t txn, const char* key) {
    if (!store) return nullptr;
    NqConfigCursor* c = store->OpenCursor(txn, key);
    if (c) c->fSeparator = NqConfigCursorSeparator(key);
    return c;
}

int32_t NqConfigCountStoreChildren(NqConfigStore* store, uint32_t txn, const char* key) {
    if (!store) return -1;
    NqConfigCursor* c = store->OpenCursor(txn, key);
    if (!c) return 0;
    int32_t n = c->Count();
    delete c;
    return n;
}

int32_t NqConfigCountChildren(const char* key) {
    if (!NqConfigKeyValid(key, true)) return -1;
    return NqConfigCountStoreChildren(NqConfigFindStore(key, true), kNqConfigTxnIdNone, key);
}

NqConfigCursor* NqConfigOpenCursor(const char* key) {
    if (!NqConfigKeyValid(key, true)) return nullptr;
    return NqConfigOpenStoreCursor(NqConfigFindStore(key, true), kNqConfigTxnIdNone, key);
}

int32_t NqConfigCursorNextToSink(NqConfigCursor* cursor, NqConfigValueSink* sink) {
    if (!NQ_CHECK_MSG(cursor != nullptr, "ecursor != NULL") || !sink) return 0;
    sink->Write(&cursor->fSeparator, 1, 0);
    sink->fBaseOffset = 1;
    int32_t n = cursor->Next(sink);
    return n > 0 ? n + 1 : 0;
}

int32_t NqConfigCursorNext(NqConfigCursor* cursor, char* buffer, int32_t size) {
    if (!buffer || size <= 0) {
        NqConfigBufferSink sink(nullptr, 0);
        return NqConfigCursorNextToSink(cursor, &sink);
    }
    NqConfigBufferSink sink(buffer, size);
    int32_t n = NqConfigCursorNextToSink(cursor, &sink);
    if (n == 0)
        buffer[0] = '\0';
    else if (n >= size)
        buffer[size - 1] = '\0'; // cut: the text still ends
    return n;
}

bool NqConfigCursorNextAlloc(NqConfigCursor* cursor, char** name) {
    if (!name) return false;
    *name = nullptr;
    NqConfigHeapSink sink;
    if (NqConfigCursorNextToSink(cursor, &sink) == 0 || sink.Failed()) return false;
    *name = static_cast<char*>(sink.Take());
    return *name != nullptr;
}

void NqConfigCloseCursor(NqConfigCursor* cursor) {
    if (!NQ_CHECK_MSG(cursor != nullptr, "ecursor != nil")) return;
    delete cursor;
}
