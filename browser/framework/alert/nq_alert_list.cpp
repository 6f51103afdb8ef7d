// The alert list: the database "alerts", the cache of live alerts with their expiry events and
// presentation states, listeners, posting and removal, iterators, and the start and stop at
// level 3005 with the sink that receives the expiry events.
#include "browser/framework/alert/nq_alert_list.h"

#include <cstring>

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "browser/framework/text/nq_string.h"

namespace {

const char kName[] = "alerts";
const char kImp[] = "imp";

// 1: 32-bit integers ascending, an empty value after a non-empty one.
int32_t compare_u32(const void* a, int32_t la, const void* b, int32_t lb) {
    if (la != 4 || lb != 4) return (la == 4) - (lb == 4) == 0 ? 0 : (la == 4 ? -1 : 1);
    uint32_t x = 0, y = 0;
    memcpy(&x, a, 4);
    memcpy(&y, b, 4);
    return x < y ? -1 : x > y ? 1 : 0;
}
// 2: the first byte, highest first.
int32_t compare_first_desc(const void* a, int32_t la, const void* b, int32_t lb) {
    int32_t x = la > 0 ? static_cast<const uint8_t*>(a)[0] : -1;
    int32_t y = lb > 0 ? static_cast<const uint8_t*>(b)[0] : -1;
    return x > y ? -1 : x < y ? 1 : 0;
}
const NqDBCompare kCompares[3] = {
    kNqDBStandardCompares[0], {0x4E514101, compare_u32}, {0x4E514102, compare_first_desc}};

struct Entry {
    NqAlertImpl* alert; // one reference
    uint32_t expiryId;  // pending expiry event, 0 when none
    NqAlertPresentation state;
};

struct Listener {
    NqAlertListener callback;
    void* context;
};

class AlertSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override;
};

class AlertInit : public NqInitObject {
  public:
    AlertInit() : NqInitObject(kAlert) {}
    void Init() override { NqAlertList::Init(); }
    void Terminate() override { NqAlertList::Terminate(); }
};

struct ListState {
    NqTArray<Entry*> cache;
    NqTArray<Listener> listeners;
    NqMutex lock;
    const char* current = nullptr;
    AlertSink* sink = nullptr;
    NqDB* db = nullptr;
    bool started = false;
};

ListState& L() {
    static ListState s;
    return s;
}
AlertInit gInit;

uint32_t default_clock() {
    return nq_timeutil_GetTimeOfDay();
}
NqAlertList::Clock gClock = default_clock;

class Locked {
  public:
    Locked() { L().lock.lock(); }
    ~Locked() { L().lock.unlock(); }
};

int32_t find_entry(uint32_t luid) {
    NqTArray<Entry*>& c = L().cache;
    for (int32_t i = 0; i < c.count(); i++)
        if (c[i]->alert->getLUID() == luid) return i;
    return -1;
}

NqDB* open_db() {
    return NqDB::Open(kName, kNqAlertFieldCount, kNqAlertSchema, 3, kCompares, kNqDBOpenCreate);
}

// A database that does not open is rebuilt from its data file when that still opens (its
// master index and index files are dropped), and deleted only when it does not.
NqDB* open_or_repair() {
    NqDB* db = open_db();
    if (db) return db;
    char path[kNqFsMaxPath];
    bool dataOpens = false;
    if (NqDB::FilePath(kName, ".db", path)) {
        NqDBStore* volatile s = nullptr;
        NQ_TRY(frame) {
            s = NqDBStore::Open(path);
        }
        NQ_CATCH(frame) {
            s = nullptr;
        }
        NQ_END_TRY
        if (s) {
            dataOpens = true;
            NQ_TRY(frame) {
                NqDBStore::Close(s);
            }
            NQ_CATCH(frame) {}
            NQ_END_TRY
        }
    }
    if (dataOpens) {
        if (NqDB::FilePath(kName, "-master.ind", path)) NqFsDelete(path);
        for (int32_t f = 0; f < kNqAlertFieldCount; f++)
            for (int32_t c = 0; c < 3; c++)
                if (NqDBIndex::FilePath(kName, f, c, path)) NqFsDelete(path);
        db = open_db();
        if (db) return db;
    }
    NqDB::Delete(kName);
    return open_db();
}

