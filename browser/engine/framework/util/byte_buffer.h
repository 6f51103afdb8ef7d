// ByteBuffer: a growable byte buffer over one movable memory handle, kept locked while the
// buffer is in use, with one position (where puts write and gets read), three marks and the
// length of valid bytes. Puts grow the handle by whole steps; the 16- and 32-bit puts are
// big-endian, the gets little-endian. Growth allocates at the fatal severity: a size past
// 2^31 - 1 takes the out-of-memory path ("S32", 1) and leaves the buffer as it was.
#pragma once

#include <cstdint>

struct NqMID;

struct ByteBuffer {
    NqMID* bufMID;
    uint8_t* data;     // the locked bytes
    int32_t offset;    // the position
    int32_t marks[3];  // saved positions
    int32_t buflength; // valid bytes: the highest position written
    int32_t size;      // the handle's size
    int32_t step;      // growth step in bytes
};

void BufferInit(ByteBuffer* b, int32_t size, int32_t step);
// Over an existing handle (grown by extra bytes first when extra is not 0) with position and
// length set to length; a null handle is BufferInit(extra, step).
void BufferInitFromMID(ByteBuffer* b, NqMID* mid, int32_t length, int32_t extra, int32_t step);
void BufferInitFromMIDAll(ByteBuffer* b, NqMID* mid, int32_t extra, int32_t step);
void BufferInitFromStringMID(ByteBuffer* b, NqMID* mid, int32_t extra, int32_t step);
void BufferResize(ByteBuffer* b, int32_t size); // not below the length
// Room for n more bytes at the position: grows to size + step * (shortfall / step + 1).
void BufferEnsure(ByteBuffer* b, int32_t n);
void BufferTrim(ByteBuffer* b);        // the handle shrunk to the length (not when it is 0)
NqMID* BufferDetachMID(ByteBuffer* b); // trimmed and unlocked; the record is cleared

void BufferPutByte(ByteBuffer* b, uint8_t value);
void BufferPutU16(ByteBuffer* b, uint16_t value);
void BufferPutU32(ByteBuffer* b, uint32_t value);
void BufferPutBytes(ByteBuffer* b, const void* bytes, int32_t n);
void BufferPutData(ByteBuffer* b, const void* bytes, int32_t n); // the same as BufferPutBytes
void BufferPutString(ByteBuffer* b, const char* text);           // without its NUL
void BufferPutStringZ(ByteBuffer* b, const char* text);          // with its NUL
void BufferPutStringMID(ByteBuffer* b, NqMID* text);             // a handle's text, no NUL
void BufferPutMIDConsume(ByteBuffer* b, NqMID* mid); // the handle's bytes; drops the handle
void BufferPutInt(ByteBuffer* b, int32_t value);     // decimal text
void BufferPutUnsigned(ByteBuffer* b, uint32_t value);
void BufferPutIndex(ByteBuffer* b, uint32_t index);    // ".." and the decimal number
void BufferPutDotted(ByteBuffer* b, const char* text); // "." and the text
void BufferPutNul(ByteBuffer* b);
// The text right-aligned in width characters: blanks first, the text cut to the width.
void BufferPutPadded(ByteBuffer* b, const char* text, int32_t width);
// When the text is at least n long: its first n bytes and a NUL, and 1; else nothing and 0.
int32_t BufferPutPrefixZ(ByteBuffer* b, const char* text, int32_t n);
// The text escaped as UrlEscape escapes it, without a NUL.
void BufferPutUrlEscaped(ByteBuffer* b, const char* text);

void BufferReverse(ByteBuffer* b, int32_t mark); // the bytes between the mark and the position
// Moves the bytes from the mark to the length up by n and lengthens by n; the position moves
// by n when it was at or after the mark.
void BufferInsertGap(ByteBuffer* b, int32_t mark, int32_t n);
// Copies n bytes at the mark (within the length) and advances the mark.
void BufferWriteAtMark(ByteBuffer* b, int32_t mark, const void* bytes, int32_t n);
void BufferInsertAtMark(ByteBuffer* b, int32_t mark, const void* bytes, int32_t n);
int32_t BufferDistanceToMark(const ByteBuffer* b, int32_t mark);

// Gets read at the position and advance it; reading past the length is an assertion and gives
// zero bytes without moving.
uint8_t BufferGetByte(ByteBuffer* b);
uint16_t BufferGetU16(ByteBuffer* b);
uint32_t BufferGetU32(ByteBuffer* b);
void BufferGetBytes(ByteBuffer* b, void* out, int32_t n);
NqMID* BufferGetMID(ByteBuffer* b, int32_t n, NqMID** out); // a new handle of the n bytes
int32_t BufferFindByte(const ByteBuffer* b, uint8_t value); // index from the position, or length
void BufferSeek(ByteBuffer* b, int32_t position);           // when within the length
