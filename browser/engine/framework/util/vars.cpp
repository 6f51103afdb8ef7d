// Variable lists in one memory handle. Every walk is bounded by the handle's size, so a list
// whose last NUL went missing still reads as ending there.
#include "browser/engine/framework/util/vars.h"

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/byte_buffer.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

struct Span {
    char* data;
    int32_t size;
};

Span span(NqMID* list) {
    if (!list) return {nullptr, 0};
    return {static_cast<char*>(NqMidGetPtr(list)), NqMidGetSize(list)};
}

// The length of the text at p within the span (up to its NUL or the span's end).
int32_t text_length(Span s, const char* p) {
    const char* end = s.data + s.size;
    const void* nul = memchr(p, 0, size_t(end - p));
    return nul ? int32_t(static_cast<const char*>(nul) - p) : int32_t(end - p);
}

// The offset of the entry after the one at offset, or -1 past the list.
int32_t next_entry(Span s, int32_t offset) {
    int32_t name = text_length(s, s.data + offset);
    int32_t value_at = offset + name + 1;
    if (value_at >= s.size) return -1;
    int32_t after = value_at + text_length(s, s.data + value_at) + 1;
    return after < s.size && s.data[after] ? after : -1;
}

int32_t first_entry(Span s) {
    return s.size > 0 && s.data[0] ? 0 : -1;
}

// The bytes in use: the entries and the final NUL.
int32_t used_size(Span s) {
    int32_t last = -1;
    for (int32_t e = first_entry(s); e >= 0; e = next_entry(s, e))
        last = e;
    if (last < 0) return 1;
    int32_t value_at = last + text_length(s, s.data + last) + 1;
    if (value_at >= s.size) return s.size + 1;
    return value_at + text_length(s, s.data + value_at) + 2;
}

int32_t find(Span s, const char* name, int32_t length) {
    for (int32_t e = first_entry(s); e >= 0; e = next_entry(s, e))
        if (text_length(s, s.data + e) == length && !memcmp(s.data + e, name, size_t(length)))
            return e;
    return -1;
}

int32_t bounded_length(const char* text, int32_t length) {
    if (!text) return 0;
    const void* nul = memchr(text, 0, size_t(length));
    return nul ? int32_t(static_cast<const char*>(nul) - text) : length;
}

void scope_suffix(uint16_t scope, char suffix[4]) {
    suffix[0] = char('0' + (scope & 63));
    suffix[1] = char('0' + ((scope >> 6) & 63));
    suffix[2] = char('0' + ((scope >> 12) & 15));
    suffix[3] = 0;
}

NqMID* copy_text(const char* text) {
    return text ? NqMidFromCString(text, 4) : nullptr;
}

} // namespace

void VarsClear(NqMID* list) {
    if (!list) return;
    NqMidResize(list, 1);
    static_cast<char*>(NqMidGetPtr(list))[0] = 0;
}

bool VarsIsEmpty(NqMID* list) {
    return first_entry(span(list)) < 0;
}

const char* VarsFirst(NqMID* list) {
    Span s = span(list);
    int32_t e = first_entry(s);
    return e < 0 ? nullptr : s.data + e;
}

const char* VarsNext(NqMID* list, const char* entry) {
    Span s = span(list);
    if (!entry || entry < s.data || entry >= s.data + s.size) return nullptr;
    int32_t e = next_entry(s, int32_t(entry - s.data));
    return e < 0 ? nullptr : s.data + e;
}

const char* VarsValueOf(const char* entry) {
    return entry + strlen(entry) + 1;
}

const char* VarsFind(NqMID* list, const char* name, int32_t nameLength) {
    Span s = span(list);
    if (!name || nameLength <= 0) return nullptr;
    int32_t e = find(s, name, nameLength);
    return e < 0 ? nullptr : s.data + e;
}

const char* VarsFindName(NqMID* list, const char* name) {
    return name ? VarsFind(list, name, int32_t(strlen(name))) : nullptr;
}

const char* VarsFindValueAny(NqMID* list, const char* name) {
    Span s = span(list);
    const char* entry = VarsFindName(list, name);
    if (!entry) return nullptr;
    int32_t value_at = int32_t(entry - s.data) + text_length(s, entry) + 1;
    if (value_at >= s.size) return "";
    return s.data + value_at;
}

