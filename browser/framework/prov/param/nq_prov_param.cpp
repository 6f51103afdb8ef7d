// The configuration-key parameter stream over the configuration store and the session's
// transaction.
#include "browser/framework/prov/param/nq_prov_param.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"

namespace {

char* dup(const char* s) {
    if (!s) return nullptr;
    size_t n = strlen(s);
    char* d = static_cast<char*>(NqMalloc(int32_t(n + 1)));
    if (d) memcpy(d, s, n + 1);
    return d;
}

} // namespace

NqProvParamImpl::NqProvParamImpl(NqProvSessionImpl* session, NqProvParamMap* descriptor)
    : fSession(session), fMap(descriptor) {
    NQ_ASSERT(session && session->HaveServer());
}

NqProvParamImpl::~NqProvParamImpl() {
    delete fMap;
    NqProvFree(fData);
    NqProvFree(fContentType);
    NqProvFree(fContentLength);
}

bool NqProvParamImpl::fail(int32_t status) {
    fSession->SetStatus(status);
    return false;
}

bool NqProvParamImpl::grow(int32_t more) {
    if (more < 0 || fLength > kNqConfigValueMax || more > kNqConfigValueMax - fLength + 1)
        return false;
    if (fLength + more <= fRoom) return true;
    int32_t room = fRoom ? fRoom : 64;
    while (room < fLength + more) room *= 2;
    uint8_t* data = static_cast<uint8_t*>(NqMalloc(room));
    if (!data) return false;
    if (fLength) memcpy(data, fData, size_t(fLength));
    NqProvFree(fData);
    fData = data;
    fRoom = room;
    return true;
}

int32_t NqProvParamImpl::Type() {
    if (!fMap->AccessAllowed(fSession->Owner(), kNqProvAccessGet)) {
        fail(kNqProvAccessDenied);
        return 6;
    }
    return fMap->Type();
}

bool NqProvParamImpl::IndexRange(int32_t* min, int32_t* max) const {
    return fMap->IndexRange(min, max);
}

bool NqProvParamImpl::readNode(NqConfigTransaction* txn) {
    const char* key = fMap->Key();
    NqConfigCursor* c = txn ? NqConfigTxnOpenCursor(txn, key) : NqConfigOpenCursor(key);
    bool ok = true;
    char name[256];
    int32_t n;
    while (c && (n = NqConfigCursorNext(c, name, int32_t(sizeof name))) > 0) {
        int32_t take = n < int32_t(sizeof name) ? n : int32_t(sizeof name) - 1;
        if (!grow(take)) {
            ok = false;
            break;
        }
        memcpy(fData + fLength, name, size_t(take));
        fLength += take;
    }
    if (c) NqConfigCloseCursor(c);
    return ok;
}

bool NqProvParamImpl::fetch(NqConfigTransaction* txn, uint8_t** value, int32_t* length) {
    const char* key = fMap->Key();
    switch (fMap->Type()) {
    case kNqProvTypeInt: {
        int32_t v = 0;
        if (!(txn ? NqConfigTxnGetInt(txn, key, &v) : NqConfigGetInt(key, &v))) return false;
        char text[16];
        *length = snprintf(text, sizeof text, "%d", v);
        *value = static_cast<uint8_t*>(NqMalloc(*length + 1));
        if (*value) memcpy(*value, text, size_t(*length) + 1);
        return *value != nullptr;
    }
    case kNqProvTypeChr:
    case kNqProvTypeXml: {
        char* s = nullptr;
        if (!(txn ? NqConfigTxnGetStringAlloc(txn, key, &s) : NqConfigGetStringAlloc(key, &s)))
            return false;
        *value = reinterpret_cast<uint8_t*>(s);
        *length = int32_t(strlen(s));
        return true;
    }
    default: {
        void* b = nullptr;
        bool ok = txn ? NqConfigTxnGetBinaryAlloc(txn, key, &b, length)
                      : NqConfigGetBinaryAlloc(key, &b, length);
        *value = static_cast<uint8_t*>(b);
        return ok;
    }
    }
}

