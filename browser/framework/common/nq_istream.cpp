// Input streams over memory.
#include "browser/framework/common/nq_istream.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

uint32_t NqIStream::seek(uint32_t position) {
    uint32_t length = getLength();
    fPosition = position < length ? position : length;
    return fPosition;
}

int32_t NqIStream::read(void* buffer, int32_t n) {
    NQ_ASSERT(n >= 0 && (n == 0 || buffer));
    if (n <= 0 || !buffer) return 0;
    uint32_t got = rawRead(buffer, static_cast<uint32_t>(n));
    fPosition += got;
    return static_cast<int32_t>(got);
}

void NqIStream::readExact(void* buffer, int32_t n) {
    int32_t actualLen = read(buffer, n);
    NQ_ASSERT_MSG(n == actualLen, "len == actualLen");
}

void NqIStream::readArray32(uint32_t* array, int32_t count) {
    readExact(array, count * 4);
}
void NqIStream::readArray16(uint16_t* array, int32_t count) {
    readExact(array, count * 2);
}

int32_t NqIStream::readS32() {
    int32_t val = 0;
    NQ_ASSERT_MSG(read(&val, 4) == sizeof(val), "len == sizeof(val)");
    return val;
}

uint16_t NqIStream::readU16() {
    uint16_t val = 0;
    NQ_ASSERT_MSG(read(&val, 2) == sizeof(val), "len == sizeof(val)");
    return val;
}

uint8_t NqIStream::readU8() {
    uint8_t val = 0;
    NQ_ASSERT_MSG(read(&val, 1) == sizeof(val), "len == sizeof(val)");
    return val;
}

uint32_t NqIStream::readUintvar() {
    uint32_t value = 0;
    for (int32_t i = 0; i < kNqUintvarMaxBytes; i++) {
        uint8_t b = 0;
        if (read(&b, 1) != 1) return value;
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return value;
    }
    NQ_ASSERT_MSG(false, "uintvar longer than 5 bytes");
    return value;
}

bool NqIStream::readString(NqString* out) {
    uint32_t n = readUintvar();
    uint32_t left = getLength() - fPosition;
    if (n > left || n > static_cast<uint32_t>(kNqStringMaxLength)) {
        out->set(nullptr);
        return false;
    }
    NqString s(NqString::Length{static_cast<int32_t>(n)});
    if (n) read(s.getWritableText(), static_cast<int32_t>(n));
    out->swap(s);
    return true;
}

NqMID* NqIStream::readMID() {
    uint32_t n = readUintvar();
    uint32_t left = getLength() - fPosition;
    if (n > left) n = left; // never more than the stream holds
    NqMID* mid = NqMidAlloc(static_cast<int32_t>(n), 4);
    if (n) {
        void* data = NqMidLock(mid);
        read(data, static_cast<int32_t>(n));
        NqMidUnlock(mid);
    }
    return mid;
}

NqUnichar NqIStream::readUTF8Char() {
    char bytes[kNqUTF8MaxLength] = {};
    if (read(bytes, 1) != 1) return 0;
    uint8_t lead = static_cast<uint8_t>(bytes[0]);
    if (lead < 0x80) return lead;
    int32_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    if (!NQ_CHECK(lead >= 0xC0 && lead <= 0xF7)) return kNqReplacementChar;
    if (read(bytes + 1, extra) != extra) return kNqReplacementChar;
    NqUnichar cp = kNqReplacementChar;
    NqUTF8DecodeBounded(bytes, bytes + 1 + extra, &cp);
    return cp;
}

int32_t NqIStream::readAt(uint32_t position, void* buffer, int32_t n) {
    uint32_t actualPos = seek(position);
    NQ_ASSERT_MSG(actualPos == position, "actualPos == pos");
    if (n <= 0 || !buffer) return 0;
    return static_cast<int32_t>(rawRead(buffer, static_cast<uint32_t>(n)));
}

int32_t NqIStream::readS32At(uint32_t position) {
    int32_t val = 0;
    NQ_ASSERT_MSG(readAt(position, &val, 4) == 4, "len == sizeof(val)");
    return val;
}

NqMemIStream::NqMemIStream(const void* data, uint32_t length, bool copy)
    : fLen(data ? length : 0), fData(static_cast<const uint8_t*>(data)), fOwned(false) {
    if (copy && fLen) {
        uint8_t* block = static_cast<uint8_t*>(NqMallocEx(static_cast<int32_t>(fLen), 4));
        nq_memcpy(block, data, fLen);
        fData = block;
        fOwned = true;
    }
}

NqMemIStream::~NqMemIStream() {
    if (fOwned) NqFree(const_cast<uint8_t*>(fData));
}

bool NqMemIStream::atEnd() {
    NQ_ASSERT_MSG(getPos() <= fLen, "this->getPos() <= fLen");
    return fPosition >= fLen;
}

uint32_t NqMemIStream::rawRead(void* buffer, uint32_t n) {
    if (fPosition >= fLen) return 0;
    uint32_t k = n < fLen - fPosition ? n : fLen - fPosition;
    nq_memcpy(buffer, fData + fPosition, k);
    return k;
}
