// The history and saved-page databases from arbitrary bytes: the first byte picks
// "browserHistory" (even) or "NqSSDB" (odd), two more give the data file's length, the rest is
// the data file and the master index. The history is walked through its folder data sources
// (the root and every bucket row, every row's name and URL), its URLs, a visit and a clear
// with their commits; the saved pages through the root's children, names, dates and an update.
// Nothing may loop, read past a field or leak.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "browser/apps/common/NaFreeSpace.h"
#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/NaSnapshotDataSource.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/fuzz/nq_fuzz_core.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

// The free-space service is not part of this program: there is always room.
bool NaFreeSpaceHasRoom(const char*, const char*, uint32_t, bool* checked) {
    if (checked) *checked = true;
    return true;
}

namespace {

void put(const char* path, const uint8_t* data, size_t size) {
    int32_t fd = NqFsOpen(path, 770);
    if (fd < 0) __builtin_trap();
    if (size && NqFsWrite(fd, data, int32_t(size)) != int32_t(size)) __builtin_trap();
    NqFsClose(fd);
}

void drain() {
    for (int i = 0; i < 1000 && NqEvent_DispatchOne(); i++) {
    }
}

void rows(NaHistoryDataSource* s, int depth) {
    for (int32_t i = 0; i < s->getRowCount(); i++) {
        NqFolderEntry* e = s->getRow(i);
        if (!e) continue;
        NqString text;
        s->getString(&text, 0, i);
        if (depth == 0 && s->rowIsFolder(i)) {
            NaHistoryDataSource* inner = new NaHistoryDataSource(s->rowID(i));
            NqAutoRefCnt release(inner);
            if (inner->init()) rows(inner, 1);
        }
    }
}

void walk_history() {
    NaHistory* history = NaHistory::Get();
    NQ_TRY(frame) {
        {
            // Damaged record chains throw from the store: what the walk holds is released.
            NaHistoryDataSource* root = new NaHistoryDataSource(kIDNone);
            NqAutoRefCnt release(root);
            if (root->init()) rows(root, 0);
        }
        int32_t urls = 0;
        history->forEachUrl([](const NqString&, void* c, int32_t) { ++*static_cast<int32_t*>(c); },
                            &urls);
        NaHistoryRecord* r = new NaHistoryRecord();
        r->setPath("http://www.example.com/a");
        r->setName("A");
        history->queueRecord(r);
        r->Release();
        history->commit(nullptr);
        history->clearAll();
        history->commit(nullptr);
    }
    NQ_CATCH(frame) {}
    NQ_END_TRY
    history->Release();
    drain();
    NqDB::CloseIdle(false);
}

// The walk's items, deleted also when a damaged record chain throws from the store.
struct Items : NqStackCleanup {
    NaSnapshotItem* root = new NaSnapshotItem();
    NaSnapshotItem* page = new NaSnapshotItem();
    NaSnapshotItem* again = new NaSnapshotItem();
    NaSnapshotDateSettings* dates = new NaSnapshotDateSettings();
    ~Items() override {
        delete root;
        delete page;
        delete again;
        delete dates;
    }
};

void walk_snapshots() {
    NQ_TRY(frame) {
        for (bool deleteMode : {false, true}) {
            NaSnapshotDataSource* source = new NaSnapshotDataSource(deleteMode);
            NqAutoRefCnt release(source);
            if (!source->init()) continue;
            for (int32_t i = 0; i < source->getRowCount(); i++) {
                NqString text;
                NqStringGuard keep(&text);
                source->getString(&text, 0, i);
                source->rowIsBroken(i);
            }
        }
        Items items;
        int32_t n = items.root->getChildCount();
        for (int32_t i = 0; i < n && i < 64; i++) {
            NaSnapshotItem* page = items.page;
            if (items.root->getChildAt(i, page) != kOk) continue;
            NqString text;
            NqStringGuard keep(&text);
            page->getDisplayName(&text, items.dates);
            page->getDateString(&text, items.dates);
            page->getMungedUrl(&text);
            text.set("/");
            text.append(page->getName().text());
            items.again->loadByPath(text.text());
            page->setShowDate(!page->showsDate());
            page->update();
        }
    }
    NQ_CATCH(frame) {}
    NQ_END_TRY
    NqDB::CloseIdle(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    nq_fuzz::start_core();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NaHistory_Start();
    NaSnapshot_Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    bool history = !(data[0] & 1);
    size_t first = size_t(data[1]) | size_t(data[2]) << 8;
    data += 3;
    size -= 3;
    if (first > size) first = size;
    const char* name = history ? "browserHistory" : kSnapshotDBName;
    char db[64], master[64];
    snprintf(db, sizeof db, "/sys/%s.db", name);
    snprintf(master, sizeof master, "/sys/%s-master.ind", name);
    NqDB::CloseIdle(false);
    NqDB::Delete(name);
    put(db, data, first);
    put(master, data + first, size - first);
    if (history)
        walk_history();
    else
        walk_snapshots();
    NqDB::Delete(name);
    NqFsDelete(master);
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
