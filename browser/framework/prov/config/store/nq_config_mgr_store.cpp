// The store of a manager, the manager-store list and the managers' change reports.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config_lock.h"
#include "browser/framework/prov/config/store/nq_config_mgr.h"
#include "browser/framework/prov/config/store/nq_config_child_list.h"
#include "browser/framework/prov/config/nq_config_sink.h"

namespace {

NqCriticalSection gMgrListLock;
NqConfigMgrStore* gMgrStores; // grows while the service runs; read without the lock

// A stack buffer for short keys, a temporary buffer for long ones.
class FullKey : public NqStackCleanup {
  public:
    FullKey(const char* prefix, int32_t prefixLen, const char* key) {
        size_t n = strlen(key);
        size_t size = size_t(prefixLen) + n + 1;
        fText = size <= sizeof fSmall ? fSmall : static_cast<char*>(NqTempAlloc(int32_t(size), 3));
        if (!fText) return;
        if (prefixLen) memcpy(fText, prefix, size_t(prefixLen));
        memcpy(fText + prefixLen, key, n + 1);
    }
    ~FullKey() override {
        if (fText && fText != fSmall) NqTempFree(fText);
    }
    const char* text() const { return fText; }

  private:
    char fSmall[128];
    char* fText;
};

} // namespace

NqConfigMgrStore::NqConfigMgrStore(const NqConfigMgr* mgr)
    : NqConfigStore(mgr ? mgr->name : nullptr), fMgr(mgr) {}

NqConfigMgrStore::~NqConfigMgrStore() {
    NqConfigLockGuard guard(&gMgrListLock);
    for (NqConfigMgrStore** link = &gMgrStores; *link; link = &(*link)->fNextMgrStore)
        if (*link == this) {
            *link = fNextMgrStore;
            break;
        }
}

bool NqConfigMgrStore::Register() {
    if (!fMgr || !NqConfigStore::Register()) return false;
    NqConfigLockGuard guard(&gMgrListLock);
    fNextMgrStore = gMgrStores;
    gMgrStores = this;
    return true;
}

const char* NqConfigMgrStore::Relative(const char* key) const {
    size_t n = strlen(key);
    size_t skip = size_t(PrefixLength());
    return key + (skip < n ? skip : n);
}

bool NqConfigMgrStore::Write(uint32_t txn, const char* key, int32_t type, const void* data,
                             int32_t length) {
    NqConfigLockGuard guard(&fLock);
    const char* k = Relative(key);
    int32_t t = fMgr->getNodeType(txn, k, fMgr);
    if (t == kNqConfigInternal) return false;
    if (t != kNqConfigUndefined && !(fMgr->flags & kNqConfigMgrWritesInPlace) &&
        fMgr->deleteNode(txn, k, fMgr) > kNqConfigStatusUndefined)
        return false;
    return fMgr->writeNode(txn, k, type, 0, data, length, fMgr) == kNqConfigOK;
}

bool NqConfigMgrStore::SetInt(uint32_t txn, const char* key, int32_t value) {
    return Write(txn, key, kNqConfigInt, &value, 4);
}

bool NqConfigMgrStore::SetString(uint32_t txn, const char* key, const char* text) {
    return Write(txn, key, kNqConfigString, text, int32_t(strlen(text)) + 1);
}

bool NqConfigMgrStore::SetBinary(uint32_t txn, const char* key, const void* data, int32_t length) {
    return Write(txn, key, kNqConfigData, data, length);
}

bool NqConfigMgrStore::SetHeader(uint32_t txn, const char* key, const char* header,
                                 const char* text) {
    NqConfigLockGuard guard(&fLock);
    int32_t n = text ? int32_t(strlen(text)) + 1 : 0;
    return fMgr->writeHeader(txn, Relative(key), header, text, n, fMgr) == kNqConfigOK;
}

int32_t NqConfigMgrStore::GetType(uint32_t txn, const char* key) {
    NqConfigLockGuard guard(&fLock);
    return fMgr->getNodeType(txn, Relative(key), fMgr);
}

bool NqConfigMgrStore::GetInt(uint32_t txn, const char* key, int32_t* value) {
    NqConfigLockGuard guard(&fLock);
    const char* k = Relative(key);
    if (fMgr->getNodeType(txn, k, fMgr) != kNqConfigInt) return false;
    int32_t v = 0, length = 4;
    if (fMgr->readNode(txn, k, 0, &v, &length, fMgr) != kNqConfigOK || length != 4) return false;
    *value = v;
    return true;
}

