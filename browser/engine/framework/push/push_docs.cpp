// The pushed documents' readers (push_docs.h) over the WBXML reader.
#include "browser/engine/framework/push/push_docs.h"

#include <cstring>

#include "browser/engine/framework/wbxml/wbxml.h"

namespace {

// Service indication: tag page 0 and attribute page 0 (starts, then value tokens).
const WBXMLCodepageEntry kSiTags[] = {
    {"si", 0x05}, {"indication", 0x06}, {"info", 0x07}, {"item", 0x08}};
const WBXMLCodepageEntry kSiAttrs[] = {
    {"action=signal-none", 0x05}, {"action=signal-low", 0x06}, {"action=signal-medium", 0x07},
    {"action=signal-high", 0x08}, {"action=delete", 0x09}, {"created", 0x0A}, {"href", 0x0B},
    {"href=http://", 0x0C}, {"href=http://www.", 0x0D}, {"href=https://", 0x0E},
    {"href=https://www.", 0x0F}, {"si-expires", 0x10}, {"si-id", 0x11}, {"class", 0x12},
    {".com/", 0x85}, {".edu/", 0x86}, {".net/", 0x87}, {".org/", 0x88}};

// Service loading.
const WBXMLCodepageEntry kSlTags[] = {{"sl", 0x05}};
const WBXMLCodepageEntry kSlAttrs[] = {
    {"action=execute-low", 0x05}, {"action=execute-high", 0x06}, {"action=cache", 0x07},
    {"href", 0x08}, {"href=http://", 0x09}, {"href=http://www.", 0x0A}, {"href=https://", 0x0B},
    {"href=https://www.", 0x0C}, {".com/", 0x85}, {".edu/", 0x86}, {".net/", 0x87},
    {".org/", 0x88}};

// Cache operation, standard and vendor.
const WBXMLCodepageEntry kCoTags[] = {
    {"co", 0x05}, {"invalidate-object", 0x06}, {"invalidate-service", 0x07}};
const WBXMLCodepageEntry kCoAttrs[] = {
    {"uri", 0x05}, {"uri=http://", 0x06}, {"uri=http://www.", 0x07}, {"uri=https://", 0x08},
    {"uri=https://www.", 0x09}, {".com/", 0x85}, {".edu/", 0x86}, {".net/", 0x87},
    {".org/", 0x88}};
const WBXMLCodepageEntry kVendorCoTags[] = {
    {"CACHE-OPERATION", 0x05}, {"INVALIDATE-OBJECT", 0x06}, {"INVALIDATE-SERVICE", 0x07}};
const WBXMLCodepageEntry kVendorCoAttrs[] = {{"URI", 0x05}};

template <int32_t N>
constexpr uint8_t count(const WBXMLCodepageEntry (&)[N]) {
    return uint8_t(N);
}

bool open(WBXMLDoc* doc, const uint8_t* data, int32_t length, const WBXMLCodepageEntry* tags,
          uint8_t tagCount, const WBXMLCodepageEntry* attrs, uint8_t attrCount) {
    if (!data || length <= 0 || length > 0xFFFF) return false;
    if (!WBXMLDocInit(data, length, doc, 1, 1, 0)) return false;
    WBXMLAddTagCodepage(doc, 0, tagCount, tags);
    WBXMLAddAttrCodepage(doc, 0, attrCount, attrs);
    return true;
}

// The element's name (a token's or a literal's), "" for none.
const char* tag_of(WBXMLDoc* doc, WBXMLDesc e) {
    if (WBXMLDescKind(e) != kWBXMLElement) return "";
    const char* n = WBXMLTagName(doc, e);
    return n ? n : "";
}

// The attribute's name up to '=' equals the name.
bool attr_is(WBXMLDoc* doc, WBXMLDesc a, const char* name) {
    const char* own = WBXMLAttrName(doc, a);
    if (!own) return false;
    size_t n = strcspn(own, "=");
    return n == strlen(name) && strncmp(own, name, n) == 0;
}

// The attribute's value into out (room bytes with the NUL): its byte count, or -1 when it does
// not fit. *opaque tells whether an opaque part made it.
int32_t value_of(WBXMLDoc* doc, WBXMLDesc a, char* out, int32_t room, bool* opaque = nullptr) {
    int32_t whole = WBXMLGetAttributeValue(doc, a, nullptr, 0); // length plus one
    if (whole > room) return -1;
    WBXMLGetAttributeValue(doc, a, out, room);
    if (opaque) {
        // The first value token after the start tells the form.
        uint32_t o = WBXMLDescOffset(a);
        uint8_t t = o < doc->length ? doc->deck[o] : 0;
        if (t == kWBXMLLiteral) o = WBXMLReadMbUint(doc, o + 1, nullptr);
        else o++;
        *opaque = o < doc->length && doc->deck[o] == kWBXMLOpaque;
    }
    return whole - 1;
}

// Appends text to out (room bytes with the NUL); false when it does not fit.
bool append(char* out, int32_t room, int32_t* n, const char* text, int32_t length) {
    if (length < 0 || *n + length >= room) return false;
    memcpy(out + *n, text, size_t(length));
    *n += length;
    out[*n] = 0;
    return true;
}

int32_t utf8_of(uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    if (c > 0x10FFFF) return 0;
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// The inline and table strings (and entities) directly inside the element, in order.
bool text_of(WBXMLDoc* doc, WBXMLDesc e, char* out, int32_t room) {
    int32_t n = 0;
    out[0] = 0;
    if (!WBXMLDescHasContent(e)) return true;
    int32_t steps = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, e); WBXMLDescIsNode(c) && c;
         c = WBXMLNextSibling(doc, c)) {
        if (++steps > 0xFFFF) break;
        if (WBXMLDescKind(c) != kWBXMLContent) continue;
        uint8_t t = WBXMLDescToken(c);
        if (t == kWBXMLStrI || t == kWBXMLStrT) {
            uint16_t length = 0;
            const char* s = WBXMLGetString(doc, c, &length);
            if (!append(out, room, &n, s, length)) return false;
        } else if (t == kWBXMLEntity) {
            char u[4];
            int32_t k = utf8_of(WBXMLGetEntity(doc, c), u);
            if (!append(out, room, &n, u, k)) return false;
        }
    }
    return true;
}

