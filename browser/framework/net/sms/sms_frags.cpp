// The "gsmfrags" record database. Every write goes fragment first, head last, so a cut between
// them leaves only a fragment that no head lists; the start removes such leftovers.
#include <cstdlib>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/net/sms/nq_sms_frags.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/klvn/devlayer/devlayer.h"

int32_t gTotalFragments;

namespace {

enum : int32_t { kData = 0, kFlags = 1, kDate = 2, kSMSC = 3 };
constexpr uint32_t kFragmentDate = 0xFFFFFFFF;
constexpr int32_t kMostSlots = 255;

const NqDBField kFields[] = {{"Data", kFieldBinary}, {"Flags", kFieldBinary},
                             {"Date", kFieldBinary}, {"SMSC", kFieldBinary}};

int32_t compare_u32(const void* a, int32_t la, const void* b, int32_t lb) {
    if (la != 4 || lb != 4) return la < lb ? -1 : la > lb;
    uint32_t x, y;
    memcpy(&x, a, 4);
    memcpy(&y, b, 4);
    return x < y ? -1 : x > y;
}
const NqDBCompare kCompares[] = {{0x534D5346, compare_u32}};

NqMutex g_lock;
NqDB* g_db;
int32_t g_depth;

// The database open for the length of a scope (nested scopes share it).
struct Scope : NqStackCleanup {
    Scope() {
        g_lock.lock();
        if (g_depth++ == 0) {
            g_db = NqDB::Open("gsmfrags", 4, kFields, 1, kCompares, kNqDBOpenCreate);
            if (!g_db) { // unreadable: the stored fragments are lost
                NqDB::Delete("gsmfrags");
                g_db = NqDB::Open("gsmfrags", 4, kFields, 1, kCompares, kNqDBOpenCreate);
            }
        }
    }
    ~Scope() override {
        if (--g_depth == 0 && g_db) {
            g_db->Release();
            g_db = nullptr;
        }
        g_lock.unlock();
    }
    NqDB* db() const { return g_db; }
};

void adjust_total(int32_t delta) {
    gTotalFragments += delta;
    if (gTotalFragments < 0) gTotalFragments = 0;
}

// A record reference that a passing exception releases.
struct Held : NqStackCleanup {
    NqDBRecord* r;
    explicit Held(NqDBRecord* record) : r(record) {}
    ~Held() override {
        if (r) r->Release();
    }
};

uint8_t flags_of(NqDBRecord* r) {
    uint8_t f = 0;
    int32_t len = 1, type;
    if (r->getFieldSize(kFlags) != 1 || !r->getField(kFlags, &f, &len, &type)) return 0;
    return f;
}

// A head's words (lock, slots), or false when the record is not a head.
struct Head : NqStackCleanup {
    NqDBRecord* rec = nullptr;
    uint32_t words[kMostSlots + 1];
    int32_t slots = 0;
    ~Head() override {
        if (rec) rec->Release();
    }
    bool load(NqDB* db, uint32_t luid) {
        if (!db || !luid) return false;
        rec = db->getRecord(luid);
        if (!rec) return false;
        int32_t size = rec->getFieldSize(kData), type;
        if (!(flags_of(rec) & kSMSFragHead) || size < 8 || size % 4 || size > int32_t(sizeof words))
            return false;
        int32_t len = size;
        if (!rec->getField(kData, words, &len, &type)) return false;
        slots = size / 4 - 1;
        return true;
    }
    bool store(NqDB* db, bool add) {
        uint32_t now = DevGetTimeOfDay();
        if (!rec->setField(kData, kFieldBinary, words, (slots + 1) * 4) ||
            !rec->setField(kDate, kFieldBinary, &now, 4))
            return false;
        return add ? db->addRecord(rec, true) : db->updateRecord(rec, true);
    }
};

NqDBRecord* fragment_record(NqDB* db, const uint8_t* pdu, int32_t length, uint8_t flags,
                            const NqSMSAddress* smsc) {
    NqDBRecord* r = db->newRecord();
    if (!r) return nullptr;
    uint32_t date = kFragmentDate;
    uint8_t address[16];
    int32_t alen = 0;
    if (!smsc || !smsc->addrval[0] || !NqSMSAddressEncode(smsc, address, sizeof address, &alen))
        alen = 0;
    if (!r->setField(kData, kFieldBinary, pdu, length) ||
        !r->setField(kFlags, kFieldBinary, &flags, 1) ||
        !r->setField(kDate, kFieldBinary, &date, 4) ||
        !r->setField(kSMSC, kFieldBinary, address, alen)) {
        r->Release();
        return nullptr;
    }
    return r;
}

// Arrays of LUIDs that a passing exception frees.
struct Luids : NqStackCleanup {
    uint32_t* p;
    explicit Luids(size_t n) : p(static_cast<uint32_t*>(calloc(n ? n : 1, 4))) {}
    ~Luids() override { free(p); }
};

bool delete_luid(NqDB* db, uint32_t luid) {
    Held r(db->getRecord(luid));
    return r.r && db->deleteRecord(r.r, true);
}

// Flag rules: 0x08 clears 0x20 and 0x04; 0x04 sets 0x20 and clears 0x08; clearing 0x20 clears
// 0x04; setting 0x20 clears 0x08.
uint8_t with_flag(uint8_t f, uint8_t flag, bool set) {
    if (set) {
        f |= flag;
        if (flag & kSMSFragMarkIn) f &= uint8_t(~(kSMSFragOutgoing | kSMSFragMarkOut));
        if (flag & kSMSFragMarkOut) f = uint8_t((f | kSMSFragOutgoing) & ~kSMSFragMarkIn);
        if (flag & kSMSFragOutgoing) f &= uint8_t(~kSMSFragMarkIn);
    } else {
        f &= uint8_t(~flag);
        if (flag & kSMSFragOutgoing) f &= uint8_t(~kSMSFragMarkOut);
    }
    return f;
}

bool change_flag(uint32_t head, int32_t slot, uint8_t flag, bool set, uint8_t* old) {
    Scope s;
    Head h;
    if (!h.load(s.db(), head) || slot < 0 || slot > h.slots) return false;
    h.rec->AddRef();
    Held r(slot ? (h.words[slot] ? s.db()->getRecord(h.words[slot]) : nullptr) : h.rec);
    if (slot) h.rec->Release();
    if (!r.r) return false;
    uint8_t f = flags_of(r.r);
    if (old) *old = f;
    uint8_t g = with_flag(f, flag, set);
    if (slot == 0) g |= kSMSFragHead;
    if (g == f) return true;
    return r.r->setField(kFlags, kFieldBinary, &g, 1) && s.db()->updateRecord(r.r, true);
}

} // namespace

