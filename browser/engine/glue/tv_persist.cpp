// The engine's persistent records in memory handles, one file per record under
// "/sys/wappersist" (see tv_persist.h).
#include "browser/engine/glue/tv_persist.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// Gives a suite heap block back (none: nothing).
inline void free_block(void* block) {
    if (block) NqFree(block);
}

const char kFolder[] = "/sys/wappersist";
constexpr int32_t kGrowth = 16;
constexpr uint16_t kNoneOpen = 0; // record numbers start at 1
constexpr int32_t kSeverityNull = 3;

struct Slot {
    NqMID* mid; // null: a free slot
    int32_t size;
    uint16_t number;
    uint8_t changed;
};

struct Table {
    Slot* slots;
    int32_t total;
    uint16_t count;
    uint16_t open;
    int32_t mode;
    // Numbers of files that the load could not read: never handed out, never deleted.
    uint16_t* held;
    int32_t heldCount;
};

Table gTables[kTVPersistTables];
int32_t gUnreadable;
// The memory manager's start that the tables' blocks belong to: after a new start they are
// gone with the old heap and only forgotten.
uint32_t gHeap;

void forget_old_heap() {
    uint32_t now = NqMemoryManager_Generation();
    if (now == gHeap) return;
    gHeap = now;
    for (Table& t : gTables)
        t = Table{};
}

bool valid_table(int32_t t) {
    forget_old_heap();
    return t >= 0 && t < kTVPersistTables;
}

// The block grown to size bytes (made when there is none); null when that fails.
void* grow(void* block, int32_t size) {
    return block ? NqReallocEx(block, size, kSeverityNull) : NqMallocEx(size, kSeverityNull);
}


void file_name(int32_t table, int32_t number, char out[64]) {
    StrFormat(out, 64, "%s/data_%1d_%05d", kFolder, table, number);
}

Slot* find(Table& t, int32_t number) {
    for (int32_t i = 0; i < t.count; i++)
        if (t.slots[i].mid && t.slots[i].number == number) return &t.slots[i];
    return nullptr;
}

bool held(const Table& t, int32_t number) {
    for (int32_t i = 0; i < t.heldCount; i++)
        if (t.held[i] == number) return true;
    return false;
}

// The first free slot, the array grown by 16 when there is none; null when it cannot grow.
Slot* free_slot(Table& t) {
    for (int32_t i = 0; i < t.count; i++)
        if (!t.slots[i].mid) return &t.slots[i];
    int32_t n = t.count + kGrowth;
    if (n > 0xFFFF) return nullptr;
    auto* grown = static_cast<Slot*>(grow(t.slots, n * int32_t(sizeof(Slot))));
    if (!grown) return nullptr;
    nq_memset(grown + t.count, 0, size_t(kGrowth) * sizeof(Slot));
    t.slots = grown;
    Slot* s = &t.slots[t.count];
    t.count = uint16_t(n);
    return s;
}

int32_t all_bytes() {
    int32_t sum = 0;
    for (const Table& t : gTables)
        sum += t.total;
    return sum;
}

// Writes the record's bytes to its file when they changed; false when that failed (the record
// stays changed, so that a later flush tries again).
bool write_back(int32_t table, Slot* s) {
    if (!s->changed) return true;
    char name[64];
    file_name(table, s->number, name);
    int32_t fd = NqFsOpen(name, kNqFsReadWrite | kNqFsCreate);
    if (fd < 0) return false;
    bool ok = true;
    if (s->size > 0) {
        void* p = NqMidLock(s->mid);
        ok = NqFsWrite(fd, p, s->size) == s->size;
        NqMidUnlock(s->mid);
    }
    if (NqFsClose(fd) < 0) ok = false;
    if (ok) s->changed = 0;
    return ok;
}

void drop_slot(Table& t, Slot* s) {
    t.total -= s->size;
    NqMidDelete(s->mid);
    *s = Slot{};
}

void drop_table(Table& t) {
    for (int32_t i = 0; i < t.count; i++)
        if (t.slots[i].mid) NqMidDelete(t.slots[i].mid);
    free_block(t.slots);
    free_block(t.held);
    t = Table{};
    t.open = kNoneOpen;
}

void hold(Table& t, int32_t number) {
    if (held(t, number)) return;
    auto* grown = static_cast<uint16_t*>(grow(t.held, (t.heldCount + 1) * int32_t(sizeof(uint16_t))));
    if (!grown) return;
    t.held = grown;
    t.held[t.heldCount++] = uint16_t(number);
}

