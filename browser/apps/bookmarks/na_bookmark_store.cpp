// The store handle and its shared database object, the store interface's own operations, and
// the two scopes of record work.
#include <cstdlib>
#include <cstring>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_transaction.h"

namespace {
NaBookmarkDbImpl* gShared = nullptr;
} // namespace

// --- the interface's own operations

int32_t NaBookmarkStore::reload(NaBookmarkItem* item) {
    if (!NQ_CHECK_MSG(item != nullptr, "pItem")) return kNaBookmarkFailed;
    return getItem(item->getId(), item);
}

uint32_t NaBookmarkStore::IdOfRef(const char* ref) {
    if (!ref || ref[0] != '#' || ref[1] < '0' || ref[1] > '9') return NaBookmarkItem::kNoID;
    uint64_t id = 0;
    const char* p = ref + 1;
    for (; *p >= '0' && *p <= '9'; p++) {
        id = id * 10 + uint64_t(*p - '0');
        if (id > 0xFFFFFFFEu) return NaBookmarkItem::kNoID;
    }
    if (*p != '\0' && *p != '?') return NaBookmarkItem::kNoID;
    return uint32_t(id);
}

int32_t NaBookmarkStore::getItemByRef(const char* ref, NaBookmarkItem* item) {
    if (!NQ_CHECK_MSG(ref && item && (ref[0] == '\0' || ref[0] == '#'), "false"))
        return kNaBookmarkFailed;
    uint32_t id = ref[0] == '\0' ? 0 : IdOfRef(ref);
    if (id == NaBookmarkItem::kNoID) return kNaBookmarkNotFound;
    return getItem(id, item);
}

void NaBookmarkStore::setTitle(NaBookmarkItem* item, const char* text) {
    if (!NQ_CHECK_MSG(item != nullptr, "pItem")) return;
    NqString title(text ? text : "");
    title.trim();
    cleanTitle(&title);
    item->setTitle(title.text());
}

int32_t NaBookmarkStore::deleteAll() {
    NaBookmarkItem root;
    int32_t result = getItem(0, &root);
    if (result != kNaBookmarkOK) return result;
    return deleteItem(&root, true);
}

// --- the handle

NaBookmarkDbStore::NaBookmarkDbStore() {
    attach(nullptr);
}

NaBookmarkDbStore::NaBookmarkDbStore(const char* name) {
    attach(name);
}

void NaBookmarkDbStore::attach(const char* name) {
    if (!gShared) gShared = new NaBookmarkDbImpl(name ? name : NaBookmarkDbImpl::kDefaultName);
    gShared->AddRef();
    fImpl = gShared;
}

NaBookmarkDbStore::~NaBookmarkDbStore() {
    NaBookmarkDbImpl* impl = fImpl;
    fImpl = nullptr;
    if (!impl) return;
    impl->Release();
    if (impl == gShared && gShared->RefCount() == 1) { // only the global holds it
        gShared = nullptr;
        impl->Release();
    }
}

NaBookmarkDbImpl* NaBookmarkDbStore::Shared() {
    return gShared;
}

void NaBookmarkDbStore::StaticStart() {
    gShared = nullptr;
}

void NaBookmarkDbStore::StaticStop() {
    NaBookmarkDbImpl* impl = gShared;
    gShared = nullptr;
    if (impl) impl->Release();
}

