// The record's set-up, the language database, the text buffer's edits and the cursor.
#include "kits/t9/t9_cdb.h"
#include "kits/t9/t9_chinese.h"
#include "kits/t9/t9_chinese_module.h"
#include "kits/t9/t9_internal.h"

using namespace t9;

u16 t9_u16(const T9Record* r, u32 offset) {
    return get16(r, offset);
}
u32 t9_u32(const T9Record* r, u32 offset) {
    return get32(r, offset);
}

namespace t9 {

u16 upper(u16 c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return u16(c - 32);
    return c;
}
u16 lower(u16 c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return u16(c + 32);
    return c;
}
bool same_word(const u16* a, u32 an, const u16* b, u32 bn) {
    if (an != bn) return false;
    for (u32 i = 0; i < an; i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool ldb_view(T9Record* r, T9Ldb* out) {
    if (!get32(r, kT9OffLdb)) return false;
    memcpy(out, word_ptr<u8>(get32(r, kT9OffAux)), sizeof *out);
    return true;
}

u32 replace_text(T9Record* r, u32 from, u32 count, const u16* chars, u32 count_new) {
    u32 len = length(r);
    if (from > len || count > len - from) return kT9StatError;
    if (len - count + count_new > capacity(r)) return kT9StatFull;
    u16* t = text(r);
    memmove(t + from + count_new, t + from + count, (len - from - count) * 2);
    if (count_new) memcpy(t + from, chars, count_new * 2);
    u32 now = len - count + count_new;
    if (now < len) memset(t + now, 0, (len - now) * 2);
    set16(r, kT9OffLength, now);
    u32 cur = cursor(r);
    if (cur >= from + count)
        set16(r, kT9OffCursor, cur - count + count_new);
    else if (cur > from)
        set16(r, kT9OffCursor, from + count_new);
    return kT9StatNone;
}

} // namespace t9

namespace {

void reset_fields(T9Record* r, u16* text_buffer, u8* aux, u32 capacity, u32 aux_size, u32 handler,
                  u32 loader) {
    memset(r, 0, kT9RecordSize);
    set32(r, kT9OffText, ptr_word(text_buffer));
    set16(r, kT9OffCapacity, capacity);
    set32(r, kT9OffAux, ptr_word(aux));
    set32(r, kT9OffAuxSize, aux_size);
    set32(r, kT9OffHandler, handler);
    set32(r, kT9OffLoader, loader);
    set32(r, kT9OffMagic, kT9Magic);
}

} // namespace

extern "C" {

u32 T9AWInitialize(T9Record* r, u16* text_buffer, u8* aux, u32 capacity, u32 aux_size,
                   T9RequestHandler handler, T9LdbLoader loader) {
    if (!r || !text_buffer || !aux || !handler || !loader || capacity == 0 || capacity > 0x7FFF ||
        aux_size < sizeof(T9Ldb))
        return kT9StatError;
    reset_fields(r, text_buffer, aux, capacity, aux_size, fn_word(handler), fn_word(loader));
    return kT9StatNone;
}

u32 T9AWSetLanguage(T9Record* r, u32 language, u32, u32) {
    if (!ready(r)) return kT9StatNoInit;
    end_word(r, false);
    u16 old = get16(r, kT9OffLanguage);
    set16(r, kT9OffLanguage, (language & 0xFF) | 0x100);
    const u8* buffer = nullptr;
    u32 word = 0;
    u32 low = word_fn<u32(T9Record*, u32, const u8**, u32*)>(get32(r, kT9OffLoader))(r, 0, &buffer,
                                                                                     &word);
    u32 status = kT9StatNone;
    T9Ldb view;
    if (!buffer || (low & 0xFFFF) == 0) {
        status = kT9StatNoLdb;
    } else {
        // The loader checked the whole database; the size in its header must agree with the
        // loader's answer before anything past the header is read.
        u32 size;
        memcpy(&size, buffer + 8, 4);
        if ((size & 0xFFFF) != (low & 0xFFFF) || T9LdbCheck(buffer, size, &view) ||
            view.language != (language & 0xFF))
            status = kT9StatBadLdb;
    }
    if (status) {
        set16(r, kT9OffLanguage, old);
        return status;
    }
    memcpy(word_ptr<u8>(get32(r, kT9OffAux)), &view, sizeof view);
    set32(r, kT9OffLdb, ptr_word(buffer));
    set32(r, kT9OffLdbSize, view.size);
    set16(r, kT9OffLdbWords, view.words > 0xFFFF ? 0xFFFF : view.words);
    return kT9StatNone;
}

u32 T9AWSetMode(T9Record* r, u32 bits, u32 on) {
    if (!ready(r)) return kT9StatNoInit;
    u32 m = get32(r, kT9OffMode);
    set32(r, kT9OffMode, on ? m | bits : m & ~bits);
    return kT9StatNone;
}

u32 T9AWSetClassifier(T9Record* r, T9Classifier classifier) {
    if (!ready(r)) return kT9StatNoInit;
    set32(r, kT9OffClassifier, classifier ? fn_word(classifier) : 0);
    return T9AWSetMode(r, kT9ModeClassifier, classifier != nullptr);
}

u32 T9AWCursor(T9Record* r, u32 type, s32 count) {
    if (!ready(r)) return kT9StatNoInit;
    if (type > 3 || count < 0) return kT9StatError;
    end_word(r, false);
    u32 len = length(r), cur = cursor(r), n = u32(count), to = cur, status = kT9StatNone;
    switch (type) {
    case 0: // left by count
        if (n > cur)
            to = 0, status = kT9StatBeginBuffer;
        else
            to = cur - n;
        break;
    case 1: // right by count
        if (n > len - cur)
            to = len, status = kT9StatEndBuffer;
        else
            to = cur + n;
        break;
    case 2: // to position count
        if (n > len)
            to = len, status = kT9StatEndBuffer;
        else if (n == 0 && cur == 0)
            status = kT9StatBeginBuffer;
        else
            to = n;
        break;
    default: // count characters before the end
        if (n > len)
            to = 0, status = kT9StatBeginBuffer;
        else if (n == 0 && cur == len)
            status = kT9StatEndBuffer;
        else
            to = len - n;
        break;
    }
    set16(r, kT9OffCursor, to);
    return status;
}

u32 T9AWInsert(T9Record* r, const u16* chars, u32 count) {
    if (!ready(r)) return kT9StatNoInit;
    if (!chars && count) return kT9StatError;
    end_word(r, false);
    if (count > capacity(r) || length(r) + count > capacity(r)) return kT9StatFull;
    return replace_text(r, cursor(r), 0, chars, count);
}

u32 T9AWDeleteAll(T9Record* r) {
    if (!ready(r)) return kT9StatNoInit;
    end_word(r, false);
    memset(text(r), 0, capacity(r) * 2);
    set16(r, kT9OffLength, 0);
    set16(r, kT9OffCursor, 0);
    return kT9StatNone;
}

u32 T9AWClear(T9Record* r, u32 count) {
    if (!ready(r)) return kT9StatNoInit;
    end_word(r, false);
    set16(r, kT9OffLength, 0);
    set16(r, kT9OffCursor, 0);
    memset(text(r), 0, (count < capacity(r) ? count : capacity(r)) * 2);
    return kT9StatNone;
}

u32 T9AWKeyChars(T9Record* r, u32 key, u32 kind, u16* out, u32 max, u32* count) {
    if (count) *count = 0;
    if (!ready(r)) return kT9StatNoInit;
    T9Ldb ldb;
    if (!ldb_view(r, &ldb)) return kT9StatNoLdb;
    if (key < 1 || key > kT9LdbKeys || kind > 1 || (!out && max)) return kT9StatError;
    bool caps = mode(r, kT9ModeCaps) || mode(r, kT9ModeShift);
    u32 n = 0;
    for (u32 i = 0; i < ldb.key_count[key - 1] && n < max; i++) {
        u16 c = ldb.key_chars[key - 1][i];
        out[n++] = kind == 1 && caps ? upper(c) : c;
    }
    if (kind == 1 && n < max) out[n++] = u16('0' + key);
    if (count) *count = n;
    return kT9StatNone;
}

bool T9AWUdbCounter(const T9Record* r, u16* counter) {
    if (!ready(r) || !get32(r, kT9OffUdb)) return false;
    memcpy(counter, word_ptr<u8>(get32(r, kT9OffUdb)) + 4, 2);
    return true;
}

bool T9AWCdbCounter(const T9Record* r, u16* counter) {
    if (!ready(r) || !get32(r, kT9OffCdb)) return false;
    memcpy(counter, word_ptr<u8>(get32(r, kT9OffCdb)) + 2, 2);
    return true;
}

u32 T9CCInitialize(T9Record* r, u16* text_buffer, u8* aux, u32 capacity, u32,
                   T9RequestHandler handler, u32, T9ChineseLoader loader) {
    // The header the loader fills: 192 bytes, then 66 words.
    constexpr u32 kHeader = 192 + 66 * 4;
    if (!r || !text_buffer || !aux || !handler || !loader || capacity == 0 || capacity > 0x7FFF)
        return kT9StatError;
    reset_fields(r, text_buffer, aux, capacity, kHeader, fn_word(handler), 0);
    memset(aux, 0, kHeader);
    u32 status = loader(r, aux);
    // A Chinese database puts the layer's own Chinese module over it; a header without one
    // leaves the module that the caller installed (T9ChineseInstall).
    if (!status && T9CdbIsChinese(aux)) {
        T9Cdb db;
        status = T9CdbCheck(aux, &db);
        if (!status) T9ChineseUseDatabase(&db);
    }
    if (status) set32(r, kT9OffMagic, 0);
    return status;
}

// The languages are those of the Chinese database; without one the layer has none.
u32 T9CCSetLanguage(T9Record* r, u32, u32, u32) {
    if (!ready(r)) return kT9StatNoInit;
    return T9CdbIsChinese(word_ptr<u8>(get32(r, kT9OffAux))) ? kT9StatNone : kT9StatNoLanguage;
}
// Over a Chinese database, operation 0 (the initialisation's last step) starts with no keys;
// the layer has no other Chinese-mode operations.
u32 T9CCOperation(T9Record* r, u32 which, u32) {
    if (!ready(r)) return kT9StatNoInit;
    if (which != 0 || !T9CdbIsChinese(word_ptr<u8>(get32(r, kT9OffAux)))) return kT9StatNoLanguage;
    T9ChineseClearKeys();
    return kT9StatNone;
}

} // extern "C"
