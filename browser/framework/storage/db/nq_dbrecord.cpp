// NqDBRecord: fields through the record format, blocks shared copy-on-write.
#include "browser/framework/storage/db/nq_dbrecord.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "browser/framework/text/nq_string.h"

namespace F = NqDBRecordFormat;

NqDBRecord::NqDBRecord(int32_t fieldCount, const uint8_t* types)
    : fMid(F::NewBlock(fieldCount, types)) {}

NqDBRecord::NqDBRecord(const NqDBRecord* format) {
    int32_t n = format && format->fMid ? F::FieldCount(format->fMid) : 0;
    uint8_t types[256];
    uint8_t* t = n <= 256 ? types : static_cast<uint8_t*>(NqMallocEx(n, kNqMemSeverityFatal));
    for (int32_t i = 0; i < n; i++)
        t[i] = uint8_t(F::FieldType(format->fMid, i));
    fMid = F::NewBlock(n, t);
    if (t != types) NqFree(t);
}

NqDBRecord::NqDBRecord(NqMID* block) : fMid(block) {}

NqDBRecord::~NqDBRecord() {
    releaseBlock();
}

NqDBRecord* NqDBRecord::ReadFromStore(NqDBStore* store, uint16_t record) {
    int32_t size = 0;
    uint8_t* data = store->readRecordAlloc(record, &size);
    bool ok = F::IsValid(data, size);
    NqMID* mid = ok ? NqMidNew(size) : nullptr;
    if (mid) {
        std::memcpy(NqMidLock(mid), data, size_t(size));
        NqMidUnlock(mid);
    }
    NqFree(data);
    return mid ? new NqDBRecord(mid) : nullptr;
}

bool NqDBRecord::hasBlock() const {
    return NQ_CHECK(nullptr != fMid);
}

void NqDBRecord::releaseBlock() {
    if (!fMid) return;
    uint8_t head[8] = {};
    if (NqMidGetSize(fMid) >= 8) NqMidRead(fMid, 0, 8, head);
    bool cached = head[6] & kNqDBRecCached;
    NqMID* mid = fMid;
    fMid = nullptr;
    if (NqMidUnref(mid) == 1 && cached) NqMidSetPurgeLevel(mid, 2);
}

void NqDBRecord::makePrivate() {
    if (!fMid || NqMidGetRefs(fMid) <= 1) return;
    int32_t size = NqMidGetSize(fMid);
    NqMID* copy = NqMidNew(size);
    uint8_t* d = static_cast<uint8_t*>(NqMidLock(copy));
    NqMidRead(fMid, 0, size, d);
    d[6] = d[7] = 0; // the copy is nobody's cached block
    NqMidUnlock(copy);
    releaseBlock();
    fMid = copy;
}

static bool types_match(NqMID* a, NqMID* b) {
    int32_t n = F::FieldCount(a);
    if (n != F::FieldCount(b)) return false;
    for (int32_t i = 0; i < n; i++) {
        int32_t x = F::FieldType(a, i), y = F::FieldType(b, i);
        if (x != y && x != kFieldBlank && y != kFieldBlank) return false;
    }
    return true;
}

bool NqDBRecord::assignFrom(NqDBRecord* other) {
    if (!other || !other->fMid) return false;
    if (fMid && F::FieldCount(fMid) != 0 && !types_match(fMid, other->fMid)) return false;
    NQ_ASSERT_MSG(NqMidGetPurgable(other->fMid) == 0, "kNqMemNotPurgable");
    NqMidRef(other->fMid);
    releaseBlock();
    fMid = other->fMid;
    return true;
}

NqDBRecord* NqDBRecord::clone() {
    if (fMid) NqMidRef(fMid);
    return new NqDBRecord(fMid);
}

bool NqDBRecord::equals(NqDBRecord* other) {
    if (!other) return false;
    if (fMid == other->fMid) return true;
    if (!fMid || !other->fMid) return false;
    int32_t n = F::FieldCount(other->fMid);
    if (n != F::FieldCount(fMid)) return false;
    for (int32_t i = 0; i < n; i++) {
        int32_t len = F::FieldSize(other->fMid, i);
        uint8_t small[256];
        uint8_t* buf =
            len <= 256 ? small : static_cast<uint8_t*>(NqMallocEx(len, kNqMemSeverityFatal));
        F::ReadField(other->fMid, i, buf, len);
        bool same = fieldEquals(i, buf, len, F::FieldType(other->fMid, i));
        if (buf != small) NqFree(buf);
        if (!same) return false;
    }
    return true;
}

