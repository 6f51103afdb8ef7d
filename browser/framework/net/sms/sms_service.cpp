// The SMS service: the send queue, delivery reports, the reception filter, the pending list
// and the listeners.
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/net/nq_sms.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/net/sms/nq_sms_frags.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr uint32_t kFilterMs = 600000;
constexpr uint32_t kExpireSeconds = 172800;
constexpr uint8_t kNoRoom = 0xD3, kUnspecified = 0xFF;

bool g_ready;
NqMutex g_lock; // the queue, the filter and the pending list

struct Lock {
    Lock() { g_lock.lock(); }
    ~Lock() { g_lock.unlock(); }
};

// ---- send queue: a null message stands for a report in flight ----
struct SendEntry {
    NqSMSGSM* sms;
    NqSMSSendDoneFn done;
    void* arg;
    int32_t next; // the segment with the device
};
SendEntry* g_queue;
int32_t g_queued, g_queueRoom;

bool queue_append(const SendEntry& e) {
    if (g_queued == g_queueRoom) {
        int32_t grown = g_queueRoom ? g_queueRoom * 2 : 4;
        auto* p = static_cast<SendEntry*>(realloc(g_queue, sizeof(SendEntry) * size_t(grown)));
        if (!p) return false;
        g_queue = p;
        g_queueRoom = grown;
    }
    g_queue[g_queued++] = e;
    return true;
}

void queue_pop() {
    memmove(g_queue, g_queue + 1, sizeof(SendEntry) * size_t(g_queued - 1));
    g_queued--;
}

// Hands the head's next PDU to the device; a PDU that does not encode fails the message.
void start_head() {
    for (;;) {
        NqSMSGSM* sms;
        int32_t index;
        uint8_t pdu[kSMSMaxPdu];
        int32_t len;
        {
            Lock l;
            if (!g_queued || !g_queue[0].sms) return;
            sms = g_queue[0].sms;
            index = g_queue[0].next++;
            len = sms->encodeSubmit(pdu, sizeof pdu, index);
        }
        if (len > 0) {
            DevSMSSend(0, pdu, len);
            return;
        }
        SendEntry e;
        {
            Lock l;
            e = g_queue[0];
            queue_pop();
        }
        if (e.done) e.done(e.sms, index, 1, e.arg);
        delete e.sms; // and the next message starts
    }
}

// ---- reception filter ----
struct FilterEntry {
    uint8_t smsc[16];
    uint8_t smscLength;
    uint8_t result;
    uint8_t cause;
    uint8_t state; // 0 none, 1 acknowledged, 2 negatively acknowledged
    uint8_t* pdu;
    int32_t length;
    uint32_t time;
};
constexpr int32_t kFilterEntries = 16;
FilterEntry g_filter[kFilterEntries];

void filter_drop(FilterEntry& e) {
    free(e.pdu);
    memset(&e, 0, sizeof e);
}

void filter_purge(uint32_t now) {
    for (FilterEntry& e : g_filter)
        if (e.pdu && now - e.time > kFilterMs - 1) filter_drop(e);
}

FilterEntry* filter_find(const uint8_t* smsc, int32_t n) {
    for (FilterEntry& e : g_filter)
        if (e.pdu && e.smscLength == n && (n == 0 || !memcmp(e.smsc, smsc, size_t(n)))) return &e;
    return nullptr;
}

// A new entry; the oldest goes when all are taken.
FilterEntry* filter_new(const uint8_t* smsc, int32_t n, const uint8_t* pdu, int32_t length,
                        uint32_t ms) {
    FilterEntry* slot = nullptr;
    for (FilterEntry& f : g_filter)
        if (!f.pdu && !slot) slot = &f;
    if (!slot) {
        slot = &g_filter[0];
        for (FilterEntry& f : g_filter)
            if (ms - f.time > ms - slot->time) slot = &f;
        filter_drop(*slot);
    }
    slot->pdu = static_cast<uint8_t*>(malloc(size_t(length)));
    if (!slot->pdu) return nullptr;
    memcpy(slot->pdu, pdu, size_t(length));
    slot->length = length;
    if (n) memcpy(slot->smsc, smsc, size_t(n));
    slot->smscLength = uint8_t(n);
    slot->result = 255;
    slot->time = ms;
    return slot;
}

int32_t filter_count() {
    int32_t n = 0;
    for (FilterEntry& e : g_filter) n += e.pdu != nullptr;
    return n;
}

