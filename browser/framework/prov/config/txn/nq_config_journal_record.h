// A journal record as it lies in its handle (processor byte order), and the key relations the
// journal's rules use. Private to the journal's files.
#pragma once

#include <cstdint>
#include <cstring>

#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

struct NqConfigJournalRecord {
    uint32_t next;      // the next record's handle, 0 at the end
    int32_t type;       // NqConfigJournal::RecordType
    uint16_t keyOffset; // always 24
    uint16_t dataOffset;
    int32_t offset; // writes: where the data lies in the value
    int32_t length; // the data's bytes
    uint32_t extra; // writes: the node type; header writes: the header name's offset
    char* key() { return reinterpret_cast<char*>(this) + keyOffset; }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + dataOffset; }
    const char* header() { return reinterpret_cast<const char*>(this) + extra; }
};
static_assert(sizeof(NqConfigJournalRecord) == 24);
constexpr int32_t kNqJournalKeyOffset = 24;

inline NqConfigJournalRecord* NqJournalLock(NqMID* m) {
    return static_cast<NqConfigJournalRecord*>(NqMidLock(m));
}
inline NqMID* NqJournalNext(const NqConfigJournalRecord* r) {
    return word_ptr<NqMID>(r->next);
}

inline bool NqJournalSeparator(char c) {
    return c == '.' || c == ':';
}
// The record's key lies below the key (empty key: the top level).
inline bool NqJournalBelow(const char* recorded, const char* key, size_t n) {
    if (n == 0) return recorded[0] != '\0';
    return strncmp(recorded, key, n) == 0 && NqJournalSeparator(recorded[n]);
}
// A delete of the key itself or of one of its ancestors.
inline bool NqJournalDeletes(const char* deleted, const char* key) {
    size_t n = strlen(deleted);
    return strncmp(key, deleted, n) == 0 && (key[n] == '\0' || NqJournalSeparator(key[n]));
}
inline bool NqJournalSameHeader(const char* a, const char* b) {
    for (;; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}