int32_t NqDBRecord::getNumFields() {
    return hasBlock() ? F::FieldCount(fMid) : 0;
}

int32_t NqDBRecord::getFieldSize(int32_t field) {
    return hasBlock() && field >= 0 && field < F::FieldCount(fMid) ? F::FieldSize(fMid, field) : 0;
}

int32_t NqDBRecord::getFieldType(int32_t field) {
    if (!fMid || field < 0 || field >= F::FieldCount(fMid)) return kFieldBlank;
    return F::FieldType(fMid, field);
}

bool NqDBRecord::getField(int32_t field, void* buffer, int32_t* length, int32_t* type) {
    if (!fMid) {
        if (length) *length = 0;
        if (type) *type = kFieldBlank;
        return field >= 0;
    }
    if (field < 0 || field >= F::FieldCount(fMid)) return false;
    int32_t len = F::ReadField(fMid, field, buffer, length ? *length : -1);
    if (length) *length = len;
    if (type) *type = F::FieldType(fMid, field);
    return true;
}

bool NqDBRecord::getString(int32_t field, NqString* out) {
    if (getFieldType(field) != kFieldString) return false;
    int32_t len = F::FieldSize(fMid, field);
    if (len <= 1) {
        out->set("");
        return true;
    }
    // The bytes' block, given back also when the string's own allocation throws.
    struct Block : NqStackCleanup {
        void* p = nullptr;
        ~Block() override {
            if (p) NqFree(p);
        }
    } block;
    uint8_t* buf = static_cast<uint8_t*>(NqMallocEx(len, kNqMemSeverityFatal));
    block.p = buf;
    F::ReadField(fMid, field, buf, len);
    out->setBytes(buf, len - 1);
    return true;
}

bool NqDBRecord::setField(int32_t field, int32_t type, const void* data, int32_t length) {
    if (!hasBlock() || field < 0 || field >= F::FieldCount(fMid)) return false;
    int32_t now = F::FieldType(fMid, field);
    if (now != type && now != kFieldBlank) return false;
    makePrivate();
    F::SetField(fMid, field, type, data, length);
    return true;
}

bool NqDBRecord::setString(int32_t field, const char* text) {
    if (!text) text = "";
    return setField(field, kFieldString, text, int32_t(std::strlen(text)) + 1);
}

bool NqDBRecord::fieldEquals(int32_t field, const void* data, int32_t length, int32_t type) {
    if (!fMid || field < 0 || field >= F::FieldCount(fMid)) return false;
    if (F::FieldType(fMid, field) != type || F::FieldSize(fMid, field) != length) return false;
    if (length == 0) return true;
    uint8_t small[256];
    uint8_t* buf =
        length <= 256 ? small : static_cast<uint8_t*>(NqMallocEx(length, kNqMemSeverityFatal));
    F::ReadField(fMid, field, buf, length);
    bool same = std::memcmp(buf, data, size_t(length)) == 0;
    if (buf != small) NqFree(buf);
    return same;
}

void NqDBRecord::clear() {
    if (!hasBlock()) return;
    makePrivate();
    F::Clear(fMid);
}

uint32_t NqDBRecord::getLUID() {
    if (!fMid || NqMidGetSize(fMid) < 4) return 0;
    uint8_t b[4];
    NqMidRead(fMid, 0, 4, b);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void NqDBRecord::setLUID(uint32_t luid) {
    if (!hasBlock()) return;
    makePrivate();
    uint8_t* b = static_cast<uint8_t*>(NqMidLock(fMid));
    for (int i = 0; i < 4; i++)
        b[i] = uint8_t(luid >> (8 * i));
    NqMidUnlock(fMid);
}

bool NqDBRecord::setFieldFromMid(int32_t field, NqMID* mid) {
    if (!mid) return setField(field, kFieldBinary, nullptr, 0);
    int32_t n = NqMidGetSize(mid);
    void* data = NqMidLock(mid);
    bool ok = setField(field, kFieldBinary, data, n);
    NqMidUnlock(mid);
    return ok;
}

NqMID* NqDBRecord::getFieldAsMid(int32_t field) {
    int32_t len = getFieldSize(field);
    if (len <= 0) return nullptr;
    NqMID* mid = NqMidAlloc(len, 3);
    if (!mid) return nullptr;
    F::ReadField(fMid, field, NqMidLock(mid), len);
    NqMidUnlock(mid);
    return mid;
}
