// The configuration store's core over any bytes: records of (kind byte, length byte, payload).
// Kind 0 a key text for the key checks, the registry and the access functions; 1 a changes list
// read from a change event's handle; 2 a journal record or read (kind, offset, key, data) on a
// journal of its own; 3 a write or delete of a "tmp:" key inside one transaction of the run,
// committed or rolled back at the end. A key that passes the checks always finds a store, no
// read of a changes list leaves its handle, the journal's writes of one key never overlap, the
// stop gives the header lists back, and the heap and handles stay sound.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/prov/config/txn/nq_config_journal.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/port/types.h"
#include "tests/support/host_kernel.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// The time formats read no system texts here.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    // Once: what the heap and the handles make for good on first use (regions, tables).
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqConfigAdminStart();
    NqConfigSetString("tmp:warm", "up");
    NqConfigSetHeader("tmp:warm", "content-type", "a");
    NqConfigTxnRollback(NqConfigTxnOpen());
    NqConfigAdminStop();
    NqEvent_Stop();
}

// A journal over an empty committed state whose checks pass.
class EmptyJournal : public NqConfigJournal {
  public:
    int32_t ApplyWrite(bool, const char*, int32_t, int32_t, const void*, int32_t) override {
        return kNqConfigOK;
    }
    int32_t ApplyWriteHeader(bool, const char*, const char*, const void*, int32_t) override {
        return kNqConfigOK;
    }
    int32_t ApplyDelete(bool, const char*) override { return kNqConfigOK; }
    int32_t BaseGetNodeType(const char*) override { return kNqConfigUndefined; }
    int32_t BaseReadNode(const char*, int32_t, void*, int32_t*) override {
        return kNqConfigStatusUndefined;
    }
    int32_t BaseReadHeader(const char*, const char*, void*, int32_t*) override {
        return kNqConfigStatusUndefined;
    }
    void BaseEnumerate(const char*, NqConfigEnumProc, void*) override {}
};

void ignore(const char*, void*) {}

// No two writes of one key share a byte.
struct Span {
    std::string key;
    int64_t begin, end;
};
bool check_apart(NqConfigJournal* j) {
    Span spans[64];
    int32_t n = 0;
    bool apart = true;
    struct Walk {
        Span* spans;
        int32_t* n;
        bool* apart;
    } w = {spans, &n, &apart};
    j->ForEachRecord(
        [](const NqConfigJournal::Record& r, void* user) {
            auto* w = static_cast<Walk*>(user);
            if (r.type != NqConfigJournal::kWrite || r.length == 0) return true;
            int64_t b = r.offset, e = int64_t(r.offset) + r.length;
            for (int32_t i = 0; i < *w->n; i++)
                if (w->spans[i].key == r.key && b < w->spans[i].end && w->spans[i].begin < e)
                    *w->apart = false;
            if (*w->n < 64) w->spans[(*w->n)++] = {r.key, b, e};
            return true;
        },
        &w);
    return apart;
}

void key_case(const char* key) {
    for (bool listing : {false, true})
        if (NqConfigKeyValid(key, listing) && !NqConfigFindStore(key, listing)) __builtin_trap();
    NqConfigFindStore(key, false); // any text: a store or nil, never a crash
    int32_t v = 0;
    char text[8];
    int32_t n = sizeof text;
    NqConfigSetInt(key, 1);
    NqConfigSetHeader(key, "content-type", "text/plain");
    NqConfigGetType(key);
    NqConfigGetInt(key, &v);
    NqConfigGetStringBuf(key, text, &n);
    NqConfigGetBool(key, nullptr);
    NqConfigCountChildren(key);
    NqConfigDelete(key);
}

