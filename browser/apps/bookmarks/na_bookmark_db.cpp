// The shared bookmark database object: the records of "NqBookmarkDB", its two index cursors,
// positions, the listeners and the hot keys.
//
// Damaged records (a meta block that does not decode, a parent naming the record itself or no
// folder) are skipped and counted wherever they are met; the compare functions put blocks that
// do not decode after every folder's range, so no walk reaches them. Walks below folders are
// bounded in depth, so a cycle of parents never loops.
#include <cstring>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbrecord.h"

namespace {

void free_block(void* p) {
    if (p) NqFree(p);
}

enum Field : int32_t { kMeta = 0, kUrl = 1, kPostData = 2, kWmlParams = 3, kFields = 4 };
const NqDBField kSchema[kFields] = {{"meta", kFieldBinary},
                                    {"url", kFieldString},
                                    {"postdata", kFieldBinary},
                                    {"wmlparams", kFieldBinary}};
enum : int32_t { kByPositionUp = 0, kByPositionDown = 1, kByTitle = 2 };
// The record that keeps a batch owner's marker: no folder has this id.
constexpr uint32_t kMarkerParent = 0xFFFFFFFFu;
constexpr int32_t kMaxDepth = 8;

// A meta block as the compare functions see it: kind class 0 folders, 1 bookmarks, 2 the third
// kind; a block that does not decode sorts after everything with class 3.
struct Key {
    uint32_t parent;
    int32_t kind;
    uint16_t position;
    const char* title;
};

int32_t kind_of(uint16_t flags) {
    return flags & NaBookmarkMeta::kFolder ? 0 : flags & NaBookmarkMeta::kOther ? 2 : 1;
}

Key key_of(const void* block, int32_t length) {
    NaBookmarkMeta m;
    if (!NaBookmarkMeta::Decode(block, length, &m)) return {kMarkerParent, 3, 0xFFFF, ""};
    return {m.parent, kind_of(m.flags), m.position, m.title};
}

int32_t by_parent_kind(const Key& a, const Key& b) {
    if (a.parent != b.parent) return a.parent < b.parent ? -1 : 1;
    return a.kind - b.kind;
}

int32_t position_up(const void* a, int32_t la, const void* b, int32_t lb) {
    Key ka = key_of(a, la), kb = key_of(b, lb);
    if (int32_t c = by_parent_kind(ka, kb)) return c;
    return int32_t(ka.position) - int32_t(kb.position);
}

int32_t position_down(const void* a, int32_t la, const void* b, int32_t lb) {
    Key ka = key_of(a, la), kb = key_of(b, lb);
    if (int32_t c = by_parent_kind(ka, kb)) return c;
    return int32_t(kb.position) - int32_t(ka.position);
}

int32_t by_title(const void* a, int32_t la, const void* b, int32_t lb) {
    Key ka = key_of(a, la), kb = key_of(b, lb);
    if (ka.parent != kb.parent) return ka.parent < kb.parent ? -1 : 1;
    if (ka.kind == 3 || kb.kind == 3) return (ka.kind == 3) - (kb.kind == 3);
    int32_t c = strcmp(ka.title, kb.title);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool same_schema(NqDB* db) {
    if (db->getNumFields() != kFields) return false;
    for (int32_t i = 0; i < kFields; i++) {
        const char* name = db->getFieldName(i);
        if (!name || strcmp(name, kSchema[i].name) || db->getFieldType(i) != kSchema[i].type)
            return false;
    }
    return true;
}

bool files_exist(const char* name) {
    char path[kNqFsMaxPath];
    return NqDB::FilePath(name, ".db", path) && NqFsStat(path, nullptr) == kNqFsErrOk;
}

const NqDBCompare kCompares[3] = {
    {0x424B4D01, position_up}, {0x424B4D02, position_down}, {0x424B4D03, by_title}};


uint16_t flags_of(const NaBookmarkItem& item) {
    uint16_t f = item.isLocked() ? NaBookmarkMeta::kLocked : 0;
    if (item.getType() == NaBookmarkItem::kType_Folder) f |= NaBookmarkMeta::kFolder;
    if (item.getType() == NaBookmarkItem::kType_Other) f |= NaBookmarkMeta::kOther;
    return f;
}

// The meta block of a record (NqMalloc'd, *length its size); nil when the field is empty.
uint8_t* meta_block(NqDBRecord* record, int32_t* length) {
    int32_t n = record->getFieldSize(kMeta);
    if (n <= 0) return nullptr;
    auto* p = static_cast<uint8_t*>(NqMalloc(n));
    if (!p) return nullptr;
    int32_t got = n, type = 0;
    if (!record->getField(kMeta, p, &got, &type) || got != n) {
        free_block(p);
        return nullptr;
    }
    *length = n;
    return p;
}

bool decode_record(NqDBRecord* record, NaBookmarkMeta* m, uint8_t** block) {
    int32_t n = 0;
    *block = meta_block(record, &n);
    if (*block && NaBookmarkMeta::Decode(*block, n, m)) return true;
    free_block(*block);
    *block = nullptr;
    return false;
}

// The ids of a list, grown on the suite heap.
struct Ids {
    uint32_t* ids = nullptr;
    uint16_t* positions = nullptr;
    int32_t* kinds = nullptr;
    int32_t count = 0;
    int32_t room = 0;
    bool ok = true;
    ~Ids() {
        free_block(ids);
        free_block(positions);
        free_block(kinds);
    }
    void add(uint32_t id, uint16_t position, int32_t kind) {
        if (!ok) return;
        if (count == room) {
            int32_t grown = room ? room * 2 : 16;
            auto* a = static_cast<uint32_t*>(NqMalloc(grown * 4));
            auto* b = static_cast<uint16_t*>(NqMalloc(grown * 2));
            auto* c = static_cast<int32_t*>(NqMalloc(grown * 4));
            if (!a || !b || !c) {
                free_block(a);
                free_block(b);
                free_block(c);
                ok = false;
                return;
            }
            if (count) {
                memcpy(a, ids, size_t(count) * 4);
                memcpy(b, positions, size_t(count) * 2);
                memcpy(c, kinds, size_t(count) * 4);
            }
            free_block(ids);
            free_block(positions);
            free_block(kinds);
            ids = a;
            positions = b;
            kinds = c;
            room = grown;
        }
        ids[count] = id;
        positions[count] = position;
        kinds[count] = kind;
        count++;
    }
    uint32_t* detach() {
        uint32_t* a = ids;
        ids = nullptr;
        return a;
    }
};

} // namespace

const char NaBookmarkDbImpl::kDefaultName[] = "NqBookmarkDB";

NaBookmarkDbImpl::NaBookmarkDbImpl(const char* name)
    : fName(name ? name : kDefaultName), fAddToFront(NaBookmarkSettings::addToFront),
      fFirst(fAddToFront ? 0xFFFF : 0), fLast(fAddToFront ? 0 : 0xFFFF) {}

NaBookmarkDbImpl::~NaBookmarkDbImpl() {
    if (fBatch) NqDBTransaction::destroy(fBatch);
    if (fpCursor) fpCursor->Release();
    if (fpNameCursor) fpNameCursor->Release();
    if (fDB) fDB->Release();
    free_block(fListeners);
}

void NaBookmarkDbImpl::noteDamaged(uint32_t id, const char* what) {
    fDamaged++;
    NqAssertFailed(what, __FILE__, int(id & 0x7FFFFFFF));
}

NqDB* NaBookmarkDbImpl::db() {
    if (fDB) return fDB;
    NqDB* volatile opened = nullptr;
    const char* name = fName.text();
    if (!files_exist(name) && !NqDB::FindOpen(name)) {
        NqTryRun([&] {
            opened = NqDB::Open(name, kFields, kSchema, 3, kCompares, kNqDBOpenCreate);
        });
    } else {
        // Opened as stored: only a database that reads back with another schema starts anew;
        // files that cannot be read stay for a later try.
        NqTryRun([&] { opened = NqDB::Open(name, 0, nullptr, 3, kCompares, 0); });
        if (opened && !same_schema(opened)) {
            NqAssertFailed("bookmarks have another schema; they start empty", __FILE__, __LINE__);
            opened->Release();
            opened = nullptr;
            NqTryRun([&] {
                NqDB::CloseIdle(false);
                NqDB::Delete(name);
                opened = NqDB::Open(name, kFields, kSchema, 3, kCompares, kNqDBOpenCreate);
            });
        }
    }
    if (!opened) {
        NqAssertFailed("false", __FILE__, __LINE__); // the files are kept
        return nullptr;
    }
    NqDBIndexCursor* volatile cursor = nullptr;
    NqDBIndexCursor* volatile names = nullptr;
    NqTryRun([&] {
        cursor = opened->getIndex(kMeta, fAddToFront ? kByPositionDown : kByPositionUp, false);
    });
    NqTryRun([&] { names = opened->getIndex(kMeta, kByTitle, false); });
    if (!NQ_CHECK_MSG(cursor != nullptr, "fpCursor != nil") ||
        !NQ_CHECK_MSG(names != nullptr, "fpNameCursor != nil")) {
        if (cursor) cursor->Release();
        if (names) names->Release();
        opened->Release();
        return nullptr;
    }
    fDB = opened;
    fpCursor = cursor;
    fpNameCursor = names;
    return fDB;
}

NqDBRecord* NaBookmarkDbImpl::fetch(uint32_t id) {
    if (id == 0 || id == NaBookmarkItem::kNoID || !db()) return nullptr;
    NqDBRecord* volatile r = nullptr;
    NqTryRun([&] { r = batch() ? batch()->getRecord(id) : fDB->getRecord(id); });
    return r;
}

// Records of one parent whose kind class lies in [kindLow, kindHigh], in cursor order.
static int32_t collect(NqDB* db, NqDBTransaction* batch, NqDBIndexCursor* cursor, bool down,
                       uint16_t first, uint16_t last, uint32_t parent, int32_t kindLow,
                       int32_t kindHigh, Ids* out) {
    if (batch) { // the batch's view, in the cursor's order
        volatile bool ok = NqTryRun([&] {
            int32_t n = batch->getRecordCount();
            for (int32_t i = 0; i < n; i++) {
                NqDBRecord* r = batch->getRecordAt(i);
                if (!r) continue;
                NqAutoRefCnt hold(r);
                int32_t length = 0;
                uint8_t* block = meta_block(r, &length);
                Key k = key_of(block, length);
                free_block(block);
                if (k.parent != parent || k.kind < kindLow || k.kind > kindHigh) continue;
                int32_t at = out->count;
                out->add(r->getLUID(), k.position, k.kind);
                // Insertion: stable for equal keys.
                while (out->ok && at > 0) {
                    int32_t pk = out->kinds[at - 1], ck = out->kinds[at];
                    uint16_t pp = out->positions[at - 1], cp = out->positions[at];
                    bool after = pk > ck || (pk == ck && (down ? pp < cp : pp > cp));
                    if (!after) break;
                    uint32_t id = out->ids[at];
                    out->ids[at] = out->ids[at - 1];
                    out->ids[at - 1] = id;
                    out->kinds[at] = pk;
                    out->kinds[at - 1] = ck;
                    out->positions[at] = pp;
                    out->positions[at - 1] = cp;
                    at--;
                }
            }
        });
        return ok && out->ok ? out->count : -1;
    }
    (void)db;
    static const uint16_t kKindFlags[3] = {NaBookmarkMeta::kFolder, 0, NaBookmarkMeta::kOther};
    int32_t lowLength = 0, highLength = 0;
    uint8_t* low = NaBookmarkMeta::Encode(parent, first, kKindFlags[kindLow], "", 0, &lowLength);
    uint8_t* high = NaBookmarkMeta::Encode(parent, last, kKindFlags[kindHigh], "", 0, &highLength);
    volatile int32_t count = -1;
    if (low && high)
        NqTryRun([&] {
            int32_t total = cursor->getCount();
            int32_t atOrAfter = cursor->find(4, low, lowLength);
            int32_t start = cursor->position();
            int32_t atOrBefore = cursor->find(3, high, highLength);
            int32_t n = atOrAfter + atOrBefore - total;
            if (atOrAfter == 0 || atOrBefore == 0) n = 0;
            if (n < 0) {
                NqAssertFailed("countBeg + countEnd >= count", __FILE__, __LINE__);
                n = 0;
            }
            NqDBIndex* index = cursor->index();
            for (int32_t i = 0; i < n; i++)
                out->add(index->luidAt(start + i), 0, 0);
            count = out->ok ? n : -1;
        });
    free_block(low);
    free_block(high);
    return count;
}

int32_t NaBookmarkDbImpl::childIds(uint32_t folder, uint32_t** ids, int32_t kindLow,
                                   int32_t kindHigh) {
    *ids = nullptr;
    if (!db()) return -1;
    Ids list;
    int32_t n = collect(fDB, batch(), fpCursor, fAddToFront, fFirst, fLast, folder, kindLow,
                        kindHigh, &list);
    if (n < 0) return -1;
    // A record naming itself as its parent is no child of its own.
    int32_t kept = 0;
    for (int32_t i = 0; i < n; i++) {
        if (list.ids[i] == folder) {
            noteDamaged(folder, "a record is its own parent");
            continue;
        }
        list.ids[kept++] = list.ids[i];
    }
    *ids = list.detach();
    return kept;
}

int32_t NaBookmarkDbImpl::titleMatches(uint32_t folder, const char* title, uint32_t* first,
                                       uint32_t* second) {
    *first = *second = NaBookmarkItem::kNoID;
    if (!db()) return 0;
    volatile int32_t matches = 0;
    int32_t titleBytes = int32_t(strlen(title));
    if (NqDBTransaction* view = batch()) {
        NqTryRun([&] {
            int32_t n = view->getRecordCount();
            for (int32_t i = 0; i < n; i++) {
                NqDBRecord* r = view->getRecordAt(i);
                if (!r) continue;
                NqAutoRefCnt hold(r);
                int32_t length = 0;
                uint8_t* block = meta_block(r, &length);
                Key k = key_of(block, length);
                bool same = k.kind != 3 && k.parent == folder && strcmp(k.title, title) == 0;
                free_block(block);
                if (!same) continue;
                (matches == 0 ? *first : *second) = r->getLUID();
                matches = matches + 1;
            }
        });
        return matches;
    }
    int32_t keyLength = 0;
    uint8_t* key = NaBookmarkMeta::Encode(folder, 0, 0, title, titleBytes, &keyLength);
    if (!key) return 0;
    NqTryRun([&] {
        int32_t n = fpNameCursor->find(0, key, keyLength);
        int32_t start = fpNameCursor->position();
        NqDBIndex* index = fpNameCursor->index();
        for (int32_t i = 0; i < n && i < 2; i++)
            (i == 0 ? *first : *second) = index->luidAt(start + i);
        matches = n;
    });
    free_block(key);
    return matches;
}

// Fills the item from its record: 0, or 6 for a damaged record.
int32_t NaBookmarkDbImpl::readInto(NqDBRecord* record, NaBookmarkItem* item, int32_t depth) {
    (void)depth;
    NaBookmarkMeta m;
    uint8_t* block = nullptr;
    uint32_t id = record->getLUID();
    if (!decode_record(record, &m, &block)) {
        noteDamaged(id, "a damaged meta block");
        return kNaBookmarkNotFound;
    }
    if (m.parent == kMarkerParent) { // the marker: no item
        free_block(block);
        return kNaBookmarkNotFound;
    }
    if (m.parent == id) {
        free_block(block);
        noteDamaged(id, "a record is its own parent");
        return kNaBookmarkNotFound;
    }
    if (m.parent != 0) {
        bool folder = false;
        if (NqDBRecord* p = fetch(m.parent)) {
            NaBookmarkMeta pm;
            uint8_t* pb = nullptr;
            folder = decode_record(p, &pm, &pb) && (pm.flags & NaBookmarkMeta::kFolder) &&
                     pm.parent != kMarkerParent;
            free_block(pb);
            p->Release();
        }
        if (!folder) {
            free_block(block);
            noteDamaged(id, "a parent that is no folder");
            return kNaBookmarkNotFound;
        }
    }
    item->setId(id);
    item->setParentId(m.parent);
    item->setPosition(m.position);
    item->setLocked(m.flags & NaBookmarkMeta::kLocked);
    item->setType(m.flags & NaBookmarkMeta::kFolder ? NaBookmarkItem::kType_Folder
                  : m.flags & NaBookmarkMeta::kOther ? NaBookmarkItem::kType_Other
                                                     : NaBookmarkItem::kType_Bookmark);
    item->setTitleBytes(m.title, m.titleBytes);
    free_block(block);
    NqString url;
    record->getString(kUrl, &url);
    item->setUrl(url.text());
    item->adoptPostData(record->getFieldAsMid(kPostData));
    item->adoptWmlParams(record->getFieldAsMid(kWmlParams));
    item->setChildCount(0);
    if (item->isFolder()) {
        uint32_t* ids = nullptr;
        int32_t n = childIds(id, &ids);
        free_block(ids);
        item->setChildCount(uint16_t(n < 0 ? 0 : n));
    }
    item->snapshot();
    return kNaBookmarkOK;
}

bool NaBookmarkDbImpl::fill(NqDBRecord* record, const NaBookmarkItem& item, uint16_t position) {
    int32_t length = 0;
    const NqString& title = item.getTitle();
    uint8_t* meta = NaBookmarkMeta::Encode(item.getParentId(), position, flags_of(item),
                                           title.text(), title.length(), &length);
    if (!meta) return false;
    bool ok = record->setField(kMeta, kFieldBinary, meta, length) &&
              record->setString(kUrl, item.getUrl().text());
    free_block(meta);
    NqMID* post = item.getPostData();
    NqMID* wml = item.getWmlParams();
    ok = ok && (post ? record->setFieldFromMid(kPostData, post)
                     : record->setField(kPostData, kFieldBinary, nullptr, 0));
    ok = ok && (wml ? record->setFieldFromMid(kWmlParams, wml)
                    : record->setField(kWmlParams, kFieldBinary, nullptr, 0));
    return ok;
}

bool NaBookmarkDbImpl::StepPosition(uint16_t* value, uint16_t target) {
    int32_t d = int32_t(target) - int32_t(*value);
    int32_t a = d < 0 ? -d : d;
    if (a == 0) return false;
    int32_t step = a == 1 ? 1 : a <= 32 ? a / 2 : 32;
    *value = uint16_t(int32_t(*value) + (d < 0 ? -step : step));
    return true;
}

uint32_t NaBookmarkDbImpl::markerRecord() {
    if (!db()) return 0;
    Ids list;
    int32_t n = collect(fDB, batch(), fpCursor, fAddToFront, fFirst, fLast, kMarkerParent, 1, 1,
                        &list);
    return n > 0 ? list.ids[0] : 0;
}

bool NaBookmarkDbImpl::isFull() {
    if (!db()) return true;
    volatile int32_t count = 0;
    NqTryRun([&] { count = batch() ? batch()->getRecordCount() : fDB->getRecordCount(); });
    if (markerRecord()) count = count - 1;
    if (uint32_t(count) >= NaBookmarkSettings::maxItems) return true;
    uint32_t size = uint32_t(NqDB::SizeOnDisk(fName.text()));
    uint32_t free = uint32_t(fDB->getFreeSpace());
    uint32_t used = 0;
    if (NQ_CHECK_MSG(size >= free, "totalStorage >= freespace")) used = size - free;
    return used >= NaBookmarkSettings::maxSize;
}

// --- the operations

int32_t NaBookmarkDbImpl::getItem(uint32_t id, NaBookmarkItem* item) {
    if (!NQ_CHECK_MSG(item != nullptr, "pItem")) return kNaBookmarkFailed;
    if (id == NaBookmarkItem::kNoID) {
        NqAssertFailed("false", __FILE__, __LINE__);
        return kNaBookmarkNotFound;
    }
    if (id == 0) {
        NaBookmarkItem root;
        root.setId(0);
        root.setType(NaBookmarkItem::kType_Folder);
        root.setLocked(true);
        root.setPosition(fFirst);
        uint32_t* ids = nullptr;
        int32_t n = childIds(0, &ids);
        free_block(ids);
        root.setChildCount(uint16_t(n < 0 ? 0 : n));
        *item = root;
        item->snapshot();
        return kNaBookmarkOK;
    }
    NqDBRecord* r = fetch(id);
    if (!r) return kNaBookmarkNotFound;
    int32_t result = readInto(r, item, 0);
    r->Release();
    return result;
}

int32_t NaBookmarkDbImpl::getChild(NaBookmarkItem* folder, int32_t index, NaBookmarkItem* item) {
    if (!NQ_CHECK_MSG(folder && item, "pItem")) return kNaBookmarkFailed;
    if (!folder->isFolder()) return kNaBookmarkNotFolder;
    if (folder->isDirty()) return kNaBookmarkDirty;
    uint32_t* ids = nullptr;
    int32_t n = childIds(folder->getId(), &ids);
    int32_t result = kNaBookmarkNotFound;
    if (index >= 0 && index < n) {
        if (NqDBRecord* r = fetch(ids[index])) {
            result = readInto(r, item, 0);
            r->Release();
            if (result == kNaBookmarkOK && item->getParentId() != folder->getId())
                result = kNaBookmarkNotFound;
        }
    }
    free_block(ids);
    return result;
}

int32_t NaBookmarkDbImpl::findChild(NaBookmarkItem* folder, const char* title,
                                    NaBookmarkItem* item) {
    if (!NQ_CHECK_MSG(folder && title, "pItem")) return kNaBookmarkFailed;
    if (!folder->isFolder()) return kNaBookmarkNotFolder;
    if (folder->isDirty()) return kNaBookmarkDirty;
    uint32_t first, second;
    int32_t n = titleMatches(folder->getId(), title, &first, &second);
    if (n == 0) return kNaBookmarkNotFound;
    if (n > 1) {
        NqAssertFailed("1", __FILE__, __LINE__);
        return kNaBookmarkFailed;
    }
    if (!item) return kNaBookmarkOK;
    NqDBRecord* r = fetch(first);
    if (!r) return kNaBookmarkNotFound;
    int32_t result = readInto(r, item, 0);
    r->Release();
    return result;
}

int32_t NaBookmarkDbImpl::addItem(NaBookmarkItem* item) {
    if (!NQ_CHECK_MSG(item != nullptr, "pItem")) return kNaBookmarkFailed;
    if (item->getTitle().isEmpty()) return kNaBookmarkBadName;
    if (!db()) return kNaBookmarkFailed;
    if (isFull()) return kNaBookmarkNoRoom;
    uint32_t parent = item->getParentId();
    if (parent != 0) { // only into a folder that is there
        NaBookmarkItem folder;
        if (getItem(parent, &folder) != kNaBookmarkOK || !folder.isFolder())
            return kNaBookmarkNotFound;
    }
    // After the highest position of the same kind in the folder.
    int32_t kind = kind_of(flags_of(*item));
    Ids same;
    int32_t n = collect(fDB, batch(), fpCursor, fAddToFront, fFirst, fLast, parent, kind, kind,
                        &same);
    if (n < 0) return kNaBookmarkFailed;
    uint16_t position = 0;
    if (n > 0) {
        NqDBRecord* r = fetch(same.ids[fAddToFront ? 0 : n - 1]);
        NaBookmarkMeta m;
        uint8_t* block = nullptr;
        bool ok = r && decode_record(r, &m, &block);
        if (r) r->Release();
        if (ok) {
            position = m.position;
            free_block(block);
            if (!StepPosition(&position, 0xFFFF)) return kNaBookmarkNoRoom;
        }
    }
    uint32_t first, second;
    if (titleMatches(parent, item->getTitle().text(), &first, &second) > 0)
        return kNaBookmarkNameTaken;
    NqDBRecord* volatile record = nullptr;
    NqTryRun([&] { record = fDB->newRecord(); });
    if (!record) return kNaBookmarkFailed;
    NqAutoRefCnt hold(record);
    if (!fill(record, *item, position)) return kNaBookmarkFailed;
    volatile bool written = false;
    if (fOpen || batch()) {
        NaBookmarkTransactionScope scope(fDB, fOpen ? fOpen : batch());
        written = scope.addRecord(record);
    } else {
        NaBookmarkDatabaseScope scope(fDB);
        written = scope.addRecord(record);
    }
    if (!written) return kNaBookmarkFailed;
    item->setId(record->getLUID());
    item->setPosition(position);
    item->setChildCount(0);
    notifyListeners(parent);
    item->snapshot();
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::updateItem(NaBookmarkItem* item) {
    if (!NQ_CHECK_MSG(item != nullptr, "pItem")) return kNaBookmarkFailed;
    if (item->getTitle().isEmpty()) return kNaBookmarkBadName;
    uint32_t id = item->getId();
    if (id == NaBookmarkItem::kNoID) return kNaBookmarkNotFound;
    if (!item->isDirty()) return kNaBookmarkOK;
    NqDBRecord* stored = fetch(id);
    if (!stored) return kNaBookmarkNotFound;
    NqAutoRefCnt hold(stored);
    uint32_t parent = item->getParentId();
    if (parent == id) return kNaBookmarkFailed; // a folder inside itself
    if (parent != 0) {
        NaBookmarkItem folder;
        if (getItem(parent, &folder) != kNaBookmarkOK || !folder.isFolder())
            return kNaBookmarkNotFound;
    }
    uint32_t first, second;
    int32_t n = titleMatches(parent, item->getTitle().text(), &first, &second);
    if (n > 1) NqAssertFailed("1", __FILE__, __LINE__); // an old database: others may share it
    if ((n >= 1 && first != id) || (n >= 2 && second != id)) return kNaBookmarkNameTaken;
    NqDBRecord* volatile record = nullptr;
    NqTryRun([&] { record = fDB->newRecord(); });
    if (!record) return kNaBookmarkFailed;
    NqAutoRefCnt holdNew(record);
    record->setLUID(id);
    if (!fill(record, *item, item->getPosition())) return kNaBookmarkFailed;
    volatile bool written = false;
    if (fOpen || batch()) {
        NaBookmarkTransactionScope scope(fDB, fOpen ? fOpen : batch());
        written = scope.updateRecord(record);
    } else {
        NaBookmarkDatabaseScope scope(fDB);
        written = scope.updateRecord(record);
    }
    if (!written) return kNaBookmarkFailed;
    notifyListeners(id);
    item->snapshot();
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::deleteTree(NaBookmarkItem* item, bool force, int32_t depth) {
    if (item->isDirty()) return kNaBookmarkDirty;
    if (item->isLocked() && !force) return kNaBookmarkLocked;
    uint32_t id = item->getId();
    NqDBRecord* stored = nullptr;
    if (id != 0) {
        stored = fetch(id);
        if (!stored) return kNaBookmarkNotFound;
    }
    NqAutoRefCnt hold(stored);
    if (item->isFolder()) {
        int32_t r = deleteBelow(item, force, depth + 1);
        if (r != kNaBookmarkOK) return r;
    }
    if (id == 0) return kNaBookmarkOK;
    NaBookmarkTransactionScope scope(fDB, fOpen ? fOpen : batch());
    if (!NQ_CHECK_MSG(scope.deleteRecord(stored), "false")) return kNaBookmarkFailed;
    notifyListeners(id);
    item->setId(NaBookmarkItem::kNoID);
    item->snapshot();
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::deleteBelow(NaBookmarkItem* folder, bool force, int32_t depth) {
    if (!NQ_CHECK_MSG(folder->isFolder(), "false")) return kNaBookmarkNotFolder;
    if (!NQ_CHECK_MSG(depth <= kMaxDepth, "false")) return kNaBookmarkFailed; // a cycle
    uint32_t* ids = nullptr;
    int32_t n = childIds(folder->getId(), &ids);
    if (n < 0) return kNaBookmarkFailed;
    int32_t result = kNaBookmarkOK;
    for (int32_t i = n - 1; i >= 0; i--) {
        NaBookmarkItem child;
        NqDBRecord* r = fetch(ids[i]);
        if (!r) continue;
        int32_t read = readInto(r, &child, depth);
        r->Release();
        if (read != kNaBookmarkOK) continue; // damaged: reported, left alone
        int32_t d = deleteTree(&child, force, depth);
        if (d == kNaBookmarkLocked) {
            result = kNaBookmarkLocked;
            continue;
        }
        if (d != kNaBookmarkOK) {
            result = d;
            break;
        }
    }
    free_block(ids);
    return result;
}

int32_t NaBookmarkDbImpl::deleteItem(NaBookmarkItem* item, int32_t force) {
    if (!NQ_CHECK_MSG(item != nullptr, "pItem")) return kNaBookmarkFailed;
    if (!db()) return kNaBookmarkFailed;
    if (fOpen || batch()) return deleteTree(item, force != 0, 0);
    uint32_t id = item->getId();
    NaBookmarkTransactionScope scope(fDB);
    fOpen = scope.transaction();
    int32_t result = fOpen ? deleteTree(item, force != 0, 0) : kNaBookmarkFailed;
    fOpen = nullptr;
    bool keep = result == kNaBookmarkOK || result == kNaBookmarkLocked;
    scope.setCommit(keep);
    if (!scope.finish() && keep) { // not written: the item is still stored
        item->setId(id);
        item->snapshot();
        return kNaBookmarkFailed;
    }
    return result;
}

int32_t NaBookmarkDbImpl::deleteChildren(NaBookmarkItem* folder, int32_t force) {
    if (!NQ_CHECK_MSG(folder != nullptr, "pItem")) return kNaBookmarkFailed;
    if (!NQ_CHECK_MSG(folder->isFolder(), "false")) return kNaBookmarkNotFolder;
    if (!db()) return kNaBookmarkFailed;
    if (fOpen || batch()) return deleteBelow(folder, force != 0, 0);
    NaBookmarkTransactionScope scope(fDB);
    fOpen = scope.transaction();
    int32_t result = fOpen ? deleteBelow(folder, force != 0, 0) : kNaBookmarkFailed;
    fOpen = nullptr;
    bool keep = result == kNaBookmarkOK || result == kNaBookmarkLocked;
    scope.setCommit(keep);
    if (!scope.finish() && keep) return kNaBookmarkFailed;
    return result;
}

// Places `current` at `index` among the folder's children (ids), stepping from p; a sibling
// without room before it is pushed on with the same step. Pushed siblings are added to changed.
int32_t NaBookmarkDbImpl::place(NaBookmarkItem* current, uint16_t p, int32_t index, uint32_t* ids,
                                int32_t n, NaBookmarkItem** changed, int32_t* numChanged,
                                int32_t depth) {
    if (index >= n) {
        uint16_t v = p;
        if (!StepPosition(&v, fLast)) return kNaBookmarkNoRoom;
        current->setPosition(v);
        return kNaBookmarkOK;
    }
    auto* s = new NaBookmarkItem;
    NqDBRecord* r = fetch(ids[index]);
    int32_t read = r ? readInto(r, s, 0) : kNaBookmarkNotFound;
    if (r) r->Release();
    if (read != kNaBookmarkOK) {
        s->Release();
        return read;
    }
    uint16_t sp = s->getPosition();
    if (s->getId() == changed[0]->getId()) { // the moved item itself
        current->setPosition(sp);
        s->Release();
        return kNaBookmarkOK;
    }
    if (index == 0 && sp != fFirst) {
        uint16_t v = sp;
        StepPosition(&v, fFirst);
        current->setPosition(v);
        s->Release();
        return kNaBookmarkOK;
    }
    uint16_t v = p;
    if (StepPosition(&v, sp)) {
        current->setPosition(v);
        s->Release();
        return kNaBookmarkOK;
    }
    // No room before s: s moves on, the current item takes its place.
    int32_t pushed = place(s, sp, index + 1, ids, n, changed, numChanged, depth + 1);
    if (pushed != kNaBookmarkOK) {
        s->Release();
        return pushed;
    }
    current->setPosition(sp);
    changed[(*numChanged)++] = s;
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::moveItem(NaBookmarkItem* item, int32_t index, uint32_t newParent) {
    if (!NQ_CHECK_MSG(item != nullptr, "pItem")) return kNaBookmarkFailed;
    if (item->isDirty()) return kNaBookmarkDirty;
    if (!db()) return kNaBookmarkFailed;
    if (newParent == item->getId()) return kNaBookmarkFailed; // a folder inside itself
    if (newParent != 0) {
        NaBookmarkItem folder;
        if (getItem(newParent, &folder) != kNaBookmarkOK || !folder.isFolder())
            return kNaBookmarkNotFound;
    }
    // The index counts among the items of the moved item's kind: folders, bookmarks and the
    // third kind each keep their own positions.
    int32_t kind = kind_of(flags_of(*item));
    uint32_t* ids = nullptr;
    int32_t n = childIds(newParent, &ids, kind, kind);
    if (n < 0) return kNaBookmarkFailed;
    if (index < 0) index = 0;
    if (index > n) index = n;
    // Every item whose position may change: the moved one first, then the pushed siblings.
    auto** changed = static_cast<NaBookmarkItem**>(NqMalloc((n + 1) * int32_t(sizeof(void*))));
    if (!changed) {
        free_block(ids);
        return kNaBookmarkFailed;
    }
    int32_t numChanged = 1;
    changed[0] = item;
    uint16_t p = fFirst;
    if (n > 0 && index > 0) {
        NaBookmarkItem before;
        NqDBRecord* r = fetch(ids[index - 1]);
        if (r && readInto(r, &before, 0) == kNaBookmarkOK) p = before.getPosition();
        if (r) r->Release();
    }
    NaBookmarkItem original(*item);
    item->setPosition(index > 0 ? p : 0);
    item->setParentId(newParent);
    int32_t result = place(item, index > 0 ? p : fFirst, index, ids, n, changed, &numChanged, 0);
    free_block(ids);
    if (result == kNaBookmarkOK) {
        NaBookmarkTransactionScope* own = nullptr;
        if (!batch()) {
            own = new NaBookmarkTransactionScope(fDB);
            fOpen = own->transaction();
            if (!fOpen) result = kNaBookmarkFailed;
        }
        // The pushed siblings first (furthest first), then the moved item.
        for (int32_t i = numChanged - 1; result == kNaBookmarkOK && i >= 0; i--)
            result = updateItem(changed[i]);
        fOpen = nullptr;
        if (own) {
            own->setCommit(result == kNaBookmarkOK);
            if (!own->finish() && result == kNaBookmarkOK) result = kNaBookmarkFailed;
            delete own;
        }
    }
    for (int32_t i = 1; i < numChanged; i++)
        changed[i]->Release();
    free_block(changed);
    if (result != kNaBookmarkOK) { // as it was
        uint32_t id = item->getId();
        *item = original;
        item->setId(id);
        getItem(id, item);
    }
    return result;
}

// --- hot keys, titles, listeners

int32_t NaBookmarkDbImpl::getHotkeys(NaBookmarkHotkeys* hotkeys) {
    if (!NQ_CHECK_MSG(hotkeys != nullptr, "false")) return kNaBookmarkOK;
    uint8_t buffer[NaBookmarkHotkeys::kBytes];
    int32_t length = NaBookmarkHotkeys::kBytes;
    if (NqConfigGetBinaryBuf(kNaBookmarkHotkeysKey, buffer, &length) &&
        length == NaBookmarkHotkeys::kBytes)
        hotkeys->copyIn(buffer, length);
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::setHotkeys(NaBookmarkHotkeys* hotkeys) {
    if (!NQ_CHECK_MSG(hotkeys != nullptr, "false")) return kNaBookmarkFailed;
    uint8_t buffer[NaBookmarkHotkeys::kBytes];
    hotkeys->copyOut(buffer, NaBookmarkHotkeys::kBytes);
    return NqConfigSetBinary(kNaBookmarkHotkeysKey, buffer, NaBookmarkHotkeys::kBytes)
               ? kNaBookmarkOK
               : kNaBookmarkFailed;
}

int32_t NaBookmarkDbImpl::cleanTitle(NqString* text) {
    if (!NQ_CHECK_MSG(text != nullptr, "pString")) return kNaBookmarkFailed;
    // No substring is forbidden in titles: nothing to remove.
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::addListener(uint32_t sinkId) {
    if (fNumListeners == fListenerRoom) {
        int32_t room = fListenerRoom ? fListenerRoom * 2 : 4;
        auto* grown = static_cast<uint32_t*>(NqMalloc(room * 4));
        if (!grown) return kNaBookmarkFailed;
        if (fNumListeners) memcpy(grown, fListeners, size_t(fNumListeners) * 4);
        free_block(fListeners);
        fListeners = grown;
        fListenerRoom = room;
    }
    fListeners[fNumListeners++] = sinkId;
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::removeListener(uint32_t sinkId) {
    for (int32_t i = fNumListeners - 1; i >= 0; i--)
        if (fListeners[i] == sinkId) {
            memmove(fListeners + i, fListeners + i + 1, size_t(fNumListeners - i - 1) * 4);
            fNumListeners--;
        }
    return kNaBookmarkOK;
}

int32_t NaBookmarkDbImpl::notifyListeners(uint32_t id) {
    for (int32_t i = 0; i < fNumListeners; i++) {
        NaBookmarkEvent* e = NaBookmarkEvent::Make(NaBookmarkEvent::kChanged, fListeners[i],
                                                   NaBookmarkItem::kNoID);
        if (!e) return kNaBookmarkFailed;
        e->setChildId(id);
        NqEvent::Post(e);
    }
    return kNaBookmarkOK;
}

// --- batches and their marker

bool NaBookmarkDbImpl::beginBatch() {
    if (fBatch || !db()) return false;
    NqDBTransaction* volatile t = nullptr;
    NqTryRun([&] { t = fDB->beginTransaction(); });
    fBatch = t;
    return t != nullptr;
}

bool NaBookmarkDbImpl::endBatch(bool apply) {
    NqDBTransaction* t = fBatch;
    fBatch = nullptr;
    if (!t) return false;
    if (!apply) {
        NqDBTransaction::destroy(t);
        return false;
    }
    return t->commit(nullptr, true);
}

uint32_t NaBookmarkDbImpl::marker() {
    uint32_t id = markerRecord();
    NqDBRecord* r = id ? fetch(id) : nullptr;
    if (!r) return 0;
    uint8_t b[4] = {0, 0, 0, 0};
    int32_t length = 4, type = 0;
    bool ok = r->getFieldSize(kWmlParams) == 4 && r->getField(kWmlParams, b, &length, &type);
    r->Release();
    return ok ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
              : 0;
}

bool NaBookmarkDbImpl::setMarker(uint32_t value) {
    if (!fBatch) return false;
    uint32_t id = markerRecord();
    NqDBRecord* volatile record = nullptr;
    NqTryRun([&] { record = fDB->newRecord(); });
    if (!record) return false;
    NqAutoRefCnt hold(record);
    int32_t length = 0;
    uint8_t* meta = NaBookmarkMeta::Encode(kMarkerParent, 0, 0, "", 0, &length);
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                    uint8_t(value >> 24)};
    bool ok = meta && record->setField(kMeta, kFieldBinary, meta, length) &&
              record->setString(kUrl, "") &&
              record->setField(kPostData, kFieldBinary, nullptr, 0) &&
              record->setField(kWmlParams, kFieldBinary, b, 4);
    free_block(meta);
    if (!ok) return false;
    NaBookmarkTransactionScope scope(fDB, fBatch);
    if (!id) return scope.addRecord(record);
    record->setLUID(id);
    return scope.updateRecord(record);
}
