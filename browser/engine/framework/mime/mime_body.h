// Bodies of MIME entities: the transfer codings (Base64, quoted-printable) and the content
// codings (gzip, zlib-wrapped and raw deflate), and quoted-printable encoding.
#pragma once

#include <cstdint>

struct NqMID;

// Failure codes of a decoding, in the request statuses' numbers.
enum : int32_t {
    kMimeBadBody = 20, // a malformed coded body: bad gzip header, cut stream, wrong check value
    kMimeTooLarge = 22, // the decoded body would pass the bound
};

// A decoded body never grows past this many bytes (the bound a caller passes may be lower).
constexpr int32_t kMimeInflateMax = 4 * 1024 * 1024;

// Decodes the body range [start, end) (end 0 or past the handle: its end) by the list's
// Content-Transfer-Encoding and then Content-Encoding. The transfer coding's header is removed.
// A new handle (the caller's), or null with *failure set (when given). *complete (when given)
// is 1, or 0 for a Base64 body cut to what memory allowed. limit 0: kMimeInflateMax.
NqMID* MimeEntityDecode(NqMID* headers, NqMID* body, int32_t start, int32_t end,
                        int32_t* complete, int32_t* failure = nullptr, int32_t limit = 0);
// Inflates a gzip, zlib-wrapped or raw deflate range into a new handle; null with *failure
// kMimeBadBody (bad gzip flags or header, a cut stream, a wrong check value, bytes that do not
// inflate) or kMimeTooLarge (more than limit bytes, 0: kMimeInflateMax, or more than memory
// holds). A partial inflation is never handed on: *complete stays 1.
NqMID* MimeInflate(NqMID* body, int32_t start, int32_t end, int32_t* complete,
                   int32_t* failure = nullptr, int32_t limit = 0);
NqMID* MimeInflateBytes(const uint8_t* data, int32_t length, int32_t* complete,
                        int32_t* failure = nullptr, int32_t limit = 0);

// A coded body (gzip, zlib-wrapped or raw deflate) inflated as its pieces arrive, bounded by
// limit (0: kMimeInflateMax). Null when memory fails.
// The output goes to the sink in pieces (new handles, the sink's), which answers 0 or a failure.
struct MimeInflater;
using MimeInflateSink = int32_t (*)(void* context, NqMID* piece);
MimeInflater* MimeInflaterNew(int32_t limit);
// Inflates the next piece of the body: 0, or kMimeBadBody, kMimeTooLarge, 12 (memory) or the
// sink's failure; after a failure nothing more is fed (the output of that call is dropped).
int32_t MimeInflaterFeed(MimeInflater* inflater, const uint8_t* data, int32_t length, MimeInflateSink sink,
                         void* context);
// The body's end: 0 when the stream ended whole (a gzip trailer with its CRC and length),
// kMimeBadBody when it was cut or wrong, kMimeTooLarge when no body came.
int32_t MimeInflaterEnd(MimeInflater* inflater, MimeInflateSink sink, void* context);
void MimeInflaterFree(MimeInflater* inflater);

// Decodes length (at most 32767) bytes in place: the decoded length (-1 for a longer text).
int32_t MimeQuotedPrintableDecode(char* text, int32_t length, int32_t* outLength);
// Encodes into a new allocation of the allocator (NUL-terminated; its length through
// *outLength) in mode 0 (text), 1 (phrase words), 2 (header words) or 3 (everything coded).
// lineLimit 0: no soft line breaks. Null when memory fails.
char* MimeQuotedPrintableEncode(const uint8_t* data, int32_t length, int32_t lineLimit,
                                const char* softBreak, void* (*allocate)(int32_t size),
                                int32_t mode, int32_t* outLength);
int32_t MimeHexValue(int32_t c); // 0-9 and A-F (upper case only), else -1