static int32_t frags_Start(void (*pending)(NqSMSGSM*, uint32_t, void*), void* arg) {
    Scope s;
    gTotalFragments = 0;
    NqDB* db = s.db();
    if (!db) return 0;
    // The LUIDs every head lists, to find what a cut left behind.
    int32_t n = db->getRecordCount();
    Luids listedArray{size_t(n) * (kMostSlots + 1)}, headArray{size_t(n)}, orphanArray{size_t(n)};
    uint32_t* listed = listedArray.p;
    uint32_t* heads = headArray.p;
    uint32_t* orphans = orphanArray.p;
    int32_t listedCount = 0, headCount = 0, orphanCount = 0;
    if (!listed || !heads || !orphans) return 0;
    for (int32_t i = 0; i < n; i++) {
        NqDBRecord* r = db->getRecordAt(i);
        if (!r) continue;
        if (flags_of(r) & kSMSFragHead) heads[headCount++] = r->getLUID();
        r->Release();
    }
    for (int32_t k = 0; k < headCount; k++) {
        Head h;
        if (!h.load(db, heads[k])) continue;
        bool changed = false;
        int32_t held = 0;
        for (int32_t slot = 1; slot <= h.slots; slot++) {
            if (!h.words[slot]) continue;
            NqDBRecord* f = db->getRecord(h.words[slot]);
            bool good = f && !(flags_of(f) & kSMSFragHead);
            if (f) f->Release();
            if (!good) {
                h.words[slot] = 0;
                changed = true;
                continue;
            }
            listed[listedCount++] = h.words[slot];
            held++;
        }
        if (!held) { // nothing left of the message
            db->deleteRecord(h.rec, true);
            continue;
        }
        if (changed) h.store(db, false);
        gTotalFragments += held;
    }
    for (int32_t i = 0; i < n; i++) {
        NqDBRecord* r = db->getRecordAt(i);
        if (!r) continue;
        uint32_t luid = r->getLUID();
        bool head = flags_of(r) & kSMSFragHead;
        r->Release();
        if (head) continue;
        bool found = false;
        for (int32_t j = 0; j < listedCount && !found; j++) found = listed[j] == luid;
        if (!found) orphans[orphanCount++] = luid;
    }
    for (int32_t i = 0; i < orphanCount; i++) delete_luid(db, orphans[i]);
    for (int32_t k = 0; k < headCount && pending; k++) {
        int32_t missing = 0;
        if (!NqSMSFragsIsHead(heads[k]) || NqSMSFragsSlotCount(heads[k], &missing) <= 0 || !missing)
            continue;
        if (NqSMSFragsFlags(heads[k], 0) & kSMSFragOutgoing) continue;
        NqSMSGSM* sms = NqSMSFragsLoad(heads[k]);
        if (!sms) continue;
        NqSMSGSM::RaiseReference(sms->reference());
        pending(sms, heads[k], arg);
    }
    return gTotalFragments;
}

