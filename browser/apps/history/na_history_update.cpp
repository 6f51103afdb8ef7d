// One batch of edits of the history tree: adding visits with their buckets, most recently used
// order, the limits, removals with their subtrees, and the bucket key of a URL.
#include <cstring>

#include "browser/apps/history/NaHistory.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbrecord.h"

namespace {

// The tree has three levels; anything deeper is a cycle or a broken link.
constexpr int32_t kMaxDepth = 2;

bool ascii_equal_no_case(const char* a, const char* b, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Released at the end of its scope and when an exception passes.
class Ref : public NqStackCleanup {
  public:
    explicit Ref(NaHistoryRecord* r = nullptr) : fRecord(r) {}
    ~Ref() override {
        if (fRecord) fRecord->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    NaHistoryRecord* get() const { return fRecord; }
    NaHistoryRecord* operator->() const { return fRecord; }
    explicit operator bool() const { return fRecord != nullptr; }
    NaHistoryRecord* detach() {
        NaHistoryRecord* r = fRecord;
        fRecord = nullptr;
        return r;
    }
    void reset(NaHistoryRecord* r) {
        if (fRecord) fRecord->Release();
        fRecord = r;
    }

  private:
    NaHistoryRecord* fRecord;
};

} // namespace

NaHistoryUpdate::Ids::~Ids() {
    if (ids != local) NqTempFree(ids);
}

// Reads the record's child ids. A ragged field keeps its whole ids and is reported.
bool NaHistoryUpdate::Ids::read(NaHistoryDatabase* db, NaHistoryRecord* record) {
    if (ids != local) NqTempFree(ids);
    ids = local;
    count = 0;
    if (!record) return false;
    int32_t n = record->countChildren();
    if (record->record()->getFieldSize(NaHistoryRecord::kChildren) % 4) db->noteBrokenLink("validSize");
    if (n <= 0) return true;
    if (n > int32_t(sizeof local / sizeof local[0])) {
        ids = static_cast<uint32_t*>(NqTempAlloc(n * 4, 0));
        if (!ids) {
            ids = local;
            return false;
        }
    }
    if (!record->getChildren(ids, n)) {
        db->noteBrokenLink("success");
        return false;
    }
    count = n;
    return true;
}

NaHistoryUpdate::NaHistoryUpdate(NaHistoryDatabase* db, uint8_t maxBuckets, uint8_t maxChildren)
    : fDB(db), fMaxBuckets(maxBuckets ? maxBuckets : 1), fMaxChildren(maxChildren ? maxChildren : 1) {
    if (fDB)
        fDB->AddRef();
    else
        NqAssertFailed("fDB", __FILE__, __LINE__);
}

NaHistoryUpdate::~NaHistoryUpdate() {
    if (fDB) fDB->Release();
}

void NaHistoryUpdate::DomainOf(const char* url, bool simplify, NqString* out) {
    int32_t n = 0;
    const char* host = url ? UrlGetHost(url, &n) : nullptr;
    if (!host) n = 0;
    while (n > 0 && host[0] == '.') host++, n--;
    while (n > 0 && host[n - 1] == '.') n--;
    if (simplify && n > 0) {
        int32_t dot = n - 1;
        while (dot >= 0 && host[dot] != '.') dot--;
        if (dot >= 0) {
            bool digits = dot + 1 < n;
            for (int32_t i = dot + 1; i < n; i++)
                if (host[i] < '0' || host[i] > '9') digits = false;
            if (!digits) {
                int32_t cut = n - dot;
                n = dot;
                if (cut == 3 && n >= 3 && ascii_equal_no_case(host + n - 3, ".co", 3)) n -= 3;
            }
        }
        if (n > 4 && ascii_equal_no_case(host, "www.", 4)) host += 4, n -= 4;
    }
    if (n <= 0)
        out->set("-");
    else
        out->setBytes(host, n);
}

NaHistoryRecord* NaHistoryUpdate::findChild(NaHistoryRecord* parent, const NqString& path) {
    if (!fDB || !parent) return nullptr;
    Ids ids;
    bool ragged = parent->record()->getFieldSize(NaHistoryRecord::kChildren) % 4 != 0;
    ids.read(fDB, parent);
    NaHistoryRecord* found = nullptr;
    int32_t kept = 0;
    uint32_t self = parent->getID();
    for (int32_t i = 0; i < ids.count; i++) {
        uint32_t id = ids.ids[i];
        bool duplicate = false;
        for (int32_t j = 0; j < kept; j++) duplicate |= ids.ids[j] == id;
        NaHistoryRecord* child = id == self || duplicate ? nullptr : fDB->getRecord(id);
        if (!child) {
            fDB->noteBrokenLink("child");
            continue; // dropped from the list below
        }
        ids.ids[kept++] = id;
        if (!found) {
            NqString p;
            child->getPath(&p);
            if (p.equals(path)) {
                found = child;
                continue;
            }
        }
        child->Release();
    }
    if (kept != ids.count || ragged) {
        parent->setChildren(ids.ids, kept);
        fDB->updateRecord(parent);
    }
    return found;
}

NaHistoryRecord* NaHistoryUpdate::findOrCreateBucket(const NqString& url) {
    if (!fDB) return nullptr;
    NqString key;
    DomainOf(url.text(), NaHistorySettings::getSimplifyDomain(), &key);
    Ref root(fDB->getRoot());
    if (!root) return nullptr;
    if (NaHistoryRecord* bucket = findChild(root.get(), key)) return bucket;
    Ref bucket(new NaHistoryRecord());
    bucket->setPath(key.text());
    if (!fDB->addRecord(bucket.get())) return nullptr;
    root.reset(fDB->getRoot()); // findChild may have rewritten it
    if (!root || !addChild(root.get(), bucket.get(), fMaxBuckets)) return nullptr;
    return bucket.detach();
}

bool NaHistoryUpdate::addChild(NaHistoryRecord* parent, NaHistoryRecord* child, uint8_t max) {
    if (!fDB || !parent || !child) return false;
    child->setParentID(parent->getID());
    if (!fDB->updateRecord(child)) return false;
    Ids old;
    old.read(fDB, parent);
    int32_t n = old.count, total = n + 1, keep = total < max ? total : max;
    uint32_t local[11];
    uint32_t* list = total <= 11 ? local : static_cast<uint32_t*>(NqTempAlloc(total * 4, 0));
    if (!list) return false;
    list[0] = child->getID();
    if (n) std::memcpy(list + 1, old.ids, size_t(n) * 4);
    parent->setChildren(list, keep);
    bool ok = fDB->updateRecord(parent);
    // Every id past the limit goes with its subtree, also those a lowered limit left behind.
    for (int32_t i = keep; ok && i < total; i++) {
        NaHistoryRecord* cut = fDB->getRecord(list[i]);
        if (cut) {
            deleteTree(cut);
            cut->Release();
        }
    }
    if (list != local) NqTempFree(list);
    return ok;
}

bool NaHistoryUpdate::touchChild(NaHistoryRecord* parent, NaHistoryRecord* child) {
    if (!fDB || !parent || !child) return false;
    Ids ids;
    ids.read(fDB, parent);
    uint32_t id = child->getID();
    int32_t i = 0;
    while (i < ids.count && ids.ids[i] != id) i++;
    if (i == ids.count) return false;
    if (i == 0) return true;
    std::memmove(ids.ids + 1, ids.ids, size_t(i) * 4);
    ids.ids[0] = id;
    parent->setChildren(ids.ids, ids.count);
    return fDB->updateRecord(parent);
}

bool NaHistoryUpdate::add(NaHistoryRecord* record) {
    if (!fDB || !record) return false;
    NqString path, name;
    record->getPath(&path);
    record->getName(&name);
    Ref bucket(findOrCreateBucket(path));
    if (!bucket) return false;
    bool ok = true;
    if (Ref existing{findChild(bucket.get(), path)}) {
        NqString old;
        existing->getName(&old);
        if (!old.equals(name)) existing->setName(name.text());
        if (existing->isDirty()) ok = fDB->updateRecord(existing.get());
        bucket.reset(fDB->getRecord(bucket->getID()));
        ok = ok && bucket && touchChild(bucket.get(), existing.get());
    } else {
        NQ_ASSERT(record->getID() == kIDNone);
        ok = fDB->addRecord(record) && addChild(bucket.get(), record, fMaxChildren);
    }
    Ref root(fDB->getRoot());
    if (ok && root && bucket) touchChild(root.get(), bucket.get());
    return ok;
}

bool NaHistoryUpdate::removeRecord(uint32_t id) {
    if (!fDB) return false;
    Ref record(fDB->getRecord(id));
    if (!NQ_CHECK_MSG(record, "record")) return false;
    unlinkFromParent(record.get());
    deleteTree(record.get());
    return true;
}

bool NaHistoryUpdate::unlinkFromParent(NaHistoryRecord* record) {
    if (!fDB || !record) return false;
    uint32_t parentID = record->getParentID();
    if (parentID == kIDNone) return true;
    Ref parent(fDB->getRecord(parentID));
    if (!parent) {
        fDB->noteBrokenLink("record");
        return false;
    }
    Ids ids;
    ids.read(fDB, parent.get());
    uint32_t id = record->getID();
    int32_t kept = 0;
    for (int32_t i = 0; i < ids.count; i++)
        if (ids.ids[i] != id) ids.ids[kept++] = ids.ids[i];
    if (kept == ids.count) fDB->noteBrokenLink("false");
    if (kept == 0) return removeRecord(parentID); // an emptied bucket (or root) goes too
    parent->setChildren(ids.ids, kept);
    return fDB->updateRecord(parent.get());
}

void NaHistoryUpdate::deleteTree(NaHistoryRecord* record) { deleteTreeDepth(record, 0); }

void NaHistoryUpdate::deleteTreeDepth(NaHistoryRecord* record, int32_t depth) {
    if (!fDB || !record) return;
    Ids ids;
    ids.read(fDB, record);
    fDB->deleteRecord(record);
    if (ids.count && depth >= kMaxDepth) {
        fDB->noteBrokenLink("ii < childCount");
        return;
    }
    for (int32_t i = 0; i < ids.count; i++) {
        NaHistoryRecord* child = fDB->getRecord(ids.ids[i]);
        if (!child) continue; // gone already (deleted in this batch, or a broken link)
        deleteTreeDepth(child, depth + 1);
        child->Release();
    }
}
