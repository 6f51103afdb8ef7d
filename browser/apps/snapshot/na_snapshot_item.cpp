// Saved pages in "NqSSDB": the database opens with the first live item and closes with the
// last; loading, adding, updating and removing pages with their checks.
#include <cstring>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_dbrecord.h"

namespace {

enum Field : int32_t { kMeta = 0, kName = 1, kUrl = 2, kPostData = 3, kWmlVars = 4, kFields = 5 };
const NqDBField kSchema[kFields] = {{"meta", kFieldBinary},
                                    {"name", kFieldString},
                                    {"url", kFieldString},
                                    {"postdata", kFieldBinary},
                                    {"wmlvars", kFieldBinary}};

NaSnapshotMetaData meta_of(const void* p) {
    NaSnapshotMetaData m;
    std::memcpy(&m, p, sizeof m);
    return m;
}
int32_t all_equal(const void*, int32_t, const void*, int32_t) { return 0; }
int32_t by_flags(const void* a, int32_t la, const void* b, int32_t lb) {
    if (la < 8 || lb < 8) return la - lb;
    return int32_t(meta_of(a).flags) - int32_t(meta_of(b).flags);
}
int32_t by_flags_then_first(const void* a, int32_t la, const void* b, int32_t lb) {
    int32_t c = by_flags(a, la, b, lb);
    if (c || la < 8 || lb < 8) return c;
    return int32_t(meta_of(a).reserved) - int32_t(meta_of(b).reserved);
}

// The standard four, then the three on "meta".
NqDBCompare gCompares[7];
enum : int32_t { kCmpText = 2, kCmpAll = 4, kCmpFlags = 5, kCmpFlagsFirst = 6 };

NqDB* gDB = nullptr;
NqDBIndexCursor* gOrder = nullptr; // every page, in storage order
NqDBIndexCursor* gByName = nullptr;
int32_t gLive = 0;
int32_t gCount = 0; // remembered while closed

void close_db() {
    if (gOrder) gOrder->Release();
    if (gByName) gByName->Release();
    gOrder = gByName = nullptr;
    if (gDB) gDB->Release();
    gDB = nullptr;
}

NqDB* db() {
    if (gDB) return gDB;
    for (int32_t i = 0; i < 4; i++) gCompares[i] = kNqDBStandardCompares[i];
    gCompares[kCmpAll] = {0x53534401, all_equal};
    gCompares[kCmpFlags] = {0x53534402, by_flags};
    gCompares[kCmpFlagsFirst] = {0x53534403, by_flags_then_first};
    // Nothing is kept until the database and its indexes are all made: a damaged file that
    // throws while an index is built leaves the store closed.
    NqDB* opened = NqDB::Open(kSnapshotDBName, kFields, kSchema, 7, gCompares, kNqDBOpenCreate);
    if (!NQ_CHECK_MSG(opened != nullptr, "fpDB != nil")) return nullptr;
    NqAutoRefCnt holdDB(opened);
    NqAutoRefCnt order(opened->getIndex(kMeta, kCmpAll, false));
    NqAutoRefCnt flags(opened->getIndex(kMeta, kCmpFlags, false));
    NqAutoRefCnt flagsFirst(opened->getIndex(kMeta, kCmpFlagsFirst, false));
    NqAutoRefCnt byName(opened->getIndex(kName, kCmpText, false));
    if (!NQ_CHECK_MSG(order.Get() && flags.Get() && flagsFirst.Get() && byName.Get(), "false"))
        return nullptr;
    gDB = static_cast<NqDB*>(holdDB.Detach());
    gOrder = static_cast<NqDBIndexCursor*>(order.Detach());
    gByName = static_cast<NqDBIndexCursor*>(byName.Detach());
    gCount = gDB->getRecordCount();
    return gDB;
}

// The record of the page with this name, with one reference; nil when none.
NqDBRecord* find_by_name(const NqString& name, int32_t* matches) {
    *matches = 0;
    if (!db()) return nullptr;
    int32_t n = gByName->find(0, name.text(), name.length() + 1);
    NqDBRecord* first = nullptr;
    for (int32_t i = 0; i < n; i++) {
        NqDBRecord* r = i == 0 ? gByName->getRecord() : gByName->next();
        if (!r) break;
        NqString s;
        if (r->getString(kName, &s) && s.equals(name)) {
            (*matches)++;
            if (!first) {
                first = r;
                continue;
            }
        }
        r->Release();
    }
    return first;
}

NqMID* mid_copy(NqMID* mid) {
    if (mid) NqMidRef(mid);
    return mid;
}

} // namespace

int32_t NaSnapshotItem::LiveCount() { return gLive; }