// "data_T_NNNNN": the table and the number, false for any other name.
bool parse_name(const char* name, int32_t* table, int32_t* number) {
    if (nq_strncmp(name, "data_", 5) || nq_strlen(name) != 12 || name[6] != '_') return false;
    if (name[5] < '0' || name[5] > '9') return false;
    int32_t n = 0;
    for (int32_t i = 7; i < 12; i++) {
        if (name[i] < '0' || name[i] > '9') return false;
        n = n * 10 + (name[i] - '0');
    }
    *table = name[5] - '0';
    *number = n;
    return true;
}

// Reads one record file into a new slot; false when it could not be read.
bool load_file(const char* path, int32_t table, int32_t number) {
    Table& t = gTables[table];
    NqFsStatus st{};
    if (NqFsStat(path, &st) != kNqFsErrOk || st.size < 0) return false;
    if (st.size > kTVPersistLimit - all_bytes()) return false; // past the limit: not taken
    Slot* s = free_slot(t);
    if (!s) return false;
    NqMID* mid = NqMidAlloc(st.size, kSeverityNull);
    if (!mid) return false;
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    bool ok = fd >= 0;
    if (ok && st.size > 0) {
        void* p = NqMidLock(mid);
        ok = NqFsRead(fd, p, st.size) == st.size;
        NqMidUnlock(mid);
    }
    if (fd >= 0) NqFsClose(fd);
    if (!ok) {
        NqMidDelete(mid);
        return false;
    }
    *s = Slot{mid, st.size, uint16_t(number), 0};
    t.total += st.size;
    return true;
}

// A new empty record of the number: a stale file of that name removed, the file made empty.
int32_t make_record(int32_t table, int32_t number) {
    Table& t = gTables[table];
    char name[64];
    file_name(table, number, name);
    NqFsDelete(name);
    int32_t fd = NqFsOpen(name, kNqFsReadWrite | kNqFsCreate);
    if (fd < 0) return 0;
    NqFsClose(fd);
    Slot* s = free_slot(t);
    NqMID* mid = s ? NqMidAlloc(0, kSeverityNull) : nullptr;
    if (!mid) {
        NqFsDelete(name);
        return 0;
    }
    *s = Slot{mid, 0, uint16_t(number), 0};
    return number;
}

Slot* open_slot(int32_t table, int32_t number, int32_t mode) {
    if (!valid_table(table)) return nullptr;
    Table& t = gTables[table];
    if (t.open == kNoneOpen || t.open != number || t.mode != mode) return nullptr;
    return find(t, number);
}

} // namespace

void TVPersistLoad() {
    forget_old_heap();
    for (Table& t : gTables)
        drop_table(t);
    gUnreadable = 0;
    NqFsListing* l = NqFsListFolder(kFolder);
    char path[kNqFsMaxPath];
    bool directory = false;
    while (l && NqFsListNext(l, path, &directory)) {
        if (directory) continue;
        const char* name = nq_strrchr(path, '/');
        name = name ? name + 1 : path;
        int32_t table = 0, number = 0;
        if (!parse_name(name, &table, &number) || !valid_table(table)) continue;
        if (number < 1 || number > kTVPersistLastRecord || find(gTables[table], number)) continue;
        if (!load_file(path, table, number)) {
            NqAssertFailed("Failed to load file from NqFs", __FILE__, __LINE__);
            gUnreadable++;
            hold(gTables[table], number);
        }
    }
    NqFsListClose(l);
}

int32_t TVPersistUnreadable() {
    return gUnreadable;
}

int32_t TVPersistCreate(int32_t table) {
    if (!valid_table(table)) return 0;
    Table& t = gTables[table];
    for (int32_t n = kTVPersistFirstRecord; n <= kTVPersistLastRecord; n++)
        if (!find(t, n) && !held(t, n)) return make_record(table, n);
    return 0;
}

int32_t TVPersistOpen(int32_t table, int32_t number, int32_t mode) {
    if (!valid_table(table) || mode < kTVPersistRead || mode > kTVPersistWrite) return -1;
    if (number < 1 || number > kTVPersistLastRecord) return -1;
    Table& t = gTables[table];
    if (t.open != kNoneOpen) return -1;
    if (!find(t, number)) {
        if (mode != kTVPersistWrite || held(t, number) || !make_record(table, number)) return -1;
    }
    t.open = uint16_t(number);
    t.mode = mode;
    return 0;
}

int32_t TVPersistClose(int32_t table, int32_t number) {
    if (!valid_table(table)) return -1;
    Table& t = gTables[table];
    if (t.open == kNoneOpen || t.open != number) return -1;
    Slot* s = find(t, number);
    t.open = kNoneOpen;
    return s && !write_back(table, s) ? -1 : 0;
}

