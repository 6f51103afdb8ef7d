// The XML reader: a cursor over the input, the entity table, and one recursive descent per
// element (bounded by kMaxDepth).
#include "browser/framework/common/xml/nq_xml_parser.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_text.h"

namespace {

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '.' ||
           c == '-';
}

inline bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9');
}

struct Predefined {
    const char* name;
    const char* text;
};
const Predefined kPredefined[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"apos", "'"}, {"quot", "\""},
};

// Frees a decoded copy even when an operation throws.
class CopyGuard : public NqStackCleanup {
  public:
    explicit CopyGuard(char* p) : fCopy(p) {}
    ~CopyGuard() override { NqOperatorDelete(fCopy); }

  private:
    char* fCopy;
};

// The largest code point a character reference may name.
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

} // namespace

NqXMLParser::~NqXMLParser() {
    freeEntities();
}

bool NqXMLParser::startElement(const char*, int32_t) {
    return true;
}
bool NqXMLParser::attribute(const char*, int32_t, const char*, int32_t) {
    return true;
}
bool NqXMLParser::characters(const char*, int32_t) {
    return true;
}
bool NqXMLParser::endElement(const char*, int32_t) {
    return true;
}

bool NqXMLParser::parse(const char* text, int32_t length) {
    if (!text || length <= 0) return false;
    fCursor = text;
    fEnd = text + length;
    freeEntities();
    for (const Predefined& p : kPredefined)
        addEntity(p.name, int32_t(strlen(p.name)), p.text, int32_t(strlen(p.text)));
    bool ok = prolog() && element(0);
    freeEntities();
    fCursor = fEnd = nullptr;
    return ok;
}

void NqXMLParser::freeEntities() {
    for (int32_t i = 0; i < fEntities.count(); i++)
        NqOperatorDelete(fEntities[i]);
    fEntities.SetCount(0);
}

bool NqXMLParser::addEntity(const char* name, int32_t nameLength, const char* text,
                            int32_t textLength) {
    int32_t dummy;
    if (findEntity(name, nameLength, &dummy)) return false; // the first definition wins
    char* e = static_cast<char*>(NqOperatorNew(size_t(nameLength) + size_t(textLength) + 2));
    memcpy(e, name, size_t(nameLength));
    e[nameLength] = 0;
    memcpy(e + nameLength + 1, text, size_t(textLength));
    e[nameLength + 1 + textLength] = 0;
    fEntities.Append(e);
    return true;
}

const char* NqXMLParser::findEntity(const char* name, int32_t length, int32_t* textLength) const {
    NqTArray<char*>& table = const_cast<NqTArray<char*>&>(fEntities);
    for (int32_t i = 0; i < table.count(); i++) {
        const char* e = table[i];
        size_t n = strlen(e);
        if (n == size_t(length) && memcmp(e, name, n) == 0) {
            const char* t = e + n + 1;
            *textLength = int32_t(strlen(t));
            return t;
        }
    }
    return nullptr;
}

bool NqXMLParser::at(const char* literal) const {
    size_t n = strlen(literal);
    return size_t(fEnd - fCursor) >= n && memcmp(fCursor, literal, n) == 0;
}

void NqXMLParser::skipSpace() {
    while (fCursor < fEnd && is_space(*fCursor))
        fCursor++;
}

bool NqXMLParser::skipPast(const char* marker) {
    size_t n = strlen(marker);
    for (const char* p = fCursor; size_t(fEnd - p) >= n; p++) {
        if (*p == marker[0] && memcmp(p, marker, n) == 0) {
            fCursor = p + n;
            return true;
        }
    }
    return false;
}

bool NqXMLParser::name(const char** start, int32_t* length) {
    if (fCursor >= fEnd || !is_name_start(*fCursor)) return false;
    const char* s = fCursor++;
    while (fCursor < fEnd && is_name_char(*fCursor))
        fCursor++;
    *start = s;
    *length = int32_t(fCursor - s);
    return true;
}

bool NqXMLParser::quoted(const char** start, int32_t* length) {
    if (fCursor >= fEnd || (*fCursor != '"' && *fCursor != '\'')) return false;
    char quote = *fCursor++;
    const char* s = fCursor;
    const char* q = static_cast<const char*>(memchr(s, quote, size_t(fEnd - s)));
    if (!q) return false;
    *start = s;
    *length = int32_t(q - s);
    fCursor = q + 1;
    return true;
}

