// The tree managers' journal.
#include "browser/framework/prov/config/tmp/nq_config_tree_journal.h"

#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/prov/config/tmp/nq_config_tree.h"

namespace {

bool holds_value(int32_t type) {
    return type == kNqConfigInt || type == kNqConfigString || type == kNqConfigData;
}

void count_child(const char*, void* user) {
    ++*static_cast<int32_t*>(user);
}

} // namespace

int32_t NqConfigTreeJournal::WriteAllowed(const char* key, int32_t type, int32_t offset,
                                          int32_t length) {
    int32_t allowed = NqConfigTreeWriteAllowed(type, offset, length);
    if (allowed != kNqConfigOK) return allowed;
    // Every node on the way must be an inner node or missing (it is made then).
    size_t n = strlen(key);
    char small[128];
    char* prefix = n < sizeof small ? small : static_cast<char*>(NqTempAlloc(int32_t(n + 1), 3));
    if (!prefix) return kNqConfigNoMemory;
    int32_t status = kNqConfigOK;
    for (const char* p = key; status == kNqConfigOK;) {
        const char* next;
        int32_t len = NqConfigKeyComponent(p, &next);
        if (*next == '\0') break;
        size_t upTo = size_t(p + len - key);
        memcpy(prefix, key, upTo);
        prefix[upTo] = '\0';
        if (holds_value(GetNodeType(prefix))) status = kNqConfigStatusUndefined;
        p = next;
    }
    if (prefix != small) NqTempFree(prefix);
    if (status != kNqConfigOK) return status;
    if (GetNodeType(key) == kNqConfigInternal) {
        int32_t children = 0;
        Enumerate(key, count_child, &children);
        if (children > 0) return kNqConfigAccessDenied;
    }
    return kNqConfigOK;
}

int32_t NqConfigTreeJournal::ApplyWrite(bool check, const char* key, int32_t nodeType,
                                        int32_t offset, const void* data, int32_t length) {
    if (check) return WriteAllowed(key, nodeType, offset, length);
    return fMgr->writeNode(kNqConfigTxnIdNone, key, nodeType, offset, data, length, fMgr);
}

int32_t NqConfigTreeJournal::ApplyWriteHeader(bool check, const char* key, const char* header,
                                              const void* data, int32_t length) {
    if (check)
        return GetNodeType(key) != kNqConfigUndefined ? kNqConfigOK : kNqConfigStatusUndefined;
    return fMgr->writeHeader(kNqConfigTxnIdNone, key, header, data, length, fMgr);
}

int32_t NqConfigTreeJournal::ApplyDelete(bool check, const char* key) {
    if (check)
        return GetNodeType(key) != kNqConfigUndefined ? kNqConfigOK : kNqConfigStatusUndefined;
    return fMgr->deleteNode(kNqConfigTxnIdNone, key, fMgr);
}

int32_t NqConfigTreeJournal::BaseGetNodeType(const char* key) {
    return fMgr->getNodeType(kNqConfigTxnIdNone, key, fMgr);
}

int32_t NqConfigTreeJournal::BaseReadNode(const char* key, int32_t offset, void* buffer,
                                          int32_t* length) {
    return fMgr->readNode(kNqConfigTxnIdNone, key, offset, buffer, length, fMgr);
}

int32_t NqConfigTreeJournal::BaseReadHeader(const char* key, const char* header, void* buffer,
                                            int32_t* length) {
    return fMgr->readHeader(kNqConfigTxnIdNone, key, header, buffer, length, fMgr);
}

void NqConfigTreeJournal::BaseEnumerate(const char* key, NqConfigEnumProc callback, void* user) {
    fMgr->enumerate(kNqConfigTxnIdNone, key, callback, user, fMgr);
}