int32_t TVPersistRead(int32_t table, int32_t number, int32_t offset, void* buffer, int32_t length) {
    Slot* s = open_slot(table, number, kTVPersistRead);
    if (!s || offset < 0 || length < 0 || (length > 0 && !buffer) || offset > s->size ||
        length > s->size - offset)
        return -1;
    if (length > 0) {
        const auto* p = static_cast<const uint8_t*>(NqMidLock(s->mid));
        nq_memcpy(buffer, p + offset, size_t(length));
        NqMidUnlock(s->mid);
    }
    return 0;
}

int32_t TVPersistUpdate(int32_t table, int32_t number, int32_t offset, const void* data,
                        int32_t length) {
    Slot* s = open_slot(table, number, kTVPersistUpdate);
    if (!s || offset < 0 || length < 0 || (length > 0 && !data) || offset > s->size ||
        length > s->size - offset)
        return -1;
    if (length > 0) {
        auto* p = static_cast<uint8_t*>(NqMidLock(s->mid));
        nq_memcpy(p + offset, data, size_t(length));
        NqMidUnlock(s->mid);
        s->changed = 1;
    }
    return 0;
}

int32_t TVPersistWrite(int32_t table, int32_t number, int32_t offset, const void* data,
                       int32_t length) {
    Slot* s = open_slot(table, number, kTVPersistWrite);
    if (!s || offset < 0 || length < 0 || (length > 0 && !data) || offset > s->size) return -1;
    if (length > kTVPersistLimit - offset) return -1;
    int32_t end = offset + length;
    if (end > s->size) {
        int32_t growth = end - s->size;
        if (growth > kTVPersistLimit - all_bytes()) return -1;
        if (!NqMidResizeEx(s->mid, end, kSeverityNull)) return -1;
        gTables[table].total += growth;
        s->size = end;
    }
    if (length > 0) {
        auto* p = static_cast<uint8_t*>(NqMidLock(s->mid));
        nq_memcpy(p + offset, data, size_t(length));
        NqMidUnlock(s->mid);
    }
    s->changed = 1;
    return 0;
}

int32_t TVPersistDelete(int32_t table, int32_t number) {
    if (!valid_table(table)) return -1;
    Table& t = gTables[table];
    Slot* s = find(t, number);
    if (!s || t.open == number) return -1;
    drop_slot(t, s);
    char name[64];
    file_name(table, number, name);
    return NqFsDelete(name) == 0 ? 0 : -1;
}

int32_t TVPersistExists(int32_t table, int32_t number) {
    return valid_table(table) && find(gTables[table], number) ? 1 : 0;
}

int32_t TVPersistSize(int32_t table, int32_t number) {
    Slot* s = valid_table(table) ? find(gTables[table], number) : nullptr;
    return s ? s->size : -1;
}

int32_t TVPersistFirstId(int32_t table) {
    if (!valid_table(table)) return 0;
    const Table& t = gTables[table];
    for (int32_t i = 0; i < t.count; i++)
        if (t.slots[i].mid && t.slots[i].number != kTVPersistIndexRecord) return t.slots[i].number;
    return 0;
}

int32_t TVPersistNextId(int32_t table, int32_t number) {
    if (!valid_table(table)) return 0;
    const Table& t = gTables[table];
    int32_t i = 0;
    while (i < t.count && !(t.slots[i].mid && t.slots[i].number == number))
        i++;
    for (i++; i < t.count; i++)
        if (t.slots[i].mid && t.slots[i].number != kTVPersistIndexRecord) return t.slots[i].number;
    return 0;
}

int32_t TVPersistIndexId(int32_t) {
    return kTVPersistIndexRecord;
}

int32_t TVPersistFlushTable(int32_t table) {
    if (!valid_table(table)) return -1;
    Table& t = gTables[table];
    int32_t rc = 0;
    for (int32_t i = 0; i < t.count; i++)
        if (t.slots[i].mid && !write_back(table, &t.slots[i])) rc = -1;
    return rc;
}

int32_t TVPersistFlushAll() {
    forget_old_heap();
    int32_t rc = 0;
    for (int32_t table = 0; table < kTVPersistTables; table++) {
        if (TVPersistFlushTable(table) < 0) rc = -1;
        drop_table(gTables[table]);
    }
    return rc;
}

int32_t TVPersistFreeSpace() {
    return kTVPersistLimit - all_bytes();
}