void changes_case(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    NqMID* list = NqMidAlloc(int32_t(length), 3);
    if (!list) return;
    memcpy(NqMidLock(list), bytes, length);
    NqMidUnlock(list);
    NqEvent e(kConfigChange_NqEvent, 0);
    e.addMid("c", list);
    NqMidUnref(list);
    struct Bounds {
        const char* begin;
        const char* end;
    } bounds;
    bounds.begin = static_cast<const char*>(NqMidLock(list));
    bounds.end = bounds.begin + length;
    NqConfigChangeEvent::EnumChanges(
        &e,
        [](const char* key, int32_t, void* user, int32_t left) {
            auto* b = static_cast<Bounds*>(user);
            const char* nul = static_cast<const char*>(memchr(key, 0, size_t(b->end - key)));
            if (key < b->begin || !nul || left < 0 || nul + 1 + left != b->end) __builtin_trap();
            return true;
        },
        &bounds);
    NqMidUnlock(list);
    char path[8] = {};
    memcpy(path, bytes, length < sizeof path - 1 ? length : sizeof path - 1);
    NqConfigChangeEvent::MatchesPath(&e, path);
}

void journal_case(EmptyJournal* j, const uint8_t* p, size_t length) {
    if (length < 3) return;
    int32_t kind = p[0] % 7, offset = p[1];
    size_t keyLength = p[2] % 8;
    if (3 + keyLength > length) return;
    std::string key(reinterpret_cast<const char*>(p + 3), keyLength);
    key = key.c_str(); // up to a NUL inside
    const uint8_t* data = p + 3 + keyLength;
    int32_t n = int32_t(length - 3 - keyLength);
    char buffer[300];
    int32_t room = n < int32_t(sizeof buffer) ? n : int32_t(sizeof buffer);
    switch (kind) {
    case 0:
        j->RecordWrite(key.c_str(), kNqConfigData, offset, data, n);
        break;
    case 1:
        j->RecordWriteHeader(key.c_str(), "content-type", data, n);
        break;
    case 2:
        j->RecordDelete(key.c_str());
        break;
    case 3:
        j->RecordDeleteIfLive(key.c_str());
        break;
    case 4:
        if (j->ReadNode(key.c_str(), offset, buffer, &room) == kNqConfigOK && room < 0)
            __builtin_trap();
        break;
    case 5:
        j->ReadHeader(key.c_str(), "content-type", buffer, &room);
        break;
    default:
        j->GetNodeType(key.c_str());
        j->Enumerate(key.c_str(), ignore, nullptr);
        break;
    }
    if (!check_apart(j)) __builtin_trap();
}

void txn_case(NqConfigTransaction* t, const uint8_t* p, size_t length) {
    if (!t || length < 2) return;
    std::string key = "tmp:" + std::string(reinterpret_cast<const char*>(p + 1), length - 1);
    key = key.c_str();
    if (p[0] & 1)
        NqConfigTxnDelete(t, key.c_str());
    else
        NqConfigTxnSetBinary(t, key.c_str(), p, int32_t(length));
    if (p[0] & 2) NqConfigTxnSetHeader(t, key.c_str(), "content-length", "1");
    int32_t n = 0;
    NqConfigTxnGetBinaryBuf(t, key.c_str(), nullptr, &n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    long kernelBlocks = host_kernel::live_blocks();
    NqConfigAdminStart();
    auto* journal = new EmptyJournal;
    NqConfigTransaction* txn = NqConfigTxnOpen();
    for (size_t i = 0; i + 2 <= size;) {
        uint8_t kind = data[i] % 4;
        size_t length = data[i + 1];
        const uint8_t* payload = data + i + 2;
        if (i + 2 + length > size) length = size - i - 2;
        i += 2 + length;
        if (kind == 0) {
            std::string key(reinterpret_cast<const char*>(payload), length);
            key_case(key.c_str());
        } else if (kind == 1) {
            changes_case(payload, length);
        } else if (kind == 2) {
            journal_case(journal, payload, length);
        } else {
            txn_case(txn, payload, length);
        }
    }
    journal->Commit();
    delete journal;
    if (size % 2)
        NqConfigTxnCommit(txn);
    else
        NqConfigTxnRollback(txn);
    NqConfigAdminStop();
    // Each input begins with an empty default store: its database closes and the file tree
    // of the host's file layer is emptied.
    NqDB::CloseIdle(false);
    NqFsHostDropAll();
    // The header lists live in plain kernel blocks: the stop gives them back (the suite heap
    // may keep a region or a handle table more).
    if (host_kernel::live_blocks() > kernelBlocks + 4) __builtin_trap();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
