// Body conversion (content_convert.h).
#include "browser/engine/framework/content/content_convert.h"

#include <cstring>
#include <strings.h>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_transcoder.h"

namespace {

constexpr int32_t kDetectMax = 64000;
constexpr int32_t kTypeMmcXml = 4, kTypeMmcWbxml = 3, kTypeConnectivityXml = 28,
                  kTypeConnectivityWbxml = 6;

const uint8_t* bytes_of(NqMID* m) {
    return static_cast<const uint8_t*>(NqMidGetPtr(m));
}

// The charset a markup body declares, read from a copy of its start (the detection cuts and
// grows the handle it reads).
uint16_t declared(NqMID* body) {
    int32_t n = NqMidGetSize(body);
    if (n > kDetectMax) n = kDetectMax;
    NqMID* copy = NqMidAlloc(n > 0 ? n : 1, 2);
    if (!copy) return 0;
    if (n > 0) memcpy(NqMidGetPtr(copy), bytes_of(body), size_t(n));
    NqMidResizeEx(copy, n, 2);
    uint16_t mib = DetectMarkupCharset(copy);
    NqMidUnref(copy);
    return mib;
}

// "@charset" at the start of a style sheet.
uint16_t css_charset(NqMID* body) {
    int32_t n = NqMidGetSize(body);
    const char* p = static_cast<const char*>(NqMidGetPtr(body));
    if (n <= 8 || strncmp(p, "@charset", 8) != 0) return 0;
    int32_t i = 8;
    while (i < n && strchr(" \t\r\n\"'", p[i]) && p[i]) i++;
    char name[40];
    int32_t k = 0;
    while (i < n && p[i] && !strchr(" \t\r\n\"';", p[i]) && k < int32_t(sizeof name) - 1)
        name[k++] = p[i++];
    name[k] = 0;
    return CharsetFromName(name);
}

// A byte-order mark or the UTF-16 form of "<?": the charset and the bytes to skip.
uint16_t marked(NqMID* body, int32_t* skip) {
    *skip = 0;
    if (NqMidGetSize(body) < 5) return 0;
    const uint8_t* b = bytes_of(body);
    if (b[0] == 0xFE && b[1] == 0xFF) return *skip = 2, kCharsetUtf16be;
    if (b[0] == 0xFF && b[1] == 0xFE) return *skip = 2, kCharsetUtf16le;
    if (b[0] == 0 && b[1] == 0x3C && b[2] == 0 && b[3] == 0x3F) return kCharsetUtf16be;
    if (b[0] == 0x3C && b[1] == 0 && b[2] == 0x3F && b[3] == 0) return kCharsetUtf16le;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return *skip = 3, kCharsetUtf8;
    return 0;
}

// The bytes from skip converted from the charset into a new handle, or null.
NqMID* transcode(NqMID* body, int32_t skip, uint16_t charset) {
    const uint8_t* src = bytes_of(body) + skip;
    int32_t n = NqMidGetSize(body) - skip;
    if (charset == kCharsetUtf16) // unmarked: big-endian
        charset = kCharsetUtf16be;
    NqTextTranscoder* t = NqTextTranscoder::Create(charset, kToUTF8);
    if (!t) return nullptr;
    int32_t room = charset == kCharsetUcs2 || charset == kCharsetUtf16be ||
                           charset == kCharsetUtf16le
                       ? 3 * n
                       : t->toUTF8(nullptr, n, nullptr);
    NqMID* out = room >= 0 ? NqMidAlloc(room > 0 ? room : 1, 2) : nullptr;
    int32_t got = out ? t->toUTF8(src, n, static_cast<char*>(NqMidGetPtr(out))) : -1;
    delete t;
    if (got < 0 || got > room) {
        NqMidUnref(out);
        return nullptr;
    }
    NqMidResizeEx(out, got, 2);
    return out;
}

void replace_type(NqMID* headers, int32_t type) {
    if (!headers) return;
    MimeHeaderRemove(headers, kHeaderContentType);
    MimeHeaderRemove(headers, kHeaderCharset);
    MimeHeaderSetString(headers, kHeaderContentType, ContentTypeToString(type));
}

// Markup compiled in place: the type it gives, 0 on failure (the body released).
int32_t compile(NqMID* body, int32_t result) {
    if (CompileMarkup(0, body) != 0) {
        NqMidUnref(body);
        return 0;
    }
    return result;
}

} // namespace

