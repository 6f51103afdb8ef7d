// Substituting a loop variable: every "{" name "}" outside quotes replaced by a value.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax_internal.h"

namespace {

int32_t text_of(NqMID* mid, const char** p) {
    int32_t size = GlueGetMIDSize(mid);
    *p = static_cast<const char*>(GlueMemLock(mid));
    int32_t n = 0;
    while (*p && n < size && (*p)[n])
        ++n;
    return *p ? n : 0;
}

} // namespace

NqMID* FlaxSubstitute(NqMID* text, NqMID* name, NqMID* value) {
    if (!text) return nullptr;
    if (!name) {
        GlueMemRelease(text);
        return nullptr;
    }
    FlaxBuf out, key, val;
    FlaxBufInit(&out);
    FlaxBufInit(&key);
    FlaxBufInit(&val);
    const char* p = nullptr;
    int32_t n = text_of(name, &p);
    FlaxBufPut(&key, p, n);
    GlueMemUnlock(name);
    if (value) {
        n = text_of(value, &p);
        FlaxBufPut(&val, p, n);
        GlueMemUnlock(value);
    }
    const char* kf = key.data;
    const char* kl = key.data + key.len;
    FlaxTrim(&kf, &kl);
    int32_t replaced = 0;
    n = text_of(text, &p);
    char quote = 0;
    for (int32_t i = 0; i < n && !out.over; ++i) {
        char c = p[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            const char* close = static_cast<const char*>(std::memchr(p + i, '}', size_t(n - i)));
            if (close) {
                const char* a = p + i + 1;
                const char* b = close;
                FlaxTrim(&a, &b);
                if (b - a == kl - kf && kl > kf && std::memcmp(a, kf, size_t(kl - kf)) == 0) {
                    FlaxBufPut(&out, val.data, val.len);
                    ++replaced;
                    i = int32_t(close - p);
                    continue;
                }
            }
        }
        FlaxBufPutByte(&out, c);
    }
    GlueMemUnlock(text);
    GlueMemRelease(text);
    if (!replaced || out.over) return nullptr;
    return GlueMemNewFromBytes(out.data, out.len + 1);
}