// The sweep of the filter: a delayed custom event every ten minutes while entries remain, so
// that what was received is let go without a further reception.
class FilterSweep : public NqEventSink {
  public:
    ~FilterSweep() override {
        if (fPending) NqEvent::CancelDelayed(fPending);
    }
    bool HandleEvent(NqEvent* event) override {
        if (event->getType() != kCustom_NqEvent) return NqEventSink::HandleEvent(event);
        {
            Lock l;
            filter_purge(DevGetMilliseconds());
            fPending = 0;
        }
        arm();
        return true;
    }
    void arm() {
        NqEvent* e = nullptr;
        {
            Lock l;
            if (fPending || !filter_count()) return;
            fPending = 1; // claimed: no second post
        }
        e = new NqEvent(kCustom_NqEvent, getSinkID());
        uint32_t id = NqEvent::PostDelayed(e, int32_t(kFilterMs));
        Lock l;
        if (fPending == 1) fPending = id;
    }

  private:
    uint32_t fPending = 0;
};
FilterSweep* g_sweep;

void send_report(int32_t kind, uint8_t cause, const uint8_t* smsc, int32_t n) {
    {
        Lock l;
        FilterEntry* e = filter_find(smsc, n);
        if (e) {
            e->state = uint8_t(kind);
            e->cause = cause;
        }
        if (!queue_append(SendEntry{nullptr, nullptr, nullptr, 0})) return;
    }
    uint8_t report[3] = {0, 0, cause};
    DevSMSSend(kind, report, kind == 1 ? 2 : 3);
}

// ---- pending list ----
struct Pending {
    NqSMSGSM* sms;
    uint32_t head; // its records in the fragment store, 0 when none
};
Pending* g_pending;
int32_t g_pendingCount, g_pendingRoom;

bool pending_add(NqSMSGSM* sms, uint32_t head) {
    if (g_pendingCount == g_pendingRoom) {
        int32_t grown = g_pendingRoom ? g_pendingRoom * 2 : 4;
        auto* p = static_cast<Pending*>(realloc(g_pending, sizeof(Pending) * size_t(grown)));
        if (!p) return false;
        g_pending = p;
        g_pendingRoom = grown;
    }
    g_pending[g_pendingCount++] = Pending{sms, head};
    return true;
}

void pending_remove_at(int32_t i) {
    memmove(g_pending + i, g_pending + i + 1, sizeof(Pending) * size_t(g_pendingCount - i - 1));
    g_pendingCount--;
}

void pending_from_store(NqSMSGSM* sms, uint32_t head, void*) {
    if (!pending_add(sms, head)) delete sms;
}

bool same_peer(const NqSMSAddress& a, const NqSMSAddress& b) {
    return a.type == b.type && a.plan == b.plan && !strcmp(a.addrval, b.addrval);
}

int32_t pending_match(const NqSMSGSM* sms) {
    for (int32_t i = 0; i < g_pendingCount; i++) {
        NqSMSGSM* p = g_pending[i].sms;
        if (p->reference() == sms->reference() && p->announced() == sms->announced() &&
            same_peer(p->meta().peer, sms->meta().peer))
            return i;
    }
    return -1;
}

} // namespace

// ---- listeners ----
struct NqSMSListeners {
    static NqSMSListener* sFirst;
    static void insert(NqSMSListener* l) {
        NqSMSListener** at = &sFirst;
        while (*at && (*at)->fPriority <= l->fPriority) at = &(*at)->fNext;
        l->fNext = *at;
        *at = l;
    }
    static void remove(NqSMSListener* l) {
        for (NqSMSListener** at = &sFirst; *at; at = &(*at)->fNext)
            if (*at == l) {
                *at = l->fNext;
                return;
            }
    }
    static NqSMSListener* next(NqSMSListener* l) { return l ? l->fNext : sFirst; }
};
NqSMSListener* NqSMSListeners::sFirst;

NqSMSListener::NqSMSListener(uint16_t priority) : fPriority(priority > 100 ? 100 : priority) {
    NqSMSListeners::insert(this);
}

NqSMSListener::~NqSMSListener() {
    NqSMSListeners::remove(this);
}

bool NqSMSListener::receive(NqSMSGSM*, int32_t, int32_t, bool) {
    return false;
}

int32_t NqSMSListener::process(NqSMSGSM* sms, int32_t segment, int32_t count, bool isNew) {
    return receive(sms, segment, count, isNew) ? kSMSTakenAck : kSMSNotMine;
}

uint16_t NqSMSOpen() {
    if (g_ready) return uint16_t(NqSMSGSM::MaxFragmentsPerMessage());
    gTotalFragments = NqSMSFragsStart(pending_from_store, nullptr);
    // The sweep is an event sink: without the framework's events the filter is purged at each
    // reception only.
    if (NqEvent_Started()) g_sweep = new FilterSweep;
    g_ready = true;
    return uint16_t(NqSMSGSM::MaxFragmentsPerMessage());
}