bool NqXMLParser::prolog() {
    for (;;) {
        skipSpace();
        if (fCursor >= fEnd) return false;
        if (at("<?")) {
            if (!declaration()) return false;
        } else if (at("<!--")) {
            fCursor += 4;
            if (!skipPast("-->")) return false;
        } else if (at("<!DOCTYPE")) {
            fCursor += 9;
            if (!doctype()) return false;
        } else {
            return true;
        }
    }
}

// "<?" a name, name="value" pairs (not reported), white space, "?>".
bool NqXMLParser::declaration() {
    fCursor += 2;
    const char* n;
    int32_t nl;
    if (!name(&n, &nl)) return false;
    for (;;) {
        skipSpace();
        if (!name(&n, &nl)) break;
        skipSpace();
        if (fCursor >= fEnd || *fCursor != '=') return false;
        fCursor++;
        skipSpace();
        const char* v;
        int32_t vl;
        if (!quoted(&v, &vl)) return false;
    }
    if (!at("?>")) return false;
    fCursor += 2;
    return true;
}

bool NqXMLParser::doctype() {
    skipSpace();
    const char* n;
    int32_t nl;
    if (!name(&n, &nl)) return false;
    skipSpace();
    const char* lit;
    int32_t ll;
    if (at("SYSTEM")) {
        fCursor += 6;
        skipSpace();
        if (!quoted(&lit, &ll)) return false;
    } else if (at("PUBLIC")) {
        fCursor += 6;
        skipSpace();
        if (!quoted(&lit, &ll)) return false;
        skipSpace();
        if (!quoted(&lit, &ll)) return false;
    }
    skipSpace();
    if (fCursor < fEnd && *fCursor == '[') {
        fCursor++;
        if (!internalSubset()) return false;
    }
    return skipPast(">");
}

bool NqXMLParser::internalSubset() {
    for (;;) {
        skipSpace();
        if (fCursor >= fEnd) return false;
        if (*fCursor == ']') {
            fCursor++;
            return true;
        }
        if (at("<!ELEMENT") || at("<!ATTLIST")) {
            fCursor += 9;
            if (!skipPast(">")) return false;
        } else if (at("<!ENTITY")) {
            fCursor += 8;
            if (!entityDecl()) return false;
        } else {
            return false;
        }
    }
}

bool NqXMLParser::entityDecl() {
    auto token = [this](const char** s, int32_t* n) {
        skipSpace();
        const char* t = fCursor;
        while (fCursor < fEnd && !is_space(*fCursor))
            fCursor++;
        *s = t;
        *n = int32_t(fCursor - t);
        return *n > 0;
    };
    const char* t;
    int32_t tl;
    if (!token(&t, &tl)) return false;
    if (tl == 1 && *t == '%' && !token(&t, &tl)) return false; // parameter entities alike
    for (int32_t i = 0; i < tl; i++)
        if (!(i ? is_name_char(t[i]) : is_name_start(t[i]))) return false;
    skipSpace();
    const char* v;
    int32_t vl;
    if (!quoted(&v, &vl)) return false;
    if (!skipPast(">")) return false;
    addEntity(t, tl, v, vl);
    return true;
}

bool NqXMLParser::element(int32_t depth) {
    if (depth >= kMaxDepth) return false;
    skipSpace();
    if (fCursor >= fEnd || *fCursor != '<') return false;
    fCursor++;
    const char* n;
    int32_t nl;
    if (!name(&n, &nl)) return false;
    if (!startElement(n, nl)) return false;
    if (!attributes()) return false;
    skipSpace();
    if (at("/>")) {
        fCursor += 2;
        return endElement(n, nl);
    }
    if (fCursor >= fEnd || *fCursor != '>') return false;
    fCursor++;
    return content(n, nl, depth);
}

bool NqXMLParser::attributes() {
    for (;;) {
        skipSpace();
        const char* n;
        int32_t nl;
        const char* save = fCursor;
        if (!name(&n, &nl)) return true;
        skipSpace();
        if (fCursor >= fEnd || *fCursor != '=') {
            fCursor = save; // a name without "=" ends the list
            return true;
        }
        fCursor++;
        skipSpace();
        const char* v;
        int32_t vl;
        if (!quoted(&v, &vl)) return false;
        if (!deliver(kAttr, n, nl, v, vl)) return false;
    }
}