void NqSMSFragsStop() {
    NqDB::CloseIdle(false);
}

int32_t NqSMSFragsSize() {
    return NqDB::SizeOnDisk("gsmfrags");
}

static bool frags_AddReceived(uint32_t* head, const uint8_t* pdu, int32_t length, uint8_t flags,
                           int32_t index, int32_t count, const NqSMSAddress* smsc) {
    if (!head || !pdu || length <= 0 || count < 1 || count > NqSMSGSM::MaxFragmentsPerMessage() - 1 ||
        index < 0 || index >= count)
        return false;
    Scope s;
    NqDB* db = s.db();
    if (!db) return false;
    Head h;
    bool fresh = *head == 0;
    if (fresh) {
        h.rec = db->newRecord();
        if (!h.rec) return false;
        h.slots = count;
        memset(h.words, 0, sizeof h.words);
    } else if (!h.load(db, *head) || index >= h.slots) {
        return false;
    }
    Held f(fragment_record(db, pdu, length, flags, smsc));
    if (!f.r || !db->addRecord(f.r, true)) return false;
    uint32_t replaced = h.words[index + 1];
    h.words[index + 1] = f.r->getLUID();
    uint8_t hf = uint8_t(flags | kSMSFragHead);
    if (!h.rec->setField(kFlags, kFieldBinary, &hf, 1) ||
        (fresh && !h.rec->setField(kSMSC, kFieldBinary, nullptr, 0)) || !h.store(db, fresh)) {
        delete_luid(db, h.words[index + 1]); // the head does not list it
        return false;
    }
    adjust_total(1);
    if (replaced && delete_luid(db, replaced)) adjust_total(-1);
    if (fresh) *head = h.rec->getLUID();
    return true;
}

static bool frags_IsHead(uint32_t head) {
    Scope s;
    Head h;
    return h.load(s.db(), head);
}

