// Reading through a journal: the records over the committed state (the Base operations).
//
// Walking the records in order for a key K: a delete of K or of an ancestor marks K deleted; a
// later write of K, a header write of K or a write below K brings it back. A deleted K reads
// as absent; one brought back after a delete keeps none of its committed value, headers or
// children.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/txn/nq_config_journal.h"
#include "browser/framework/prov/config/txn/nq_config_journal_record.h"
#include "browser/framework/prov/config/nq_config_key.h"

namespace {

using Rec = NqConfigJournalRecord;

// Calls f(record) for the records in order, before stop (nil: all), until f answers false.
template <typename F> void walk(NqMID* first, NqMID* stop, F f) {
    for (NqMID* m = first; m && m != stop;) {
        Rec* r = NqJournalLock(m);
        if (!r) return;
        NqMID* next = NqJournalNext(r);
        bool go = f(r);
        NqMidUnlock(m);
        if (!go) return;
        m = next;
    }
}

// Child names gathered from records: heap copies in a growing list, freed also when an
// exception passes (a listing callback may throw).
class Names : public NqStackCleanup {
  public:
    ~Names() override {
        for (int32_t i = 0; i < fCount; i++)
            NqFree(fNames[i]);
        if (fNames) NqFree(fNames);
    }
    bool Has(const char* name, size_t n) const {
        for (int32_t i = 0; i < fCount; i++)
            if (strlen(fNames[i]) == n && memcmp(fNames[i], name, n) == 0) return true;
        return false;
    }
    bool Has(const char* name) const { return Has(name, strlen(name)); }
    void Add(const char* name, size_t n) {
        if (Has(name, n)) return;
        if (fCount == fRoom) {
            int32_t room = fRoom ? fRoom * 2 : 8;
            auto** grown = static_cast<char**>(NqRealloc(fNames, room * int32_t(sizeof(char*))));
            if (!grown) return; // without memory the name is left out
            fNames = grown;
            fRoom = room;
        }
        auto* copy = static_cast<char*>(NqMalloc(int32_t(n + 1)));
        if (!copy) return;
        memcpy(copy, name, n);
        copy[n] = '\0';
        fNames[fCount++] = copy;
    }
    int32_t Count() const { return fCount; }
    const char* At(int32_t i) const { return fNames[i]; }

  private:
    char** fNames = nullptr;
    int32_t fCount = 0;
    int32_t fRoom = 0;
};

// The direct child of key (n bytes) that a record below it names: its start and length.
size_t child_of(const char* recorded, size_t n, const char** start) {
    const char* p = recorded + n;
    if (n > 0) p++; // the separator behind the key
    const char* next;
    int32_t len = NqConfigKeyComponent(p, &next);
    *start = p;
    return size_t(len);
}

struct BaseFilter {
    const Names* deleted;
    const Names* added;
    NqConfigEnumProc callback;
    void* user;
};

void filter_base(const char* child, void* user) {
    auto* f = static_cast<BaseFilter*>(user);
    if (!child || f->deleted->Has(child) || f->added->Has(child)) return;
    f->callback(child, f->user);
}

} // namespace

int32_t NqConfigJournal::GetNodeType(const char* key) {
    if (!key) return kNqConfigUndefined;
    size_t n = strlen(key);
    bool deleted = false, inner = false;
    int32_t found = -1;
    walk(fFirst, fStop, [&](Rec* r) {
        const char* k = r->key();
        if (r->type == kDelete && NqJournalDeletes(k, key)) {
            deleted = true;
            inner = false;
        } else if (strcmp(k, key) == 0) {
            if (r->type == kWrite) {
                found = int32_t(r->extra);
                return false;
            }
            deleted = false;
        } else if (r->type == kWrite && NqJournalBelow(k, key, n)) {
            inner = true;
            deleted = false;
        }
        return true;
    });
    if (found >= 0) return found;
    if (inner) return kNqConfigInternal;
    if (deleted) return kNqConfigUndefined;
    return BaseGetNodeType(key);
}

