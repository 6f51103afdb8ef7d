// The record block's operations: fields located by two end offsets, set by moving the fields
// behind them, cleared to the table alone.
#include "browser/framework/storage/db/nq_dbrecord_format.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"

namespace {

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
int32_t count_of(const uint8_t* b) {
    return b[4] | b[5] << 8;
}
uint32_t end_of(const uint8_t* b, int32_t field) {
    return field < 0 ? 0 : get32(b + 8 + 4 * field) & kNqDBFieldOffsetMask;
}

// The block locked for one operation.
class Locked {
  public:
    explicit Locked(NqMID* mid) : fMid(mid), fData(static_cast<uint8_t*>(NqMidLock(mid))) {}
    ~Locked() {
        if (fData) NqMidUnlock(fMid);
    }
    uint8_t* data() const { return fData; }
    void relock(uint8_t* data) { fData = data; }

  private:
    NqMID* fMid;
    uint8_t* fData;
};

bool field_ok(const uint8_t* b, int32_t size, int32_t field) {
    return b && size >= 8 && field >= 0 && field < count_of(b) &&
           NqDBRecGetClearedSize(count_of(b)) <= size;
}

} // namespace

namespace NqDBRecordFormat {

bool IsValid(const uint8_t* b, int32_t size) {
    if (!b || size < 8) return false;
    int32_t n = count_of(b);
    int32_t table = NqDBRecGetClearedSize(n);
    if (table > size) return false;
    uint32_t prev = 0;
    for (int32_t i = 0; i < n; i++) {
        uint32_t end = end_of(b, i);
        if (end < prev || end > uint32_t(size - table) || end - prev > 65535) return false;
        prev = end;
    }
    return true;
}

NqMID* NewBlock(int32_t n, const uint8_t* types) {
    NqMID* mid = NqMidNew(NqDBRecGetClearedSize(n));
    Locked l(mid);
    uint8_t* b = l.data();
    std::memset(b, 0, size_t(NqDBRecGetClearedSize(n)));
    b[4] = uint8_t(n);
    b[5] = uint8_t(n >> 8);
    for (int32_t i = 0; i < n; i++)
        put32(b + 8 + 4 * i, uint32_t(types ? types[i] & 3 : kFieldBlank) << 30);
    return mid;
}

int32_t FieldCount(NqMID* mid) {
    if (!mid || NqMidGetSize(mid) < 8) return 0;
    uint8_t head[8];
    NqMidRead(mid, 0, 8, head);
    return count_of(head);
}

int32_t FieldType(NqMID* mid, int32_t field) {
    Locked l(mid);
    if (!NQ_CHECK(field_ok(l.data(), NqMidGetSize(mid), field))) return kFieldBlank;
    return int32_t(get32(l.data() + 8 + 4 * field) >> 30);
}

int32_t FieldSize(NqMID* mid, int32_t field) {
    Locked l(mid);
    if (!NQ_CHECK(field_ok(l.data(), NqMidGetSize(mid), field))) return 0;
    return int32_t((end_of(l.data(), field) - end_of(l.data(), field - 1)) & 0xFFFF);
}

const uint8_t* FieldSpan(const uint8_t* b, int32_t size, int32_t field, int32_t* length) {
    *length = 0;
    if (!field_ok(b, size, field)) return nullptr;
    uint32_t start = end_of(b, field - 1);
    int32_t len = int32_t((end_of(b, field) - start) & 0xFFFF);
    int32_t at = NqDBRecGetClearedSize(count_of(b)) + int32_t(start);
    if (at + len > size) len = size - at > 0 ? size - at : 0; // a damaged block reads short
    *length = len;
    return b + at;
}

int32_t ReadField(NqMID* mid, int32_t field, void* buffer, int32_t length) {
    Locked l(mid);
    const uint8_t* b = l.data();
    int32_t size = NqMidGetSize(mid);
    if (!NQ_CHECK(field_ok(b, size, field))) return 0;
    int32_t n = count_of(b);
    uint32_t start = end_of(b, field - 1);
    int32_t len = int32_t((end_of(b, field) - start) & 0xFFFF);
    int32_t at = NqDBRecGetClearedSize(n) + int32_t(start);
    if (at + len > size) len = size - at > 0 ? size - at : 0; // a damaged block reads short
    if (buffer) {
        int32_t k = length < 0 || length > len ? len : length;
        if (k > 0) std::memcpy(buffer, b + at, size_t(k));
    }
    return len;
}

void SetField(NqMID* mid, int32_t field, int32_t type, const void* data, int32_t length) {
    if (!data || length < 0) length = 0;
    int32_t size = NqMidGetSize(mid);
    int32_t n = 0;
    uint32_t prevEnd = 0, oldEnd = 0;
    {
        Locked l(mid);
        if (!NQ_CHECK(field_ok(l.data(), size, field))) return;
        n = count_of(l.data());
        prevEnd = end_of(l.data(), field - 1);
        oldEnd = end_of(l.data(), field);
    }
    int32_t table = NqDBRecGetClearedSize(n);
    if (!NQ_CHECK(oldEnd >= prevEnd && table + int32_t(oldEnd) <= size)) return;
    int32_t oldLen = int32_t(oldEnd - prevEnd);
    int32_t delta = length - oldLen;
    if (delta > 0) NqMidResizeEx(mid, size + delta, 4); // out of memory throws
    Locked l(mid);
    uint8_t* b = l.data();
    int32_t tail = size - (table + int32_t(oldEnd)); // the bytes of the later fields
    if (delta != 0 && field + 1 < n) {
        std::memmove(b + table + oldEnd + delta, b + table + oldEnd, size_t(tail));
        for (int32_t i = field + 1; i < n; i++) {
            uint32_t w = get32(b + 8 + 4 * i);
            put32(b + 8 + 4 * i,
                  (w & ~kNqDBFieldOffsetMask) | ((w + uint32_t(delta)) & kNqDBFieldOffsetMask));
        }
    }
    uint32_t thisOffset = prevEnd + uint32_t(length);
    NQ_ASSERT_MSG(!((thisOffset) & ~kNqDBFieldOffsetMask), "!((thisOffset) & ~FIELD_OFFSET_MASK)");
    put32(b + 8 + 4 * field, uint32_t(type & 3) << 30 | (thisOffset & kNqDBFieldOffsetMask));
    if (length) std::memcpy(b + table + prevEnd, data, size_t(length));
    if (delta < 0) {
        NqMidUnlock(mid);
        l.relock(nullptr);
        NqMidResizeEx(mid, size + delta, 4);
    }
}

void Clear(NqMID* mid) {
    int32_t n = FieldCount(mid);
    if (NqMidGetSize(mid) > NqDBRecGetClearedSize(n))
        NqMidResizeEx(mid, NqDBRecGetClearedSize(n), 4);
    Locked l(mid);
    for (int32_t i = 0; i < n; i++) {
        uint8_t* w = l.data() + 8 + 4 * i;
        put32(w, get32(w) & ~kNqDBFieldOffsetMask);
    }
}

} // namespace NqDBRecordFormat