// The size first, then the room from the sink and the value into it. A header always holds at
// least its NUL: one of size 0 is absent.
bool NqConfigMgrStore::ReadValue(uint32_t txn, const char* key, const char* header,
                                 NqConfigValueSink* sink) {
    int32_t size = 0;
    int32_t status = header ? fMgr->readHeader(txn, key, header, nullptr, &size, fMgr)
                            : fMgr->readNode(txn, key, 0, nullptr, &size, fMgr);
    if (status != kNqConfigOK || size < 0 || (header && size == 0)) return false;
    int32_t room = 0;
    void* p = sink->Reserve(size, &room);
    int32_t length = p ? room : 0;
    status = header ? fMgr->readHeader(txn, key, header, p, &length, fMgr)
                    : fMgr->readNode(txn, key, 0, p, &length, fMgr);
    sink->Done();
    return status == kNqConfigOK;
}

bool NqConfigMgrStore::GetString(uint32_t txn, const char* key, NqConfigValueSink* sink) {
    NqConfigLockGuard guard(&fLock);
    const char* k = Relative(key);
    if (fMgr->getNodeType(txn, k, fMgr) != kNqConfigString) return false;
    return ReadValue(txn, k, nullptr, sink);
}

bool NqConfigMgrStore::GetBinary(uint32_t txn, const char* key, NqConfigValueSink* sink) {
    NqConfigLockGuard guard(&fLock);
    return ReadValue(txn, Relative(key), nullptr, sink);
}

bool NqConfigMgrStore::GetHeader(uint32_t txn, const char* key, const char* header,
                                 NqConfigValueSink* sink) {
    NqConfigLockGuard guard(&fLock);
    return ReadValue(txn, Relative(key), header, sink);
}

bool NqConfigMgrStore::Delete(uint32_t txn, const char* key) {
    NqConfigLockGuard guard(&fLock);
    return fMgr->deleteNode(txn, Relative(key), fMgr) == kNqConfigOK;
}

NqConfigCursor* NqConfigMgrStore::OpenCursor(uint32_t txn, const char* key) {
    auto* cursor = new NqConfigChildList;
    NqConfigLockGuard guard(&fLock);
    fMgr->enumerate(txn, Relative(key), NqConfigChildList::Collect, cursor, fMgr);
    return cursor;
}

uint32_t NqConfigMgrStore::OpenTransaction() {
    NqConfigLockGuard guard(&fLock);
    return fMgr->openTransaction(fMgr);
}

bool NqConfigMgrStore::Commit(uint32_t txn) {
    NqConfigLockGuard guard(&fLock);
    return fMgr->commit(txn, fMgr) == kNqConfigOK;
}

void NqConfigMgrStore::Rollback(uint32_t txn) {
    NqConfigLockGuard guard(&fLock);
    fMgr->rollback(txn, fMgr);
}

bool NqConfigMgrStore::Check(uint32_t txn) {
    NqConfigLockGuard guard(&fLock);
    return !fMgr->check || fMgr->check(txn, fMgr) == kNqConfigOK;
}

bool NqConfigMgrStore::Stage(uint32_t txn, NqConfigStore* into, uint32_t intoTxn, bool* staged) {
    *staged = false;
    if (!fMgr->stage) return true;
    NqConfigLockGuard guard(&fLock);
    int32_t status = fMgr->stage(txn, into, intoTxn, fMgr);
    *staged = status == kNqConfigOK;
    return status == kNqConfigOK || status == kNqConfigStatusUndefined;
}

bool NqConfigMgrStore::Reset() {
    NqConfigLockGuard guard(&fLock);
    return !fMgr->factoryReset || fMgr->factoryReset(fMgr) == kNqConfigOK;
}

bool NqConfigRegisterMgr(const NqConfigMgr* mgr) {
    if (!mgr) return false;
    auto* store = new NqConfigMgrStore(mgr);
    if (store->Register()) return true;
    delete store;
    return false;
}

void NqConfigMgrNotify(const NqConfigMgr* mgr, const char* key, int32_t changeType) {
    if (!key) return;
    for (NqConfigMgrStore* s = gMgrStores; s; s = s->fNextMgrStore) {
        if (s->Manager() != mgr) continue;
        FullKey full(s->Prefix(), s->PrefixLength(), key);
        if (full.text()) NqConfigNotify(full.text(), changeType);
        return;
    }
}