static int32_t frags_SlotCount(uint32_t head, int32_t* missing) {
    Scope s;
    Head h;
    if (!h.load(s.db(), head)) return 0;
    if (missing) {
        *missing = 0;
        for (int32_t i = 1; i <= h.slots; i++) *missing += h.words[i] == 0;
    }
    return h.slots;
}

static uint32_t frags_At(uint32_t head, int32_t slot) {
    Scope s;
    Head h;
    if (!h.load(s.db(), head) || slot < 1 || slot > h.slots) return 0;
    return h.words[slot];
}

static int32_t frags_Delete(uint32_t head) {
    Scope s;
    Head h;
    if (!h.load(s.db(), head)) return 0;
    // The head first: a cut after it leaves fragments no head lists, removed at the next start.
    if (!s.db()->deleteRecord(h.rec, true)) return 0;
    int32_t deleted = 0;
    for (int32_t i = 1; i <= h.slots; i++)
        if (h.words[i] && delete_luid(s.db(), h.words[i])) deleted++;
    adjust_total(-deleted);
    return deleted;
}

static bool frags_SetFlag(uint32_t head, int32_t slot, uint8_t flag, uint8_t* old) {
    return change_flag(head, slot, flag, true, old);
}

static bool frags_ClearFlag(uint32_t head, int32_t slot, uint8_t flag, uint8_t* old) {
    return change_flag(head, slot, flag, false, old);
}

static uint8_t frags_Flags(uint32_t head, int32_t slot) {
    Scope s;
    Head h;
    if (!h.load(s.db(), head) || slot < 0 || slot > h.slots) return 0;
    if (!slot) return flags_of(h.rec);
    NqDBRecord* r = h.words[slot] ? s.db()->getRecord(h.words[slot]) : nullptr;
    if (!r) return 0;
    uint8_t f = flags_of(r);
    r->Release();
    return f;
}

static bool frags_SetLock(uint32_t head, uint32_t value) {
    Scope s;
    Head h;
    if (!h.load(s.db(), head)) return false;
    h.words[0] = value;
    return h.store(s.db(), false);
}

static uint32_t frags_GetLock(uint32_t head) {
    Scope s;
    Head h;
    return h.load(s.db(), head) ? h.words[0] : 0;
}

static int32_t frags_Read(uint32_t head, int32_t slot, uint8_t* buffer, int32_t size,
                       uint8_t* flags, NqSMSAddress* smsc) {
    Scope s;
    Head h;
    if (!h.load(s.db(), head) || slot < 1 || slot > h.slots || !h.words[slot]) return -1;
    NqDBRecord* r = s.db()->getRecord(h.words[slot]);
    if (!r) return -1;
    int32_t len = r->getFieldSize(kData), type;
    int32_t result = -1;
    if (len > 0 && len <= size && r->getField(kData, buffer, &len, &type)) result = len;
    if (flags) *flags = flags_of(r);
    if (smsc) {
        uint8_t address[16];
        int32_t alen = r->getFieldSize(kSMSC);
        memset(smsc, 0, sizeof *smsc);
        if (alen > 0 && alen <= int32_t(sizeof address) && r->getField(kSMSC, address, &alen, &type))
            NqSMSAddressDecode(address, alen, smsc);
    }
    r->Release();
    return result;
}

static NqSMSGSM* frags_Load(uint32_t head) {
    Scope s;
    int32_t slots = NqSMSFragsSlotCount(head, nullptr);
    NqSMSGSM* sms = nullptr;
    for (int32_t slot = 1; slot <= slots; slot++) {
        uint8_t pdu[kSMSMaxPdu + 80];
        NqSMSAddress smsc;
        int32_t len = NqSMSFragsRead(head, slot, pdu, sizeof pdu, nullptr, &smsc);
        if (len <= 0) continue;
        NqSMSGSM* got = NqSMSGSMDecode(sms, 0, pdu, len, smsc.addrval[0] ? &smsc : nullptr,
                                       nullptr, nullptr, nullptr);
        if (got) sms = got;
    }
    return sms;
}

