// The shared history: the visit queue, opening the database on demand, commits, clearing,
// the walk over the stored URLs and the picker request.
#include <cstring>

#include "browser/apps/history/NaHistory.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"

NaHistory* gHistory = nullptr;

NaHistory* NaHistory::Get() {
    if (gHistory) {
        gHistory->AddRef();
        return gHistory;
    }
    gHistory = new NaHistory();
    return gHistory;
}

NaHistory::~NaHistory() {
    dropQueue();
    dropCarried();
    if (fDatabase) fDatabase->Release();
    if (gHistory == this) gHistory = nullptr;
}

bool NaHistory::push(NaHistoryRecord*** list, int32_t* count, int32_t* room, NaHistoryRecord* record) {
    if (*count == *room) {
        int32_t grown = *room ? *room * 2 : 4;
        auto* bigger = static_cast<NaHistoryRecord**>(NqMallocEx(grown * int32_t(sizeof(void*)), 0));
        if (!bigger) return false;
        if (*count) std::memcpy(bigger, *list, sizeof(void*) * size_t(*count));
        if (*list) NqFree(*list);
        *list = bigger;
        *room = grown;
    }
    (*list)[(*count)++] = record;
    return true;
}

void NaHistory::queueRecord(NaHistoryRecord* record) {
    if (!record) return;
    record->AddRef();
    if (!push(&fQueue, &fQueueCount, &fQueueRoom, record)) record->Release();
}

void NaHistory::dropQueue() {
    for (int32_t i = 0; i < fQueueCount; i++) fQueue[i]->Release();
    if (fQueue) NqFree(fQueue);
    fQueue = nullptr;
    fQueueCount = fQueueRoom = 0;
}

void NaHistory::dropCarried() {
    for (int32_t i = 0; i < fCarriedCount; i++) fCarried[i]->Release();
    if (fCarried) NqFree(fCarried);
    fCarried = nullptr;
    fCarriedCount = fCarriedRoom = 0;
}

NaHistoryDatabase* NaHistory::getDatabase() {
    if (!fDatabase) fDatabase = NaHistoryDatabase::Open(nullptr);
    if (!fDatabase) return nullptr;
    if (fQueueCount) {
        NaHistoryUpdate update(fDatabase, NaHistorySettings::getMaxDomains(),
                               NaHistorySettings::getMaxEntriesPerDomain());
        for (int32_t i = 0; i < fQueueCount; i++) {
            NaHistoryRecord* r = fQueue[i];
            // The transaction gets a copy: the queued record stays new for a second try.
            NaHistoryRecord* copy = new NaHistoryRecord();
            NqAutoRefCnt release(copy);
            NqString text;
            r->getName(&text);
            copy->setName(text.text());
            r->getPath(&text);
            copy->setPath(text.text());
            update.add(copy);
            if (!push(&fCarried, &fCarriedCount, &fCarriedRoom, r)) r->Release();
        }
        if (fQueue) NqFree(fQueue);
        fQueue = nullptr;
        fQueueCount = fQueueRoom = 0;
    }
    return fDatabase;
}

void NaHistory::commit(NqEvent* event) {
    if (event) NqDB::SetNotifyType(event, fQueueCount ? kNqDBNotifyFailed : kNqDBNotifyCommitted);
    if (fQueueCount || (fDatabase && fDatabase->dirty())) {
        bool wasOpen = fDatabase != nullptr;
        if (NaHistoryDatabase* db = getDatabase()) {
            bool written = db->commit(event);
            event = nullptr;
            if (written) {
                dropCarried();
            } else {
                // The visits the failed write carried are queued again, ahead of newer ones.
                NaHistoryRecord** queue = fQueue;
                int32_t count = fQueueCount;
                fQueue = fCarried;
                fQueueCount = fCarriedCount;
                fQueueRoom = fCarriedRoom;
                fCarried = nullptr;
                fCarriedCount = fCarriedRoom = 0;
                for (int32_t i = 0; i < count; i++)
                    if (!push(&fQueue, &fQueueCount, &fQueueRoom, queue[i])) queue[i]->Release();
                if (queue) NqFree(queue);
            }
            if (!wasOpen && fDatabase->RefCount() == 1) {
                fDatabase->Release();
                fDatabase = nullptr;
            }
        }
    }
    if (event) NqEvent::Post(event);
}

void NaHistory::clearAll() {
    dropQueue();
    dropCarried();
    if (!fDatabase) {
        NaHistoryDatabase::Delete(nullptr);
        return;
    }
    NaHistoryUpdate update(fDatabase, 255, 255);
    NaHistoryRecord* root = fDatabase->getRoot();
    if (root) {
        update.removeRecord(root->getID());
        root->Release();
    }
}

void NaHistory::forEachUrl(UrlProc callback, void* context) {
    if (!callback) return;
    NaHistoryDatabase* db = getDatabase();
    if (!db) return;
    NqAutoRefCnt holdRoot(db->getRoot());
    auto* root = static_cast<NaHistoryRecord*>(holdRoot.Get());
    if (!root) return;
    // Buckets and entries, each list read whole; ids that name nothing are passed over.
    struct List : NqStackCleanup {
        uint32_t* ids = nullptr;
        int32_t count = 0;
        ~List() override {
            if (ids) NqTempFree(ids);
        }
        bool read(NaHistoryRecord* r) {
            count = r->countChildren();
            if (count <= 0) return false;
            ids = static_cast<uint32_t*>(NqTempAlloc(count * 4, 0));
            return ids && r->getChildren(ids, count);
        }
    } buckets;
    if (!buckets.read(root)) return;
    for (int32_t b = 0; b < buckets.count; b++) {
        if (buckets.ids[b] == root->getID()) continue;
        NqAutoRefCnt holdBucket(db->getRecord(buckets.ids[b]));
        auto* bucket = static_cast<NaHistoryRecord*>(holdBucket.Get());
        if (!bucket) continue;
        List entries;
        if (!entries.read(bucket)) continue;
        for (int32_t e = 0; e < entries.count; e++) {
            if (entries.ids[e] == bucket->getID() || entries.ids[e] == root->getID()) continue;
            NqAutoRefCnt holdEntry(db->getRecord(entries.ids[e]));
            auto* entry = static_cast<NaHistoryRecord*>(holdEntry.Get());
            if (!entry) continue;
            NqString url;
            entry->getPath(&url);
            callback(url, context, 0);
        }
    }
}

void NaHistory::closeIfUnused() {
    if (!fDatabase || fDatabase->RefCount() != 1) return;
    NQ_ASSERT_MSG(!fDatabase->dirty(), "!fDatabase->dirty()");
    fDatabase->Release();
    fDatabase = nullptr;
}

void NaHistory::LaunchHistoryPicker(NqEvent* responseEvent) {
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, responseEvent, 0,
                                       responseEvent ? responseEvent->getSinkID() : 0);
    request->setURL("history:");
    request->addInt("picktype", 2);
    NqService::Send("history-picker", request);
}

void NaHistoryHolder::init() {
    NQ_ASSERT_MSG(fHistory == nullptr, "fHistory == nil");
    fHistory = NaHistory::Get();
}

void NaHistoryHolder::ensureDatabase() {
    if (fDatabase || !fHistory) return;
    fDatabase = fHistory->getDatabase();
    if (fDatabase) fDatabase->AddRef();
}

void NaHistoryHolder::destroy() {
    if (fDatabase) fDatabase->Release();
    fDatabase = nullptr;
    if (fHistory) {
        fHistory->closeIfUnused();
        fHistory->Release();
    }
    fHistory = nullptr;
}
