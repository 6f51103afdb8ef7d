// Reading keys outside transactions: types, integers, truth values, and strings, data and
// headers through the four sinks.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/prov/config/nq_config_read.h"
#include "browser/framework/prov/config/nq_config_sink.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/text/nq_string.h"

namespace {

NqConfigStore* store_of(const char* key) {
    return NqConfigKeyValid(key, false) ? NqConfigFindStore(key, false) : nullptr;
}

bool same_no_case(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

bool NqConfigReadValue(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                       NqConfigValueKind kind, NqConfigValueSink* sink) {
    if (!store) return false;
    switch (kind) {
    case kNqConfigReadString:
        return store->GetString(txn, key, sink);
    case kNqConfigReadData:
        return store->GetBinary(txn, key, sink);
    default:
        return store->GetHeader(txn, key, header, sink);
    }
}

bool NqConfigReadAlloc(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                       NqConfigValueKind kind, void** out, int32_t* length) {
    NqConfigHeapSink sink;
    bool ok = NqConfigReadValue(store, txn, key, header, kind, &sink) && !sink.Failed();
    int32_t size = sink.Size();
    *out = ok ? sink.Take() : nullptr;
    ok = ok && *out;
    if (length) *length = ok ? size : 0;
    return ok;
}

bool NqConfigReadMID(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                     NqConfigValueKind kind, NqMID** out) {
    NqConfigHandleSink sink;
    bool ok = NqConfigReadValue(store, txn, key, header, kind, &sink) && !sink.Failed();
    *out = ok ? sink.Take() : nullptr;
    return ok && *out;
}

bool NqConfigReadBuf(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                     NqConfigValueKind kind, void* buffer, int32_t* length) {
    if (!NQ_CHECK_MSG(length != nullptr, "pLen != nil")) return false;
    if (!NQ_CHECK_MSG(buffer != nullptr || *length == 0, "value != nil || *pLen == 0"))
        return false;
    NqConfigBufferSink sink(buffer, *length > 0 ? *length : 0);
    if (!NqConfigReadValue(store, txn, key, header, kind, &sink)) return false;
    *length = sink.Total();
    return true;
}

bool NqConfigReadNqString(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                          NqConfigValueKind kind, NqString* out) {
    NqConfigStringSink sink(out);
    return NqConfigReadValue(store, txn, key, header, kind, &sink) && !sink.Failed();
}

int32_t NqConfigGetType(const char* key) {
    NqConfigStore* s = store_of(key);
    return s ? s->GetType(kNqConfigTxnIdNone, key) : kNqConfigUndefined;
}

bool NqConfigGetInt(const char* key, int32_t* value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    NqConfigStore* s = store_of(key);
    return s && s->GetInt(kNqConfigTxnIdNone, key, value);
}

bool NqConfigGetBool(const char* key, bool* value) {
    NqConfigStore* s = store_of(key);
    if (!s) return false;
    switch (s->GetType(kNqConfigTxnIdNone, key)) {
    case kNqConfigInt: {
        int32_t v = 0;
        if (!s->GetInt(kNqConfigTxnIdNone, key, &v)) return false;
        if (value) *value = v != 0;
        return true;
    }
    case kNqConfigString: {
        if (!value) return true;
        char text[6];
        NqConfigBufferSink sink(text, sizeof text);
        if (!s->GetString(kNqConfigTxnIdNone, key, &sink) || sink.Total() <= 1 || !text[0])
            return false;
        if (sink.Total() == 6 && same_no_case(text, "false", 6))
            *value = false;
        else
            *value = !(strncmp(text, "0", 6) == 0 || strncmp(text, "f", 6) == 0);
        return true;
    }
    case kNqConfigData: {
        if (!value) return true;
        uint8_t byte = 0;
        NqConfigBufferSink sink(&byte, 1);
        if (!s->GetBinary(kNqConfigTxnIdNone, key, &sink) || sink.Total() != 1) return false;
        *value = byte != 0;
        return true;
    }
    default:
        return false;
    }
}

bool NqConfigIsTrue(const char* key) {
    bool v = false;
    return NqConfigGetBool(key, &v) && v;
}

bool NqConfigGetStringAlloc(const char* key, char** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    void* block = nullptr;
    bool ok =
        NqConfigReadAlloc(store_of(key), 0, key, nullptr, kNqConfigReadString, &block, nullptr);
    *value = static_cast<char*>(block);
    return ok;
}

bool NqConfigGetStringMID(const char* key, NqMID** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    return NqConfigReadMID(store_of(key), 0, key, nullptr, kNqConfigReadString, value);
}

bool NqConfigGetStringBuf(const char* key, char* value, int32_t* length) {
    return NqConfigReadBuf(store_of(key), 0, key, nullptr, kNqConfigReadString, value, length);
}

bool NqConfigGetNqString(const char* key, NqString* value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pString != nil")) return false;
    return NqConfigReadNqString(store_of(key), 0, key, nullptr, kNqConfigReadString, value);
}

bool NqConfigGetBinaryAlloc(const char* key, void** value, int32_t* length) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    if (!NQ_CHECK_MSG(length != nullptr, "pLen != nil")) return false;
    return NqConfigReadAlloc(store_of(key), 0, key, nullptr, kNqConfigReadData, value, length);
}

bool NqConfigGetBinaryMID(const char* key, NqMID** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    return NqConfigReadMID(store_of(key), 0, key, nullptr, kNqConfigReadData, value);
}

bool NqConfigGetBinaryBuf(const char* key, void* value, int32_t* length) {
    return NqConfigReadBuf(store_of(key), 0, key, nullptr, kNqConfigReadData, value, length);
}

bool NqConfigGetHeaderAlloc(const char* key, const char* header, char** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    void* block = nullptr;
    bool ok = header && NqConfigReadAlloc(store_of(key), 0, key, header, kNqConfigReadHeader,
                                          &block, nullptr);
    *value = static_cast<char*>(block);
    return ok;
}

bool NqConfigGetHeaderMID(const char* key, const char* header, NqMID** value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pValue != nil")) return false;
    *value = nullptr;
    return header && NqConfigReadMID(store_of(key), 0, key, header, kNqConfigReadHeader, value);
}

bool NqConfigGetHeaderBuf(const char* key, const char* header, char* value, int32_t* length) {
    if (!header) return false;
    return NqConfigReadBuf(store_of(key), 0, key, header, kNqConfigReadHeader, value, length);
}

bool NqConfigGetHeaderNqString(const char* key, const char* header, NqString* value) {
    if (!NQ_CHECK_MSG(value != nullptr, "pString != nil") || !header) return false;
    return NqConfigReadNqString(store_of(key), 0, key, header, kNqConfigReadHeader, value);
}