bool NqXMLParser::content(const char* elemName, int32_t elemNameLength, int32_t depth) {
    for (;;) {
        const char* lt = static_cast<const char*>(memchr(fCursor, '<', size_t(fEnd - fCursor)));
        if (!lt) return false;
        if (lt > fCursor && !deliver(kText, nullptr, 0, fCursor, int32_t(lt - fCursor))) return false;
        fCursor = lt;
        if (at("<!--")) {
            fCursor += 4;
            if (!skipPast("-->")) return false;
        } else if (at("</")) {
            fCursor += 2;
            if (fEnd - fCursor < elemNameLength ||
                memcmp(fCursor, elemName, size_t(elemNameLength)) != 0)
                return false;
            fCursor += elemNameLength;
            skipSpace();
            if (fCursor >= fEnd || *fCursor != '>') return false;
            fCursor++;
            return endElement(elemName, elemNameLength);
        } else if (!element(depth + 1)) {
            return false;
        }
    }
}

// Character and entity references. utf8 receives a character reference's encoding.
bool NqXMLParser::reference(const char* p, const char* end, const char** next, const char** text,
                            int32_t* textLength, char* utf8) const {
    const char* semi = static_cast<const char*>(memchr(p, ';', size_t(end - p)));
    if (!semi) return false;
    *next = semi + 1;
    if (p < semi && *p == '#') {
        const char* d = p + 1;
        bool hex = d < semi && *d == 'x';
        if (hex) d++;
        uint32_t value = 0;
        bool digits = d < semi;
        for (const char* q = d; q < semi; q++) {
            int32_t v;
            char c = *q;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            else {
                digits = false;
                break;
            }
            value = value * (hex ? 16 : 10) + uint32_t(v);
            if (value > kMaxCodePoint) return false; // no such character
        }
        if (digits) {
            // 0 and the surrogate halves are no characters.
            if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
            *textLength = NqUnicharToUTF8(NqUnichar(value), utf8);
            *text = utf8;
            return true;
        }
    }
    *text = findEntity(p, int32_t(semi - p), textLength);
    return *text != nullptr;
}

int32_t NqXMLParser::decodedSize(const char* start, int32_t length, bool* changed) const {
    const char* end = start + length;
    int32_t size = 0;
    *changed = false;
    for (const char* p = start; p < end;) {
        char c = *p;
        if (c == '\r') {
            *changed = true;
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
            size++;
        } else if (c == '&') {
            *changed = true;
            const char* text;
            int32_t n;
            char utf8[kNqUTF8MaxLength];
            if (!reference(p + 1, end, &p, &text, &n, utf8)) return -1;
            size += n;
        } else {
            p++;
            size++;
        }
    }
    return size;
}

char* NqXMLParser::decode(const char* start, int32_t length, char* dst) const {
    const char* end = start + length;
    for (const char* p = start; p < end;) {
        char c = *p;
        if (c == '\r') {
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
            *dst++ = '\n';
        } else if (c == '&') {
            const char* text;
            int32_t n;
            char utf8[kNqUTF8MaxLength];
            reference(p + 1, end, &p, &text, &n, utf8);
            memcpy(dst, text, size_t(n));
            dst += n;
        } else {
            *dst++ = c;
            p++;
        }
    }
    return dst;
}

bool NqXMLParser::deliver(Target target, const char* attrName, int32_t attrNameLength,
                          const char* start, int32_t length) {
    bool changed;
    int32_t size = decodedSize(start, length, &changed);
    if (size < 0) return false;
    if (!changed) {
        return target == kText ? characters(start, length)
                               : attribute(attrName, attrNameLength, start, length);
    }
    if (target == kText && size == 0) return true;
    char* buffer = static_cast<char*>(NqOperatorNew(size_t(size) + 1));
    CopyGuard guard(buffer);
    char* dst = decode(start, length, buffer);
    NQ_ASSERT(dst - buffer == size);
    return target == kText ? characters(buffer, size)
                           : attribute(attrName, attrNameLength, buffer, size);
}