int32_t NqConfigJournal::ReadNode(const char* key, int32_t offset, void* buffer, int32_t* length) {
    if (!key || !length || offset < 0 || *length < 0) return kNqConfigStatusError;
    int64_t begin = offset, end = int64_t(offset) + *length;
    bool deleted = false, everDeleted = false, overlap = false;
    int64_t largest = 0;
    walk(fFirst, fStop, [&](Rec* r) {
        if (r->type == kDelete && NqJournalDeletes(r->key(), key)) {
            NQ_ASSERT_MSG(!overlap, "valop == kNoMID"); // a delete drops the writes before it
            deleted = everDeleted = true;
            largest = 0;
        } else if (r->type == kWrite && strcmp(r->key(), key) == 0) {
            deleted = false;
            int64_t e = int64_t(r->offset) + r->length;
            if (e > largest) largest = e;
            if (e > begin && r->offset <= end) overlap = true;
        }
        return true;
    });
    bool written = largest > 0;
    if (!written) {
        if (deleted) return kNqConfigStatusUndefined;
        return BaseReadNode(key, offset, buffer, length);
    }
    // The committed value counts only when the key was never deleted here and exists.
    bool base = !everDeleted && BaseGetNodeType(key) != kNqConfigUndefined;
    if (!overlap && base) return BaseReadNode(key, offset, buffer, length);
    if (!base && begin >= largest) {
        *length = 0;
        return kNqConfigInvalidOffset;
    }
    int32_t capacity = buffer ? *length : 0;
    if (capacity > 0) memset(buffer, 0, size_t(capacity));
    int64_t size = largest - begin;
    if (base) {
        int32_t got = capacity;
        if (BaseReadNode(key, offset, buffer, &got) == kNqConfigOK && got > size) size = got;
    }
    walk(fFirst, fStop, [&](Rec* r) {
        if (r->type != kWrite || strcmp(r->key(), key) != 0) return true;
        int64_t from = r->offset > begin ? r->offset : begin;
        int64_t to = int64_t(r->offset) + r->length;
        if (to > begin + capacity) to = begin + capacity;
        if (to > from)
            memcpy(static_cast<uint8_t*>(buffer) + (from - begin), r->data() + (from - r->offset),
                   size_t(to - from));
        return true;
    });
    *length = int32_t(size);
    return kNqConfigOK;
}

int32_t NqConfigJournal::ReadHeader(const char* key, const char* header, void* buffer,
                                    int32_t* length) {
    if (!key || !header || !length || *length < 0) return kNqConfigStatusError;
    bool deleted = false, everDeleted = false, found = false;
    walk(fFirst, fStop, [&](Rec* r) {
        const char* k = r->key();
        if (r->type == kDelete && NqJournalDeletes(k, key)) {
            deleted = everDeleted = true;
        } else if (strcmp(k, key) == 0) {
            deleted = false;
            if (r->type == kWriteHeader && NqJournalSameHeader(r->header(), header)) {
                int32_t n = r->length < *length ? r->length : *length;
                if (buffer && n > 0) memcpy(buffer, r->data(), size_t(n));
                *length = r->length;
                found = true;
                return false;
            }
        }
        return true;
    });
    if (found) return kNqConfigOK;
    if (deleted) return kNqConfigStatusUndefined;
    if (everDeleted) { // made again here: without headers
        *length = 0;
        return kNqConfigOK;
    }
    return BaseReadHeader(key, header, buffer, length);
}

void NqConfigJournal::Enumerate(const char* key, NqConfigEnumProc callback, void* user) {
    if (!key || !callback) return;
    size_t n = strlen(key);
    Names deletedChildren, children;
    bool deleted = false; // the key went here: its committed children went with it
    walk(fFirst, fStop, [&](Rec* r) {
        const char* k = r->key();
        if (r->type == kDelete && NqJournalDeletes(k, key)) {
            deleted = true;
            return true;
        }
        if (!NqJournalBelow(k, key, n)) return true;
        const char* child;
        size_t len = child_of(k, n, &child);
        if (len == 0) return true;
        if (r->type != kDelete)
            children.Add(child, len);
        else if (child[len] == '\0')
            deletedChildren.Add(child, len); // the child itself went
        return true;
    });
    for (int32_t i = 0; i < children.Count(); i++)
        callback(children.At(i), user);
    if (deleted) return;
    BaseFilter f = {&deletedChildren, &children, callback, user};
    BaseEnumerate(key, filter_base, &f);
}