bool NqProvParamImpl::OpenRead(bool useTransaction) {
    if (fRead == kReadOpen) {
        wrong("Wrong usage, already open");
        return fail(kNqProvWrongState);
    }
    if (fWrite == kWritten) { // read-your-writes
        fPos = 0;
        fRead = kReadOpen;
        return true;
    }
    const char* key = fMap->Key();
    if (!*key) return fail(kNqProvNoParam);
    if (!fMap->AccessAllowed(fSession->Owner(), kNqProvAccessGet)) return fail(kNqProvAccessDenied);
    NqConfigTransaction* txn = useTransaction ? fSession->Transaction() : nullptr;
    fUseTransaction = useTransaction;
    fLength = 0;
    fPos = 0;
    uint8_t* value = nullptr;
    int32_t length = 0;
    bool ok = false;
    if (fMap->Type() == kNqProvTypeNode) {
        int32_t before = fSession->Status();
        fSession->SetStatus(kNqProvOK);
        if (!readNode(txn)) {
            if (fSession->Status() == kNqProvOK) fSession->SetStatus(kNqProvWrongState);
            return false;
        }
        fSession->SetStatus(before);
    } else {
        int32_t before = fSession->Status();
        fSession->SetStatus(kNqProvOK);
        ok = fetch(txn, &value, &length);
        if (!ok && fSession->Status() != kNqProvOK) return false;
        fSession->SetStatus(before);
    }
    if (fMap->Type() != kNqProvTypeNode) {
        if (!ok) return fail(kNqProvNoValue);
        uint8_t* converted = nullptr;
        int32_t convertedLength = 0;
        int32_t r = fMap->Convert(false, value, length, &converted, &convertedLength);
        if (r == 1) {
            NqProvFree(value);
            return fail(kNqProvBadValue);
        }
        if (r == 2) {
            NqProvFree(value);
            value = converted;
            length = convertedLength;
        }
        bool room = grow(length);
        if (room && length) memcpy(fData, value, size_t(length));
        NqProvFree(value);
        if (!room) return fail(kNqProvWrongState);
        fLength = length;
    }
    fRead = kReadOpen;
    return true;
}

int32_t NqProvParamImpl::Read(void* buffer, int32_t count) {
    if (fRead != kReadOpen) {
        wrong("Wrong useage, stream not open");
        return -1;
    }
    if (count <= 0 || !buffer) return 0;
    int32_t n = fLength - fPos < count ? fLength - fPos : count;
    if (n > 0) memcpy(buffer, fData + fPos, size_t(n));
    fPos += n;
    return n;
}

int32_t NqProvParamImpl::Available() const {
    return fRead == kReadOpen ? fLength - fPos : 0;
}

void NqProvParamImpl::CloseRead() {
    if (fRead != kReadOpen) {
        wrong("Wrong usage, stream not initialised");
        fail(kNqProvWrongState);
        return;
    }
    fRead = kReadClosed;
}

bool NqProvParamImpl::OpenWrite(const char* contentType, bool useTransaction) {
    if (fWrite == kWriteOpen) return true;
    if (!*fMap->Key()) return fail(kNqProvNoParam);
    if (!fMap->AccessAllowed(fSession->Owner(), kNqProvAccessReplace))
        return fail(kNqProvAccessDenied);
    if (fRead == kReadOpen) fRead = kReadClosed;
    fLength = 0;
    fPos = 0;
    fUseTransaction = useTransaction;
    if (contentType) SetHeader("content-type", contentType);
    fWrite = kWriteOpen;
    return true;
}

bool NqProvParamImpl::Write(const void* bytes, int32_t count) {
    if (fWrite != kWriteOpen) {
        wrong("Wrong useage, stream not open");
        return fail(kNqProvWrongState);
    }
    if (count < 0 || (count && !bytes)) return fail(kNqProvBadValue);
    if (!grow(count)) return fail(kNqProvBadValue); // beyond what any key holds
    if (count) memcpy(fData + fLength, bytes, size_t(count));
    fLength += count;
    return true;
}

bool NqProvParamImpl::CloseWrite(bool commitNow) {
    if (fWrite != kWriteOpen) {
        wrong("Wrong usage, stream not initialised");
        return fail(kNqProvWrongState);
    }
    fWrite = kWritten;
    if (fMap->Type() == kNqProvTypeNode) {
        if (fMap->Kind() == kNqProvNamespaceFile)
            NqAssertFailed("Cannot write a directory to the filestore.", __FILE__, __LINE__);
        fWrite = kWriteNone;
        return fail(kNqProvWrongState);
    }
    return commitNow ? Commit() : true;
}

bool NqProvParamImpl::Commit() {
    if (fWrite != kWritten) return true;
    if (!store()) {
        fWrite = kWriteNone; // the old value stays; the bytes are dropped
        fLength = 0;
        return false;
    }
    fWrite = kCommitted;
    return true;
}