// Leading and trailing blanks of a message (a text document's indentation) go.
void trim(char* s) {
    size_t start = strspn(s, " \t\r\n");
    size_t n = strlen(s + start);
    memmove(s, s + start, n + 1);
    while (n && strchr(" \t\r\n", s[n - 1])) s[--n] = 0;
}

bool bcd_digits(uint8_t b) {
    return (b >> 4) <= 9 && (b & 0xF) <= 9;
}

} // namespace

void PushSiDate(const uint8_t* value, int32_t count, bool opaque, char* out) {
    out[0] = 0;
    if (!value || count <= 0) return;
    if (!opaque) {
        // Text: the whole form (20 characters and the NUL) stays, 9 to 20 bytes are dropped.
        int32_t bytes = count + 1;
        if (bytes == 21) {
            if (memchr(value, 0, 20)) return; // not one text
            memcpy(out, value, 20);
            out[20] = 0;
            return;
        }
        if (bytes >= 9) return;
        count = bytes - 1;
    } else if (count >= 9) {
        return;
    }
    uint8_t b[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < count && i < 7; i++) b[i] = value[i];
    for (uint8_t x : b)
        if (!bcd_digits(x)) return;
    static const char kForm[] = "%%-%-%T%:%:%Z"; // each % two digits of one byte (year: two)
    int32_t n = 0, k = 0;
    for (const char* f = kForm; *f; f++) {
        if (*f != '%') {
            out[n++] = *f;
            continue;
        }
        out[n++] = char('0' + (b[k] >> 4));
        out[n++] = char('0' + (b[k] & 0xF));
        k++;
    }
    out[n] = 0;
}

