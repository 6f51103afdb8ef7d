// The reader's tables and its text writer, shared by the reader's files and the encoder's
// charset lookup.
#pragma once

#include <cstdint>

// Charsets by IANA MIBenum: the name (null for none) and the MIBenum of a name (-1 for none).
const char* WspCharsetName(uint32_t mib);
int32_t WspCharsetMib(const char* name, int32_t length);
// Whether the n bytes at a are the name b, ASCII letters in either case.
bool WspNameIs(const char* a, int32_t n, const char* b);

namespace wsp_reader {

// Appends to a caller buffer of size octets: what does not fit is left out (the buffer stays
// NUL-ended), but the length counts the whole text, so that a pass without a buffer measures.
struct Text {
    char* buffer;
    int32_t size;
    int32_t length;

    void add(const char* s, int32_t n);
    void add(const char* s);
    void number(uint64_t v);
    void hex(uint64_t v);
};

struct Field {
    const char* name;
    uint8_t reader;
};

enum Reader : uint8_t {
    kText, kInteger, kDate, kMedia, kCharsetQ, kCoding, kLanguageQ, kContentLanguage, kRanges,
    kAllow, kCredentials, kCacheControl, kConnection, kDisposition, kOctets, kPragma, kChallenge,
    kRetryAfter, kTransferCoding, kAppId, kAcceptApp, kVersion, kFieldName, kQuotedText,
    kTimeOfDay, kSizePair,
};

const Field* DefaultField(int32_t code); // null above 0x45
const Field* Page16Field(int32_t code);  // null above 0x21

} // namespace wsp_reader