int32_t NaBookmarkDbStore::addItem(NaBookmarkItem* item) {
    return fImpl->addItem(item);
}
int32_t NaBookmarkDbStore::getItem(uint32_t id, NaBookmarkItem* item) {
    return fImpl->getItem(id, item);
}
int32_t NaBookmarkDbStore::getChild(NaBookmarkItem* folder, int32_t index, NaBookmarkItem* item) {
    return fImpl->getChild(folder, index, item);
}
int32_t NaBookmarkDbStore::findChild(NaBookmarkItem* folder, const char* title,
                                     NaBookmarkItem* item) {
    return fImpl->findChild(folder, title, item);
}
// The flags travel as 8-bit booleans, the index as 16 bits.
int32_t NaBookmarkDbStore::deleteItem(NaBookmarkItem* item, int32_t force) {
    return fImpl->deleteItem(item, uint8_t(force) != 0);
}
int32_t NaBookmarkDbStore::deleteChildren(NaBookmarkItem* folder, int32_t force) {
    return fImpl->deleteChildren(folder, uint8_t(force) != 0);
}
int32_t NaBookmarkDbStore::updateItem(NaBookmarkItem* item) {
    return fImpl->updateItem(item);
}
int32_t NaBookmarkDbStore::moveItem(NaBookmarkItem* item, int32_t index, uint32_t newParent) {
    return fImpl->moveItem(item, uint16_t(index), newParent);
}
int32_t NaBookmarkDbStore::getHotkeys(NaBookmarkHotkeys* hotkeys) {
    return fImpl->getHotkeys(hotkeys);
}
int32_t NaBookmarkDbStore::setHotkeys(NaBookmarkHotkeys* hotkeys) {
    return fImpl->setHotkeys(hotkeys);
}
int32_t NaBookmarkDbStore::cleanTitle(NqString* text) {
    return fImpl->cleanTitle(text);
}
int32_t NaBookmarkDbStore::addListener(uint32_t sinkId) {
    return fImpl->addListener(sinkId);
}
int32_t NaBookmarkDbStore::notifyListeners(uint32_t id) {
    return fImpl->notifyListeners(id);
}
int32_t NaBookmarkDbStore::removeListener(uint32_t sinkId) {
    return fImpl->removeListener(sinkId);
}

// --- scopes

NaBookmarkTransactionScope::NaBookmarkTransactionScope(NqDB* db) : fDB(db) {
    if (!fDB) return;
    fDB->AddRef();
    NqDBTransaction* volatile t = nullptr;
    NqTryRun([&] { t = fDB->beginTransaction(); });
    fTransaction = t;
}

NaBookmarkTransactionScope::NaBookmarkTransactionScope(NqDB* db, NqDBTransaction* borrowed)
    : fDB(db), fTransaction(borrowed), fOwned(false) {
    if (fDB) fDB->AddRef();
}

bool NaBookmarkTransactionScope::finish() {
    NqDBTransaction* t = fTransaction;
    fTransaction = nullptr;
    if (!t || !fOwned) return !fCommit || t != nullptr;
    if (!fCommit) {
        NqDBTransaction::destroy(t);
        return true;
    }
    return t->commit(nullptr, true);
}

NaBookmarkTransactionScope::~NaBookmarkTransactionScope() {
    finish();
    if (fDB) fDB->Release();
}

bool NaBookmarkTransactionScope::addRecord(NqDBRecord* record) {
    volatile bool ok = false;
    if (fTransaction) NqTryRun([&] { ok = fTransaction->addRecord(record); });
    return ok;
}

bool NaBookmarkTransactionScope::updateRecord(NqDBRecord* record) {
    volatile bool ok = false;
    if (fTransaction) NqTryRun([&] { ok = fTransaction->updateRecord(record); });
    return ok;
}

bool NaBookmarkTransactionScope::deleteRecord(NqDBRecord* record) {
    volatile bool ok = false;
    if (fTransaction) NqTryRun([&] { ok = fTransaction->deleteRecord(record); });
    return ok;
}

NaBookmarkDatabaseScope::NaBookmarkDatabaseScope(NqDB* db) : fDB(db) {
    if (fDB) fDB->AddRef();
}

NaBookmarkDatabaseScope::~NaBookmarkDatabaseScope() {
    if (fDB) fDB->Release();
}

bool NaBookmarkDatabaseScope::addRecord(NqDBRecord* record) {
    volatile bool ok = false;
    if (fDB) NqTryRun([&] { ok = fDB->addRecord(record, true); });
    return ok;
}

bool NaBookmarkDatabaseScope::updateRecord(NqDBRecord* record) {
    volatile bool ok = false;
    if (fDB) NqTryRun([&] { ok = fDB->updateRecord(record, true); });
    return ok;
}

bool NaBookmarkDatabaseScope::deleteRecord(NqDBRecord* record) {
    volatile bool ok = false;
    if (fDB) NqTryRun([&] { ok = fDB->deleteRecord(record, true); });
    return ok;
}
