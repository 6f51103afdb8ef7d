// The "mark" manager's key parsing, its eleven functions and check, and its journal.
#include "browser/framework/prov/config/mark/nq_config_mark.h"

#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/prov/config/txn/nq_config_journal.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/arm/cpu.h"

namespace {

// A number field: 1 to 9 decimal digits up to the end mark (or the key's end). 6 when the field
// is empty, 4 when it holds more digits or anything but digits.
int32_t parse_number(const char* p, const char* end, int32_t* value) {
    if (p == end) return kNqConfigStatusError;
    if (end - p > 9) return kNqConfigInvalidFormat;
    int32_t v = 0;
    for (; p < end; p++) {
        if (*p < '0' || *p > '9') return kNqConfigInvalidFormat;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return kNqConfigOK;
}

int32_t field_code(const char* field, const char* const* names, const int32_t* codes, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (strcmp(field, names[i]) == 0) return codes[i];
    return -1;
}

// The shared bookmark store (made by a transaction's apply step) and the transaction applying
// into it now: its changes are gathered and reported only when it commits.
class MarkJournal;
NaBookmarkDbStore* gShared;
MarkJournal* gApplying;

const NqConfigMgr* check_mgr(const NqConfigMgr* mgr) {
    if (mgr == &markStore) return mgr;
    NqAssertFailed("mgr == &markStore", __FILE__, __LINE__);
    return nullptr;
}

// The store a call works on: a handle on the shared database object. A transaction's batch
// waiting in it is seen only by that transaction's apply step; other calls see the database as
// written.
class StoreUse {
  public:
    StoreUse() : fStore(new NaBookmarkDbStore) {
        fHide = fStore->shared()->inBatch() && !gApplying;
        if (fHide) fStore->shared()->hideBatch(true);
    }
    ~StoreUse() {
        if (fHide) fStore->shared()->hideBatch(false);
        fStore->Release();
    }
    StoreUse(const StoreUse&) = delete;
    StoreUse& operator=(const StoreUse&) = delete;
    NaBookmarkDbStore* store() const { return fStore; }

  private:
    NaBookmarkDbStore* fStore;
    bool fHide = false;
};

struct GatheredChange : NqHeapObject {
    NqString key;
    int32_t type;
};

class MarkJournal : public NqConfigJournal {
  public:
    ~MarkJournal() override { DropChanges(); }
    int32_t ApplyWrite(bool check, const char* key, int32_t nodeType, int32_t offset,
                       const void* data, int32_t length) override {
        NqConfigMarkKey k;
        if (check) return NqConfigMarkParseKey(key, &k);
        return markStore.writeNode(kNqConfigTxnIdNone, key, nodeType, offset, data, length,
                                   &markStore);
    }
    int32_t ApplyWriteHeader(bool, const char*, const char*, const void*, int32_t) override {
        return kNqConfigAccessDenied;
    }
    int32_t ApplyDelete(bool check, const char* key) override {
        NqConfigMarkKey k;
        if (check) return NqConfigMarkParseKey(key, &k);
        return markStore.deleteNode(kNqConfigTxnIdNone, key, &markStore);
    }
    int32_t BaseGetNodeType(const char* key) override {
        return markStore.getNodeType(kNqConfigTxnIdNone, key, &markStore);
    }
    int32_t BaseReadNode(const char* key, int32_t offset, void* buffer, int32_t* length) override {
        return markStore.readNode(kNqConfigTxnIdNone, key, offset, buffer, length, &markStore);
    }
    int32_t BaseReadHeader(const char*, const char*, void*, int32_t*) override {
        return kNqConfigStatusUndefined;
    }
    void BaseEnumerate(const char*, NqConfigEnumProc, void*) override {}

    void Gather(const char* key, int32_t type) {
        auto* c = new GatheredChange;
        c->key.set(key);
        c->type = type;
        fChanges.Append(c);
    }
    void ReportChanges() {
        for (int32_t i = 0; i < fChanges.count(); i++)
            NqConfigMgrNotify(&markStore, fChanges[i]->key.text(), fChanges[i]->type);
        DropChanges();
    }
    void DropChanges() {
        for (int32_t i = 0; i < fChanges.count(); i++)
            delete fChanges[i];
        fChanges.SetCount(0);
    }

    bool fPrepared = false; // its records wait in the shared store's batch
    bool fMadeShared = false;
    bool fStaged = false;   // its records wait in the default store's transaction too
    uint32_t fMarker = 0;   // the commit's number, written with its records

  private:
    NqTArray<GatheredChange*> fChanges;
};

MarkJournal* journal_of(uint32_t txn) {
    return word_ptr<MarkJournal>(txn);
}

void report(const char* key, int32_t type) {
    if (gApplying)
        gApplying->Gather(key, type);
    else
        NqConfigMgrNotify(&markStore, key, type);
}

// The root's folder F (0: the root itself).
bool folder_at(NaBookmarkDbStore* s, int32_t f, NaBookmarkItem* out) {
    if (f == 0) return s->getItem(0, out) == 0;
    NaBookmarkItem root;
    if (s->getItem(0, &root) != 0) return false;
    return s->getChild(&root, f - 1, out) == 0 && out->isFolder();
}

int32_t leading_folders(NaBookmarkDbStore* s, NaBookmarkItem& folder) {
    NaBookmarkItem child;
    int32_t n = 0;
    while (s->getChild(&folder, n, &child) == 0 && child.isFolder())
        n++;
    return n;
}

int32_t bookmark_count(NaBookmarkDbStore* s, NaBookmarkItem& folder) {
    return folder.getChildCount() - leading_folders(s, folder);
}

bool bookmark_at(NaBookmarkDbStore* s, int32_t f, int32_t n, NaBookmarkItem* out) {
    NaBookmarkItem folder;
    if (n < 1 || !folder_at(s, f, &folder)) return false;
    return s->getChild(&folder, leading_folders(s, folder) + n - 1, out) == 0 &&
           out->getType() == NaBookmarkItem::kType_Bookmark;
}

// The item a key of codes 2-4 or 6-7 names.
bool item_of(NaBookmarkDbStore* s, const NqConfigMarkKey& k, NaBookmarkItem* out) {
    if (k.code >= kMarkBookmarkDelete && k.code <= kMarkBookmarkLock)
        return bookmark_at(s, k.folder, k.bookmark, out);
    return k.folder >= 1 && folder_at(s, k.folder, out);
}

// Codes 0, 1 and 5: 0 when done (the key reported deleted), else 6.
int32_t run_command(NaBookmarkDbStore* s, const char* key, const NqConfigMarkKey& k) {
    NaBookmarkItem item;
    if (k.code != kMarkDeleteAll && !item_of(s, k, &item)) return kNqConfigStatusError;
    if (k.code == kMarkDeleteAll && s->getItem(0, &item) != 0) return kNqConfigStatusError;
    if (s->deleteItem(&item, true) != 0) return kNqConfigStatusError;
    report(key, kNqConfigChangeTypeDeleted);
    return kNqConfigOK;
}

bool is_command(int32_t code) {
    return code == kMarkDeleteAll || code == kMarkBookmarkDelete || code == kMarkFolderDelete;
}

int32_t copy_out(const void* value, int32_t size, void* buffer, int32_t* length) {
    if (*length == 0 || !buffer) {
        *length = size;
        return kNqConfigOK;
    }
    int32_t n = *length < size ? *length : size;
    memcpy(buffer, value, size_t(n));
    *length = n;
    return kNqConfigOK;
}

int32_t get_type(uint32_t txn, const char* key, const NqConfigMgr* mgr) {
    if (!check_mgr(mgr) || !key) return kNqConfigUndefined;
    if (txn) return journal_of(txn)->GetNodeType(key);
    NqConfigMarkKey k;
    if (NqConfigMarkParseKey(key, &k) != kNqConfigOK || is_command(k.code))
        return kNqConfigUndefined;
    if (k.code == kMarkTotalBookmarks || k.code == kMarkTotalFolders) return kNqConfigInt;
    StoreUse use;
    NaBookmarkItem item;
    if (!use.store() || !item_of(use.store(), k, &item)) return kNqConfigUndefined;
    return kNqConfigString;
}

int32_t read_node(uint32_t txn, const char* key, int32_t offset, void* buffer, int32_t* length,
                  const NqConfigMgr* mgr) {
    if (!check_mgr(mgr) || !key || !length) return kNqConfigStatusError;
    if (txn) return journal_of(txn)->ReadNode(key, offset, buffer, length);
    NqConfigMarkKey k;
    if (NqConfigMarkParseKey(key, &k) != kNqConfigOK) return kNqConfigStatusError;
    if (is_command(k.code)) return kNqConfigStatusUndefined; // a read never deletes
    if (offset != 0) return kNqConfigInvalidOffset;
    StoreUse use;
    NaBookmarkDbStore* s = use.store();
    if (!s) return kNqConfigStatusError;
    if (k.code == kMarkTotalBookmarks || k.code == kMarkTotalFolders) {
        if (*length == 0 || !buffer) {
            *length = 4;
            return kNqConfigOK;
        }
        if (*length < 4) return kNqConfigStatusError;
        NaBookmarkItem root;
        if (s->getItem(0, &root) != 0) return kNqConfigStatusError;
        int32_t folders = leading_folders(s, root);
        int32_t count = folders;
        if (k.code == kMarkTotalBookmarks) {
            count = root.getChildCount() - folders;
            for (int32_t f = 1; f <= folders; f++) {
                NaBookmarkItem folder;
                if (folder_at(s, f, &folder)) count += bookmark_count(s, folder);
            }
        }
        memcpy(buffer, &count, 4);
        *length = 4;
        return kNqConfigOK;
    }
    bool lock = k.code == kMarkBookmarkLock || k.code == kMarkFolderLock;
    if (lock && *length == 1) return kNqConfigStatusError;
    NaBookmarkItem item;
    if (!item_of(s, k, &item)) return kNqConfigStatusError;
    if (lock) return copy_out(item.isLocked() ? "1" : "0", 2, buffer, length);
    const NqString& text = k.code == kMarkBookmarkHref ? item.getUrl() : item.getTitle();
    return copy_out(text.text(), text.length() + 1, buffer, length);
}

// The text of a write: the data up to its NUL or its end.
NqString text_of(const void* data, int32_t length) {
    const char* p = static_cast<const char*>(data);
    int32_t n = 0;
    while (n < length && p[n] != '\0')
        n++;
    return NqString(p, n);
}

int32_t write_plain(const char* key, const NqConfigMarkKey& k, int32_t offset, const void* data,
                    int32_t length) {
    if (k.code == kMarkTotalBookmarks || k.code == kMarkTotalFolders) return kNqConfigStatusError;
    if (!is_command(k.code) && offset != 0) return kNqConfigInvalidOffset;
    bool lock = k.code == kMarkBookmarkLock || k.code == kMarkFolderLock;
    if (!is_command(k.code)) {
        if (!data || length <= 0) return kNqConfigInvalidFormat;
        const char* p = static_cast<const char*>(data);
        if (lock && (length != 2 || (p[0] != '0' && p[0] != '1'))) return kNqConfigInvalidFormat;
    }
    StoreUse use;
    NaBookmarkDbStore* s = use.store();
    if (!s) return kNqConfigStatusError;
    if (is_command(k.code)) return run_command(s, key, k);
    NaBookmarkItem item;
    bool exists = item_of(s, k, &item);
    int32_t status = kNqConfigOK;
    if (lock) {
        if (!exists) return kNqConfigStatusError;
        item.setLocked(static_cast<const char*>(data)[0] == '1');
        status = s->updateItem(&item);
    } else if (exists) {
        NqString text = text_of(data, length);
        if (k.code == kMarkBookmarkHref)
            item.setUrl(text.text());
        else
            item.setTitle(text.text());
        status = s->updateItem(&item);
    } else if (k.code == kMarkBookmarkTitle) {
        NaBookmarkItem folder, before;
        if (!folder_at(s, k.folder, &folder) ||
            (k.bookmark != 1 && !bookmark_at(s, k.folder, k.bookmark - 1, &before)))
            return kNqConfigStatusError;
        NaBookmarkItem fresh;
        fresh.setType(NaBookmarkItem::kType_Bookmark);
        fresh.setParentId(folder.getId());
        fresh.setTitle(text_of(data, length).text());
        status = s->addItem(&fresh);
    } else if (k.code == kMarkFolderTitle) {
        NaBookmarkItem root, before;
        if (k.folder < 1 || s->getItem(0, &root) != 0 ||
            (k.folder != 1 && !folder_at(s, k.folder - 1, &before)))
            return kNqConfigStatusError;
        NaBookmarkItem fresh;
        fresh.setType(NaBookmarkItem::kType_Folder);
        fresh.setTitle(text_of(data, length).text());
        status = s->addItem(&fresh);
    } else {
        return kNqConfigStatusError; // the URL of a missing bookmark
    }
    if (status != 0) return kNqConfigStatusError;
    report(key, kNqConfigChangeTypeChanged);
    return kNqConfigOK;
}

int32_t write_node(uint32_t txn, const char* key, int32_t type, int32_t offset, const void* data,
                   int32_t length, const NqConfigMgr* mgr) {
    if (!check_mgr(mgr) || !key) return kNqConfigStatusError;
    NqConfigMarkKey k;
    int32_t parsed = NqConfigMarkParseKey(key, &k);
    if (txn) {
        if (parsed != kNqConfigOK) return parsed;
        return journal_of(txn)->RecordWrite(key, type, offset, data, length);
    }
    if (parsed != kNqConfigOK) return parsed == kNqConfigInvalidFormat ? parsed : kNqConfigStatusError;
    return write_plain(key, k, offset, data, length);
}

int32_t delete_node(uint32_t txn, const char* key, const NqConfigMgr* mgr) {
    if (!check_mgr(mgr) || !key) return kNqConfigStatusError;
    NqConfigMarkKey k;
    int32_t parsed = NqConfigMarkParseKey(key, &k);
    if (txn) return parsed != kNqConfigOK ? parsed : journal_of(txn)->RecordDelete(key);
    if (parsed != kNqConfigOK) return parsed;
    if (k.code == kMarkTotalBookmarks || k.code == kMarkTotalFolders) return kNqConfigStatusError;
    StoreUse use;
    NaBookmarkDbStore* s = use.store();
    if (!s) return kNqConfigStatusError;
    if (is_command(k.code)) return run_command(s, key, k);
    NaBookmarkItem item;
    if (!item_of(s, k, &item)) return kNqConfigOK;
    if (k.code == kMarkBookmarkLock || k.code == kMarkFolderLock)
        item.setLocked(false);
    else if (k.code == kMarkBookmarkHref)
        item.setUrl("");
    else
        item.setTitle("");
    if (s->updateItem(&item) != 0) return kNqConfigStatusError;
    report(key, kNqConfigChangeTypeChanged);
    return kNqConfigOK;
}

void enumerate(uint32_t, const char*, NqConfigEnumProc, void*, const NqConfigMgr* mgr) {
    check_mgr(mgr);
}

int32_t write_header(uint32_t, const char*, const char*, const void*, int32_t,
                     const NqConfigMgr* mgr) {
    check_mgr(mgr);
    return kNqConfigStatusError;
}

int32_t read_header(uint32_t, const char*, const char*, void*, int32_t*, const NqConfigMgr* mgr) {
    check_mgr(mgr);
    return kNqConfigStatusUndefined;
}

int32_t factory_reset(const NqConfigMgr* mgr) {
    if (!check_mgr(mgr)) return kNqConfigStatusError;
    StoreUse use;
    NaBookmarkItem root;
    NaBookmarkDbStore* s = use.store();
    if (!s || s->getItem(0, &root) != 0 || s->deleteItem(&root, true) != 0)
        return kNqConfigStatusError;
    return kNqConfigOK;
}

uint32_t open_transaction(const NqConfigMgr* mgr) {
    if (!check_mgr(mgr)) return 0;
    return ptr_word(new MarkJournal);
}

// The check and apply passes into the shared store's batch: what the commit then writes. Nothing
// of it is visible outside the transaction until then.
int32_t prepare(MarkJournal* j, uint32_t marker = 0) {
    if (j->fPrepared) return kNqConfigOK;
    if (!gShared) {
        gShared = new NaBookmarkDbStore;
        j->fMadeShared = true;
    }
    NaBookmarkDbImpl* db = gShared->shared();
    if (db->inBatch() || !db->beginBatch()) return kNqConfigStatusError;
    volatile int32_t status = kNqConfigStatusError;
    gApplying = j;
    NQ_TRY(frame) {
        status = j->Commit();
    }
    NQ_CATCH(frame) {
        status = kNqConfigStatusError;
    }
    NQ_END_TRY
    gApplying = nullptr;
    if (status == kNqConfigOK) {
        j->fMarker = marker ? marker : db->marker() + 1;
        if (!db->setMarker(j->fMarker)) status = kNqConfigStatusError;
    }
    if (status != kNqConfigOK) {
        db->endBatch(false);
        j->DropChanges();
        return status;
    }
    j->fPrepared = true;
    return kNqConfigOK;
}

void finish(MarkJournal* j) {
    if (j->fPrepared && gShared) gShared->shared()->endBatch(false);
    j->fPrepared = false;
    if (j->fMadeShared && gShared) {
        gShared->Release();
        gShared = nullptr;
    }
    delete j;
}

int32_t check(uint32_t txn, const NqConfigMgr* mgr) {
    if (!check_mgr(mgr) || !txn) return kNqConfigStatusError;
    return prepare(journal_of(txn));
}

int32_t commit(uint32_t txn, const NqConfigMgr* mgr) {
    if (!check_mgr(mgr) || !txn) return kNqConfigStatusError;
    MarkJournal* j = journal_of(txn);
    int32_t status = prepare(j);
    if (status == kNqConfigOK) {
        j->fPrepared = false;
        if (gShared->shared()->endBatch(true)) {
            j->ReportChanges();
            if (j->fStaged) NqConfigDelete(kNqConfigMarkPendingKey); // done
        } else {
            status = kNqConfigStatusError; // a staged commit is finished at the next start
        }
    }
    finish(j);
    return status;
}

// The staged form of a transaction: "MKJ1", the marker, the record count, then each record:
// type (0 write, 2 delete), node type, offset (32 bits each), the key's length (16 bits) and
// bytes, the data's length (32 bits) and bytes; little-endian.
struct Staging {
    uint8_t* data;
    int32_t length;
    int32_t room;
    bool ok;
    void Put(const void* p, int32_t n) {
        if (!ok || length + n > room) {
            ok = false;
            return;
        }
        memcpy(data + length, p, size_t(n));
        length += n;
    }
    void Put32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Put(b, 4);
    }
};

bool stage_record(const NqConfigJournal::Record& r, void* user) {
    auto* st = static_cast<Staging*>(user);
    if (r.type == NqConfigJournal::kWriteHeader) return st->ok = false;
    int32_t keyLength = int32_t(strlen(r.key));
    st->Put32(uint32_t(r.type));
    st->Put32(uint32_t(r.nodeType));
    st->Put32(uint32_t(r.offset));
    uint8_t k[2] = {uint8_t(keyLength), uint8_t(keyLength >> 8)};
    st->Put(k, 2);
    st->Put(r.key, keyLength);
    int32_t n = r.data ? r.length : 0;
    st->Put32(uint32_t(n));
    if (n) st->Put(r.data, n);
    return st->ok;
}

int32_t stage(uint32_t txn, NqConfigStore* into, uint32_t intoTxn, const NqConfigMgr* mgr) {
    if (!check_mgr(mgr) || !txn || !into) return kNqConfigStatusError;
    MarkJournal* j = journal_of(txn);
    // Nothing to do: no records, or the default store changes nothing (the batch alone is whole).
    if (!j->fPrepared || j->RecordCount() == 0 || !into->Changed(intoTxn))
        return kNqConfigStatusUndefined;
    Staging st = {static_cast<uint8_t*>(NqMalloc(kNqConfigValueMax)), 0, kNqConfigValueMax, true};
    if (!st.data) return kNqConfigNoMemory;
    st.Put("MKJ1", 4);
    st.Put32(j->fMarker);
    st.Put32(uint32_t(j->RecordCount()));
    j->ForEachRecord(stage_record, &st);
    bool ok = st.ok && into->SetBinary(intoTxn, kNqConfigMarkPendingKey, st.data, st.length);
    NqFree(st.data);
    j->fStaged = ok;
    return ok ? kNqConfigOK : kNqConfigStatusError; // too large to stage: refused whole
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads a staged form back into a journal; false for anything that is not one.
bool unstage(const uint8_t* p, int32_t n, MarkJournal* j, uint32_t* marker) {
    if (n < 12 || memcmp(p, "MKJ1", 4) != 0) return false;
    *marker = le32(p + 4);
    uint32_t count = le32(p + 8);
    int32_t at = 12;
    for (uint32_t i = 0; i < count; i++) {
        if (n - at < 14) return false;
        uint32_t type = le32(p + at), nodeType = le32(p + at + 4);
        int32_t offset = int32_t(le32(p + at + 8));
        int32_t keyLength = p[at + 12] | p[at + 13] << 8;
        at += 14;
        if (keyLength < 1 || keyLength > kNqConfigKeyMax || n - at < keyLength + 4) return false;
        NqString key(p + at, keyLength);
        at += keyLength;
        uint32_t dataLength = le32(p + at);
        at += 4;
        if (dataLength > uint32_t(n - at)) return false;
        if (int32_t(strlen(key.text())) != keyLength) return false;
        NqConfigMarkKey k;
        if (NqConfigMarkParseKey(key.text(), &k) != kNqConfigOK) return false;
        int32_t status = type == NqConfigJournal::kWrite
                             ? j->RecordWrite(key.text(), int32_t(nodeType), offset,
                                              dataLength ? p + at : nullptr, int32_t(dataLength))
                         : type == NqConfigJournal::kDelete ? j->RecordDelete(key.text())
                                                            : kNqConfigStatusError;
        if (status != kNqConfigOK) return false;
        at += int32_t(dataLength);
    }
    return at == n;
}

void rollback(uint32_t txn, const NqConfigMgr* mgr) {
    if (check_mgr(mgr) && txn) finish(journal_of(txn));
}

} // namespace

const char kNqConfigMarkPendingKey[] = "config:pending.mark";

const NqConfigMgr markStore = {"mark",        get_type,      read_node,        write_node,
                               delete_node,   enumerate,     write_header,     read_header,
                               factory_reset, open_transaction, commit,        rollback,
                               check,         kNqConfigMgrWritesInPlace, stage};

int32_t NqConfigMarkParseKey(const char* key, NqConfigMarkKey* out) {
    if (!key) return kNqConfigStatusError;
    *out = NqConfigMarkKey{-1, 0, 0};
    if (strcmp(key, "deleteall") == 0) return out->code = kMarkDeleteAll, kNqConfigOK;
    if (strcmp(key, "totalBookmarks") == 0) return out->code = kMarkTotalBookmarks, kNqConfigOK;
    if (strcmp(key, "totalFolders") == 0) return out->code = kMarkTotalFolders, kNqConfigOK;
    const char* dots = strstr(key, "..");
    if (!dots) return kNqConfigStatusError;
    size_t head = size_t(dots - key);
    bool folders = head == 7 && memcmp(key, "folders", 7) == 0;
    bool bookmark = head == 8 && memcmp(key, "bookmark", 8) == 0;
    if (!folders && !bookmark) return kNqConfigStatusError;
    const char* p = dots + 2;
    if (bookmark) {
        const char* second = strstr(p, "..");
        if (!second) return kNqConfigStatusError;
        const char* stop = strchr(p, '.');
        if (stop != second) return stop ? kNqConfigInvalidFormat : kNqConfigStatusError;
        int32_t status = parse_number(p, second, &out->folder);
        if (status != kNqConfigOK) return status;
        p = second + 2;
    }
    const char* dot = strchr(p, '.');
    if (!dot) return kNqConfigStatusError;
    int32_t number = 0;
    int32_t status = parse_number(p, dot, &number);
    if (status != kNqConfigOK) return status;
    static const char* const kBookmarkFields[] = {"delete", "title", "href", "lock"};
    static const int32_t kBookmarkCodes[] = {kMarkBookmarkDelete, kMarkBookmarkTitle,
                                             kMarkBookmarkHref, kMarkBookmarkLock};
    static const char* const kFolderFields[] = {"delete", "title", "lock"};
    static const int32_t kFolderCodes[] = {kMarkFolderDelete, kMarkFolderTitle, kMarkFolderLock};
    if (bookmark) {
        if (number == 0) return kNqConfigStatusError;
        out->bookmark = number;
        out->code = field_code(dot + 1, kBookmarkFields, kBookmarkCodes, 4);
    } else {
        out->folder = number;
        out->code = field_code(dot + 1, kFolderFields, kFolderCodes, 3);
    }
    return out->code < 0 ? kNqConfigStatusError : kNqConfigOK;
}

void NqConfigMarkStart() {
    NqConfigMarkStop();
    NqConfigRegisterMgr(&markStore);
}

void NqConfigMarkFinishStaged() {
    if (NqConfigGetType(kNqConfigMarkPendingKey) == kNqConfigUndefined) return;
    void* data = nullptr;
    int32_t n = 0;
    if (!NqConfigGetBinaryAlloc(kNqConfigMarkPendingKey, &data, &n)) {
        NqConfigDelete(kNqConfigMarkPendingKey); // no staged form
        return;
    }
    auto* j = new MarkJournal;
    uint32_t marker = 0;
    bool keep = false; // a write that failed: the next start tries again
    if (unstage(static_cast<const uint8_t*>(data), n, j, &marker) && marker != 0) {
        if (!gShared) {
            gShared = new NaBookmarkDbStore;
            j->fMadeShared = true;
        }
        if (gShared->shared()->marker() < marker) {
            if (prepare(j, marker) == kNqConfigOK) {
                j->fPrepared = false;
                keep = !gShared->shared()->endBatch(true);
                j->DropChanges(); // nobody listens yet
            }
        } else if (!gShared) {
            keep = true;
        }
    }
    NqFree(data);
    finish(j);
    if (!keep) NqConfigDelete(kNqConfigMarkPendingKey);
}

void NqConfigMarkStop() {
    if (gShared) gShared->Release();
    gShared = nullptr;
}
