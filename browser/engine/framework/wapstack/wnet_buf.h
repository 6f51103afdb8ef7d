// The WAP stack's network buffer: one movable handle holding a 12-byte header and the buffer
// area, with head room in front of the data window for the headers that lower layers prepend
// and 36 spare bytes behind it for MAC and padding.
#pragma once

#include <cstdint>

struct NqMID;

struct TWNetBuf {
    uint16_t totalBufLen;   // size of the area behind the header
    uint16_t dataOffset;    // start of the data window in the area
    uint32_t data;          // the window's first byte, recomputed on every dereference
    uint16_t actualDataLen; // length of the window
    uint8_t zero;
    uint8_t pad;
};
static_assert(sizeof(TWNetBuf) == 12, "the buffer header is 12 bytes");

using WNetBufH = NqMID*;

constexpr int32_t kWNetSpare = 36;

// A new buffer with the window (empty) at the head room; the fatal form never answers null
// (beyond 65535 bytes of area it asserts and does), the other is null when memory is short.
WNetBufH WNetAlloc(int32_t headRoom, int32_t length);
WNetBufH WNetTryAlloc(int32_t headRoom, int32_t length);
// The header with data recomputed; the invariants are asserted. Null for the null handle.
TWNetBuf* WNetDeref(WNetBufH buf);
TWNetBuf* WNetLock(WNetBufH buf);
void WNetUnlock(WNetBufH buf);
uint8_t* WNetData(TWNetBuf* buf);
// Moves the window; false (nothing changed) when it would leave the area.
bool WNetSetData(TWNetBuf* buf, int32_t offset, int32_t actual);
// Grows the window by n bytes in front (into the head room): its new first byte, or null when
// the head room is smaller.
uint8_t* WNetPrepend(TWNetBuf* buf, int32_t n);
// Drops n bytes from the front of the window (at most the window).
void WNetTrim(TWNetBuf* buf, int32_t n);
// Area = dataOffset + length + 36; the window is cut to length. 0 when the resize fails.
int32_t WNetResize(WNetBufH buf, int32_t length);
void WNetResetOffset(WNetBufH buf);
void WNetSetOffset(WNetBufH buf, int32_t offset);
WNetBufH WNetCopy(WNetBufH buf);
void WNetFree(WNetBufH buf);
bool WNetLimitExceeded(const TWNetBuf* buf, int32_t headerLength);
// A new buffer holding the bytes, with that head room (fatal severity).
WNetBufH WNetFromBytes(int32_t headRoom, const void* data, int32_t length);

// Buffers alive now (allocated and not yet freed), for leak checks.
int32_t WNetLiveCount();
