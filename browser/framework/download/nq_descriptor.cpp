// The descriptor base: the text copy, the line parser, the two validated attributes and the
// comparison.
#include "browser/framework/download/nq_descriptor.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/download/nq_oma_descriptor.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool ascii_equal_no_case(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a | 0x20) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b | 0x20) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// A size: decimal digits only, within 31 bits.
bool parse_size(const char* text, int32_t* out) {
    if (!*text) return false;
    uint32_t v = 0;
    for (; *text; text++) {
        if (*text < '0' || *text > '9') return false;
        uint32_t d = uint32_t(*text - '0');
        if (v > (0x7FFFFFFFu - d) / 10) return false;
        v = v * 10 + d;
    }
    *out = int32_t(v);
    return true;
}

} // namespace

NqDescriptor::NqDescriptor(const char* text, int32_t length, int32_t kind)
    : fKind(uint8_t(kind)), fOthers(int32_t(sizeof(char*))) {
    copyText(text, length);
}

NqDescriptor::NqDescriptor(NqMID* text, int32_t kind)
    : fKind(uint8_t(kind)), fOthers(int32_t(sizeof(char*))) {
    const void* data = NqMidLock(text);
    copyText(data, data ? NqMidGetSize(text) : 0);
    if (data) NqMidUnlock(text);
}

NqDescriptor::~NqDescriptor() {
    if (fText) NqFree(fText);
}

void NqDescriptor::copyText(const void* text, int32_t length) {
    if (!text || length < 0) length = 0;
    fText = static_cast<char*>(NqMallocEx(length + 1, 3));
    if (!fText) NqThrow(kNqExceptionType, 1);
    if (length) nq_memcpy(fText, text, size_t(length));
    fText[length] = 0;
    fTextLength = uint32_t(length);
}

bool NqDescriptor::appendURL(const char* url) {
    int32_t n = int32_t(nq_strlen(url));
    int32_t grown = int32_t(fTextLength) + n + 28;
    char* p = static_cast<char*>(NqRealloc(fText, grown));
    if (!p) return false;
    fText = p;
    int32_t written = nq_snprintf(fText + fTextLength, uint32_t(n + 28), "\r\n%s:%s\r\n",
                                  kDescriptorUrlHeader, url);
    fTextLength += uint32_t(written);
    return true;
}

NqDescriptor* NqDescriptor::Create(int32_t kind, const char* text, int32_t length,
                                   const char* url) {
    if (kind != 3 || !text || length < 0) return nullptr;
    NqDescriptor* d = new NqOMADescriptor(text, length, kind);
    if ((url && !d->appendURL(url)) || !d->parse()) {
        d->Release();
        return nullptr;
    }
    return d;
}

NqDescriptor* NqDescriptor::Create(int32_t kind, NqMID* text, const char* url) {
    const char* data = static_cast<const char*>(NqMidLock(text));
    NqDescriptor* d = data ? Create(kind, data, NqMidGetSize(text), url) : nullptr;
    if (data) NqMidUnlock(text);
    return d;
}

int32_t NqDescriptor::setAttributeAt(int32_t index, char* value, bool overwrite) {
    if (index < 0 || index >= kAttributeCount || !value || !*value) return kRejected;
    if (fAttrs[index] && !overwrite) return kPresent;
    if (index == kVersion && !parseVersion(value, &fMajor, &fMinor, &fMicro)) return kRejected;
    if (index == kSize && !parse_size(value, &fSize)) return kRejected;
    fAttrs[index] = value;
    return kStored;
}

int32_t NqDescriptor::setAttribute(const char* name, char* value, bool overwrite) {
    if (!name || !*name || !value || !*value) return kRejected;
    int32_t index = attributeIndex(name);
    if (index < kAttributeCount) return setAttributeAt(index, value, overwrite);
    char* old = nullptr;
    if (!overwrite && fOthers.Get(name, &old)) return kPresent;
    fOthers.Set(name, &value, nullptr);
    return kStored;
}

const char* NqDescriptor::attributeAt(int32_t index) const {
    return index >= 0 && index < kAttributeCount ? fAttrs[index] : nullptr;
}

