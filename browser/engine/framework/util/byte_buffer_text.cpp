// ByteBuffer's text puts: C strings and handle texts, decimal numbers, configuration key
// pieces, padded fields, prefixes and URL-escaped texts.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/byte_buffer.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

void BufferPutString(ByteBuffer* b, const char* text) {
    if (!NQ_CHECK(text != nullptr)) return;
    BufferPutBytes(b, text, int32_t(nq_strlen(text)));
}

void BufferPutStringZ(ByteBuffer* b, const char* text) {
    if (!NQ_CHECK(text != nullptr)) return;
    BufferPutBytes(b, text, int32_t(nq_strlen(text)) + 1);
}

void BufferPutStringMID(ByteBuffer* b, NqMID* text) {
    if (!NQ_CHECK(text != nullptr)) return;
    const char* s = static_cast<const char*>(NqMidLock(text));
    if (s) {
        const void* nul = nq_memchr(s, 0, size_t(NqMidGetSize(text)));
        int32_t n = nul ? int32_t(static_cast<const char*>(nul) - s) : NqMidGetSize(text);
        BufferPutBytes(b, s, n);
    }
    NqMidUnlock(text);
}

void BufferPutMIDConsume(ByteBuffer* b, NqMID* mid) {
    if (!mid) return;
    const void* bytes = NqMidLock(mid);
    if (bytes) BufferPutBytes(b, bytes, NqMidGetSize(mid));
    NqMidUnlock(mid);
    NqMidUnref(mid);
}

void BufferPutInt(ByteBuffer* b, int32_t value) {
    char text[NQ_ITOA_MAX_LENGTH];
    BufferPutBytes(b, text, nq_itoa(value, text));
}

void BufferPutUnsigned(ByteBuffer* b, uint32_t value) {
    char text[NQ_ITOA_MAX_LENGTH];
    BufferPutBytes(b, text, nq_utoa(value, text));
}

void BufferPutIndex(ByteBuffer* b, uint32_t index) {
    BufferPutBytes(b, "..", 2);
    BufferPutUnsigned(b, index);
}

void BufferPutDotted(ByteBuffer* b, const char* text) {
    BufferPutByte(b, '.');
    BufferPutString(b, text);
}

void BufferPutNul(ByteBuffer* b) {
    BufferPutByte(b, 0);
}

void BufferPutPadded(ByteBuffer* b, const char* text, int32_t width) {
    if (!NQ_CHECK(text != nullptr) || width <= 0) return;
    int32_t n = int32_t(nq_strnlen(text, size_t(width)));
    BufferEnsure(b, width);
    for (int32_t i = n; i < width; i++)
        BufferPutByte(b, ' ');
    BufferPutBytes(b, text, n);
}

int32_t BufferPutPrefixZ(ByteBuffer* b, const char* text, int32_t n) {
    if (!NQ_CHECK(text != nullptr) || n < 0) return 0;
    if (int32_t(nq_strnlen(text, size_t(n))) < n) return 0;
    BufferPutBytes(b, text, n);
    BufferPutNul(b);
    return 1;
}

void BufferPutUrlEscaped(ByteBuffer* b, const char* text) {
    if (!NQ_CHECK(text != nullptr) || !NQ_CHECK(b != nullptr && b->bufMID != nullptr)) return;
    int32_t need = UrlEscape(nullptr, text, 0); // the escaped length and its NUL
    if (need <= 1) return;
    BufferEnsure(b, need);
    if (int64_t(b->offset) + need > b->size) return; // growth refused: nothing written
    // The escape ends with a NUL that is no part of the put: the byte it lands on is kept.
    int32_t end = b->offset + need - 1;
    uint8_t kept = b->data[end];
    UrlEscape(reinterpret_cast<char*>(b->data + b->offset), text, need);
    b->data[end] = kept;
    b->offset = end;
    if (b->offset > b->buflength) b->buflength = b->offset;
}
