// The string buffer: UTF-8 text in one handle of capacity + 1 bytes, not kept NUL-terminated.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_string_bag.h"

namespace {
enum : int32_t { kSeverityShort = 2, kSeverityFatal = 4 };
}

NqStringBuffer::NqStringBuffer(int32_t capacity) {
    if (capacity > 0) fMid = NqMidAlloc(capacity + 1, kSeverityShort);
}

NqStringBuffer::~NqStringBuffer() {
    if (fMid) NqMidUnref(fMid);
}

void NqStringBuffer::clear() {
    if (fMid) NqMidUnref(fMid);
    fMid = nullptr;
    fLength = 0;
}

void NqStringBuffer::reserve(int32_t capacity) {
    if (capacity <= fLength) return;
    if (!fMid)
        fMid = NqMidAlloc(capacity + 1, kSeverityShort);
    else
        NqMidResizeEx(fMid, capacity + 1, kSeverityShort);
}

int32_t NqStringBuffer::getCapacity() const {
    return fMid ? NqMidGetSize(fMid) - 1 : 0;
}

NqString NqStringBuffer::getSubstring(int32_t start, int32_t end) const {
    if (end < 0 || end > fLength) end = fLength;
    if (start < 0 || start >= fLength || start >= end) return NqString();
    const char* data = static_cast<const char*>(NqMidLock(fMid));
    NqString out(data + start, end - start);
    NqMidUnlock(fMid);
    return out;
}

NqString NqStringBuffer::getString() const {
    return getSubstring(0, -1);
}

NqMID* NqStringBuffer::detachMID(int32_t* length) {
    if (!fMid) {
        if (length) *length = 0;
        return nullptr;
    }
    NqMidResizeEx(fMid, fLength + 1, kSeverityFatal);
    char* data = static_cast<char*>(NqMidLock(fMid));
    data[fLength] = 0;
    NqMidUnlock(fMid);
    NqMID* mid = fMid;
    if (length) *length = fLength;
    fMid = nullptr;
    fLength = 0;
    return mid;
}

void NqStringBuffer::insert(int32_t position, const void* bytes, int32_t length) {
    if (!bytes || length <= 0) return;
    if (position < 0 || position > fLength) position = fLength;
    int32_t needed = fLength + length + 1;
    if (!fMid)
        fMid = NqMidAlloc(needed, kSeverityFatal);
    else if (NqMidGetSize(fMid) < needed)
        NqMidResizeEx(fMid, needed, kSeverityFatal);
    char* data = static_cast<char*>(NqMidLock(fMid));
    nq_memmove(data + position + length, data + position, static_cast<size_t>(fLength - position));
    nq_memmove(data + position, bytes, static_cast<size_t>(length));
    NqMidUnlock(fMid);
    fLength += length;
}

void NqStringBuffer::insertAsciiChar(int32_t position, char c) {
    NQ_ASSERT(static_cast<uint8_t>(c) < 0x80);
    insert(position, &c, 1);
}

void NqStringBuffer::insertCString(int32_t position, const char* text) {
    if (text) insert(position, text, static_cast<int32_t>(nq_strlen(text)));
}

void NqStringBuffer::insertString(int32_t position, const NqString& text) {
    insert(position, text.text(), text.length());
}

void NqStringBuffer::insertBuffer(int32_t position, const NqStringBuffer& other) {
    NqString text = other.getString();
    insertString(position, text);
}

void NqStringBuffer::insertUnichar(int32_t position, NqUnichar cp) {
    char buf[kNqUTF8MaxLength];
    insert(position, buf, NqUnicharToUTF8(cp, buf));
}

int32_t NqStringBuffer::insertUTF8Char(int32_t position, const char* p) {
    int32_t n = NqCountUTF8Bytes(p);
    int32_t k = 1;
    while (k < n && p[k])
        k++;
    insert(position, p, k);
    return k;
}

void NqStringBuffer::insertInt(int32_t position, int32_t value) {
    char buf[16];
    insert(position, buf, static_cast<int32_t>(NqStringFormatInt(value, buf) - buf));
}

void NqStringBuffer::insertFixed(int32_t position, int32_t value) {
    char buf[24];
    insert(position, buf, static_cast<int32_t>(NqStringFormatFixed(value, buf) - buf));
}

void NqStringBuffer::removeRange(int32_t start, int32_t end) {
    if (start < 0) start = 0;
    if (end > fLength) end = fLength;
    if (start >= end || fLength == 0) return;
    if (start == 0 && end == fLength) {
        clear();
        return;
    }
    char* data = static_cast<char*>(NqMidLock(fMid));
    nq_memmove(data + start, data + end, static_cast<size_t>(fLength - end));
    NqMidUnlock(fMid);
    fLength -= end - start;
}