void NqSMSClose() {
    if (g_sweep) {
        g_sweep->Release();
        g_sweep = nullptr;
    }
    NqSMSRequestsClear();
    Lock l;
    g_ready = false;
    for (FilterEntry& e : g_filter) filter_drop(e);
    NqSMSFragsStop();
    for (int32_t i = 0; i < g_queued; i++) delete g_queue[i].sms;
    g_queued = 0;
    for (int32_t i = 0; i < g_pendingCount; i++) delete g_pending[i].sms;
    g_pendingCount = 0;
    free(g_pending), free(g_queue);
    g_pending = nullptr, g_queue = nullptr;
    g_pendingRoom = g_queueRoom = 0;
}

bool NqSMSReady() {
    return g_ready;
}

bool NqSMSSend(NqSMSGSM* sms, NqSMSSendDoneFn done, void* arg) {
    if (!sms || !sms->prepareOnce()) return false;
    bool first;
    {
        Lock l;
        if (!queue_append(SendEntry{sms, done, arg, 0})) return false;
        first = g_queued == 1;
    }
    if (first) start_head();
    return true;
}

void NqSMSSendComplete(int32_t status) {
    SendEntry e;
    {
        Lock l;
        if (!g_queued) return;
        e = g_queue[0];
    }
    if (e.sms) {
        int32_t index = e.next - 1;
        if (e.done) e.done(e.sms, index, status, e.arg);
        if (status == 0 && e.next < e.sms->fragmentCount()) {
            start_head();
            return;
        }
    }
    {
        Lock l;
        queue_pop();
    }
    delete e.sms;
    start_head(); // whatever goes, the new head starts
}

int32_t NqSMSSendQueueLength() {
    Lock l;
    return g_queued;
}

void NqSMSAck(const uint8_t* smsc, int32_t n) {
    send_report(1, 0, smsc, n);
}

void NqSMSNack(uint8_t cause, const uint8_t* smsc, int32_t n) {
    send_report(2, cause, smsc, n);
}

int32_t NqSMSPendingCount() {
    Lock l;
    return g_pendingCount;
}

NqSMSGSM* NqSMSPendingAt(int32_t index) {
    Lock l;
    return index >= 0 && index < g_pendingCount ? g_pending[index].sms : nullptr;
}

uint32_t NqSMSTimeSeconds(const NqSMSTime& t) {
    // Days from the civil date (years 2000-2099).
    int32_t y = 2000 + t.year, m = t.month, d = t.day;
    y -= m <= 2;
    int32_t era = y / 400, yoe = y - era * 400;
    int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = int64_t(era) * 146097 + doe - 719468;
    int64_t s = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - int64_t(t.zone) * 60;
    return s < 0 ? 0 : uint32_t(s);
}

void NqSMSPendingExpire(uint32_t now) {
    Lock l;
    for (int32_t i = 0; i < g_pendingCount;) {
        Pending& p = g_pending[i];
        uint32_t lock = p.head ? NqSMSFragsGetLock(p.head) : 0;
        uint32_t stamp = p.sms->meta().hasScts ? NqSMSTimeSeconds(p.sms->meta().scts) : now;
        if (lock == 0 && now > stamp && now - stamp > kExpireSeconds) {
            if (p.head) NqSMSFragsDelete(p.head);
            delete p.sms;
            pending_remove_at(i);
            continue;
        }
        i++;
    }
}

