// The WSP header reader: walks a block of binary headers one header at a time (the default
// page, page 16 "x-vd-1", text-named headers, page shifts), measures values, and prints each
// header's value as the text a MIME header list stores. Every read stops at the block's end: a
// value that runs past it, a long integer over 4 octets or a uintvar over 5 octets ends the
// header (and the walk) without reading further.
#pragma once

#include <cstdint>

struct WspHeaderCursor {
    const uint8_t* block;
    int32_t length;
};

// A header in a block: offset (bits 0-15), its well-known code or first octet (16-22), set
// when the name is a well-known code (23), its code page (24-31; 1 the default page).
using WSPHeaderDesc = uint32_t;
constexpr WSPHeaderDesc kWspHeaderEnd = 0xFFFF;
inline bool WSPHeaderDescIsEnd(WSPHeaderDesc d) {
    return (d & 0xFFFF) == 0xFFFF;
}

WSPHeaderDesc WspHeaderFirst(const WspHeaderCursor* c);
WSPHeaderDesc WspHeaderNext(const WspHeaderCursor* c, WSPHeaderDesc d);
// The offset of the header's first value octet, or -1.
int32_t WspHeaderValuePos(const WspHeaderCursor* c, WSPHeaderDesc d);
// The value's total length at pos (0 when it runs past the block); *dataPos the first octet of
// its data (after a length) when given.
int32_t WspValueLength(const WspHeaderCursor* c, int32_t pos, int32_t* dataPos);
// The value position of the first default-page header with the code, or -1.
int32_t WspFindWellKnown(const uint8_t* block, int32_t length, int32_t code);
// Writes the header's value text (no buffer: only measures) and answers its whole length;
// *mimeId the header list's id (113: a raw line "Name: value"; 0: the header is not stored).
int32_t WspHeaderToText(const WspHeaderCursor* c, WSPHeaderDesc d, char* buffer, int32_t size,
                        int32_t* mimeId);
// A whole content-type value (as a reply or a multipart entry carries it) as text; its length.
int32_t WspMediaTypeToText(const uint8_t* value, int32_t length, char* buffer, int32_t size);
// The header's name (the table's, or the text name), or "".
const char* WspHeaderName(const WspHeaderCursor* c, WSPHeaderDesc d, char* scratch, int32_t size);
