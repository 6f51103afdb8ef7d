// The transfer event, the transactions, the transfer manager with its table and the layer's
// start and stop.
//
// Locks: the table mutex guards the table {id, proxy}; the transaction mutex guards the list of
// live transactions and the id counter; the table mutex is taken first where both are needed.
// An id is not given out again while the table or the transaction list holds it, nor while an
// event posted for it is still queued (each posted event counts until it is dispatched or
// dropped), so a late cancel or redirect can never reach a newer transfer.
#include "browser/framework/transfer/nq_transfer.h"

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/net/nq_network_event.h"
#include "browser/framework/transfer/nq_transfer_internal.h"

namespace {

constexpr char kHeaderParam[] = "header";
constexpr char kSizeParam[] = "size";
constexpr char kErrorParam[] = "error";
constexpr int16_t kLastID = 32767;

struct TableEntry {
    int16_t id;
    NqTransferProxy* proxy; // one reference
};
struct PendingEntry {
    int16_t id;
    int32_t count;
};

class NqTransferManager : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override;
};

// The locks are made by the file's static start, as the kernel's lock words must be.
NqMutex gTableMutex;
NqMutex gTransactionMutex;
NqCriticalSection gPendingLock;
NqTArray<TableEntry> gTableStore;
NqTArray<NqTransferTransaction*> gTransactionStore;
NqTArray<PendingEntry> gPendingStore;
// Set while the layer runs.
NqTArray<TableEntry>* gTable;
NqTArray<NqTransferTransaction*>* gTransactions;
NqTArray<PendingEntry>* gPending;
NqTransferManager* gManager;
int16_t gCounter;

class TableLock {
  public:
    TableLock() { gTableMutex.lock(); }
    ~TableLock() { gTableMutex.unlock(); }
};
class TransactionLock {
  public:
    TransactionLock() { gTransactionMutex.lock(); }
    ~TransactionLock() { gTransactionMutex.unlock(); }
};

// Under the table mutex: the index of the first entry of the id, -1 for none.
int32_t find_entry(int16_t id) {
    if (!gTable) return -1;
    for (int32_t i = 0; i < gTable->count(); i++)
        if ((*gTable)[i].id == id) return i;
    return -1;
}

// The proxy of the id with one more reference, or nil.
NqTransferProxy* find_proxy(int16_t id) {
    if (!gManager) return nullptr;
    TableLock lock;
    int32_t i = find_entry(id);
    if (i < 0) return nullptr;
    NqTransferProxy* proxy = (*gTable)[i].proxy;
    proxy->AddRef();
    return proxy;
}

bool pending(int16_t id) {
    gPendingLock.enter();
    bool found = false;
    for (int32_t i = 0; gPending && i < gPending->count(); i++)
        if ((*gPending)[i].id == id) found = true;
    gPendingLock.leave();
    return found;
}

void pending_add(int16_t id, int32_t n) {
    gPendingLock.enter();
    if (gPending) {
        int32_t i = 0;
        while (i < gPending->count() && (*gPending)[i].id != id)
            i++;
        if (i == gPending->count()) {
            if (n > 0) gPending->Append({id, n});
        } else if (((*gPending)[i].count += n) <= 0) {
            gPending->RemoveAtUnordered(i);
        }
    }
    gPendingLock.leave();
}

void posted_result(NqEvent* event, int32_t) {
    pending_add(int16_t(event->getFast32()), -1);
}

// Under both mutexes: whether the id is free to be given out.
bool id_free(int16_t id) {
    if (find_entry(id) >= 0) return false;
    for (int32_t i = 0; i < gTransactions->count(); i++)
        if ((*gTransactions)[i]->fID == id) return false;
    return !pending(id);
}

