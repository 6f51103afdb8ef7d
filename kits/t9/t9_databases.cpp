// The user database (words the user added) and the context database (which word followed
// which), each in its caller's buffer. A zero-filled buffer is an empty database.
//
// User database, 20480 bytes: u32 reserved, u16 change counter (byte 4), u16 words, u16 bytes
// used by the entries, 6 bytes reserved, then the entries from byte 16, oldest first: a u8
// length (2 to 64) and that many UTF-16 characters.
// Context database, 3600 bytes: u16 reserved, u16 change counter (byte 2), u16 bytes used, u16
// pairs, then the pairs from byte 8, oldest first: a u8 length and UTF-16 characters for the
// first word, the same for the word that followed it.
// A database that is full drops its oldest entries for a new one.
#include "kits/t9/t9_internal.h"

using namespace t9;

namespace {

constexpr u32 kUdbHead = 16, kCdbHead = 8;

u16 rd16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}
void wr16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

// Walks entries of parts words each; false when they do not fill used exactly.
bool walk(const u8* db, u32 head, u32 size, u32 used, u32 parts, u32 min_len, u32* entries) {
    if (used > size - head) return false;
    u32 at = head, end = head + used, n = 0;
    while (at < end) {
        for (u32 p = 0; p < parts; p++) {
            if (at >= end) return false;
            u32 len = db[at++];
            if (len < min_len || len > kT9MaxWord || len * 2 > end - at) return false;
            at += len * 2;
        }
        n++;
    }
    *entries = n;
    return true;
}

u8* udb(T9Record* r) {
    return word_ptr<u8>(get32(r, kT9OffUdb));
}
u8* cdb(T9Record* r) {
    return word_ptr<u8>(get32(r, kT9OffCdb));
}

void chars_of(const u8* at, u32 n, u16* out) {
    for (u32 i = 0; i < n; i++)
        out[i] = rd16(at + 2 * i);
}

bool typed_by(const T9Ldb* ldb, const u16* w, u32 n, const u8* keys, u32 key_count,
              bool stem = false) {
    if (stem ? n <= key_count : n != key_count) return false;
    for (u32 i = 0; i < key_count; i++)
        if (t9_key_of(ldb, w[i]) != keys[i]) return false;
    return true;
}

// Drops the oldest entry of a database (of parts words each).
void drop_oldest(u8* db, u32 head, u32 used_at, u32 count_at, u32 parts) {
    u32 used = rd16(db + used_at), at = head;
    for (u32 p = 0; p < parts; p++)
        at += 1 + db[at] * 2;
    u32 gone = at - head;
    memmove(db + head, db + at, used - gone);
    memset(db + head + used - gone, 0, gone);
    wr16(db + used_at, used - gone);
    wr16(db + count_at, rd16(db + count_at) - 1);
}

void bump(u8* db, u32 counter_at) {
    wr16(db + counter_at, rd16(db + counter_at) + 1);
}

u8* put_word(u8* at, const u16* w, u32 n) {
    *at++ = u8(n);
    for (u32 i = 0; i < n; i++, at += 2)
        wr16(at, w[i]);
    return at;
}

} // namespace