int32_t PushSiRead(const uint8_t* wbxml, int32_t length, PushSiDoc* out) {
    memset(out, 0, sizeof *out);
    WBXMLDoc doc;
    if (!open(&doc, wbxml, length, kSiTags, count(kSiTags), kSiAttrs, count(kSiAttrs)))
        return kPushDocBadWbxml;
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (strcmp(tag_of(&doc, root), "si") != 0 || !WBXMLDescHasContent(root)) return kPushDocBadRoot;
    WBXMLDesc ind = 0;
    int32_t steps = 0;
    for (WBXMLDesc c = WBXMLFirstChild(&doc, root); WBXMLDescIsNode(c) && c && ++steps < 0xFFFF;
         c = WBXMLNextSibling(&doc, c))
        if (strcmp(tag_of(&doc, c), "indication") == 0) {
            ind = c;
            break;
        }
    if (!ind) return kPushDocBadRoot;
    char action[32] = "";
    bool hasAction = false;
    if (WBXMLDescHasAttributes(ind)) {
        steps = 0;
        for (WBXMLDesc a = WBXMLFirstAttribute(&doc, ind);
             WBXMLDescKind(a) == kWBXMLAttribute && ++steps < 0xFFFF;
             a = WBXMLNextAttribute(&doc, a)) {
            char date[kPushDateMax + 8];
            bool opaque = false;
            int32_t n;
            if (attr_is(&doc, a, "action")) {
                if (value_of(&doc, a, action, sizeof action) < 0) return kPushDocBadAction;
                hasAction = true;
            } else if (attr_is(&doc, a, "href")) {
                if (value_of(&doc, a, out->href, kPushUrlMax) < 0) return kPushDocTooLong;
                out->hasHref = true;
            } else if (attr_is(&doc, a, "si-id")) {
                if (value_of(&doc, a, out->id, kPushIdMax) < 0) return kPushDocTooLong;
            } else if (attr_is(&doc, a, "created") || attr_is(&doc, a, "si-expires")) {
                char* to = attr_is(&doc, a, "created") ? out->created : out->expires;
                n = value_of(&doc, a, date, sizeof date, &opaque);
                if (n >= 0) PushSiDate(reinterpret_cast<const uint8_t*>(date), n, opaque, to);
                else to[0] = 0; // longer than any date form: dropped
            }
        }
    }
    static const struct {
        const char* name;
        char letter;
    } kActions[] = {{"signal-none", 'N'}, {"signal-low", 'L'}, {"signal-medium", 'M'},
                    {"signal-high", 'H'}, {"delete", 'X'}};
    out->action = hasAction ? 0 : 'M';
    for (const auto& k : kActions)
        if (hasAction && strcmp(action, k.name) == 0) out->action = k.letter;
    if (!out->action) return kPushDocBadAction;
    if (!text_of(&doc, ind, out->text, kPushTextMax)) return kPushDocTooLong;
    trim(out->text);
    if (out->action == 'N') return kPushDocSignalNone;
    if (!out->text[0]) return kPushDocNoText;
    return kPushDocOk;
}

int32_t PushSlRead(const uint8_t* wbxml, int32_t length, PushSlDoc* out) {
    memset(out, 0, sizeof *out);
    WBXMLDoc doc;
    if (!open(&doc, wbxml, length, kSlTags, count(kSlTags), kSlAttrs, count(kSlAttrs)))
        return kPushDocBadWbxml;
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (strcmp(tag_of(&doc, root), "sl") != 0) return kPushDocBadRoot;
    char action[32] = "";
    bool hasAction = false, hasHref = false;
    if (WBXMLDescHasAttributes(root)) {
        int32_t steps = 0;
        for (WBXMLDesc a = WBXMLFirstAttribute(&doc, root);
             WBXMLDescKind(a) == kWBXMLAttribute && ++steps < 0xFFFF;
             a = WBXMLNextAttribute(&doc, a)) {
            if (attr_is(&doc, a, "action")) {
                if (value_of(&doc, a, action, sizeof action) < 0) return kPushDocBadAction;
                hasAction = true;
            } else if (attr_is(&doc, a, "href")) {
                if (value_of(&doc, a, out->href, kPushUrlMax) < 0) return kPushDocTooLong;
                hasHref = true;
            }
        }
    }
    out->action = 'L';
    if (hasAction) {
        static const struct {
            const char* name;
            char letter;
        } kActions[] = {{"execute-high", 'H'}, {"execute-low", 'L'}, {"cache", 'C'}};
        out->action = 0;
        for (const auto& k : kActions)
            if (strcasecmp(action, k.name) == 0) out->action = k.letter;
        if (!out->action) return kPushDocBadAction;
    }
    if (!hasHref || !out->href[0]) return kPushDocNoHref;
    return kPushDocOk;
}