static bool frags_Put(uint32_t head, int32_t slot, const uint8_t* pdu, int32_t length,
                      uint8_t* oldFlags, const uint8_t* newFlags, const NqSMSAddress* smsc) {
    Scope s;
    NqDB* db = s.db();
    Head h;
    if (!h.load(db, head) || slot < 1 || slot > h.slots || (pdu && length <= 0)) return false;
    if (oldFlags) *oldFlags = 0;
    if (!h.words[slot]) {
        // A new fragment: added first, then the head that lists it (a cut between leaves a
        // fragment no head lists, removed at the next start).
        uint8_t f = newFlags ? *newFlags : 0;
        Held r(fragment_record(db, pdu, pdu ? length : 0, f, smsc));
        if (!r.r || !db->addRecord(r.r, true)) return false;
        h.words[slot] = r.r->getLUID();
        if (!h.store(db, false)) {
            delete_luid(db, h.words[slot]);
            return false;
        }
        adjust_total(1);
        return true;
    }
    Held r(db->getRecord(h.words[slot]));
    if (!r.r) return false;
    if (oldFlags) *oldFlags = flags_of(r.r);
    uint8_t address[16];
    int32_t alen = 0;
    if (smsc && (!smsc->addrval[0] || !NqSMSAddressEncode(smsc, address, sizeof address, &alen)))
        alen = 0;
    if ((pdu && !r.r->setField(kData, kFieldBinary, pdu, length)) ||
        (newFlags && !r.r->setField(kFlags, kFieldBinary, newFlags, 1)) ||
        (smsc && !r.r->setField(kSMSC, kFieldBinary, address, alen)) ||
        !db->updateRecord(r.r, true))
        return false;
    return h.store(db, false); // the head's date: now
}

static uint32_t frags_Iterate(NqSMSFragsIter* it, uint8_t* flags) {
    Scope s;
    NqDB* db = s.db();
    if (!db || !it) return 0;
    for (;;) {
        if (it->head && !it->exhausted) {
            Head h;
            if (h.load(db, it->head)) {
                NQ_CHECK_MSG(it->slot <= h.slots, "iter.fFragment < count");
                while (++it->slot <= h.slots) {
                    if (!h.words[it->slot]) continue;
                    Held frag(db->getRecord(h.words[it->slot]));
                    if (!NQ_CHECK_MSG(frag.r, "frag")) continue;
                    if (flags) *flags = flags_of(frag.r);
                    return h.words[it->slot];
                }
            }
            it->exhausted = true;
        }
        // The next head in position order.
        int32_t n = db->getRecordCount();
        uint32_t next = 0;
        while (!next && it->position < n) {
            Held r(db->getRecordAt(it->position++));
            if (r.r && (flags_of(r.r) & kSMSFragHead)) next = r.r->getLUID();
        }
        if (!next) return 0;
        it->head = next;
        it->slot = 0;
        it->exhausted = false;
    }
}

static uint32_t frags_Find(int32_t filter, int32_t* slots) {
    Scope s;
    NqDB* db = s.db();
    if (!db) return 0;
    uint32_t best = 0, bestDate = 0;
    int32_t n = db->getRecordCount();
    for (int32_t i = 0; i < n; i++) {
        NqDBRecord* r = db->getRecordAt(i);
        if (!r) continue;
        uint8_t f = flags_of(r);
        uint32_t date = 0;
        int32_t len = 4, type;
        bool dated = r->getFieldSize(kDate) == 4 && r->getField(kDate, &date, &len, &type);
        uint32_t luid = r->getLUID();
        r->Release();
        if (!(f & kSMSFragHead) || !dated) continue;
        bool out = f & kSMSFragOutgoing;
        int32_t kind = out ? (f & kSMSFragMarkOut ? kSMSFindMarkedOut : kSMSFindUnmarkedOut)
                           : (f & kSMSFragMarkIn ? kSMSFindMarkedIn : kSMSFindUnmarkedIn);
        if (!(filter & kind)) continue;
        if (!best || date < bestDate) best = luid, bestDate = date;
    }
    if (best && slots) *slots = NqSMSFragsSlotCount(best, nullptr);
    return best;
}

