// Key entry: the key sequence of the current word, its candidates (context pairs first, then the
// user's words, newest first, then the language database's in frequency order, then completions
// when that mode is on; stems of longer words when no word has the keys), multi-tap through the
// request handler, and the word's end.
#include "kits/t9/t9_internal.h"

using namespace t9;

namespace t9 {

bool Candidates::add(const u16* chars, u32 n, bool udb) {
    if (n == 0 || n > kT9MaxWord) return true;
    for (u32 i = 0; i < count; i++)
        if (lengths[i] == n && !memcmp(words[i], chars, n * 2)) return true;
    if (count == kMax) return false;
    memcpy(words[count], chars, n * 2);
    lengths[count] = u8(n);
    from_udb[count] = udb;
    count++;
    return true;
}

bool Candidates::add8(const u8* chars, u32 n, bool udb) {
    u16 w[kT9MaxWord];
    for (u32 i = 0; i < n && i < kT9MaxWord; i++)
        w[i] = chars[i];
    return add(w, n, udb);
}

} // namespace t9

namespace {

bool keys_match(const T9Ldb* ldb, const u8* word, u32 n, const u8* keys) {
    for (u32 i = 0; i < n; i++)
        if (ldb->key_of[word[i]] != keys[i]) return false;
    return true;
}

u32 handle(T9Record* r, u32 kind, u32 sub_kind, u16* character) {
    T9Request q = {kind, sub_kind, *character, 0};
    word_fn<u32(T9Record*, T9Request*)>(get32(r, kT9OffHandler))(r, &q);
    *character = q.character;
    return kT9StatNone;
}

bool word_char(T9Record* r, const T9Ldb* ldb, u16 c) {
    if (mode(r, kT9ModeClassifier) && get32(r, kT9OffClassifier)) {
        u32 cls = word_fn<u32(T9Record*, const u16*)>(get32(r, kT9OffClassifier))(r, &c);
        if (cls) return false;
    }
    return t9_key_of(ldb, c) != 0;
}

// The word that ends before the current word (or the cursor), skipping the separators between.
u32 previous_word(T9Record* r, const T9Ldb* ldb, u16* out) {
    u32 end = get16(r, kT9OffWordLength) || get16(r, kT9OffKeyCount) ? get16(r, kT9OffWordStart)
                                                                     : cursor(r);
    const u16* t = text(r);
    while (end > 0 && !word_char(r, ldb, t[end - 1]))
        end--;
    u32 start = end;
    while (start > 0 && end - start < kT9MaxWord && word_char(r, ldb, t[start - 1]))
        start--;
    if (start > 0 && word_char(r, ldb, t[start - 1])) return 0; // longer than a word
    memcpy(out, t + start, (end - start) * 2);
    return end - start;
}

void collect(T9Record* r, const T9Ldb* ldb, const u8* keys, u32 n, Candidates* c) {
    u16 prev[kT9MaxWord];
    u32 prev_count = previous_word(r, ldb, prev);
    if (prev_count) cdb_matches(r, ldb, prev, prev_count, keys, n, c);
    udb_matches(r, ldb, keys, n, c);
    t9_ldb_each(ldb, [&](const u8* w, u32 len) {
        return len != n || !keys_match(ldb, w, n, keys) || c->add8(w, n, false);
    });
    if (c->count == 0) { // stems: the first n letters of longer words
        udb_matches(r, ldb, keys, n, c, true);
        t9_ldb_each(ldb, [&](const u8* w, u32 len) {
            return len <= n || !keys_match(ldb, w, n, keys) || c->add8(w, n, false);
        });
    } else if (mode(r, kT9ModeCompletion)) {
        t9_ldb_each(ldb, [&](const u8* w, u32 len) {
            return len <= n || !keys_match(ldb, w, n, keys) || c->add8(w, len, false);
        });
    }
}

void set_key_text(T9Record* r, u32 key) {
    u16 chars[kT9LdbKeyChars + 1];
    u32 n = 0;
    if (key >= 1 && key <= kT9LdbKeys) T9AWKeyChars(r, key, 1, chars, kT9KeyText, &n);
    memset(bytes(r) + kT9OffKeyText, 0, kT9KeyText * 2);
    memcpy(bytes(r) + kT9OffKeyText, chars, n * 2);
    set16(r, kT9OffKeyTextCount, n);
}

void clear_word_fields(T9Record* r) {
    set16(r, kT9OffWordLength, 0);
    set16(r, kT9OffKeyCount, 0);
    set16(r, kT9OffCandidate, 0);
    set16(r, kT9OffCandidates, 0);
    set16(r, kT9OffFlags, 0);
    memset(bytes(r) + kT9OffWord8, 0, kT9Word8Size);
}

u32 tap_key(T9Record* r, u32 key) {
    u32 pending = get16(r, kT9OffTapKey);
    u16 c = get16(r, kT9OffTapChar);
    set_key_text(r, key);
    if (pending == key && cursor(r) > 0) {
        u16 next = c;
        handle(r, 2, key, &next);
        if (next != c) {
            text(r)[cursor(r) - 1] = next;
            set16(r, kT9OffTapChar, next);
        }
        return kT9StatNone;
    }
    end_word(r, false);
    u16 first = 27;
    handle(r, 2, key, &first);
    if (first == 27) return kT9StatNone; // the key has no characters
    u32 status = replace_text(r, cursor(r), 0, &first, 1);
    if (status) return status;
    set16(r, kT9OffTapKey, key);
    set16(r, kT9OffTapChar, first);
    return kT9StatNone;
}

u32 predict_key(T9Record* r, u32 key) {
    T9Ldb ldb;
    if (!ldb_view(r, &ldb)) return kT9StatNoLdb;
    u32 n = get16(r, kT9OffKeyCount);
    if (n >= kT9MaxWord) return kT9StatMaxWord;
    if (n == 0) {
        end_word(r, false);
        set16(r, kT9OffWordStart, cursor(r));
        set16(r, kT9OffWordLength, 0);
    }
    set_key_text(r, key);
    bytes(r)[kT9OffKeys + n] = u8(key);
    set16(r, kT9OffKeyCount, n + 1);
    u32 status = show_candidate(r, 0);
    if (status) {
        set16(r, kT9OffKeyCount, n);
        if (n) show_candidate(r, get16(r, kT9OffCandidate));
    }
    return status;
}

} // namespace

