// The journal's records: making them, superseding, the commit's two passes.
//
// Superseding, for a new record of key K (n bytes), against every record in order:
// - a record of a key below K ("K." and more) goes when the new record is a delete;
// - a record of K goes when the new record is a delete, or a header write of the same header;
// - a write of K and a new write of K: the older bytes that the new write covers go (the
//   record is cut at its end or at its front, dropped when covered whole, or split in two
//   when the new write lies strictly inside it), so that no two writes of one key overlap.
#include "browser/framework/prov/config/txn/nq_config_journal.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/txn/nq_config_journal_record.h"

namespace {

using Rec = NqConfigJournalRecord;

// The byte range of a write.
struct Range {
    int64_t begin, end;
};

Range range_of(const Rec* r) {
    return {r->offset, int64_t(r->offset) + r->length};
}

} // namespace

NqConfigJournal::~NqConfigJournal() {
    for (NqMID* m = fFirst; m;) {
        Rec* r = NqJournalLock(m);
        NqMID* next = r ? NqJournalNext(r) : nullptr;
        NqMidUnlock(m);
        NqMidUnref(m);
        m = next;
    }
}

void NqConfigJournal::Finished(bool, int32_t) {}

NqMID* NqConfigJournal::Make(int32_t type, const char* key, int32_t nodeType, int32_t offset,
                             const void* data, int32_t length, const char* header,
                             int32_t* status) {
    NQ_ASSERT(length == 0 || type == kWrite || type == kWriteHeader);
    NQ_ASSERT(!header || type == kWriteHeader);
    size_t n = strlen(key);
    size_t m = header ? strlen(header) + 1 : 0;
    int64_t size = int64_t(kNqJournalKeyOffset) + int64_t(n) + 1 + length + int64_t(m);
    if (length < 0 || offset < 0 || int64_t(kNqJournalKeyOffset) + int64_t(n) + 1 > 0xFFFF ||
        size > 0x7FFFFFFF) {
        *status = kNqConfigInvalidFormat;
        return nullptr;
    }
    NqMID* mid = NqMidAlloc(int32_t(size), 3);
    Rec* r = mid ? NqJournalLock(mid) : nullptr;
    if (!r) {
        if (mid) NqMidUnref(mid);
        *status = kNqConfigNoMemory;
        return nullptr;
    }
    r->next = 0;
    r->type = type;
    r->keyOffset = uint16_t(kNqJournalKeyOffset);
    r->dataOffset = length > 0 ? uint16_t(kNqJournalKeyOffset + n + 1) : 0;
    r->offset = type == kWrite ? offset : 0;
    r->length = length;
    r->extra = type == kWrite ? uint32_t(nodeType) : 0;
    int64_t fill = kNqJournalKeyOffset;
    memcpy(r->key(), key, n + 1);
    fill += int64_t(n) + 1;
    if (length > 0) memcpy(r->data(), data, size_t(length));
    fill += length;
    if (header) {
        r->extra = uint32_t(fill); // the whole word: a long value puts the name past 64 KiB
        memcpy(reinterpret_cast<char*>(r) + fill, header, m);
        fill += int64_t(m);
    }
    NQ_ASSERT(fill == size);
    NqMidUnlock(mid);
    *status = kNqConfigOK;
    return mid;
}

void NqConfigJournal::Append(NqMID* record) {
    if (fLast) {
        NqJournalLock(fLast)->next = ptr_word(record);
        NqMidUnlock(fLast);
    } else {
        fFirst = record;
    }
    fLast = record;
}

void NqConfigJournal::Unlink(NqMID* record, NqMID* previous) {
    Rec* r = NqJournalLock(record);
    NqMID* next = NqJournalNext(r);
    NqMidUnlock(record);
    if (previous) {
        NqJournalLock(previous)->next = ptr_word(next);
        NqMidUnlock(previous);
    } else {
        fFirst = next;
    }
    if (fLast == record) fLast = previous;
    NqMidUnref(record);
}

// tail: a spare record for the rest of a write that the new write splits (made beforehand, so
// that nothing changes when memory runs out).
void NqConfigJournal::Supersede(int32_t type, const char* key, int32_t offset, int32_t length,
                                const char* header, NqMID* tail) {
    size_t n = strlen(key);
    Range w = {offset, int64_t(offset) + length};
    NqMID* previous = nullptr;
    for (NqMID* m = fFirst; m;) {
        Rec* r = NqJournalLock(m);
        const char* k = r->key();
        bool drop = false;
        if (strncmp(k, key, n) != 0) {
            // another key
        } else if (k[n] != '\0') {
            drop = k[n] == '.' && type == kDelete;
        } else if (type == kDelete) {
            drop = true;
        } else if (type == kWriteHeader) {
            drop = r->type == kWriteHeader && NqJournalSameHeader(r->header(), header);
        } else if (r->type == kWrite && length > 0) {
            Range e = range_of(r);
            if (e.begin >= w.end || w.begin >= e.end) {
                // apart
            } else if (e.begin < w.begin) {
                if (e.end > w.end && tail) { // strictly inside: the rest goes to the tail
                    Rec* t = NqJournalLock(tail);
                    int32_t rest = int32_t(e.end - w.end);
                    memcpy(t->data(), r->data() + (w.end - e.begin), size_t(rest));
                    t->offset = int32_t(w.end);
                    t->length = rest;
                    t->next = r->next;
                    NqMidUnlock(tail);
                    r->next = ptr_word(tail);
                    if (fLast == m) fLast = tail;
                    tail = nullptr;
                }
                r->length = int32_t(w.begin - e.begin);
            } else if (w.end >= e.end) {
                drop = true;
            } else { // the front goes: the bytes behind move to the data's start
                int32_t cut = int32_t(w.end - e.begin);
                memmove(r->data(), r->data() + cut, size_t(r->length - cut));
                r->offset = int32_t(w.end);
                r->length -= cut;
            }
        }
        NqMID* next = NqJournalNext(r);
        NqMidUnlock(m);
        if (drop)
            Unlink(m, previous);
        else
            previous = m;
        m = next;
    }
    if (tail) NqMidUnref(tail); // not needed after all
}

