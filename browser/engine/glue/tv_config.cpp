// The engine's settings through the configuration store, dates in the phone's format and random
// bytes (see tv_glue.h).
#include <cstdarg>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_random.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

constexpr int32_t kKeyRoom = kNqConfigKeyMax + 1;

// prefix + the formatted text into key; false when it does not fit.
bool make_key(char key[kKeyRoom], const char* prefix, const char* format, va_list ap) {
    int32_t n = prefix ? int32_t(nq_strlen(prefix)) : 0;
    if (n >= kKeyRoom) return false;
    if (n) nq_memcpy(key, prefix, size_t(n));
    key[n] = 0;
    if (!format) return n > 0;
    va_list copy;
    va_copy(copy, ap);
    int32_t m = StrVFormatN(key + n, kKeyRoom - n, format, copy);
    va_end(copy);
    return m >= 0 && n + m < kKeyRoom;
}

NqMID* value_of(const char* key) {
    switch (NqConfigGetType(key)) {
    case kNqConfigString: {
        NqMID* mid = nullptr;
        return NqConfigGetStringMID(key, &mid) ? mid : nullptr;
    }
    case kNqConfigInt: {
        int32_t v = 0;
        if (!NqConfigGetInt(key, &v)) return nullptr;
        char text[16];
        return GlueMemNewFromBytes(text, nq_itoa(v, text) + 1);
    }
    case kNqConfigData: {
        NqMID* mid = nullptr;
        return NqConfigGetBinaryMID(key, &mid) ? mid : nullptr;
    }
    default:
        return nullptr;
    }
}

int32_t set_value(const char* key, NqMID* value) {
    if (!value) return NqConfigDelete(key) ? 0 : -1;
    int32_t n = NqMidGetSize(value);
    const char* bytes = n > 0 ? static_cast<const char*>(NqMidLock(value)) : nullptr;
    const void* nul = bytes ? nq_memchr(bytes, 0, size_t(n)) : nullptr;
    bool ok = nul == bytes + n - 1 && bytes ? NqConfigSetString(key, bytes)
                                            : NqConfigSetBinary(key, bytes, n);
    if (bytes) NqMidUnlock(value);
    return ok ? 0 : -1;
}

} // namespace

NqMID* TVConfigGetValue(const char* prefix, const char* format, ...) {
    char key[kKeyRoom];
    va_list ap;
    va_start(ap, format);
    bool ok = make_key(key, prefix, format, ap);
    va_end(ap);
    return ok ? value_of(key) : nullptr;
}

int32_t TVConfigSetValue(const char* prefix, NqMID* value, const char* format, ...) {
    char key[kKeyRoom];
    va_list ap;
    va_start(ap, format);
    bool ok = make_key(key, prefix, format, ap);
    va_end(ap);
    return ok ? set_value(key, value) : -1;
}

int32_t TVConfigDeleteValue(const char* prefix, const char* format, ...) {
    char key[kKeyRoom];
    va_list ap;
    va_start(ap, format);
    bool ok = make_key(key, prefix, format, ap);
    va_end(ap);
    return ok && NqConfigDelete(key) ? 0 : -1;
}

void TVConfigDelete(const char* prefix, const char* key) {
    TVConfigDeleteValue(prefix, "%s", key ? key : "");
}

int32_t TVConfigCommit(const char*, const char*) {
    return 0;
}

NqMID* TVConfigMakeKey(const char* prefix, const char* format, ...) {
    char key[kKeyRoom];
    va_list ap;
    va_start(ap, format);
    bool ok = make_key(key, prefix, format, ap);
    va_end(ap);
    return ok ? GlueMemNewFromBytes(key, int32_t(nq_strlen(key))) : nullptr;
}

int32_t TVConfigSetNotify(const char* prefix, const char* format, ...) {
    char key[kKeyRoom];
    va_list ap;
    va_start(ap, format);
    make_key(key, prefix, format, ap);
    va_end(ap);
    return 0;
}

NqMID* TVConfigGetNotify(const char* prefix, const char* format, ...) {
    char key[kKeyRoom];
    va_list ap;
    va_start(ap, format);
    make_key(key, prefix, format, ap);
    va_end(ap);
    return nullptr;
}

NqMID* TVFormatDate(uint32_t seconds) {
    char format[256];
    int32_t length = int32_t(sizeof format);
    if (!NqConfigGetStringBuf("phone:date.format", format, &length) ||
        length > int32_t(sizeof format) || !format[0])
        nq_strcpy(format, "%m/%d/%y");
    int32_t room = 2 * int32_t(nq_strlen(format)) + 1;
    if (room < 6) room = 6;
    nq_tm tm{};
    nq_timeutil_gmtime(seconds, &tm);
    auto* text = static_cast<char*>(NqMallocEx(room, 3));
    if (!text) return nullptr;
    int32_t n = nq_timeutil_strftime(text, room, format, &tm, true);
    if (n < 0 || n >= room) n = 0;
    text[n] = 0;
    NqMID* mid = GlueMemNewFromBytes(text, n + 1);
    NqFree(text);
    return mid;
}

void TVRandomFill(uint8_t* buffer, int32_t count) {
    if (buffer && count > 0) NqRandomFill(buffer, count);
}