namespace {
// Runs a store operation; an exception from the store (a damaged file, a refused write) gives
// the failure answer.
template <typename R, typename F> R guarded(R failure, F body) {
    volatile bool ok = true;
    R volatile result = failure;
    NQ_TRY(frame) {
        result = body();
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok ? R(result) : failure;
}
} // namespace

int32_t NqSMSFragsStart(void (*pending)(NqSMSGSM*, uint32_t, void*), void* arg) {
    return guarded(int32_t(0), [&] { return frags_Start(pending, arg); });
}
bool NqSMSFragsAddReceived(uint32_t* head, const uint8_t* pdu, int32_t length, uint8_t flags,
                           int32_t index, int32_t count, const NqSMSAddress* smsc) {
    return guarded(false, [&] { return frags_AddReceived(head, pdu, length, flags, index, count, smsc); });
}
bool NqSMSFragsIsHead(uint32_t head) {
    return guarded(false, [&] { return frags_IsHead(head); });
}
int32_t NqSMSFragsSlotCount(uint32_t head, int32_t* missing) {
    return guarded(int32_t(0), [&] { return frags_SlotCount(head, missing); });
}
uint32_t NqSMSFragsAt(uint32_t head, int32_t slot) {
    return guarded(uint32_t(0), [&] { return frags_At(head, slot); });
}
int32_t NqSMSFragsDelete(uint32_t head) {
    return guarded(int32_t(0), [&] { return frags_Delete(head); });
}
bool NqSMSFragsSetFlag(uint32_t head, int32_t slot, uint8_t flag, uint8_t* old) {
    return guarded(false, [&] { return frags_SetFlag(head, slot, flag, old); });
}
bool NqSMSFragsClearFlag(uint32_t head, int32_t slot, uint8_t flag, uint8_t* old) {
    return guarded(false, [&] { return frags_ClearFlag(head, slot, flag, old); });
}
uint8_t NqSMSFragsFlags(uint32_t head, int32_t slot) {
    return guarded(uint8_t(0), [&] { return frags_Flags(head, slot); });
}
bool NqSMSFragsSetLock(uint32_t head, uint32_t value) {
    return guarded(false, [&] { return frags_SetLock(head, value); });
}
uint32_t NqSMSFragsGetLock(uint32_t head) {
    return guarded(uint32_t(0), [&] { return frags_GetLock(head); });
}
int32_t NqSMSFragsRead(uint32_t head, int32_t slot, uint8_t* buffer, int32_t size,
                       uint8_t* flags, NqSMSAddress* smsc) {
    return guarded(int32_t(-1), [&] { return frags_Read(head, slot, buffer, size, flags, smsc); });
}
NqSMSGSM* NqSMSFragsLoad(uint32_t head) {
    return guarded(static_cast<NqSMSGSM*>(nullptr), [&] { return frags_Load(head); });
}
uint32_t NqSMSFragsFind(int32_t filter, int32_t* slots) {
    return guarded(uint32_t(0), [&] { return frags_Find(filter, slots); });
}
bool NqSMSFragsPut(uint32_t head, int32_t slot, const uint8_t* pdu, int32_t length,
                   uint8_t* oldFlags, const uint8_t* newFlags, const NqSMSAddress* smsc) {
    return guarded(false, [&] { return frags_Put(head, slot, pdu, length, oldFlags, newFlags, smsc); });
}
uint32_t NqSMSFragsIterate(NqSMSFragsIter* iter, uint8_t* flags) {
    return guarded(uint32_t(0), [&] { return frags_Iterate(iter, flags); });
}