namespace t9 {

u32 show_candidate(T9Record* r, u32 index) {
    T9Ldb ldb;
    if (!ldb_view(r, &ldb)) return kT9StatNoLdb;
    u32 n = get16(r, kT9OffKeyCount);
    if (n == 0) return kT9StatEmpty;
    static Candidates c; // one input thread uses the layer at a time
    c.count = 0;
    collect(r, &ldb, bytes(r) + kT9OffKeys, n, &c);
    if (c.count == 0) return kT9StatNoWord;
    if (index >= c.count) return kT9StatEmpty;
    u16 w[kT9MaxWord];
    u32 len = c.lengths[index];
    bool caps = mode(r, kT9ModeCaps);
    for (u32 i = 0; i < len; i++)
        w[i] = caps || (i == 0 && mode(r, kT9ModeShift)) ? upper(c.words[index][i])
                                                         : c.words[index][i];
    u32 status = replace_text(r, get16(r, kT9OffWordStart), get16(r, kT9OffWordLength), w, len);
    if (status) return status;
    set16(r, kT9OffWordLength, len);
    set16(r, kT9OffCursor, get16(r, kT9OffWordStart) + len);
    set16(r, kT9OffCandidate, index);
    set16(r, kT9OffCandidates, c.count);
    set16(r, kT9OffFlags, c.from_udb[index] ? 1 : 0);
    u8* w8 = bytes(r) + kT9OffWord8;
    memset(w8, 0, kT9Word8Size);
    for (u32 i = 0; i < len; i++)
        w8[i] = w[i] < 0x100 ? u8(w[i]) : '?';
    return kT9StatNone;
}

void end_word(T9Record* r, bool learn) {
    if (get16(r, kT9OffTapKey)) {
        u16 c = get16(r, kT9OffTapChar);
        handle(r, 1, 1, &c);
        set16(r, kT9OffTapKey, 0);
        set16(r, kT9OffTapChar, 0);
    }
    u32 len = get16(r, kT9OffWordLength);
    if (learn && len) {
        T9Ldb ldb;
        u16 prev[kT9MaxWord];
        if (ldb_view(r, &ldb)) {
            u32 prev_count = previous_word(r, &ldb, prev);
            if (prev_count)
                cdb_learn(r, prev, prev_count, text(r) + get16(r, kT9OffWordStart), len);
        }
    }
    if (len || get16(r, kT9OffKeyCount)) clear_word_fields(r);
    if (mode(r, kT9ModeShift) && len) T9AWSetMode(r, kT9ModeShift, 0);
}

} // namespace t9

