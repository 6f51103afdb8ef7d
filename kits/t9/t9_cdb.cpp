// The Chinese database's check and the header a loader hands over.
#include "kits/t9/t9_cdb.h"

#include <cstring>

#include "kits/t9/t9.h"
#include "kits/t9/t9_ldb.h"

namespace {

u32 u32_at(const u8* p) {
    u32 v;
    memcpy(&v, p, 4);
    return v;
}
u16 u16_at(const u8* p) {
    u16 v;
    memcpy(&v, p, 2);
    return v;
}

// The table's start when it and its bytes lie inside the database's body.
const u8* table(const T9Cdb& db, const u8* header, u32 which, u64 bytes) {
    const u8* p = word_ptr<const u8>(u32_at(header + kT9CdbHeader + 4 * which));
    if (!p || p < db.base + kT9CdbTableList) return nullptr;
    u64 at = u64(p - db.base);
    return at + bytes < db.size ? p : nullptr; // the last byte is the end table's
}

bool syllable_ok(const u8* entry) {
    u32 n = 0;
    while (n < kT9CdbSyllable && entry[n])
        if (entry[n] < 'a' || entry[n++] > 'z') return false;
    if (n == 0 || n == kT9CdbSyllable) return false;
    for (u32 i = n; i < kT9CdbSyllable; i++)
        if (entry[i]) return false;
    return true;
}

} // namespace

bool T9CdbIsChinese(const void* header) {
    return memcmp(header, "VT9C", 4) == 0;
}

u32 T9CdbCheck(const void* header_in, T9Cdb* out) {
    const u8* h = static_cast<const u8*>(header_in);
    if (!T9CdbIsChinese(h) || u16_at(h + 4) != kT9CdbVersion) return kT9StatBadLdb;
    T9Cdb db{};
    // The syllables follow the table list; the end table's byte closes the database.
    const u8* first = word_ptr<const u8>(u32_at(h + kT9CdbHeader));
    const u8* last = word_ptr<const u8>(u32_at(h + kT9CdbHeader + 16));
    if (!first || !last || last < first) return kT9StatBadLdb;
    db.base = first - kT9CdbTableList;
    db.size = u32_at(h + 8);
    if (u64(last - db.base) + 1 != db.size) return kT9StatBadLdb;
    if (memcmp(db.base, h, kT9CdbHeader) != 0) return kT9StatBadLdb;
    if (t9_crc32(db.base + 16, db.size - 16) != u32_at(h + 12)) return kT9StatBadLdb;
    db.chars = u32_at(h + 16);
    db.syllables = u32_at(h + 20);
    db.stroke_bytes = u32_at(h + 24);
    db.words = u32_at(h + 28);
    db.syllable_table = table(db, h, 0, u64(db.syllables) * kT9CdbSyllable);
    db.char_table = table(db, h, 1, u64(db.chars) * 8);
    db.stroke_table = table(db, h, 2, db.stroke_bytes);
    db.word_table = table(db, h, 3, u64(db.words) * 4);
    if (!db.syllable_table || !db.char_table || !db.stroke_table || !db.word_table)
        return kT9StatBadLdb;
    if (db.chars > 0xFFFF || db.syllables > 0xFFFF) return kT9StatBadLdb;
    for (u32 i = 0; i < db.syllables; i++)
        if (!syllable_ok(db.syllable_table + i * kT9CdbSyllable)) return kT9StatBadLdb;
    for (u32 i = 0; i < db.stroke_bytes; i++)
        if (db.stroke_table[i] < 1 || db.stroke_table[i] > 5) return kT9StatBadLdb;
    for (u32 i = 0; i < db.chars; i++) {
        T9CdbChar c = t9_cdb_char(&db, i);
        if (c.character == 0 || c.character == ' ' || c.syllable >= db.syllables ||
            c.stroke_count == 0 || c.stroke_count > kT9CdbMaxStrokes ||
            u32(c.strokes) + c.stroke_count > db.stroke_bytes)
            return kT9StatBadLdb;
    }
    for (u32 i = 0; i < db.words; i++)
        if (!u16_at(db.word_table + 4 * i) || !u16_at(db.word_table + 4 * i + 2))
            return kT9StatBadLdb;
    if (out) *out = db;
    return kT9StatNone;
}

u32 T9CdbFillHeader(const u8* data, u32 size, void* header) {
    if (!data || size <= kT9CdbTableList) return kT9StatBadLdb;
    // The first and the end table bound the database that the check finds from them.
    if (T9CdbIsChinese(data) && (u32_at(data + kT9CdbHeader) != kT9CdbTableList ||
                                 u32_at(data + kT9CdbHeader + 16) != size - 1))
        return kT9StatBadLdb;
    u8* h = static_cast<u8*>(header);
    memcpy(h, data, kT9CdbHeader);
    for (u32 i = 0; i < kT9CdbTables; i++) {
        u32 offset = u32_at(data + kT9CdbHeader + 4 * i);
        if (offset >= size) return kT9StatBadLdb;
        u32 address = offset ? ptr_word(data + offset) : 0;
        memcpy(h + kT9CdbHeader + 4 * i, &address, 4);
    }
    return kT9StatNone;
}

T9CdbChar t9_cdb_char(const T9Cdb* db, u32 index) {
    const u8* p = db->char_table + 8 * index;
    return {u16_at(p), u16_at(p + 2), u16_at(p + 4), p[6]};
}

const char* t9_cdb_syllable(const T9Cdb* db, u32 index) {
    return reinterpret_cast<const char*>(db->syllable_table + kT9CdbSyllable * index);
}