int32_t PushCacheOpRead(const uint8_t* wbxml, int32_t length, bool vendor, PushCacheOpDoc* out) {
    memset(out, 0, sizeof *out);
    WBXMLDoc doc;
    bool opened = vendor ? open(&doc, wbxml, length, kVendorCoTags, count(kVendorCoTags),
                                kVendorCoAttrs, count(kVendorCoAttrs))
                         : open(&doc, wbxml, length, kCoTags, count(kCoTags), kCoAttrs,
                                count(kCoAttrs));
    if (!opened) return kPushDocBadWbxml;
    const char* rootName = vendor ? "CACHE-OPERATION" : "co";
    const char* object = vendor ? "INVALIDATE-OBJECT" : "invalidate-object";
    const char* service = vendor ? "INVALIDATE-SERVICE" : "invalidate-service";
    const char* uriName = vendor ? "URI" : "uri";
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (strcmp(tag_of(&doc, root), rootName) != 0) return kPushDocBadRoot;
    if (!WBXMLDescHasContent(root)) return kPushDocOk;
    int32_t steps = 0;
    for (WBXMLDesc c = WBXMLFirstChild(&doc, root); WBXMLDescIsNode(c) && c && ++steps < 0xFFFF;
         c = WBXMLNextSibling(&doc, c)) {
        const char* name = tag_of(&doc, c);
        bool isObject = strcmp(name, object) == 0, isService = strcmp(name, service) == 0;
        if (!isObject && !isService) continue;
        if (out->count == kPushCacheOpMax) return kPushDocTooLong;
        PushCacheOp& op = out->ops[out->count];
        op.service = isService;
        op.uri[0] = 0;
        if (WBXMLDescHasAttributes(c)) {
            int32_t k = 0;
            for (WBXMLDesc a = WBXMLFirstAttribute(&doc, c);
                 WBXMLDescKind(a) == kWBXMLAttribute && ++k < 0xFFFF;
                 a = WBXMLNextAttribute(&doc, a))
                if (attr_is(&doc, a, uriName) && value_of(&doc, a, op.uri, kPushUrlMax) < 0)
                    return kPushDocTooLong;
        }
        out->count++;
    }
    return kPushDocOk;
}

// --- session initiation ------------------------------------------------------------------

namespace {

// A uintvar at data[*at] bounded by length; false when it is bad or runs past.
bool uintvar(const uint8_t* data, int32_t length, int32_t* at, uint32_t* value) {
    uint32_t v = 0;
    for (int32_t i = 0; i < 5; i++) {
        if (*at >= length) return false;
        uint8_t b = data[(*at)++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            *value = v;
            return true;
        }
    }
    return false;
}

// A length-prefixed field at *at: its start and length; false when it runs past the content.
bool field(const uint8_t* data, int32_t length, int32_t* at, int32_t* start, int32_t* size) {
    uint32_t n = 0;
    if (!uintvar(data, length, at, &n) || n > uint32_t(length - *at)) return false;
    *start = *at;
    *size = int32_t(n);
    *at += int32_t(n);
    return true;
}

int32_t read_list(const uint8_t* data, int32_t length, uint16_t defaultPort, WdpAddress* out,
                  int32_t room) {
    int32_t n = 0, at = 0;
    while (at < length && n < room) {
        int32_t used = SiaReadContact(data + at, length - at, defaultPort, &out[n]);
        if (!used) break; // a malformed entry ends the list
        at += used;
        n++;
    }
    return n;
}

} // namespace

int32_t SiaReadContact(const uint8_t* data, int32_t length, uint16_t defaultPort, WdpAddress* out) {
    if (!data || length < 1) return 0;
    uint8_t first = data[0];
    int32_t at = 1;
    int32_t addrLen = first & 0x3F;
    uint8_t bearer = 0;
    uint16_t port = defaultPort;
    if (first & 0x80) {
        if (at >= length) return 0;
        bearer = data[at++];
    }
    if (first & 0x40) {
        if (at + 2 > length) return 0;
        port = uint16_t(data[at] << 8 | data[at + 1]);
        at += 2;
    }
    if (addrLen > kSiaMaxAddress || addrLen > length - at) return 0;
    memset(out, 0, sizeof *out);
    out->addrLen = uint8_t(addrLen);
    out->bearerType = bearer;
    WdpAddrSetPort(out, port);
    memcpy(out->address, data + at, size_t(addrLen));
    return at + addrLen;
}

bool SiaRead(const uint8_t* data, int32_t length, SiaDoc* out) {
    memset(out, 0, sizeof *out);
    if (!data || length < 1) return false;
    int32_t at = 0;
    out->version = data[at++];
    int32_t start = 0, size = 0;
    if (!field(data, length, &at, &start, &size)) return false; // application ids: skipped
    if (!field(data, length, &at, &start, &size)) return false;
    out->contactCount = read_list(data + start, size, 0, out->contacts, kSiaMaxContacts);
    if (out->version == 0 || at >= length) return true;
    if (!field(data, length, &at, &start, &size)) return false;
    out->httpCount =
        read_list(data + start, size, kSiaHttpDefaultPort, out->http, kSiaMaxContacts);
    int32_t flagStart = 0, flagSize = 0;
    if (!field(data, length, &at, &flagStart, &flagSize)) return false;
    for (int32_t i = 0; i < out->httpCount; i++)
        out->httpFlags[i] = i < flagSize ? data[flagStart + i] : 0;
    if (at < length && !field(data, length, &at, &start, &size)) return false;
    if (at < length && !field(data, length, &at, &start, &size)) return false;
    return true;
}