extern "C" {

u32 T9AWKey(T9Record* r, u32 key) {
    if (!ready(r)) return kT9StatNoInit;
    if (key == 20) return T9AWBackspace(r);
    if (key == 127) return T9AWFlush(r);
    if (key < 1 || key > 12) return kT9StatError;
    if (mode(r, kT9ModeMultiTap)) return tap_key(r, key);
    if (key <= kT9LdbKeys) return predict_key(r, key);
    if (key == 11) return T9AWNextCandidate(r);
    end_word(r, false);
    if (key == 12) return kT9StatNone;
    u16 space = ' ';
    return replace_text(r, cursor(r), 0, &space, 1);
}

u32 T9AWSetCandidate(T9Record* r, u32 index) {
    if (!ready(r)) return kT9StatNoInit;
    return show_candidate(r, index);
}

u32 T9AWNextCandidate(T9Record* r) {
    if (!ready(r)) return kT9StatNoInit;
    if (!get16(r, kT9OffKeyCount)) return kT9StatEmpty;
    u32 next = get16(r, kT9OffCandidate) + 1;
    return show_candidate(r, next < get16(r, kT9OffCandidates) ? next : 0);
}

u32 T9AWPreviousCandidate(T9Record* r) {
    if (!ready(r)) return kT9StatNoInit;
    u32 count = get16(r, kT9OffCandidates);
    if (!get16(r, kT9OffKeyCount) || !count) return kT9StatEmpty;
    u32 at = get16(r, kT9OffCandidate);
    return show_candidate(r, at ? at - 1 : count - 1);
}

u32 T9AWBackspace(T9Record* r) {
    if (!ready(r)) return kT9StatNoInit;
    u32 n = get16(r, kT9OffKeyCount);
    if (n > 1) {
        set16(r, kT9OffKeyCount, n - 1);
        u32 status = show_candidate(r, 0);
        if (status) set16(r, kT9OffKeyCount, n); // the word stays as it was
        return status;
    }
    if (n == 1) {
        u32 status =
            replace_text(r, get16(r, kT9OffWordStart), get16(r, kT9OffWordLength), nullptr, 0);
        clear_word_fields(r);
        return status;
    }
    set16(r, kT9OffTapKey, 0);
    u32 cur = cursor(r);
    if (cur == 0) return kT9StatBeginBuffer;
    return replace_text(r, cur - 1, 1, nullptr, 0);
}

u32 T9AWFlush(T9Record* r) {
    if (!ready(r)) return kT9StatNoInit;
    end_word(r, false);
    return kT9StatNone;
}

u32 T9AWSelect(T9Record* r) {
    if (!ready(r)) return kT9StatNoInit;
    if (!get16(r, kT9OffWordLength) && !get16(r, kT9OffTapKey)) return kT9StatEmpty;
    end_word(r, true);
    return kT9StatNone;
}

u32 T9AWTapTimeout(T9Record* r) {
    if (!ready(r)) return kT9StatNoInit;
    if (!get16(r, kT9OffTapKey)) return kT9StatEmpty;
    end_word(r, false);
    return kT9StatNone;
}

} // extern "C"
