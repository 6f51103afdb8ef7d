// Bookmark records and hot-key values from any bytes. Odd first byte: the rest is the value of
// "app:bookmark-hotkeys", which reads as the ten little-endian ids when it is 40 bytes long and
// as ten free keys otherwise. Even: the rest is a list of meta blocks (a length byte, then that
// many bytes), each written as one record of "NqBookmarkDB"; the store then reads every record,
// walks the folders from the root, resolves a reference made of the last bytes, moves and
// deletes: nothing may loop or read past a block, and after deleteAll the root is empty.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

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
    NqSetCurrAppCtx(0);
}

void hotkey_case(const uint8_t* data, size_t size) {
    if (!NqConfigSetBinary(kNaBookmarkHotkeysKey, data, int32_t(size))) return;
    NaBookmarkDbStore store;
    NaBookmarkHotkeys keys;
    if (store.getHotkeys(&keys) != 0) __builtin_trap();
    for (int32_t i = 0; i < NaBookmarkHotkeys::kMaxHotkeys; i++) {
        uint32_t want = NaBookmarkItem::kNoID;
        if (size == 40) memcpy(&want, data + 4 * i, 4);
        if (keys.get(i) != want) __builtin_trap();
    }
}

void walk(NaBookmarkStore* store, NaBookmarkItem* folder, int32_t depth, int32_t* budget) {
    for (int32_t i = 0; i < folder->getChildCount() && --*budget > 0; i++) {
        NaBookmarkItem child;
        if (store->getChild(folder, i, &child) != 0) continue;
        if (child.getParentId() != folder->getId() || child.getId() == folder->getId())
            __builtin_trap();
        if (int32_t(child.getTitle().countChars()) > NaBookmarkSettings::maxTitleChars)
            __builtin_trap();
        if (child.isFolder() && depth < 4) walk(store, &child, depth + 1, budget);
    }
}

void records_case(const uint8_t* data, size_t size) {
    NaBookmarkDbStore store;
    NqDB* db = store.shared()->database();
    if (!db) return;
    size_t at = 0;
    int32_t added = 0;
    while (at < size && added < 64) {
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        NqDBRecord* r = db->newRecord();
        if (!r) break;
        r->setField(0, kFieldBinary, data + at, int32_t(n));
        r->setString(1, "http://a.example/");
        db->addRecord(r, true);
        r->Release();
        at += n;
        added++;
    }
    int32_t count = db->getRecordCount();
    for (int32_t i = 0; i < count; i++) {
        NqDBRecord* r = db->getRecordAt(i);
        if (!r) continue;
        NaBookmarkItem item;
        store.getItem(r->getLUID(), &item);
        r->Release();
    }
    NaBookmarkItem root;
    if (store.getItem(0, &root) != 0) __builtin_trap();
    int32_t budget = 400;
    walk(&store, &root, 0, &budget);
    std::string ref = "#";
    for (size_t i = size > 6 ? size - 6 : 0; i < size; i++)
        ref += char(data[i] ? data[i] : '0');
    NaBookmarkItem byRef;
    store.getItemByRef(ref.c_str(), &byRef);
    NaBookmarkItem first;
    if (root.getChildCount() && store.getChild(&root, 0, &first) == 0) {
        store.moveItem(&first, root.getChildCount(), 0);
        if (store.reload(&first) == 0) store.deleteItem(&first, false);
    }
    if (store.deleteAll() != 0) return; // a failed write: nothing to check
    NaBookmarkItem after, child;
    if (store.getItem(0, &after) != 0 || after.getChildCount() != 0 ||
        store.getChild(&after, 0, &child) != 6)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqEvent_Start();
    NqConfigAdminStart();
    if (size && (data[0] & 1))
        hotkey_case(data + 1, size - 1);
    else
        records_case(size ? data + 1 : data, size ? size - 1 : 0);
    NqConfigAdminStop();
    NqDB::CloseIdle(false);
    NqFsHostDropAll();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