const char* NqDescriptor::attribute(const char* name) {
    if (!name) return nullptr;
    int32_t index = attributeIndex(name);
    if (index < kAttributeCount) return fAttrs[index];
    char* value = nullptr;
    return fOthers.Get(name, &value) ? value : nullptr;
}

char* NqDescriptor::trim(char* text) {
    if (!text) return text;
    while (space(*text))
        text++;
    char* end = text + nq_strlen(text);
    while (end > text && space(end[-1]))
        end--;
    *end = 0;
    return text;
}

bool NqDescriptor::parseVersion(const char* text, uint8_t* major, uint8_t* minor, uint8_t* micro) {
    if (!text) return false;
    // Digits per part; other characters are not counted.
    int32_t parts = 1, digits[3] = {0, 0, 0};
    for (const char* p = text; *p; p++) {
        if (*p == '.') {
            if (digits[parts - 1] == 0 || parts == 3) return false;
            parts++;
        } else if (*p >= '0' && *p <= '9') {
            if (++digits[parts - 1] > 2) return false;
        }
    }
    if (parts < 2 || digits[parts - 1] == 0) return false;
    char* cursor = const_cast<char*>(text);
    uint8_t v[3] = {0, 0, 0};
    for (int32_t i = 0; i < parts; i++) {
        // A sign among the tolerated characters must not turn a part into a large byte.
        int32_t part = nq_strtol(cursor, &cursor, 0);
        if (part < 0 || part > 99) return false;
        v[i] = uint8_t(part);
        while (*cursor && *cursor != '.')
            cursor++;
        if (*cursor == '.') cursor++;
    }
    if (major) *major = v[0];
    if (minor) *minor = v[1];
    if (parts == 3 && micro) *micro = v[2];
    return true;
}

bool NqDescriptor::parseLines(char* text, int32_t length, bool continuation, bool strict) {
    if (!text || length <= 0) return true;
    char* end = text + length;
    char* line = text;
    while (line < end) {
        char* eol = line;
        while (eol < end && *eol != '\n')
            eol++;
        char* next = eol < end ? eol + 1 : end;
        char* lineEnd = eol > line && eol[-1] == '\r' ? eol - 1 : eol;
        // Continuation lines (beginning with a space) join the value, without their breaks.
        char* valueEnd = lineEnd;
        while (continuation && next < end && *next == ' ') {
            char* e = next;
            while (e < end && *e != '\n')
                e++;
            char* ce = e > next && e[-1] == '\r' ? e - 1 : e;
            nq_memmove(valueEnd, next, size_t(ce - next));
            valueEnd += ce - next;
            next = e < end ? e + 1 : end;
        }
        while (next < end && (*next == '\r' || *next == '\n'))
            next++;
        *valueEnd = 0;
        char* colon = line;
        while (colon < valueEnd && *colon != ':')
            colon++;
        if (colon < valueEnd) {
            *colon = 0;
            char* name = trim(line);
            char* value = trim(colon + 1);
            if (*value && *name) {
                bool url = nq_strcmp(name, kDescriptorUrlHeader) == 0;
                int32_t r = setAttribute(name, value, url);
                if (r == kRejected || (strict && r == kPresent)) fState = r;
            }
        }
        line = next;
    }
    return true;
}

int32_t NqDescriptor::compare(NqDescriptor* other) {
    if (!other) return kNotComparable;
    int32_t a = fKind, b = other->fKind;
    bool compatible = (a <= 1 && b <= 1) || (a > 1 && b > 1 && a == b);
    if (!compatible) return kNotComparable;
    const int32_t identity[2] = {kName, kVendor};
    for (int32_t i : identity)
        if (!fAttrs[i] || !other->fAttrs[i] || nq_strcmp(fAttrs[i], other->fAttrs[i]) != 0)
            return kNotComparable;
    if (a == b && (!fAttrs[kType] || !other->fAttrs[kType] ||
                   !ascii_equal_no_case(fAttrs[kType], other->fAttrs[kType])))
        return kNotComparable;
    const uint8_t mine[3] = {fMajor, fMinor, fMicro};
    const uint8_t theirs[3] = {other->fMajor, other->fMinor, other->fMicro};
    for (int32_t i = 0; i < 3; i++)
        if (mine[i] != theirs[i]) return mine[i] > theirs[i] ? 1 : -1;
    return 0;
}
