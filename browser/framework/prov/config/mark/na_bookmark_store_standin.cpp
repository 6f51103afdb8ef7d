// The least bookmark store the "mark:" configuration store needs until the applications' own
// bookmark store is built: one record per folder or bookmark in "NqBookmarkDB" ({type, lock,
// parent id} as six bytes, the title, the URL; one record of type 2 keeps the marker in the
// parent word), every change one database transaction (or the open batch). The items live in memory, in id order, read from the database at Create and
// again after every failed or dropped write. Waits for the browser-suite applications.
#include <cstring>

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/prov/config/mark/na_bookmark_store.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbrecord.h"

namespace {

const char kName[] = "NqBookmarkDB";
enum : int32_t { kFieldItem = 0, kFieldTitle = 1, kFieldURL = 2, kFields = 3, kItemBytes = 6 };
const NqDBField kSchema[kFields] = {{"item", kFieldBinary}, {"title", kFieldString},
                                    {"url", kFieldString}};

NqDB* open_db() {
    return NqDB::Open(kName, kFields, kSchema, 0, nullptr, kNqDBOpenCreate);
}

template <typename F> bool guarded(F body) {
    volatile bool ok = false;
    NQ_TRY(frame) {
        ok = body();
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

NaBookmarkDbStore* NaBookmarkDbStore::Create() {
    auto* s = new NaBookmarkDbStore;
    NqDB* volatile db = nullptr;
    guarded([&] { return (db = open_db()) != nullptr; });
    if (!db) {
        guarded([&] { return NqDB::Delete(kName); });
        guarded([&] { return (db = open_db()) != nullptr; });
    }
    s->fDB = db;
    if (!db || !s->Load()) {
        s->Release();
        return nullptr;
    }
    return s;
}

NaBookmarkDbStore::~NaBookmarkDbStore() {
    if (fBatch) NqDBTransaction::destroy(fBatch);
    Forget();
    if (fEntries) NqOperatorDelete(fEntries);
    if (fDB) fDB->Release();
}

void NaBookmarkDbStore::Forget() {
    for (int32_t i = 0; i < fCount; i++)
        delete fEntries[i];
    fCount = 0;
}

void NaBookmarkDbStore::Append(Entry* e) {
    if (fCount == fRoom) {
        int32_t room = fRoom ? fRoom * 2 : 16;
        auto** grown = static_cast<Entry**>(NqOperatorNew(size_t(room) * sizeof(Entry*)));
        if (fCount) memcpy(grown, fEntries, size_t(fCount) * sizeof(Entry*));
        if (fEntries) NqOperatorDelete(fEntries);
        fEntries = grown;
        fRoom = room;
    }
    fEntries[fCount++] = e;
}

void NaBookmarkDbStore::RemoveAt(int32_t i) {
    delete fEntries[i];
    memmove(fEntries + i, fEntries + i + 1, size_t(fCount - i - 1) * sizeof(Entry*));
    fCount--;
}

// A record that is not an item (a field of the wrong size, a parent at or after itself) is left
// out: it names no folder or bookmark.
bool NaBookmarkDbStore::Load() {
    Forget();
    fMarker = fMarkerId = 0;
    return guarded([&] {
        int32_t n = fDB->getRecordCount();
        for (int32_t i = 0; i < n; i++) {
            NqDBRecord* r = fDB->getRecordAt(i);
            if (!r) continue;
            NqAutoRefCnt hold(r);
            uint8_t item[kItemBytes];
            int32_t length = kItemBytes, type = 0;
            if (!r->getField(kFieldItem, item, &length, &type) || length != kItemBytes ||
                item[0] > 2 || item[1] > 1)
                continue;
            if (item[0] == 2) {
                fMarker = le32(item + 2);
                fMarkerId = r->getLUID();
                continue;
            }
            auto* e = new Entry;
            e->id = r->getLUID();
            e->type = item[0];
            e->lock = item[1] != 0;
            e->parent = le32(item + 2);
            r->getString(kFieldTitle, &e->title);
            r->getString(kFieldURL, &e->url);
            if (e->id == 0 || e->parent >= e->id) {
                delete e;
                continue;
            }
            Append(e);
        }
        return true;
    });
}

NaBookmarkDbStore::Entry* NaBookmarkDbStore::Find(uint32_t id) {
    for (int32_t i = 0; i < fCount; i++)
        if (fEntries[i]->id == id) return fEntries[i];
    return nullptr;
}

int32_t NaBookmarkDbStore::ChildCount(uint32_t id) {
    int32_t n = 0;
    for (int32_t i = 0; i < fCount; i++)
        if (fEntries[i]->parent == id) n++;
    return n;
}

void NaBookmarkDbStore::Fill(const Entry& e, NaBookmarkItem* item) {
    item->id = e.id;
    item->title = e.title;
    item->url = e.url;
    item->type = e.type;
    item->lock = e.lock;
    item->parent = e.parent;
    item->numChildren = ChildCount(e.id);
}

int32_t NaBookmarkDbStore::GetItem(uint32_t id, NaBookmarkItem* item) {
    if (id == 0) {
        *item = NaBookmarkItem();
        item->numChildren = ChildCount(0);
        return 0;
    }
    Entry* e = Find(id);
    if (!e) return 1;
    Fill(*e, item);
    return 0;
}

int32_t NaBookmarkDbStore::GetChild(const NaBookmarkItem& parent, int32_t index,
                                    NaBookmarkItem* child) {
    if (index < 0) return 1;
    for (int32_t kind = 1; kind >= 0; kind--) // folders, then bookmarks
        for (int32_t i = 0; i < fCount; i++) {
            Entry* e = fEntries[i];
            if (e->parent != parent.id || e->type != kind) continue;
            if (index-- == 0) {
                Fill(*e, child);
                return 0;
            }
        }
    return 1;
}

bool NaBookmarkDbStore::Put(int32_t op, Entry* e) {
    NqDBTransaction* volatile t = fBatch;
    bool own = t == nullptr;
    if (own && !guarded([&] { return (t = fDB->beginTransaction()) != nullptr; })) return false;
    bool ok = guarded([&] {
        NqDBRecord* r = fDB->newRecord();
        if (!r) return false;
        NqAutoRefCnt hold(r);
        uint8_t item[kItemBytes] = {uint8_t(e->type), uint8_t(e->lock ? 1 : 0),
                                    uint8_t(e->parent),       uint8_t(e->parent >> 8),
                                    uint8_t(e->parent >> 16), uint8_t(e->parent >> 24)};
        if (!r->setField(kFieldItem, kFieldBinary, item, kItemBytes) ||
            !r->setString(kFieldTitle, e->title.text()) || !r->setString(kFieldURL, e->url.text()))
            return false;
        if (op == 0) {
            if (!t->addRecord(r)) return false;
            e->id = r->getLUID();
            return true;
        }
        r->setLUID(e->id);
        return op == 1 ? t->updateRecord(r) : t->deleteRecord(r);
    });
    if (!own) return ok;
    if (!ok) {
        NqDBTransaction::destroy(t);
        return false;
    }
    return t->commit(nullptr, true);
}

int32_t NaBookmarkDbStore::AddItem(NaBookmarkItem* item, const NaBookmarkItem& parent) {
    if (parent.id != 0) {
        Entry* p = Find(parent.id);
        if (!p || p->type != 1) return 1;
    }
    auto* e = new Entry;
    e->id = 0;
    e->parent = parent.id;
    e->type = item->type == 1 ? 1 : 0;
    e->lock = item->lock;
    e->title = item->title;
    e->url = item->url;
    if (!Put(0, e)) {
        delete e;
        if (!fBatch) Load();
        return 6;
    }
    Append(e); // the newest id: the order stays
    item->id = e->id;
    item->parent = parent.id;
    return 0;
}

int32_t NaBookmarkDbStore::UpdateItem(const NaBookmarkItem& item) {
    Entry* e = Find(item.id);
    if (!e) return 1;
    Entry changed;
    changed.id = e->id;
    changed.parent = e->parent;
    changed.type = e->type;
    changed.lock = item.lock;
    changed.title = item.title;
    changed.url = item.url;
    if (!Put(1, &changed)) {
        if (!fBatch) Load();
        return 6;
    }
    e->lock = changed.lock;
    e->title = changed.title;
    e->url = changed.url;
    return 0;
}

int32_t NaBookmarkDbStore::CollectBelow(uint32_t id, uint32_t* out, int32_t n) {
    for (int32_t i = 0; i < fCount && n < fCount; i++)
        if (fEntries[i]->parent == id) {
            out[n++] = fEntries[i]->id;
            n = CollectBelow(fEntries[i]->id, out, n);
        }
    return n;
}

int32_t NaBookmarkDbStore::DeleteItem(const NaBookmarkItem& item) {
    if (item.id != 0 && !Find(item.id)) return 1;
    auto* doomed = static_cast<uint32_t*>(NqOperatorNew(size_t(fCount + 1) * sizeof(uint32_t)));
    int32_t n = 0;
    if (item.id != 0) doomed[n++] = item.id;
    n = CollectBelow(item.id, doomed, n);
    bool own = fBatch == nullptr;
    bool ok = !own || BeginBatch();
    for (int32_t i = 0; ok && i < n; i++)
        ok = Put(2, Find(doomed[i]));
    if (own && fBatch) ok = EndBatch(ok) && ok;
    if (ok)
        for (int32_t i = 0; i < n; i++)
            for (int32_t j = 0; j < fCount; j++)
                if (fEntries[j]->id == doomed[i]) {
                    RemoveAt(j);
                    break;
                }
    NqOperatorDelete(doomed);
    return ok ? 0 : 6;
}

bool NaBookmarkDbStore::BeginBatch() {
    if (fBatch) return false;
    NqDBTransaction* volatile t = nullptr;
    guarded([&] { return (t = fDB->beginTransaction()) != nullptr; });
    fBatch = t;
    return t != nullptr;
}

bool NaBookmarkDbStore::EndBatch(bool apply) {
    NqDBTransaction* t = fBatch;
    fBatch = nullptr;
    if (!t) return false;
    bool ok = false;
    if (apply)
        ok = t->commit(nullptr, true);
    else
        NqDBTransaction::destroy(t);
    if (!ok) Load();
    return ok;
}

bool NaBookmarkDbStore::SetMarker(uint32_t marker) {
    if (!fBatch) return false;
    Entry e;
    e.id = fMarkerId;
    e.parent = marker;
    e.type = 2;
    e.lock = false;
    if (!Put(fMarkerId ? 1 : 0, &e)) return false;
    fMarkerId = e.id;
    fMarker = marker;
    return true;
}