bool NaSnapshotItem::StoreAvailable() {
    NaSnapshotItem hold; // keeps the database open while it is asked for
    return db() != nullptr;
}

NaSnapshotItem::NaSnapshotItem() {
    fName.set("/");
    gLive++;
}

NaSnapshotItem::NaSnapshotItem(const NaSnapshotItem& other)
    : fID(other.fID), fMeta(other.fMeta), fName(other.fName), fUrl(other.fUrl),
      fPostData(mid_copy(other.fPostData)), fWmlVars(mid_copy(other.fWmlVars)) {
    gLive++;
}

NaSnapshotItem& NaSnapshotItem::operator=(const NaSnapshotItem& other) {
    if (this == &other) return *this;
    clearHandles();
    fID = other.fID;
    fMeta = other.fMeta;
    fName = other.fName;
    fUrl = other.fUrl;
    fPostData = mid_copy(other.fPostData);
    fWmlVars = mid_copy(other.fWmlVars);
    return *this;
}

NaSnapshotItem::~NaSnapshotItem() {
    clearHandles();
    if (--gLive == 0) close_db();
}

void NaSnapshotItem::clearHandles() {
    if (fPostData) NqMidUnref(fPostData);
    if (fWmlVars) NqMidUnref(fWmlVars);
    fPostData = fWmlVars = nullptr;
}

void NaSnapshotItem::setPostData(NqMID* data) {
    if (fPostData) NqMidUnref(fPostData);
    fPostData = data;
}

void NaSnapshotItem::setWmlVars(NqMID* vars) {
    if (fWmlVars) NqMidUnref(fWmlVars);
    fWmlVars = vars;
}

void NaSnapshotItem::setName(const char* text) {
    fName.set(text ? text : "");
    fName.trim();
}

void NaSnapshotItem::setFlag(uint16_t flag, bool on) {
    fMeta.flags = uint16_t(on ? fMeta.flags | flag : fMeta.flags & ~flag);
}

void NaSnapshotItem::touch() { fMeta.time = nq_timeutil_GetTimeOfDay(); }

int32_t NaSnapshotItem::load(uint32_t id) {
    clearHandles();
    if (id == kSSIDRoot) {
        fID = kSSIDRoot;
        fMeta = {0, kSSFlagRoot, 0};
        fName.set("/");
        fUrl.set("");
        return kOk;
    }
    if (!db()) return kErrDatabase;
    NqDBRecord* r = gDB->getRecord(id);
    if (!r) return kErrNotFound;
    int32_t length = 8, type = 0;
    NaSnapshotMetaData meta{};
    bool ok = r->getFieldSize(kMeta) == 8 && r->getField(kMeta, &meta, &length, &type);
    NQ_ASSERT_MSG(ok, "len == sizeof(MetaData)");
    fID = id;
    fMeta = ok ? meta : NaSnapshotMetaData{0, 0, 0};
    fMeta.flags &= uint16_t(~kSSFlagRoot); // only the root is the root
    if (!r->getString(kName, &fName)) fName.set("");
    if (!r->getString(kUrl, &fUrl)) fUrl.set("");
    fPostData = r->getFieldSize(kPostData) > 0 ? r->getFieldAsMid(kPostData) : nullptr;
    fWmlVars = r->getFieldSize(kWmlVars) > 0 ? r->getFieldAsMid(kWmlVars) : nullptr;
    r->Release();
    return kOk;
}

int32_t NaSnapshotItem::loadByPath(const char* path) {
    int32_t status = load(kSSIDRoot);
    if (!path) return status;
    const char* p = path;
    while (*p) {
        while (*p == '/') p++;
        const char* end = p;
        while (*end && *end != '/') end++;
        if (end == p) break;
        // Only the root has children.
        if (!isRoot()) return kErrNotFound;
        NqString segment(p, int32_t(end - p));
        int32_t matches = 0;
        NqDBRecord* r = find_by_name(segment, &matches);
        if (!r) return kErrNotFound;
        uint32_t id = r->getLUID();
        r->Release();
        status = load(id);
        if (status != kOk) return status;
        p = end;
    }
    return status;
}

int32_t NaSnapshotItem::writeFields(NqDBRecord* r) const {
    NaSnapshotMetaData meta = fMeta;
    meta.reserved = 0;
    bool ok = r->setField(kMeta, kFieldBinary, &meta, 8) && r->setString(kName, fName.text()) &&
              r->setString(kUrl, fUrl.text());
    ok = ok && (fPostData ? r->setFieldFromMid(kPostData, fPostData)
                          : r->setField(kPostData, kFieldBinary, nullptr, 0));
    ok = ok && (fWmlVars ? r->setFieldFromMid(kWmlVars, fWmlVars)
                         : r->setField(kWmlVars, kFieldBinary, nullptr, 0));
    return ok ? kOk : kErrDatabase;
}