const char* VarsFindValue(NqMID* list, const char* name) {
    const char* value = VarsFindValueAny(list, name);
    return value && value[0] ? value : nullptr;
}

NqMID* VarsGetValueMID(NqMID* list, const char* name) {
    return copy_text(VarsFindValue(list, name));
}

NqMID* VarsGetValueMIDAny(NqMID* list, const char* name) {
    return copy_text(VarsFindValueAny(list, name));
}

NqMID* VarsMakeScopedName(const char* name, uint16_t scope) {
    char suffix[4];
    scope_suffix(scope, suffix);
    int32_t n = int32_t(strlen(name));
    NqMID* mid = NqMidNew(n + 4);
    char* p = static_cast<char*>(NqMidLock(mid));
    memcpy(p, name, size_t(n));
    memcpy(p + n, suffix, 4);
    NqMidUnlock(mid);
    return mid;
}

NqMID* VarsGetScopedValueMID(NqMID* list, const char* name, uint16_t scope) {
    NqMID* scoped = VarsMakeScopedName(name, scope);
    NqMID* value = VarsGetValueMID(list, static_cast<const char*>(NqMidGetPtr(scoped)));
    NqMidUnref(scoped);
    return value;
}

NqMID* VarsGetScopedValueMIDAny(NqMID* list, const char* name, uint16_t scope) {
    NqMID* scoped = VarsMakeScopedName(name, scope);
    NqMID* value = VarsGetValueMIDAny(list, static_cast<const char*>(NqMidGetPtr(scoped)));
    NqMidUnref(scoped);
    return value;
}

NqMID* VarsSetValue(NqMID* list, const char* name, int32_t nameLength, const char* value,
                    int32_t valueLength) {
    if (!name || nameLength <= 0 || nameLength > kVarsMaxSize || valueLength < 0 ||
        valueLength > kVarsMaxSize)
        return list;
    nameLength = bounded_length(name, nameLength);
    valueLength = bounded_length(value, valueLength);
    if (nameLength == 0) return list;
    Span s = span(list);
    int32_t used = used_size(s);
    int32_t e = find(s, name, nameLength);
    if (e >= 0) {
        int32_t value_at = e + nameLength + 1;
        int32_t old = value_at < s.size ? text_length(s, s.data + value_at) : 0;
        int32_t size = used - old + valueLength;
        if (size > kVarsMaxSize) return list;
        int32_t tail = value_at + old; // the old value's NUL and everything after it
        int32_t tail_length = used - tail;
        if (size > s.size) {
            NqMidResize(list, size);
            s = span(list);
        }
        memmove(s.data + value_at + valueLength, s.data + tail, size_t(tail_length));
        memcpy(s.data + value_at, value, size_t(valueLength));
        if (size < s.size) NqMidResize(list, size);
        return list;
    }
    int32_t size = used + nameLength + valueLength + 2;
    if (size > kVarsMaxSize) return list;
    if (!list) list = NqMidNew(size);
    else NqMidResize(list, size);
    char* p = static_cast<char*>(NqMidGetPtr(list)) + used - 1;
    memcpy(p, name, size_t(nameLength));
    p[nameLength] = 0;
    memcpy(p + nameLength + 1, value, size_t(valueLength));
    p[nameLength + 1 + valueLength] = 0;
    p[nameLength + 2 + valueLength] = 0;
    return list;
}

NqMID* VarsSetValueStr(NqMID* list, const char* name, const char* value) {
    if (!name) return list;
    if (!value) value = "";
    size_t n = strlen(name), v = strlen(value);
    if (n > size_t(kVarsMaxSize) || v > size_t(kVarsMaxSize)) return list;
    return VarsSetValue(list, name, int32_t(n), value, int32_t(v));
}

// The value's and the scoped name's blocks stay locked while the list grows: growing may move
// unlocked blocks.
NqMID* VarsSetValueMID(NqMID* list, const char* name, NqMID* value) {
    if (!value) return VarsSetValueStr(list, name, "");
    NqMidLock(value);
    Span v = span(value);
    list = VarsSetValue(list, name, int32_t(strlen(name)), v.data, text_length(v, v.data));
    NqMidUnlock(value);
    return list;
}

