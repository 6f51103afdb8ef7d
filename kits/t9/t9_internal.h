// The layer's own helpers over the record (fields read and written with memcpy: the record is a
// byte array of the caller's, aligned to its words only).
#pragma once

#include <cstring>

#include "kits/t9/t9.h"
#include "kits/t9/t9_ldb.h"

namespace t9 {

inline u8* bytes(T9Record* r) {
    return reinterpret_cast<u8*>(r);
}
inline const u8* bytes(const T9Record* r) {
    return reinterpret_cast<const u8*>(r);
}
inline u16 get16(const T9Record* r, u32 at) {
    u16 v;
    memcpy(&v, bytes(r) + at, 2);
    return v;
}
inline s32 gets16(const T9Record* r, u32 at) {
    return s16(get16(r, at));
}
inline u32 get32(const T9Record* r, u32 at) {
    u32 v;
    memcpy(&v, bytes(r) + at, 4);
    return v;
}
inline void set16(T9Record* r, u32 at, u32 v) {
    u16 x = u16(v);
    memcpy(bytes(r) + at, &x, 2);
}
inline void set32(T9Record* r, u32 at, u32 v) {
    memcpy(bytes(r) + at, &v, 4);
}

inline bool ready(const T9Record* r) {
    return r && get32(r, kT9OffMagic) == kT9Magic;
}
inline u16* text(T9Record* r) {
    return word_ptr<u16>(get32(r, kT9OffText));
}
inline u32 length(const T9Record* r) {
    return get16(r, kT9OffLength);
}
inline u32 cursor(const T9Record* r) {
    return get16(r, kT9OffCursor);
}
inline u32 capacity(const T9Record* r) {
    return get16(r, kT9OffCapacity);
}
inline bool mode(const T9Record* r, u32 bit) {
    return get32(r, kT9OffMode) & bit;
}

// The active language database's view, kept in the auxiliary buffer; false when none.
bool ldb_view(T9Record* r, T9Ldb* out);

// The current word ends as it is (learn: its pair with the word before goes to the context
// database); a pending multi-tap character is taken.
void end_word(T9Record* r, bool learn);
// The text between from and from + count replaced by count_new characters; kT9StatFull when
// they do not fit.
u32 replace_text(T9Record* r, u32 from, u32 count, const u16* chars, u32 count_new);
// The current key sequence's candidate list rebuilt and candidate index shown in the text.
u32 show_candidate(T9Record* r, u32 index);

u16 upper(u16 c);
u16 lower(u16 c);
bool same_word(const u16* a, u32 an, const u16* b, u32 bn);

// The user database's words whose keys are keys[0..n), newest first, into c (stems: the first n
// characters of longer words with those keys). Only while a user database is active.
struct Candidates;
void udb_matches(T9Record* r, const T9Ldb* ldb, const u8* keys, u32 n, Candidates* c,
                 bool stems = false);
// Words that followed the word prev (in the context database) and have the keys, newest first.
void cdb_matches(T9Record* r, const T9Ldb* ldb, const u16* prev, u32 prev_count, const u8* keys,
                 u32 n, Candidates* c);
// The pair (prev, word) learnt.
void cdb_learn(T9Record* r, const u16* prev, u32 prev_count, const u16* word, u32 count);
// Validates a database buffer's structure; false when it must be emptied.
bool udb_valid(const u8* db, u32 size);
bool cdb_valid(const u8* db, u32 size);

// A candidate list: at most kMax words, each at most kT9MaxWord characters.
struct Candidates {
    static constexpr u32 kMax = 64;
    u32 count = 0;
    u16 words[kMax][kT9MaxWord];
    u8 lengths[kMax];
    u8 from_udb[kMax];
    // Adds a word unless it is in the list already; false when the list is full.
    bool add(const u16* chars, u32 n, bool udb);
    bool add8(const u8* chars, u32 n, bool udb);
};

} // namespace t9