int32_t NqConfigJournal::RecordWrite(const char* key, int32_t nodeType, int32_t offset,
                                     const void* data, int32_t length) {
    if (!key || (length > 0 && !data)) return kNqConfigInvalidFormat;
    int32_t status;
    NqMID* record = Make(kWrite, key, nodeType, offset, data, length, nullptr, &status);
    if (!record) return status;
    // A write strictly inside an earlier one leaves that one's rest in a record of its own.
    NqMID* tail = nullptr;
    if (length > 0) {
        size_t n = strlen(key);
        int64_t end = int64_t(offset) + length;
        for (NqMID* m = fFirst; m && !tail;) {
            Rec* r = NqJournalLock(m);
            NqMID* next = NqJournalNext(r);
            if (r->type == kWrite && strncmp(r->key(), key, n) == 0 && r->key()[n] == '\0' &&
                r->offset < offset && int64_t(r->offset) + r->length > end) {
                int32_t rest = int32_t(int64_t(r->offset) + r->length - end);
                tail = Make(kWrite, key, int32_t(r->extra), 0, r->data(), rest, nullptr, &status);
                if (!tail) {
                    NqMidUnlock(m);
                    NqMidUnref(record);
                    return status;
                }
            }
            NqMidUnlock(m);
            m = next;
        }
    }
    Supersede(kWrite, key, offset, length, nullptr, tail);
    Append(record);
    return kNqConfigOK;
}

int32_t NqConfigJournal::RecordWriteHeader(const char* key, const char* header, const void* data,
                                           int32_t length) {
    if (!key || !header || (length > 0 && !data)) return kNqConfigInvalidFormat;
    int32_t status;
    NqMID* record = Make(kWriteHeader, key, 0, 0, data, length, header, &status);
    if (!record) return status;
    Supersede(kWriteHeader, key, 0, 0, header, nullptr);
    Append(record);
    return kNqConfigOK;
}

int32_t NqConfigJournal::RecordDelete(const char* key) {
    if (!key) return kNqConfigInvalidFormat;
    int32_t status;
    NqMID* record = Make(kDelete, key, 0, 0, nullptr, 0, nullptr, &status);
    if (!record) return status;
    Supersede(kDelete, key, 0, 0, nullptr, nullptr);
    Append(record);
    return kNqConfigOK;
}

int32_t NqConfigJournal::RecordDeleteIfLive(const char* key) {
    if (!key) return kNqConfigInvalidFormat;
    int32_t status;
    NqMID* record = Make(kDelete, key, 0, 0, nullptr, 0, nullptr, &status);
    if (!record) return status;
    Supersede(kDelete, key, 0, 0, nullptr, nullptr);
    if (GetNodeType(key) != kNqConfigUndefined)
        Append(record);
    else
        NqMidUnref(record);
    return kNqConfigOK;
}

int32_t NqConfigJournal::Apply(NqMID* record, bool check) {
    Rec* r = NqJournalLock(record);
    if (!r) return kNqConfigStatusError;
    const void* data = r->length > 0 ? r->data() : nullptr;
    int32_t status = kNqConfigOK;
    switch (r->type) {
    case kWrite:
        status = ApplyWrite(check, r->key(), int32_t(r->extra), r->offset, data, r->length);
        break;
    case kWriteHeader:
        status = ApplyWriteHeader(check, r->key(), r->header(), data, r->length);
        break;
    case kDelete:
        status = ApplyDelete(check, r->key());
        break;
    default:
        NqAssertFailed("unknown journal record type", __FILE__, __LINE__);
        break;
    }
    NqMidUnlock(record);
    return status;
}

int32_t NqConfigJournal::Check() {
    int32_t status = kNqConfigOK;
    for (NqMID* m = fFirst; m && status == kNqConfigOK;) {
        NqMID* next = NqJournalNext(NqJournalLock(m));
        NqMidUnlock(m);
        fStop = m; // the views show the records before this one
        status = Apply(m, true);
        m = next;
    }
    fStop = nullptr;
    return status;
}

int32_t NqConfigJournal::Commit() {
    int32_t status = Check();
    for (NqMID* m = fFirst; m && status == kNqConfigOK;) {
        NqMID* next = NqJournalNext(NqJournalLock(m));
        NqMidUnlock(m);
        status = Apply(m, false);
        m = next;
    }
    Finished(status == kNqConfigOK, status);
    return status;
}

void NqConfigJournal::ForEachRecord(RecordProc function, void* user) {
    for (NqMID* m = fFirst; m;) {
        Rec* r = NqJournalLock(m);
        NqMID* next = NqJournalNext(r);
        Record view = {r->type,
                       r->key(),
                       r->offset,
                       r->length,
                       r->length > 0 ? r->data() : nullptr,
                       r->type == kWriteHeader ? r->header() : nullptr,
                       r->type == kWrite ? int32_t(r->extra) : 0};
        bool go = function(view, user);
        NqMidUnlock(m);
        if (!go) return;
        m = next;
    }
}

int32_t NqConfigJournal::RecordCount() {
    int32_t n = 0;
    for (NqMID* m = fFirst; m; n++) {
        NqMID* next = NqJournalNext(NqJournalLock(m));
        NqMidUnlock(m);
        m = next;
    }
    return n;
}