namespace t9 {

bool udb_valid(const u8* db, u32 size) {
    u32 n;
    return size == kT9UdbSize && walk(db, kUdbHead, size, rd16(db + 8), 1, 2, &n) &&
           n == rd16(db + 6);
}

bool cdb_valid(const u8* db, u32 size) {
    u32 n;
    return size == kT9CdbSize && walk(db, kCdbHead, size, rd16(db + 4), 2, 1, &n) &&
           n == rd16(db + 6);
}

void udb_matches(T9Record* r, const T9Ldb* ldb, const u8* keys, u32 n, Candidates* c, bool stems) {
    u8* db = udb(r);
    if (!db) return;
    // Entries run oldest first: note where the matches are, then add them newest first.
    u32 found[Candidates::kMax], count = 0;
    u32 at = kUdbHead, end = kUdbHead + rd16(db + 8);
    u16 w[kT9MaxWord];
    while (at < end) {
        u32 len = db[at];
        chars_of(db + at + 1, len, w);
        if (typed_by(ldb, w, len, keys, n, stems)) {
            if (count == Candidates::kMax) memmove(found, found + 1, --count * sizeof *found);
            found[count++] = at;
        }
        at += 1 + len * 2;
    }
    while (count) {
        u32 e = found[--count];
        chars_of(db + e + 1, db[e], w);
        if (!c->add(w, stems ? n : db[e], true)) return;
    }
}

void cdb_matches(T9Record* r, const T9Ldb* ldb, const u16* prev, u32 prev_count, const u8* keys,
                 u32 n, Candidates* c) {
    u8* db = cdb(r);
    if (!db) return;
    u32 found[Candidates::kMax], count = 0;
    u32 at = kCdbHead, end = kCdbHead + rd16(db + 4);
    u16 a[kT9MaxWord], b[kT9MaxWord];
    while (at < end) {
        u32 la = db[at];
        chars_of(db + at + 1, la, a);
        u32 bat = at + 1 + la * 2, lb = db[bat];
        chars_of(db + bat + 1, lb, b);
        if (same_word(a, la, prev, prev_count) && typed_by(ldb, b, lb, keys, n)) {
            if (count == Candidates::kMax) memmove(found, found + 1, --count * sizeof *found);
            found[count++] = bat;
        }
        at = bat + 1 + lb * 2;
    }
    while (count) {
        u32 e = found[--count];
        chars_of(db + e + 1, db[e], b);
        for (u32 i = 0; i < db[e]; i++)
            b[i] = lower(b[i]);
        if (!c->add(b, db[e], false)) return;
    }
}

void cdb_learn(T9Record* r, const u16* prev, u32 prev_count, const u16* word, u32 count) {
    u8* db = cdb(r);
    if (!db || !prev_count || !count || prev_count > kT9MaxWord || count > kT9MaxWord) return;
    u32 need = 2 + 2 * (prev_count + count);
    u32 at = kCdbHead, end = kCdbHead + rd16(db + 4), last = 0, same = 0;
    u16 a[kT9MaxWord], b[kT9MaxWord];
    while (at < end) {
        u32 la = db[at];
        chars_of(db + at + 1, la, a);
        u32 bat = at + 1 + la * 2, lb = db[bat];
        chars_of(db + bat + 1, lb, b);
        u32 next = bat + 1 + lb * 2;
        if (same_word(a, la, prev, prev_count) && same_word(b, lb, word, count)) same = at;
        last = at;
        at = next;
    }
    if (same && same == last) return; // the newest pair already: nothing changes
    if (same) {                       // the pair moves to the end
        u32 gone = need;
        memmove(db + same, db + same + gone, end - same - gone);
        end -= gone;
        wr16(db + 4, end - kCdbHead);
        wr16(db + 6, rd16(db + 6) - 1);
    }
    while (kCdbHead + rd16(db + 4) + need > kT9CdbSize && rd16(db + 6))
        drop_oldest(db, kCdbHead, 4, 6, 2);
    u8* p = db + kCdbHead + rd16(db + 4);
    p = put_word(p, prev, prev_count);
    put_word(p, word, count);
    wr16(db + 4, rd16(db + 4) + need);
    wr16(db + 6, rd16(db + 6) + 1);
    bump(db, 2);
}

} // namespace t9

extern "C" {

u32 T9AWUdbActivate(T9Record* r, u8* buffer, u32 size, u32, u32 language) {
    if (!ready(r)) return kT9StatNoInit;
    if (!buffer) {
        set32(r, kT9OffUdb, 0);
        return kT9StatNone;
    }
    if (size != kT9UdbSize) return kT9StatDbSize;
    if (!udb_valid(buffer, size)) memset(buffer, 0, size); // damaged: starts empty
    set32(r, kT9OffUdb, ptr_word(buffer));
    set32(r, kT9OffUdbSize, size);
    set16(r, kT9OffDbLanguage, language);
    return kT9StatNone;
}

u32 T9AWCdbActivate(T9Record* r, u8* buffer, u32 size, u32 language) {
    if (!ready(r)) return kT9StatNoInit;
    if (!buffer) {
        set32(r, kT9OffCdb, 0);
        return kT9StatNone;
    }
    if (size != kT9CdbSize) return kT9StatDbSize;
    if (!cdb_valid(buffer, size)) memset(buffer, 0, size);
    set32(r, kT9OffCdb, ptr_word(buffer));
    set32(r, kT9OffCdbSize, size);
    set16(r, kT9OffDbLanguage, language);
    return kT9StatNone;
}

u32 T9AWUdbAdd(T9Record* r, const u16* word, u32 count) {
    if (!ready(r)) return kT9StatNoInit;
    u8* db = udb(r);
    if (!db) return kT9StatNoUdb;
    if (!word || count < 2) return kT9StatBadWord;
    if (count > kT9MaxWord) return kT9StatMaxWord;
    T9Ldb ldb;
    if (!ldb_view(r, &ldb)) return kT9StatNoLdb;
    for (u32 i = 0; i < count; i++)
        if (!t9_key_of(&ldb, word[i])) return kT9StatBadWord;
    u32 at = kUdbHead, end = kUdbHead + rd16(db + 8);
    u16 w[kT9MaxWord];
    while (at < end) {
        u32 len = db[at];
        chars_of(db + at + 1, len, w);
        if (len == count && !memcmp(w, word, count * 2)) return kT9StatNone; // known already
        at += 1 + len * 2;
    }
    u32 need = 1 + 2 * count;
    while (kUdbHead + rd16(db + 8) + need > kT9UdbSize && rd16(db + 6))
        drop_oldest(db, kUdbHead, 8, 6, 1);
    put_word(db + kUdbHead + rd16(db + 8), word, count);
    wr16(db + 8, rd16(db + 8) + need);
    wr16(db + 6, rd16(db + 6) + 1);
    bump(db, 4);
    return kT9StatNone;
}

} // extern "C"
