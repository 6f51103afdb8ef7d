// The temporary string buffer.
#include "browser/framework/text/nq_temp_string.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_string.h"

namespace {
char gEmptyText[1] = {0};
}

NqTempString::NqTempString() : fText(gEmptyText) {}
NqTempString::NqTempString(const char* text) : fText(gEmptyText) {
    setCString(text);
}
NqTempString::NqTempString(const void* bytes, int32_t n) : fText(gEmptyText) {
    setBytes(bytes, n);
}
NqTempString::NqTempString(uint32_t capacity) : fText(gEmptyText) {
    if (capacity) ensure(capacity - 1);
}
NqTempString::~NqTempString() {
    clear();
}

void NqTempString::clear() {
    if (fCapacity) NqTempFree(fText);
    fText = gEmptyText;
    fCapacity = 0;
    fLength = 0;
}

void NqTempString::ensure(uint32_t length) {
    if (fCapacity >= length + 1) return;
    char* text = static_cast<char*>(NqTempAlloc(static_cast<int32_t>(length + 1), 4));
    nq_memcpy(text, fText, fLength + 1);
    if (fCapacity) NqTempFree(fText);
    fText = text;
    fCapacity = length + 1;
}

void NqTempString::setBytes(const void* bytes, int32_t n) {
    fLength = 0;
    if (fCapacity) fText[0] = 0;
    if (bytes && n > 0) appendBytes(bytes, n);
}

void NqTempString::setCString(const char* text) {
    setBytes(text, text ? static_cast<int32_t>(nq_strlen(text)) : 0);
}

void NqTempString::appendBytes(const void* bytes, int32_t n) {
    if (!bytes || n <= 0) return;
    ensure(fLength + static_cast<uint32_t>(n));
    nq_memmove(fText + fLength, bytes, static_cast<size_t>(n));
    fLength += static_cast<uint32_t>(n);
    fText[fLength] = 0;
}

void NqTempString::appendCString(const char* text) {
    if (text) appendBytes(text, static_cast<int32_t>(nq_strlen(text)));
}

void NqTempString::appendInt(int32_t value) {
    char buf[16];
    appendBytes(buf, static_cast<int32_t>(NqStringFormatInt(value, buf) - buf));
}

void NqTempString::setLength(uint32_t n) {
    ensure(n);
    fLength = n;
    fText[n] = 0;
}

int32_t NqTempString::indexOf(const char* pattern, int32_t from) const {
    return NqStrFindBytes(fText, static_cast<int32_t>(fLength), pattern, from);
}

void NqTempString::format(const char* fmt, ...) {
    if (!NQ_CHECK(fmt != nullptr)) return;
    va_list ap;
    va_start(ap, fmt);
    va_list counting;
    va_copy(counting, ap);
    int32_t n = nq_vsnprintf(nullptr, 0, fmt, counting);
    va_end(counting);
    if (n >= 0) {
        setLength(static_cast<uint32_t>(n));
        nq_vsnprintf(fText, static_cast<uint32_t>(n) + 1, fmt, ap);
    }
    va_end(ap);
}