int32_t NqSMSReceiveFrom(int32_t kind, const uint8_t* pdu, int32_t length, const uint8_t* smsc,
                         int32_t smscLength) {
    if (!g_ready || !pdu || length <= 0) return 1;
    if (!smsc || smscLength < 0 || smscLength > 16) smscLength = 0;
    uint32_t ms = DevGetMilliseconds();
    FilterEntry* entry = nullptr;
    int32_t repeated = -1;
    uint8_t repeatState = 0, repeatCause = 0;
    if (kind == 0) {
        Lock l;
        filter_purge(ms);
        FilterEntry* e = filter_find(smsc, smscLength);
        if (e && e->length == length && !memcmp(e->pdu, pdu, size_t(length))) {
            repeated = e->result == 255 ? 1 : e->result;
            repeatState = e->state;
            repeatCause = e->cause;
        } else {
            if (e) filter_drop(*e);
            entry = filter_new(smsc, smscLength, pdu, length, ms);
        }
    }
    if (entry && g_sweep) g_sweep->arm();
    if (repeated >= 0) { // a repeated delivery: the first one's answer, and its report again
        if (repeatState == 2) send_report(2, repeatCause, smsc, smscLength);
        else if (repeatState == 1) send_report(1, 0, smsc, smscLength);
        return repeated;
    }
    NqSMSAddress smscAddress{};
    if (smscLength) NqSMSAddressDecode(smsc, smscLength, &smscAddress);
    int32_t index = 0, count = 1;
    bool isNew = false;
    NqSMSGSM* got = NqSMSGSMDecode(nullptr, kind, pdu, length, smscLength ? &smscAddress : nullptr,
                                   &index, &count, &isNew);
    auto settle = [&](int32_t result) {
        Lock l;
        if (kind == 0 && entry && entry->pdu) entry->result = uint8_t(result);
        return result;
    };
    if (!got) return settle(1);
    if (!got->isReport() && NqSMSPendingCount()) NqSMSPendingExpire(DevGetTimeOfDay());

    NqSMSGSM* sms = got;
    bool wasPending = false;
    uint32_t head = 0;
    if (!got->isReport() && got->announced()) {
        Lock l;
        int32_t at = pending_match(got);
        if (at >= 0) {
            NqSMSGSM* joined = g_pending[at].sms;
            const NqSMSFragment& f = got->fragment(index);
            if (!joined->setFragment(index, got->udh() + f.headerStart, f.headerLength,
                                     got->body() + f.bodyStart, f.bodyLength)) {
                delete got;
                return settle(1);
            }
            delete got;
            sms = joined;
            head = g_pending[at].head;
            wasPending = true;
            isNew = false;
        }
    }
    bool complete = sms->isComplete();
    bool stored = false;
    if (!sms->isReport() && sms->meta().msgClass != 0 && sms->announced()) {
        // Segments of class 0 stay in memory only.
        uint32_t h = head;
        stored = NqSMSFragsAddReceived(&h, pdu, length, 0, index, count,
                                       smscLength ? &smscAddress : nullptr);
        if (stored && !head) {
            head = h;
            if (wasPending) {
                Lock l;
                int32_t at = pending_match(sms);
                if (at >= 0) g_pending[at].head = h;
            }
        }
    }
    if (complete && wasPending) {
        Lock l;
        for (int32_t i = 0; i < g_pendingCount; i++)
            if (g_pending[i].sms == sms) pending_remove_at(i);
    }

    for (NqSMSListener* l = NqSMSListeners::next(nullptr); l; l = NqSMSListeners::next(l)) {
        int32_t answer = l->process(sms, index + 1, count, isNew);
        if (answer == kSMSNotMine) continue;
        if (!complete && !wasPending) {
            Lock lk;
            if (!pending_add(sms, head)) complete = true; // no room: it goes as it is
        }
        int32_t result;
        switch (answer) {
        case kSMSTaken: NqSMSAck(smsc, smscLength), result = 0; break;
        case kSMSTakenNoRoom: NqSMSNack(kNoRoom, smsc, smscLength), result = 2; break;
        case kSMSTakenAck: NqSMSAck(smsc, smscLength), result = 3; break;
        case kSMSTakenReported: result = 3; break;
        case kSMSTakenReported0: result = 0; break;
        default: NqSMSNack(kUnspecified, smsc, smscLength), result = 4; break;
        }
        if (sms->isReport()) result = answer == kSMSTaken ? 0 : result;
        if (complete) {
            if (head) NqSMSFragsDelete(head); // delivered whole
            delete sms;
        }
        return settle(result);
    }
    // Nobody wanted it.
    if (wasPending && !complete) {
        Lock l;
        for (int32_t i = 0; i < g_pendingCount; i++)
            if (g_pending[i].sms == sms) pending_remove_at(i);
    }
    if (head) NqSMSFragsDelete(head);
    delete sms;
    return settle(1);
}

int32_t NqSMSReceive(int32_t kind, const uint8_t* data, int32_t length, int32_t) {
    return NqSMSReceiveFrom(kind, data, length, nullptr, 0);
}

int32_t NqSMSReceiveSubmitStatus(uint8_t, bool failed, uint8_t cause) {
    uint8_t pdu[16];
    int32_t n = NqSMSGSMBuildSubmitReport(pdu, sizeof pdu, failed ? cause : -1, 0,
                                          DevGetTimeOfDay());
    return NqSMSReceiveFrom(failed ? 2 : 1, pdu, n, nullptr, 0);
}

int32_t NqSMSFilterCount() {
    Lock l;
    return filter_count();
}
