// The OMA download descriptor's reader. It works in place on the descriptor's copy of the text:
// every start tag that names a known element exactly (no attributes) takes the text up to the
// next "<" as its value. Outside input: entities other than the five predefined ones make the
// descriptor invalid, and so does a URI that is not http or https.
#include "browser/framework/download/nq_oma_descriptor.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/apps/NqService.h"

namespace {

struct Element {
    const char* name;
    int32_t index;
    int32_t limit;
};
// In the order the names are searched.
const Element kElements[] = {
    {NqDescriptor::kDescriptorUrlHeader, NqDescriptor::kDescriptorURL, 256},
    {"type", NqDescriptor::kType, 41},
    {"name", NqDescriptor::kName, 41},
    {"vendor", NqDescriptor::kVendor, 41},
    {"objectURI", NqDescriptor::kObjectURI, 1024},
    {"size", NqDescriptor::kSize, 21},
    {"installNotifyURI", NqDescriptor::kInstallNotifyURI, 1024},
    {"description", NqDescriptor::kDescription, 0},
    {"infoURL", NqDescriptor::kInfoURL, 1024},
    {"iconURI", NqDescriptor::kIconURI, 1024},
    {"nextURL", NqDescriptor::kNextURL, 1024},
    {"DDVersion", NqDescriptor::kVersion, 41},
};

// The URIs the download fetches or posts to.
bool fetched(int32_t index) {
    return index == NqDescriptor::kObjectURI || index == NqDescriptor::kInstallNotifyURI ||
           index == NqDescriptor::kIconURI;
}

bool has_scheme(const char* value) {
    for (const char* c = value; *c && *c != '/' && *c != '?' && *c != '#'; c++)
        if (*c == ':') return true;
    return false;
}

bool prefix_no_case(const char* text, const char* prefix) {
    for (; *prefix; text++, prefix++) {
        char c = *text >= 'A' && *text <= 'Z' ? char(*text | 0x20) : *text;
        if (c != *prefix) return false;
    }
    return true;
}

// Characters of UTF-8 text: every byte that does not continue a sequence.
int32_t utf8_chars(const char* text) {
    int32_t n = 0;
    for (; *text; text++)
        if ((uint8_t(*text) & 0xC0) != 0x80) n++;
    return n;
}

// Replaces the predefined entities in place; false for any other "&".
bool decode_entities(char* text) {
    struct Entity {
        const char* name;
        char c;
    };
    static const Entity kEntities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'},
                                       {"quot;", '"'}, {"apos;", '\''}};
    char* out = text;
    for (char* in = text; *in;) {
        if (*in != '&') {
            *out++ = *in++;
            continue;
        }
        bool known = false;
        for (const Entity& e : kEntities)
            if (prefix_no_case(in + 1, e.name)) {
                *out++ = e.c;
                in += 1 + nq_strlen(e.name);
                known = true;
                break;
            }
        if (!known) return false;
    }
    *out = 0;
    return true;
}

} // namespace

NqOMADescriptor::NqOMADescriptor(const char* text, int32_t length, int32_t kind)
    : NqDescriptor(text, length, kind) {}

int32_t NqOMADescriptor::Limit(int32_t index) {
    for (const Element& e : kElements)
        if (e.index == index) return e.limit;
    return 0;
}

int32_t NqOMADescriptor::attributeIndex(const char* name) {
    if (!name) return kAttributeCount;
    for (const Element& e : kElements)
        if (nq_strcmp(e.name, name) == 0) return e.index;
    return kAttributeCount;
}

int32_t NqOMADescriptor::status() {
    if (fState != 0 || !fHasType || !fAttrs[kSize] || !fAttrs[kObjectURI]) return kInvalidDescriptor;
    if (fTypeStored) return fMajor == 1 ? 0 : kInvalidVersion;
    return kNotAcceptable;
}

void NqOMADescriptor::store(int32_t index, char* value) {
    if (index == kType) {
        fHasType = true;
        if (!NqService::IsRegistered(value)) return;
        if (setAttributeAt(index, value, false) != kRejected) fTypeStored = true;
        return;
    }
    if (setAttributeAt(index, value, false) == kRejected && index != kVersion) fState = kRejected;
}

bool NqOMADescriptor::parse() {
    char* p = fText;
    char* end = fText + fTextLength;
    char* stop = p;
    // The text is cut at every ">" and "<" it uses, so it is walked by position.
    while (p < end) {
        char* open = p;
        while (open < end && *open != '<')
            open++;
        if (open >= end) break;
        char* close = open + 1;
        while (close < end && *close != '>')
            close++;
        if (close >= end) break;
        *close = 0;
        int32_t index = attributeIndex(open + 1);
        p = close + 1;
        stop = p;
        if (index >= kAttributeCount || index == kDescriptorURL) continue;
        char* valueEnd = p;
        while (valueEnd < end && *valueEnd != '<')
            valueEnd++;
        if (valueEnd >= end) break;
        *valueEnd = 0;
        char* value = p;
        p = valueEnd + 1;
        stop = valueEnd;
        // The predefined entities are decoded (in every element, not only the URIs); any
        // other entity makes the descriptor invalid.
        if (!decode_entities(value)) {
            fState = kRejected;
            continue;
        }
        value = trim(value);
        int32_t limit = Limit(index);
        if (limit && utf8_chars(value) >= limit) {
            fState = kRejected;
            continue;
        }
        if (!*value) continue;
        if (fetched(index) && has_scheme(value) && !prefix_no_case(value, "http://") &&
            !prefix_no_case(value, "https://")) {
            // Relative references are resolved against the descriptor's URL; a scheme other
            // than http and https is never fetched.
            fState = kRejected;
            continue;
        }
        store(index, value);
    }
    // The descriptor URL line after the document: the last one, which the download code
    // appended (a line the server wrote before it cannot choose the base of the URIs).
    char* url = nullptr;
    int32_t n = int32_t(nq_strlen(kDescriptorUrlHeader));
    for (char* line = stop; line < end; line++) {
        if (*line != '\n') continue;
        char* q = line + 1;
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n'))
            q++;
        if (end - q > n && nq_strncmp(q, kDescriptorUrlHeader, size_t(n)) == 0 && q[n] == ':')
            url = q + n + 1;
    }
    if (url && !fAttrs[kDescriptorURL]) {
        char* e = url;
        while (e < end && *e != '\r' && *e != '\n')
            e++;
        *e = 0;
        url = trim(url);
        if (*url && utf8_chars(url) < Limit(kDescriptorURL)) fAttrs[kDescriptorURL] = url;
    }
    if (!fAttrs[kVersion]) {
        static char kDefaultVersion[] = "1.0";
        setAttributeAt(kVersion, kDefaultVersion, false);
    }
    return true;
}
