// The type of bytes that came without one: the detectors registered with the services first,
// then the signatures of the types the suite itself shows or keeps.
#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

struct Signature {
    const char* bytes;
    int32_t length;
    int32_t offset; // where the signature starts
    const char* type;
};

// Fixed signatures, tested in order.
const Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, 0, "image/png"},
    {"GIF87a", 6, 0, "image/gif"},
    {"GIF89a", 6, 0, "image/gif"},
    {"\xFF\xD8\xFF", 3, 0, "image/jpeg"},
    {"#!AMR\n", 6, 0, "audio/amr"},
    {"MThd", 4, 0, "audio/midi"},
    {"ID3", 3, 0, "audio/mpeg"},
    {"%PDF-", 5, 0, "application/pdf"},
    {"PK\x03\x04", 4, 0, "application/zip"},
    {"WAVE", 4, 8, "audio/x-wav"},
    {"ftyp3g", 6, 4, "video/3gpp"},
};

// Marks of mark-up text (compared without case after leading blanks), in order.
struct Markup {
    const char* mark;
    const char* type;
};
const Markup kMarkup[] = {
    {"<!doctype html", "text/html"},
    {"<html", "text/html"},
    {"<!doctype wml", "text/vnd.wap.wml"},
    {"<wml", "text/vnd.wap.wml"},
};

bool prefix_no_case(const uint8_t* p, int32_t n, const char* mark, bool* tooShort) {
    int32_t len = int32_t(strlen(mark));
    for (int32_t i = 0; i < len; i++) {
        if (i >= n) {
            *tooShort = true;
            return false;
        }
        uint8_t c = p[i];
        if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
        if (c != uint8_t(mark[i])) return false;
    }
    return true;
}

// A 16-bit pair of a BMP: "BM" and a header size field of a known header kind.
bool is_bmp(const uint8_t* p, int32_t n, bool* tooShort) {
    if (n < 2 || p[0] != 'B' || p[1] != 'M') return false;
    if (n < 18) {
        *tooShort = true;
        return false;
    }
    uint32_t header = uint32_t(p[14]) | uint32_t(p[15]) << 8 | uint32_t(p[16]) << 16 |
                      uint32_t(p[17]) << 24;
    return header == 12 || header == 40 || header == 56 || header == 108 || header == 124;
}

const char* sniff(const uint8_t* p, int32_t n, int32_t* status) {
    bool tooShort = false;
    for (const Signature& s : kSignatures) {
        if (n < s.offset + s.length) {
            // Only a signature whose known bytes all match so far could still match.
            int32_t have = n - s.offset;
            if (have <= 0 || memcmp(p + s.offset, s.bytes, size_t(have)) == 0) tooShort = true;
            continue;
        }
        if (memcmp(p + s.offset, s.bytes, size_t(s.length)) == 0) {
            *status = 0;
            return s.type;
        }
    }
    if (is_bmp(p, n, &tooShort)) {
        *status = 0;
        return "image/bmp";
    }
    // Mark-up: blanks and a byte-order mark skipped; an XML declaration may come first.
    int32_t i = 0;
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) i++;
    if (i >= n) {
        *status = 1;
        return nullptr;
    }
    const uint8_t* text = p + i;
    int32_t left = n - i;
    if (prefix_no_case(text, left, "<?xml", &tooShort)) {
        // The first element after the declaration names the kind of document.
        const void* end = memchr(text, '>', size_t(left));
        if (!end) {
            *status = 1;
            return nullptr;
        }
        int32_t j = int32_t(static_cast<const uint8_t*>(end) - text) + 1;
        while (j < left && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n'))
            j++;
        for (const Markup& m : kMarkup)
            if (prefix_no_case(text + j, left - j, m.mark, &tooShort)) {
                *status = 0;
                return m.type;
            }
        if (prefix_no_case(text + j, left - j, "<!doctype", &tooShort) ||
            prefix_no_case(text + j, left - j, "<", &tooShort)) {
            *status = 0;
            return "text/xml";
        }
        *status = tooShort || j >= left ? 1 : 2;
        return nullptr;
    }
    for (const Markup& m : kMarkup)
        if (prefix_no_case(text, left, m.mark, &tooShort)) {
            *status = 0;
            return m.type;
        }
    *status = tooShort ? 1 : 2;
    return nullptr;
}

} // namespace

const char* NqContentDetectType(const void* data, int32_t length, int32_t* status) {
    int32_t ignored;
    if (!status) status = &ignored;
    *status = 2;
    if (!data || length <= 0) {
        *status = 1;
        return nullptr;
    }
    int32_t registered = 2;
    const char* type = NqService::DetectContentType(data, length, &registered);
    if (type && registered == 0) {
        *status = 0;
        return type;
    }
    type = sniff(static_cast<const uint8_t*>(data), length, status);
    if (!type && registered == 1) *status = 1;
    return *status == 0 ? type : nullptr;
}