void tell(int32_t code, NqAlertImpl* alert) {
    // Listeners may remove themselves during the call: walk a copy.
    int32_t n = L().listeners.count();
    if (n == 0) return;
    Listener* copy = static_cast<Listener*>(NqMalloc(n * int32_t(sizeof(Listener))));
    if (!copy) return;
    for (int32_t i = 0; i < n; i++) copy[i] = L().listeners[i];
    for (int32_t i = 0; i < n; i++) copy[i].callback(code, alert, copy[i].context);
    NqFree(copy);
}

// Drops a cache entry (under the lock), cancelling its expiry event and silencing its state.
void drop_entry(int32_t index, bool silent) {
    Entry* e = L().cache[index];
    L().cache.RemoveAt(index);
    NqAlertPolicy::Stop(&e->state, silent);
    if (e->expiryId) NqEvent::CancelDelayed(e->expiryId);
    e->alert->Release();
    NqFree(e);
}

int32_t expiry_delay(uint32_t expires, uint32_t now) {
    uint64_t ms = uint64_t(expires - now) * 1000u;
    return ms > uint64_t(NqAlertList::kMaxExpiryDelayMs) ? NqAlertList::kMaxExpiryDelayMs
                                                          : int32_t(ms);
}

// Posts the alert's expiry event; false when it has expired already.
bool arm_expiry(Entry* e) {
    uint32_t expires = 0;
    if (!e->alert->getExpiry(&expires)) return true;
    uint32_t now = NqAlertList::Now();
    // Both are seconds since 1970 to 2106: compared as they are, not as a difference (a date more
    // than 68 years ahead would read as passed).
    if (now >= expires) return false;
    if (!L().sink) return true;
    NqEvent* ev = new NqEvent(kCustom_NqEvent, L().sink->getSinkID());
    ev->addRefCnt(kImp, e->alert);
    e->expiryId = NqEvent::PostDelayed(ev, expiry_delay(expires, now));
    return true;
}

bool AlertSink::HandleEvent(NqEvent* event) {
    if (event->getType() != kCustom_NqEvent) return NqEventSink::HandleEvent(event);
    NqAlertImpl* alert = static_cast<NqAlertImpl*>(event->findRefCnt(kImp));
    if (!alert) return NqEventSink::HandleEvent(event);
    {
        Locked lock;
        int32_t i = find_entry(alert->getLUID());
        uint32_t expires = 0;
        if (i >= 0 && L().cache[i]->alert == alert) {
            Entry* e = L().cache[i];
            e->expiryId = 0;
            // An expiry beyond the longest delay re-arms until it is reached.
            if (alert->getExpiry(&expires) && NqAlertList::Now() < expires &&
                arm_expiry(e))
                return true;
        }
    }
    NqAlertList::Remove(alert);
    return true;
}

// The one walk of Init and of re-application: the alerts of the cache from last to first.
void reapply_locked() {
    for (int32_t i = L().cache.count() - 1; i >= 0; i--) {
        if (i >= L().cache.count()) continue;
        Entry* e = L().cache[i];
        if (!e->alert->isCombo()) NqAlertPolicy::Apply(&e->state, e->alert);
    }
}

} // namespace

// --- iterators -------------------------------------------------------------------------------

NqAlertIterator::NqAlertIterator(int32_t field, uint32_t filter) : fFilter(filter) {
    NqDB* db = L().db;
    if (!db) return;
    int32_t compare;
    bool persistent = false;
    switch (field) {
    case kNqAlertFieldTitle:
    case kNqAlertFieldType:
    case kNqAlertFieldSource: compare = 0; break;
    case kNqAlertFieldPrio:
        compare = 2;
        persistent = true;
        break;
    case kNqAlertFieldExpires: compare = 1; break;
    default:
        NqAssertFailed("alert sort field", __FILE__, __LINE__);
        return;
    }
    NqTryRun([&] { fCursor = db->getIndex(field, compare, persistent); });
}

NqAlertIterator::~NqAlertIterator() {
    if (fCursor) fCursor->Release();
}