// Converts, checks and stores the written bytes.
bool NqProvParamImpl::store() {
    NqConfigTransaction* txn = fUseTransaction ? fSession->Transaction() : nullptr;
    if (fUseTransaction && !txn) return fail(kNqProvStoreRefused);
    const uint8_t* value = fData ? fData : reinterpret_cast<const uint8_t*>("");
    int32_t length = fLength;
    uint8_t* converted = nullptr;
    int32_t r = fMap->Convert(true, value, length, &converted, &length);
    if (r == 1) return fail(kNqProvBadValue);
    if (r == 2) value = converted;
    else length = fLength;
    struct Guard {
        uint8_t* p;
        ~Guard() { NqProvFree(p); }
    } guard{converted};
    switch (fMap->Type()) {
    case kNqProvTypeInt: {
        char text[16];
        if (length <= 0 || length >= int32_t(sizeof text)) return fail(kNqProvBadValue);
        memcpy(text, value, size_t(length));
        text[length] = 0;
        if (length > 1 && text[length - 1] == 0) length--;
        char* end = nullptr;
        long long v = strtoll(text, &end, 10);
        if (end == text || *end || v < -2147483647LL - 1 || v > 2147483647LL)
            return fail(kNqProvBadValue);
        int32_t n = int32_t(v);
        uint8_t le[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        if (!fMap->Validate(le, 4)) return fail(kNqProvBadValue);
        int32_t digits = snprintf(text, sizeof text, "%d", n);
        return put(txn, n, reinterpret_cast<const uint8_t*>(text), digits);
    }
    case kNqProvTypeChr:
    case kNqProvTypeXml: {
        if (length > 0 && value[length - 1] == 0) length--;
        if (memchr(value, 0, size_t(length)) || length > kNqConfigValueMax)
            return fail(kNqProvBadValue);
        if (!fMap->Validate(value, length)) return fail(kNqProvBadValue);
        return put(txn, 0, value, length);
    }
    case kNqProvTypeBin: {
        if (length <= 0 || length > kNqConfigValueMax) return fail(kNqProvBadValue);
        if (!fMap->Validate(value, length)) return fail(kNqProvBadValue);
        return put(txn, 0, value, length);
    }
    case kNqProvTypeBool: {
        uint8_t b = length > 0 && value[0] != 0 ? 1 : 0;
        if (!fMap->Validate(&b, 1)) return fail(kNqProvBadValue);
        return put(txn, b, &b, 1);
    }
    default: return fail(kNqProvWrongState);
    }
}

bool NqProvParamImpl::put(NqConfigTransaction* txn, int32_t number, const uint8_t* value,
                          int32_t length) {
    const char* key = fMap->Key();
    bool ok = false;
    switch (fMap->Type()) {
    case kNqProvTypeInt: ok = txn ? NqConfigTxnSetInt(txn, key, number) : NqConfigSetInt(key, number); break;
    case kNqProvTypeChr:
    case kNqProvTypeXml: {
        char* s = static_cast<char*>(NqMalloc(length + 1));
        if (!s) return fail(kNqProvStoreRefused);
        memcpy(s, value, size_t(length));
        s[length] = 0;
        ok = txn ? NqConfigTxnSetString(txn, key, s) : NqConfigSetString(key, s);
        NqProvFree(s);
        break;
    }
    default:
        ok = txn ? NqConfigTxnSetBinary(txn, key, value, length)
                 : NqConfigSetBinary(key, value, length);
        break;
    }
    if (!ok) return fail(kNqProvStoreRefused);
    const char* names[2] = {"content-type", "content-length"};
    const char* values[2] = {fContentType, fContentLength};
    for (int32_t i = 0; i < 2; i++) {
        if (!values[i]) continue;
        bool h = txn ? NqConfigTxnSetHeader(txn, key, names[i], values[i])
                     : NqConfigSetHeader(key, names[i], values[i]);
        if (!h) return fail(kNqProvStoreRefused);
    }
    return true;
}

bool NqProvParamImpl::exists(NqConfigTransaction* txn) {
    const char* key = fMap->Key();
    return (txn ? NqConfigTxnGetType(txn, key) : NqConfigGetType(key)) != kNqConfigUndefined;
}

bool NqProvParamImpl::remove(NqConfigTransaction* txn) {
    if (!txn || !NqConfigTxnDelete(txn, fMap->Key())) return fail(kNqProvDeleteFailed);
    return true;
}

void NqProvParamImpl::wrong(const char* what) const {
    char text[96];
    snprintf(text, sizeof text, "%s %s", name(), what);
    NqAssertFailed(text, __FILE__, __LINE__);
}

bool NqProvParamImpl::Exec() {
    if (!fMap->AccessAllowed(fSession->Owner(), kNqProvAccessExec))
        return fail(kNqProvAccessDenied);
    // No parameter carries a command to run.
    return fail(kNqProvExecMissing);
}

bool NqProvParamImpl::Add(const void* bytes, int32_t count, const char* contentType,
                          bool useTransaction) {
    if (!*fMap->Key()) return fail(kNqProvNoParam);
    if (!fMap->AccessAllowed(fSession->Owner(), kNqProvAccessAdd))
        return fail(kNqProvAccessDenied);
    if (fWrite == kWriteOpen || fWrite == kWritten || fMap->Type() == kNqProvTypeNode)
        return fail(kNqProvWrongState);
    NqConfigTransaction* txn = useTransaction ? fSession->Transaction() : nullptr;
    if (useTransaction && !txn) return fail(kNqProvStoreRefused);
    if (exists(txn)) return fail(kNqProvWrongState);
    if (fRead == kReadOpen) fRead = kReadClosed;
    fLength = 0;
    fPos = 0;
    fUseTransaction = useTransaction;
    if (contentType) SetHeader("content-type", contentType);
    fWrite = kWriteOpen;
    if (!Write(bytes, count)) {
        fWrite = kWriteNone;
        fLength = 0;
        return false;
    }
    fWrite = kWritten;
    return true;
}

bool NqProvParamImpl::Delete() {
    if (!fMap->AccessAllowed(fSession->Owner(), kNqProvAccessDelete))
        return fail(kNqProvAccessDenied);
    return remove(fSession->Transaction());
}

bool NqProvParamImpl::DeleteChildren() {
    // Every key removed is this descriptor's or an index below it: one right covers them all,
    // checked before anything is deleted.
    if (!fMap->AccessAllowed(fSession->Owner(), kNqProvAccessDelete))
        return fail(kNqProvAccessDenied);
    if (fMap->Kind() == kNqProvNamespaceFile) return remove(nullptr); // files have no indices
    NqConfigTransaction* txn = fSession->Transaction();
    if (!txn) return fail(kNqProvDeleteFailed);
    int32_t min = 0, max = 0;
    if (!fMap->IndexRange(&min, &max)) {
        if (!NqConfigTxnDelete(txn, fMap->Key())) return fail(kNqProvDeleteFailed);
        return true;
    }
    // The indices present in the range (the range may be far larger than what exists).
    NqConfigCursor* c = NqConfigTxnOpenCursor(txn, fMap->Key());
    if (!c) return true;
    int32_t found[64];
    int32_t count = 0;
    char name[256];
    bool ok = true;
    while (NqConfigCursorNext(c, name, int32_t(sizeof name)) > 0) {
        if (name[0] != '.' || name[1] != '.') continue;
        long v = strtol(name + 2, nullptr, 10);
        if (v < min || v > max) continue;
        if (count == 64) {
            ok = false;
            break;
        }
        found[count++] = int32_t(v);
    }
    NqConfigCloseCursor(c);
    if (!ok) return fail(kNqProvDeleteFailed);
    char key[kNqConfigKeyMax + 16];
    for (int32_t i = 0; i < count; i++) {
        snprintf(key, sizeof key, "%s..%d", fMap->Key(), found[i]);
        if (!NqConfigTxnDelete(txn, key)) return fail(kNqProvDeleteFailed);
    }
    return true;
}

bool NqProvParamImpl::SetHeader(const char* name, const char* value) {
    char** slot = nullptr;
    if (name && strcasecmp(name, "content-type") == 0) slot = &fContentType;
    else if (name && strcasecmp(name, "content-length") == 0) slot = &fContentLength;
    if (!slot) {
        NqAssertFailed("Unknown header type", __FILE__, __LINE__);
        return false;
    }
    NqProvFree(*slot);
    *slot = dup(value);
    return value == nullptr || *slot != nullptr;
}

const char* NqProvParamImpl::GetHeader(const char* name) const {
    if (name && strcasecmp(name, "content-type") == 0) return fContentType;
    if (name && strcasecmp(name, "content-length") == 0) return fContentLength;
    return nullptr;
}