NqMID* VarsSetScopedValueMID(NqMID* list, const char* name, uint16_t scope, NqMID* value) {
    NqMID* scoped = VarsMakeScopedName(name, scope);
    list = VarsSetValueMID(list, static_cast<const char*>(NqMidLock(scoped)), value);
    NqMidUnlock(scoped);
    NqMidUnref(scoped);
    return list;
}

NqMID* VarsSetValueInt(NqMID* list, const char* name, int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%d", int(value));
    return VarsSetValueStr(list, name, text);
}

NqMID* VarsRemoveScope(NqMID* list, uint16_t scope) {
    char suffix[4];
    scope_suffix(scope, suffix);
    Span s = span(list);
    NqMID* kept = NqMidNew(1);
    static_cast<char*>(NqMidGetPtr(kept))[0] = 0;
    for (int32_t e = first_entry(s); e >= 0; e = next_entry(s, e)) {
        int32_t n = text_length(s, s.data + e);
        if (n >= 3 && !memcmp(s.data + e + n - 3, suffix, 3)) continue;
        int32_t value_at = e + n + 1;
        const char* value = value_at < s.size ? s.data + value_at : "";
        int32_t v = value_at < s.size ? text_length(s, value) : 0;
        kept = VarsSetValue(kept, s.data + e, n, value, v);
        s = span(list); // a handle never moves under its own pointer, but read it again
    }
    NqMidUnref(list);
    return kept;
}

NqMID* VarsMerge(NqMID* to, NqMID* from) {
    if (!to) {
        if (!from) {
            NqMID* empty = NqMidNew(1);
            static_cast<char*>(NqMidGetPtr(empty))[0] = 0;
            return empty;
        }
        NqMidRef(from);
        return from;
    }
    if (VarsIsEmpty(from)) return to;
    if (VarsIsEmpty(to)) {
        Span f = span(from);
        int32_t used = used_size(f);
        if (used > f.size) used = f.size;
        NqMidResize(to, used);
        memcpy(NqMidGetPtr(to), span(from).data, size_t(used));
        return to;
    }
    NqMidLock(from); // its entries are read while the other list grows
    for (const char* e = VarsFirst(from); e; e = VarsNext(from, e)) {
        int32_t n = int32_t(strlen(e));
        const char* v = VarsValueOf(e);
        to = VarsSetValue(to, e, n, v, int32_t(strlen(v)));
    }
    NqMidUnlock(from);
    return to;
}

NqMID* VarsSetFromQuery(NqMID* list, const char* query) {
    if (!query) return list;
    const char* p = query;
    char value[kVarsMaxSize + 1];
    for (;;) {
        // One part: up to the next "&"; a part without "=" ends the query.
        const char* amp = strchr(p, '&');
        size_t part = amp ? size_t(amp - p) : strlen(p);
        const char* eq = static_cast<const char*>(memchr(p, '=', part));
        if (!eq) break;
        size_t raw = part - size_t(eq + 1 - p);
        if (raw <= size_t(kVarsMaxSize)) {
            memcpy(value, eq + 1, raw);
            value[raw] = 0;
            UrlUnescape(value, value, int32_t(sizeof value));
            list = VarsSetValue(list, p, int32_t(eq - p), value, int32_t(strlen(value)));
        }
        if (!amp) break;
        p = amp + 1;
    }
    return list;
}

NqMID* StrSplitSemicolons(const char* text) {
    ByteBuffer b;
    BufferInit(&b, 50, 50);
    char part[kVarsMaxSize + 1];
    const char* p = text ? text : "";
    for (;;) {
        const char* semi = strchr(p, ';');
        size_t n = semi ? size_t(semi - p) : strlen(p);
        if (n > size_t(kVarsMaxSize)) n = size_t(kVarsMaxSize);
        memcpy(part, p, n);
        part[n] = 0;
        UrlUnescape(part, part, int32_t(sizeof part));
        BufferPutStringZ(&b, part);
        if (!semi) break;
        p = semi + 1;
    }
    return BufferDetachMID(&b);
}