NqAlertImpl* NqAlertIterator::step(bool forward) {
    if (!fCursor) return nullptr;
    for (;;) {
        NqDBRecord* volatile r = nullptr;
        bool ok = NqTryRun([&] {
            if (!fStarted) {
                fStarted = true;
                if (forward)
                    r = fCursor->seek(0, 0) ? fCursor->getRecord() : nullptr;
                else
                    r = fCursor->seek(2, 0) ? fCursor->getRecord() : nullptr;
            } else {
                r = forward ? fCursor->next() : fCursor->prev();
            }
        });
        if (!ok || !r) return nullptr;
        uint32_t luid = r->getLUID();
        NqAlertImpl* alert = NqAlertList::Cached(luid);
        if (alert) {
            alert->AddRef();
        } else {
            alert = NqAlertImpl::FromRecord(r);
            if (!alert) {
                // A stored record that is not an alert: dropped, never used.
                NqAssertFailed("stored alert record", __FILE__, __LINE__);
                NqTryRun([&] { L().db->deleteRecord(r, true); });
                r->Release();
                continue;
            }
            alert->attach(L().db);
            if (!NqAlertList::Enter(alert)) {
                alert->Release();
                r->Release();
                continue;
            }
        }
        r->Release();
        bool combo = alert->isCombo();
        if ((combo && (fFilter & kNqAlertIterCombo)) || (!combo && (fFilter & kNqAlertIterPlain)))
            return alert;
        alert->Release();
    }
}

NqAlertImpl* NqAlertIterator::next() {
    return step(true);
}

NqAlertImpl* NqAlertIterator::prev() {
    return step(false);
}

// --- the list --------------------------------------------------------------------------------