bool NqTransferManager::HandleEvent(NqEvent* event) {
    NqTransfer* t = event->getType() == NqTransfer::kTransfer ? NqTransfer::FromEvent(event) : nullptr;
    if (!t) return NqEventSink::HandleEvent(event);
    int16_t id = t->getTransferID();
    switch (t->getTransferType()) {
    case NqTransfer::kEventNewTransfer:
        if (NqTransferProxy* proxy = find_proxy(id)) {
            proxy->start();
            proxy->Release();
        }
        return true;
    case NqTransfer::kEventCancelTransfer:
        if (NqTransferProxy* proxy = find_proxy(id)) {
            proxy->cancel();
            proxy->Release();
        }
        return true;
    case NqTransfer::kEventInterruptTransfer: {
        NqTransferProxy* proxy = nullptr;
        NqTransferTransaction* transaction = nullptr;
        {
            TableLock lock;
            int32_t i = find_entry(id);
            if (i >= 0) {
                proxy = (*gTable)[i].proxy;
                gTable->RemoveAt(i);
                if (gTable->empty()) gTable->SetCount(0);
            }
            TransactionLock inner;
            for (int32_t j = gTransactions->count() - 1; j >= 0; j--) {
                if ((*gTransactions)[j]->fID == id) {
                    transaction = (*gTransactions)[j];
                    gTransactions->RemoveAt(j);
                    break;
                }
            }
        }
        if (proxy) {
            proxy->close();
            proxy->Release();
        }
        if (transaction) transaction->Release();
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void NqTransferPost(NqTransfer* event) {
    pending_add(event->getTransferID(), 1);
    NqEvent::SetPostResultProc(event, &posted_result);
    NqEvent::Post(event);
}

// --- the event ---

NqTransfer::NqTransfer(uint16_t code, int16_t id, uint32_t target) : NqEvent(kTransfer, target) {
    NQ_ASSERT_MSG(code == kEventEnd || code == kEventNewTransfer || code == kEventCancelTransfer ||
                      code == kEventCompleteTransfer || code == kEventInterruptTransfer,
                  "type == kEventEnd || type == kEventNewTransfer || type == kEventCancelTransfer || "
                  "type == kEventCompleteTransfer || type == kEventInterruptTransfer");
    setFast16(code);
    setFast32(uint32_t(int32_t(id)));
}

NqTransfer::NqTransfer(uint16_t code, int16_t id, MimeHeaderList* headers, uint32_t target)
    : NqEvent(kTransfer, target) {
    NQ_ASSERT_MSG(code == kEventStart, "type == kEventStart");
    setFast16(code);
    setFast32(uint32_t(int32_t(id)));
    if (headers) NqMimeAddHeaderParam(this, kHeaderParam, headers);
}

NqTransfer::NqTransfer(uint16_t code, int16_t id, int32_t value, uint32_t target)
    : NqEvent(kTransfer, target) {
    NQ_ASSERT_MSG(code == kEventData || code == kEventError,
                  code == kEventData ? "type == kEventData" : "type == kEventError");
    setFast16(code);
    setFast32(uint32_t(int32_t(id)));
    addInt(code == kEventData ? kSizeParam : kErrorParam, value);
}

uint16_t NqTransfer::getTransferType() const {
    NQ_ASSERT_MSG(getType() == kTransfer, "this->getType() == kTransfer");
    return getFast16();
}

int16_t NqTransfer::getTransferID() const {
    NQ_ASSERT_MSG(getType() == kTransfer, "this->getType() == kTransfer");
    return int16_t(getFast32());
}

MimeHeaderList* NqTransfer::getHeader() const {
    NQ_ASSERT_MSG(getTransferType() == kEventStart, "this->getTransferType() == kEventStart");
    MimeHeaderList* headers = nullptr;
    return NqMimeGetHeaderParam(this, kHeaderParam, &headers) ? headers : nullptr;
}

int32_t NqTransfer::getSize() const {
    NQ_ASSERT_MSG(getTransferType() == kEventData, "this->getTransferType() == kEventData");
    int32_t v = 0;
    return findInt(kSizeParam, &v) ? v : 0;
}

int32_t NqTransfer::getError() const {
    NQ_ASSERT_MSG(getTransferType() == kEventError, "this->getTransferType() == kEventError");
    int32_t v = 0;
    return findInt(kErrorParam, &v) ? v : 0;
}

NqTransfer* NqTransfer::FromEvent(NqEvent* event) {
    if (!NQ_CHECK_MSG(event, "event")) return nullptr;
    return event->getType() == kTransfer ? static_cast<NqTransfer*>(event) : nullptr;
}

// --- the transaction ---

NqTransferTransaction::NqTransferTransaction(int16_t id, NqContentSource* source, int32_t total,
                                             NqContentSink* sink, const char* name,
                                             uint32_t listener, bool noProgressUI)
    : fID(id), fTotal(total), fSource(source), fSink(sink), fListener(listener),
      fNoProgressUI(noProgressUI) {
    if (fSource) fSource->AddRef();
    if (fSink) fSink->AddRef();
    fName.set(name ? name : "");
}

NqTransferTransaction::~NqTransferTransaction() {
    if (fSource) fSource->Release();
    if (fSink) fSink->Release();
}

void NqTransferTransaction::setContentSink(NqContentSink* sink) {
    if (sink) sink->AddRef();
    NqContentSink* old = fSink;
    fSink = sink;
    if (old) old->Release();
}

// --- the operations ---

int16_t NqTransfer::NewTransfer(NqContentSource* source, int32_t total, NqContentSink* sink,
                                const char* name, uint32_t listener, bool noProgressUI) {
    if (!NQ_CHECK_MSG(source && sink, "source && sink") || !gManager) return 0;
    NqTransferTransaction* transaction = nullptr;
    NqTransferProxy* proxy = nullptr;
    int16_t id = 0;
    {
        TableLock lock;
        TransactionLock inner;
        int16_t next = gCounter;
        for (int32_t tries = 0; tries < kLastID; tries++) {
            next = next >= kLastID ? 1 : int16_t(next + 1);
            if (id_free(next)) {
                id = next;
                break;
            }
        }
        if (!id) return 0; // every id is taken
        gCounter = id;
        transaction = new NqTransferTransaction(id, source, total, sink, name, listener, noProgressUI);
        gTransactions->Append(transaction);
        transaction->AddRef();
        proxy = new NqTransferProxy(transaction, gManager->getSinkID());
        transaction->Release();
        gTable->Append({id, proxy});
    }
    NqTransferPost(new NqTransfer(kEventNewTransfer, id, gManager->getSinkID()));
    return id;
}

bool NqTransfer::Cancel(int16_t id) {
    NqTransferProxy* proxy = find_proxy(id);
    if (!proxy) return false;
    int32_t state = proxy->getTransaction() ? proxy->getTransaction()->fState
                                            : NqTransferTransaction::kEnded;
    proxy->Release();
    // An ended transfer still gets the event, which the manager ignores.
    NqTransferPost(new NqTransfer(kEventCancelTransfer, id, gManager->getSinkID()));
    return state != NqTransferTransaction::kEnded && state != NqTransferTransaction::kFailed;
}

bool NqTransfer::Redirect(int16_t id, NqContentSink* sink, uint32_t listener) {
    if (!sink) return false;
    NqTransferProxy* proxy = find_proxy(id);
    if (!proxy) return false;
    NqTransferTransaction* transaction = proxy->getTransaction();
    bool live = transaction && transaction->fState != NqTransferTransaction::kEnded &&
                transaction->fState != NqTransferTransaction::kFailed;
    if (live) {
        transaction->setContentSink(sink);
        transaction->fListener = listener;
    }
    proxy->Release();
    return live;
}

uint32_t NqTransfer::ManagerID() {
    return gManager ? gManager->getSinkID() : 0;
}

int32_t NqTransfer::Count() {
    if (!gManager) return 0;
    TableLock lock;
    return gTable ? gTable->count() : 0;
}

void NqTransfer_Start() {
    // The manager lives in the framework's heap: a start without the core starts nothing.
    if (gManager || !NqMemoryManager_Running()) return;
    gTable = &gTableStore;
    gTransactions = &gTransactionStore;
    gPendingLock.enter();
    gPending = &gPendingStore;
    gPendingLock.leave();
    gCounter = 0;
    gManager = new NqTransferManager;
}

void NqTransfer_Stop() {
    if (!gManager) return;
    {
        TableLock lock;
        while (!gTable->empty()) {
            NqTransferProxy* proxy = gTable->top().proxy;
            gTable->RemoveAt(gTable->count() - 1);
            proxy->close();
            proxy->Release();
        }
        gTable->SetCount(0);
        TransactionLock inner;
        while (!gTransactions->empty()) {
            NqTransferTransaction* t = gTransactions->top();
            gTransactions->RemoveAt(gTransactions->count() - 1);
            t->Release();
        }
        gTransactions->SetCount(0);
    }
    gTable = nullptr;
    gTransactions = nullptr;
    gPendingLock.enter();
    gPendingStore.SetCount(0);
    gPending = nullptr;
    gPendingLock.leave();
    gManager->Release();
    gManager = nullptr;
}