int32_t NaSnapshotItem::add() {
    if (fPostData && NqMidGetSize(fPostData) > kSnapshotMaxPostData) return kErrPostDataTooLarge;
    if (fName.isEmpty()) return kErrInvalidName;
    if (!db()) return kErrDatabase;
    if (gDB->getRecordCount() >= kSnapshotMaxPages) return kErrTooMany;
    if (!NQ_CHECK_MSG(!fUrl.isEmpty(), "url")) return kErrDatabase;
    int32_t matches = 0;
    if (NqDBRecord* same = find_by_name(fName, &matches)) {
        same->Release();
        return kErrNameUsed;
    }
    NqDBRecord* r = gDB->newRecord();
    if (!r) return kErrDatabase;
    fMeta.flags &= uint16_t(~kSSFlagRoot);
    volatile int32_t status = writeFields(r);
    if (status == kOk && !NqTryRun([&] {
            NqAutoRefCnt hold(r);
            r->AddRef();
            if (!gDB->addRecord(r, true)) status = kErrDatabase;
        }))
        status = kErrDatabase;
    if (status == kOk) {
        fID = r->getLUID();
        gCount = gDB->getRecordCount();
    }
    r->Release();
    return status;
}

int32_t NaSnapshotItem::update() {
    if (isRoot()) return kErrReadOnly;
    if (fPostData && NqMidGetSize(fPostData) > kSnapshotMaxPostData) return kErrPostDataTooLarge;
    if (fName.isEmpty()) return kErrInvalidName;
    if (!db()) return kErrDatabase;
    int32_t matches = 0;
    if (NqDBRecord* same = find_by_name(fName, &matches)) {
        bool other = same->getLUID() != fID || matches > 1;
        same->Release();
        if (other) return kErrNameUsed;
    }
    NqDBRecord* volatile r = nullptr;
    if (!NqTryRun([&] { r = gDB->getRecord(fID); })) return kErrDatabase;
    if (!r) return kErrNotFound;
    volatile int32_t status = writeFields(r);
    if (status == kOk && !NqTryRun([&] {
            if (!gDB->updateRecord(r, true)) status = kErrDatabase;
        }))
        status = kErrDatabase;
    r->Release();
    return status;
}

int32_t NaSnapshotItem::remove() {
    if (isRoot()) return kErrReadOnly;
    if (isProtected()) return kErrProtected;
    if (!db()) return kErrDatabase;
    NqDBRecord* volatile r = nullptr;
    if (!NqTryRun([&] { r = gDB->getRecord(fID); })) return kErrDatabase;
    if (!r) return kErrNotFound;
    volatile bool ok = false;
    if (!NqTryRun([&] { ok = gDB->deleteRecord(r, true); })) ok = false;
    r->Release();
    if (!ok) return kErrDatabase;
    gCount = gDB->getRecordCount();
    return kOk;
}

int32_t NaSnapshotItem::GetCount() {
    if (gDB) gCount = gDB->getRecordCount();
    return gCount;
}

int32_t NaSnapshotItem::getChildCount() const {
    if (!isRoot()) return 0;
    return db() ? gDB->getRecordCount() : 0;
}

int32_t NaSnapshotItem::getChildAt(int32_t index, NaSnapshotItem* out) const {
    if (!isRoot() || !out) return kErrNotFound;
    if (!db()) return kErrDatabase;
    if (index < 0 || index >= gOrder->getCount()) return kErrNotFound;
    if (!gOrder->seek(0, index)) return kErrNotFound;
    NqDBRecord* r = gOrder->getRecord();
    if (!r) return kErrNotFound;
    uint32_t id = r->getLUID();
    r->Release();
    return out->load(id);
}

void NaSnapshotItem::getMungedUrl(NqString* out) const { SnapshotMungeUrl(fUrl.text(), fID, out); }

void NaSnapshotItem::getDateString(NqString* out, NaSnapshotDateSettings* settings) const {
    nq_tm tm;
    char buffer[128];
    int32_t n = 0;
    if (settings && nq_timeutil_localtime(fMeta.time, &tm))
        n = nq_timeutil_strftime(buffer, int32_t(sizeof buffer), settings->format().text(), &tm, true);
    out->setBytes(buffer, n > 0 ? n : 0);
}

void NaSnapshotItem::getDisplayName(NqString* out, NaSnapshotDateSettings* settings) const {
    if (!showsDate() || !settings) {
        *out = fName;
        return;
    }
    NqString date;
    getDateString(&date, settings);
    if (settings->position() == 1) {
        *out = fName;
        out->append(" ");
        out->append(date.text());
    } else {
        *out = date;
        out->append(" ");
        out->append(fName.text());
    }
}