namespace NqAlertList {

void SetClock(Clock clock) {
    gClock = clock ? clock : default_clock;
}

uint32_t Now() {
    return gClock();
}

bool IsStarted() {
    return L().started;
}

NqDB* Database() {
    return L().db;
}

uint32_t SinkID() {
    return L().sink ? L().sink->getSinkID() : 0;
}

void Init() {
    ListState& s = L();
    s.db = open_or_repair();
    NQ_ASSERT_MSG(s.db != nullptr, "fDB != nil");
    s.current = "MEDIUM";
    s.sink = new AlertSink();
    s.started = true;
    if (!s.db) return;
    NqAlertIterator walk(kNqAlertFieldPrio, kNqAlertIterAll);
    while (NqAlertImpl* a = walk.next()) a->Release();
}

void Terminate() {
    ListState& s = L();
    for (int32_t i = 0; i < s.cache.count(); i++) {
        Entry* e = s.cache[i];
        NqAlertPolicy::Stop(&e->state, true);
        e->alert->detach();
        e->alert->Release();
        if (e->expiryId) NqEvent::CancelDelayed(e->expiryId);
        NqFree(e);
    }
    s.cache.SetCount(0);
    if (s.sink) s.sink->Release();
    s.sink = nullptr;
    s.listeners.SetCount(0);
    if (s.db) s.db->Release();
    s.db = nullptr;
    s.started = false;
}

void AddListener(NqAlertListener callback, void* context) {
    Locked lock;
    L().listeners.Append({callback, context});
}

void RemoveListener(NqAlertListener callback, void* context) {
    Locked lock;
    NqTArray<Listener>& l = L().listeners;
    for (int32_t i = 0; i < l.count(); i++)
        if (l[i].callback == callback && l[i].context == context) {
            l.RemoveAt(i);
            return;
        }
}

NqAlertImpl* Cached(uint32_t id) {
    Locked lock;
    int32_t i = find_entry(id);
    return i >= 0 ? L().cache[i]->alert : nullptr;
}

NqAlertPresentation* PresentationOf(NqAlertImpl* alert) {
    Locked lock;
    int32_t i = find_entry(alert->getLUID());
    return i >= 0 ? &L().cache[i]->state : nullptr;
}

int32_t CachedCount() {
    Locked lock;
    return L().cache.count();
}

bool Enter(NqAlertImpl* alert) {
    Entry* e = static_cast<Entry*>(NqMalloc(int32_t(sizeof(Entry))));
    if (!e) return false;
    alert->AddRef();
    *e = {alert, 0, {0, alert, 0, 0}};
    bool expired;
    {
        Locked lock;
        L().cache.Append(e);
        expired = !arm_expiry(e);
    }
    if (expired) {
        Remove(alert);
        return false;
    }
    if (!alert->isCombo()) {
        NqAlertPresentation* state = PresentationOf(alert);
        if (state) NqAlertPolicy::Apply(state, alert);
    }
    return Cached(alert->getLUID()) == alert;
}

uint32_t Post(NqAlertImpl* alert) {
    ListState& s = L();
    if (!alert || !s.db) return 0;
    if (alert->isCombo()) {
        NqString type, source;
        alert->getText(kNqAlertFieldType, &type);
        alert->getText(kNqAlertFieldSource, &source);
        NqAlertIterator walk(kNqAlertFieldPrio, kNqAlertIterCombo);
        while (NqAlertImpl* other = walk.next()) {
            bool same = other->textEquals(kNqAlertFieldType, type.text()) &&
                        other->textEquals(kNqAlertFieldSource, source.text());
            if (same) Remove(other);
            other->Release();
            if (same) break;
        }
    }
    {
        Locked lock;
        alert->attach(s.db);
        volatile bool added = false;
        NqTryRun([&] { added = s.db->addRecord(alert->record(), true); });
        if (!added) {
            alert->detach();
            return 0;
        }
        NQ_ASSERT_MSG(alert->getLUID() != 0, "impl->getLUID() != 0");
    }
    uint32_t id = alert->getLUID();
    tell(kNqAlertAdded, alert);
    Enter(alert);
    return id;
}

bool Remove(NqAlertImpl* alert) {
    if (!alert) return false;
    alert->AddRef();
    tell(kNqAlertRemoved, alert);
    bool found;
    {
        Locked lock;
        int32_t i = find_entry(alert->getLUID());
        found = i >= 0;
        if (found) {
            Entry* e = L().cache[i];
            NqAlertPolicy::Stop(&e->state, false);
        }
        if (L().db && alert->database())
            NqTryRun([&] { L().db->deleteRecord(alert->record(), true); });
        alert->detach();
        i = find_entry(alert->getLUID());
        if (i >= 0) drop_entry(i, true);
    }
    alert->Release();
    return found;
}

void RemoveAll(const char* type, const char* source) {
    ListState& s = L();
    if (!s.db || !type || !source) return;
    NqTArray<NqAlertImpl*> doomed;
    {
        NqAlertIterator walk(kNqAlertFieldSource, kNqAlertIterPlain);
        while (NqAlertImpl* a = walk.next()) {
            if (a->textEquals(kNqAlertFieldType, type) && a->textEquals(kNqAlertFieldSource, source))
                doomed.Append(a);
            else
                a->Release();
        }
    }
    if (doomed.empty()) return;
    for (int32_t i = 0; i < doomed.count(); i++) tell(kNqAlertRemoved, doomed[i]);
    Locked lock;
    NqDBTransaction* t = s.db->beginTransaction();
    bool ok = t != nullptr;
    for (int32_t i = 0; ok && i < doomed.count(); i++)
        ok = NqTryRun([&] { t->deleteRecord(doomed[i]->record()); });
    if (t) {
        if (ok)
            t->commit(nullptr, true);
        else
            NqDBTransaction::destroy(t);
    }
    for (int32_t i = 0; i < doomed.count(); i++) {
        NqAlertImpl* a = doomed[i];
        int32_t at = find_entry(a->getLUID());
        if (at >= 0) {
            NqAlertPolicy::Stop(&L().cache[at]->state, false);
            drop_entry(at, true);
        }
        a->detach();
        a->Release();
    }
}

NqAlertImpl* Lookup(uint32_t id) {
    if (NqAlertImpl* a = Cached(id)) {
        a->AddRef();
        return a;
    }
    if (!L().db || id == 0) return nullptr;
    NqDBRecord* volatile r = nullptr;
    NqTryRun([&] { r = L().db->getRecord(id); });
    if (!r) return nullptr;
    NqAlertImpl* a = NqAlertImpl::FromRecord(r);
    if (!a) {
        NqAssertFailed("stored alert record", __FILE__, __LINE__);
        NqTryRun([&] { L().db->deleteRecord(r, true); });
        r->Release();
        return nullptr;
    }
    r->Release();
    a->attach(L().db);
    if (!Enter(a)) {
        a->Release();
        return nullptr;
    }
    return a;
}

void CompleteAlert(NqAlertImpl* alert, bool reapply) {
    NqAlertPresentation* state = PresentationOf(alert);
    if (!NQ_CHECK_MSG(state != nullptr, "completeAlert: alert is cached")) return;
    if (!reapply) {
        NqAlertPolicy::Stop(state, false);
        return;
    }
    // The device timer stops; whether the alert stays shown is the policy's to say again.
    uint8_t keep = state->flags & (kNqAlertStateExecuted | kNqAlertStateShown);
    NqAlertPolicy::Stop(state, true);
    state->flags = keep;
    NqAlertPolicy::Apply(state, alert);
}

void ReapplyAll() {
    Locked lock;
    reapply_locked();
}

void SetCurrentApp(const char* priority) {
    {
        Locked lock;
        const char* now = L().current;
        if (priority == now || (priority && now && strcmp(priority, now) == 0)) return;
        L().current = priority;
    }
    ReapplyAll();
}

const char* CurrentApp() {
    return L().current;
}

} // namespace NqAlertList
