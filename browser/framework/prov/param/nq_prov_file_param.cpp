// The file parameter stream over the suite's file layer.
#include <cstdio>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"

namespace {

bool is_folder(const char* path) {
    NqFsStatus st{};
    return NqFsStat(path, &st) == kNqFsErrOk && (st.attributes & kNqFsAttrDir);
}

// PATH~, where a new file is written before it takes the old one's place.
bool side_path(const char* path, char out[kNqFsMaxPath]) {
    return snprintf(out, kNqFsMaxPath, "%s~", path) < kNqFsMaxPath;
}

} // namespace

bool NqProvFileParamImpl::readNode(NqConfigTransaction*) {
    NqFsListing* l = NqFsListFolder(fMap->Key());
    if (!l) return fail(kNqProvNoValue);
    char path[kNqFsMaxPath];
    bool directory = false;
    bool ok = true;
    while (ok && NqFsListNext(l, path, &directory)) {
        const char* slash = strrchr(path, '/');
        const char* entry = slash ? slash + 1 : path;
        int32_t n = int32_t(strlen(entry));
        if (!n) continue;
        ok = grow(n + 1);
        if (!ok) break;
        memcpy(fData + fLength, entry, size_t(n));
        fData[fLength + n] = '\n';
        fLength += n + 1;
    }
    NqFsListClose(l);
    return ok;
}

bool NqProvFileParamImpl::fetch(NqConfigTransaction*, uint8_t** value, int32_t* length) {
    const char* path = fMap->Key();
    if (is_folder(path)) return false;
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (NQFS_IS_ERR(fd)) return false;
    uint8_t* data = nullptr;
    int32_t have = 0, room = 0;
    bool ok = true;
    for (;;) {
        if (have + 512 > room) {
            if (have + 512 > kNqConfigValueMax + 512) { // beyond any value a stream holds
                ok = false;
                break;
            }
            int32_t grown = room ? room * 2 : 512;
            uint8_t* bigger = static_cast<uint8_t*>(NqMalloc(grown));
            if (!bigger) {
                ok = false;
                break;
            }
            if (have) memcpy(bigger, data, size_t(have));
            NqProvFree(data);
            data = bigger;
            room = grown;
        }
        int32_t n = NqFsRead(fd, data + have, 512);
        if (n < 0) ok = false;
        if (n <= 0) break;
        have += n;
    }
    NqFsClose(fd);
    if (!ok || have > kNqConfigValueMax) {
        NqProvFree(data);
        return fail(kNqProvBadValue);
    }
    if (!data) data = static_cast<uint8_t*>(NqMalloc(1));
    if (!data) return fail(kNqProvWrongState);
    *value = data;
    *length = have;
    return true;
}

bool NqProvFileParamImpl::put(NqConfigTransaction*, int32_t, const uint8_t* value,
                              int32_t length) {
    const char* path = fMap->Key();
    if (is_folder(path)) {
        NqAssertFailed("Cannot write a directory to the filestore.", __FILE__, __LINE__);
        return fail(kNqProvWrongState);
    }
    char side[kNqFsMaxPath];
    if (!side_path(path, side)) return fail(kNqProvStoreRefused);
    NqFsDelete(side); // what an earlier cut left
    int32_t fd = NqFsOpen(side, kNqFsWriteOnly | kNqFsCreate);
    if (NQFS_IS_ERR(fd)) return fail(kNqProvStoreRefused);
    bool ok = length == 0 || NqFsWrite(fd, value, length) == length;
    ok = NqFsFlush(fd) >= 0 && ok;
    ok = NqFsClose(fd) >= 0 && ok;
    NqFsStatus st{};
    bool old = NqFsStat(path, &st) == kNqFsErrOk;
    if (ok && old) ok = NqFsDelete(path) == kNqFsErrOk;
    if (ok) ok = NqFsRename(side, path) == kNqFsErrOk;
    if (!ok) {
        NqFsDelete(side);
        return fail(kNqProvStoreRefused);
    }
    return true;
}

bool NqProvFileParamImpl::exists(NqConfigTransaction*) {
    NqFsStatus st{};
    return NqFsStat(fMap->Key(), &st) == kNqFsErrOk;
}

bool NqProvFileParamImpl::remove(NqConfigTransaction*) {
    const char* path = fMap->Key();
    if (is_folder(path)) {
        NqAssertFailed("Cannot delete directories at the moment.", __FILE__, __LINE__);
        return fail(kNqProvDeleteFailed);
    }
    if (NqFsDelete(path) != kNqFsErrOk) return fail(kNqProvDeleteFailed);
    return true;
}