NqMID* ContentToUtf8(NqMID* headers, NqMID* body, int32_t type) {
    if (!body) return nullptr;
    uint16_t given = ContentGetCharset(headers, 0);
    uint16_t charset = given;
    bool detect = given == 0;
    if (given == kCharsetLatin1) {
        int32_t feature = 0;
        detect = NqConfigGetInt("phone:oem.feature..0", &feature) && feature != 0;
    }
    if (given == 0) charset = type == kTypeWml || type == kTypeWmlc ? kCharsetUtf8 : kCharsetLatin1;
    int32_t skip = 0;
    if (detect) {
        uint16_t found = 0;
        if (type != kTypeTextPlain && type != kTypeTextCss) found = declared(body);
        if (type == kTypeTextCss) found = css_charset(body);
        if (found) charset = found;
        if (uint16_t bom = marked(body, &skip)) charset = bom;
    }
    if (charset == kCharsetUtf8 && skip == 0) return body;
    NqMID* converted = transcode(body, skip, charset);
    if (!converted) return body;
    NqMidUnref(body);
    if (charset != given && headers) {
        MimeHeaderRemove(headers, kHeaderCharset);
        if (const char* name = CharsetToName(charset)) MimeHeaderSetString(headers, kHeaderCharset, name);
    }
    return converted;
}

NqMID* ContentPlainTextDeck(NqMID* text) {
    static const char kHead[] =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE wml PUBLIC \"-//TAMRISK HOLM//DTD WML 1.1//EN\" "
        "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\n"
        "<wml><card><pre>";
    static const char kTail[] = "</pre></card></wml>";
    int32_t n = NqMidGetSize(text);
    const char* t = static_cast<const char*>(NqMidGetPtr(text));
    int32_t length = n;
    while (length > 0 && t[length - 1] == 0) length--; // a terminator is not part of the text
    if (length > 0 && memchr(t, 0, size_t(length))) return nullptr;
    int32_t room = int32_t(sizeof kHead - 1 + sizeof kTail) + 1;
    for (int32_t i = 0; i < length; i++)
        room += t[i] == '&' ? 5 : t[i] == '<' || t[i] == '>' ? 4 : t[i] == '$' ? 2 : 1;
    NqMID* deck = NqMidAlloc(room, 2);
    if (!deck) return nullptr;
    char* d = static_cast<char*>(NqMidGetPtr(deck));
    char* p = d;
    memcpy(p, kHead, sizeof kHead - 1);
    p += sizeof kHead - 1;
    // Text stays text: nothing in it opens an element, an entity or a variable.
    for (int32_t i = 0; i < length; i++) {
        const char* e = t[i] == '&' ? "&amp;" : t[i] == '<' ? "&lt;" : t[i] == '>' ? "&gt;"
                        : t[i] == '$' ? "$$" : nullptr;
        if (e) {
            size_t k = strlen(e);
            memcpy(p, e, k);
            p += k;
        } else {
            *p++ = t[i];
        }
    }
    memcpy(p, kTail, sizeof kTail);
    p += sizeof kTail - 1;
    NqMidResizeEx(deck, int32_t(p - d), 2);
    return deck;
}

NqMID* ContentConvert(void*, NqMID* headers, NqMID* body, int32_t* type) {
    for (int32_t guard = 0; body && guard < 4; guard++) {
        int32_t t = *type, next = t;
        if (t >= kFirstRegisteredType) return body;
        switch (t) {
        case kTypeXhtmlMobile:
        case kTypeXhtml:
        case kTypeTextHtml:
        case kTypeWml:
            body = ContentToUtf8(headers, body, t);
            next = compile(body, kTypeWmlc);
            break;
        case kTypeMmcXml:
            next = compile(body, kTypeMmcWbxml);
            break;
        case kTypeConnectivityXml:
            next = compile(body, kTypeConnectivityWbxml);
            break;
        case kTypeTextPlain: {
            body = ContentToUtf8(headers, body, t);
            NqMID* deck = ContentPlainTextDeck(body);
            NqMidUnref(body);
            body = deck;
            next = deck ? compile(deck, kTypeWmlc) : 0;
            break;
        }
        case kTypeWmlc: {
            NqMID* deck = ContentWmlcToUtf8(headers, body);
            if (deck == body) return body;
            if (!deck) NqMidUnref(body);
            body = deck;
            if (!deck) next = 0;
            else return body; // still compiled WML, now in UTF-8
            break;
        }
        default:
            return body;
        }
        if (next == 0) {
            *type = 0;
            return nullptr;
        }
        *type = next;
        replace_type(headers, next);
    }
    return body;
}
