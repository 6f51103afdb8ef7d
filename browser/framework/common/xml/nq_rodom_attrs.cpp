// NqRODom: attribute getters, resource and variable references, and text expansion.
#include <cstring>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/port/types.h"

namespace {

const char kInvalidResource[] = "invalid resource id specified in content";

bool is_variable(const char* v) {
    return v[0] == '$' && v[1] == '(';
}

// The name of a variable reference value, or false when it is none.
bool variable_name(const char* v, char name[32]) {
    return is_variable(v) && NqRODomParseVariable(v, v + strlen(v), name, nullptr);
}

// Reads the integers of a value into out (nil: counts them), at most n when out is given.
int32_t parse_ints(const char* s, int32_t* out, int32_t n, bool scalars) {
    int32_t count = 0;
    for (;;) {
        while (*s && (static_cast<uint8_t>(*s) < '!' || *s == ','))
            s++;
        if (!*s) break;
        if (out && count == n) break;
        int32_t v;
        const char* next = scalars ? NqStringParseFixed(s, &v) : NqStringParseInt(s, &v);
        if (!next) break;
        if (out) out[count] = v;
        count++;
        s = next;
    }
    return count;
}

} // namespace

bool NqRODomIsResource(const char* text) {
    return text && strncmp(text, "res:", 4) == 0;
}

bool NqRODomParseResource(const char* str, uint32_t* idPtr, const char** end) {
    NQ_ASSERT(str && idPtr);
    NQ_ASSERT(NqRODomIsResource(str));
    if (!str || !idPtr || !NqRODomIsResource(str)) return false;
    const char* p = str + 4;
    int32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        base = 16;
    }
    uint64_t v = 0;
    const char* q = p;
    for (; *q; q++) {
        int32_t d = nq_xdigit_value(static_cast<uint8_t>(*q));
        if (d < 0 || d >= base) break;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFu) return false;
    }
    if (q == p || v == 0) return false;
    *idPtr = uint32_t(v);
    if (end) *end = q;
    return true;
}

bool NqRODomParseVariable(const char* text, const char* end, char name[32], const char** after) {
    if (end - text < 2 || text[0] != '$' || text[1] != '(') return false;
    const char* s = text + 2;
    const char* close = static_cast<const char*>(memchr(s, ')', size_t(end - s)));
    if (!close || close - s > 31) return false; // a longer name is no reference
    memcpy(name, s, size_t(close - s));
    name[close - s] = 0;
    if (after) *after = close + 1;
    return true;
}

const char* NqRODom::GetAttr(const Node* node, const char* name) {
    NQ_ASSERT(node);
    if (!node || !name) return nullptr;
    const uint32_t* w = node->attrs();
    for (int32_t i = 0; i < node->fAttrCount; i++)
        if (strcmp(word_ptr<const char>(w[2 * i]), name) == 0) return word_ptr<const char>(w[2 * i + 1]);
    return nullptr;
}

int32_t NqRODom::GetAttrCount(const Node* node) {
    NQ_ASSERT(node);
    return node && node->fAttrCount > 0 ? node->fAttrCount : 0;
}

const char* NqRODom::GetAttrAt(const Node* node, int32_t index, const char** value) {
    NQ_ASSERT(node);
    if (!node || !NQ_CHECK(index >= 0 && index < node->fAttrCount)) return nullptr;
    const uint32_t* pair = node->attrs() + 2 * index;
    if (value) *value = word_ptr<const char>(pair[1]);
    return word_ptr<const char>(pair[0]);
}

bool NqRODom::isAttrEqual(const Node* node, const char* name, const char* target) {
    if (!NQ_CHECK(node && name && target)) return false;
    const char* v = GetAttr(node, name);
    return v && strcmp(v, target) == 0;
}

int32_t NqRODom::findAttrList(const Node* node, const char* name, const char* list, char sepChar) {
    if (!NQ_CHECK(node && name && list) || !NQ_CHECK(sepChar != 0)) return -1;
    const char* v = GetAttr(node, name);
    return v ? nq_list_index(v, -1, list, sepChar) : -1;
}

bool NqRODom::GetAttrFlags(const Node* node, const char* name, const char* list, char sepChar,
                           uint32_t* bits) {
    const char* v = GetAttr(node, name);
    if (!v) return false;
    if (bits) *bits = nq_list_bits(v, list, sepChar, 0, 0);
    return true;
}

bool NqRODom::GetAttrFlagChanges(const Node* node, const char* name, const char* bitList,
                                 char sepChar, uint32_t* bits) {
    if (!NQ_CHECK(node && name && bitList)) return false;
    const char* v = GetAttr(node, name);
    if (!v) return false;
    if (bits) *bits = nq_list_bits(v, bitList, sepChar, '~', *bits);
    return true;
}

bool NqRODom::findBool(const Node* node, const char* name, bool* value) const {
    const char* v = GetAttr(node, name);
    if (!v) return false;
    char var[32];
    if (variable_name(v, var)) return fVariables.findBool(var, value);
    static const char* const kFalse[] = {"0", "false", "no"};
    static const char* const kTrue[] = {"1", "true", "yes"};
    for (int32_t i = 0; i < 3; i++) {
        if (nq_strcasecmp(v, kFalse[i]) == 0) {
            if (value) *value = false;
            return true;
        }
        if (nq_strcasecmp(v, kTrue[i]) == 0) {
            if (value) *value = true;
            return true;
        }
    }
    return false;
}

bool NqRODom::findString(const Node* node, const char* name, NqString* out) const {
    const char* v = GetAttr(node, name);
    if (!v) return false;
    if (NqRODomIsResource(v)) {
        uint32_t id;
        if (!NQ_CHECK_MSG(fResources, "\"Need resources object to resolve resource id\" && fResources"))
            return false;
        if (!NqRODomParseResource(v, &id, nullptr)) return false;
        if (!out) return fResources->getHandle(id).fEntry != 0;
        return fResources->getString(id, out);
    }
    char var[32];
    if (variable_name(v, var)) {
        if (out) {
            const char* s = fVariables.findString(var, nullptr);
            out->set(s ? s : "");
        }
        return true;
    }
    if (out) out->set(v);
    return true;
}

int32_t NqRODom::getAttrInts(const Node* node, const char* name, int32_t* out, int32_t n) const {
    if (n <= 0) return 0;
    const char* v = GetAttr(node, name);
    if (!v) return 0;
    if (NqRODomIsResource(v)) {
        uint32_t id;
        NQ_ASSERT(n < 2);
        if (!NQ_CHECK_MSG(fResources, "\"Need resources object to resolve resource id\" && fResources"))
            return 0;
        if (!NqRODomParseResource(v, &id, nullptr)) return 0;
        int32_t value;
        if (!fResources->getS32(id, &value)) return 0;
        if (out) out[0] = value;
        return 1;
    }
    char var[32];
    if (variable_name(v, var)) {
        int32_t count = 0;
        const int32_t* values = fVariables.findIntArray(var, &count, nullptr);
        if (!values) return 0;
        if (!out) return count;
        int32_t m = count < n ? count : n;
        memcpy(out, values, size_t(m) * 4);
        return m;
    }
    if (!out) return parse_ints(v, nullptr, 0, false);
    // Parsed into a scratch copy first, so that out receives either n values or none.
    int32_t got[32];
    int32_t* tmp = n <= 32 ? got : static_cast<int32_t*>(NqOperatorNew(size_t(n) * 4));
    int32_t count = parse_ints(v, tmp, n, false);
    if (count == n) memcpy(out, tmp, size_t(n) * 4);
    if (tmp != got) NqOperatorDelete(tmp);
    return count == n ? n : 0;
}

int32_t NqRODom::getAttrScalars(const Node* node, const char* name, int32_t* out, int32_t n) const {
    if (out && n <= 0) return 0;
    const char* v = GetAttr(node, name);
    if (!v) return 0;
    if (NqRODomIsResource(v)) {
        uint32_t id;
        NQ_ASSERT(n == 1);
        if (!NQ_CHECK_MSG(fResources, "\"Need resources object to resolve resource id\" && fResources"))
            return 0;
        if (!NqRODomParseResource(v, &id, nullptr)) return 0;
        int32_t value;
        if (!fResources->getS32(id, &value)) return 0;
        if (out) out[0] = value;
        return 1;
    }
    char var[32];
    if (variable_name(v, var)) {
        NQ_ASSERT(n == 1);
        int32_t value;
        if (!fVariables.findScalar(var, &value)) return 0;
        if (out && n >= 1) out[0] = value;
        return 1;
    }
    if (!out) return parse_ints(v, nullptr, 0, true);
    int32_t got[32];
    int32_t* tmp = n <= 32 ? got : static_cast<int32_t*>(NqOperatorNew(size_t(n) * 4));
    int32_t count = parse_ints(v, tmp, n, true);
    if (count == n) memcpy(out, tmp, size_t(n) * 4);
    if (tmp != got) NqOperatorDelete(tmp);
    return count == n ? n : 0;
}

bool NqRODom::getAttrColor(const Node* node, const char* name, NqColor* color) const {
    const char* v = GetAttr(node, name);
    if (!v) return false;
    if (NqColorParse(v, -1, color)) return true;
    if (NqRODomIsResource(v)) {
        uint32_t id;
        if (!NQ_CHECK_MSG(fResources, "\"Need resources object to resolve resource id\" && fResources"))
            return false;
        return NqRODomParseResource(v, &id, nullptr) && fResources->getColor(id, color);
    }
    char var[32];
    if (variable_name(v, var)) {
        const char* s = fVariables.findString(var, nullptr);
        return s && NqColorParse(s, -1, color);
    }
    return false;
}

NqImage* NqRODom::getAttrImage(const Node* node, const char* name) const {
    const char* v = GetAttr(node, name);
    uint32_t id;
    if (!v || !NqRODomIsResource(v)) return nullptr;
    if (!NQ_CHECK_MSG(fResources, "\"Need resources object to resolve resource id\" && fResources"))
        return nullptr;
    if (!NqRODomParseResource(v, &id, nullptr)) return nullptr;
    return NqImage::CreateFromResource(fResources, uint16_t(id));
}

bool NqRODom::getAttrResID(const Node* node, const char* name, uint32_t* id) const {
    const char* v = GetAttr(node, name);
    uint32_t r;
    if (!v || !NqRODomIsResource(v) || !NqRODomParseResource(v, &r, nullptr)) return false;
    if (id) *id = r;
    return true;
}

bool NqRODom::ExpandText(const char* text, int32_t length, const NqMetaData* variables,
                         NqResources* resources, NqString* out) {
    const char* end = text + length;
    const char* first = nullptr;
    for (const char* p = text; p + 1 < end; p++) {
        if ((*p == '$' && p[1] == '(') || (*p == '[' && end - p >= 5 && memcmp(p, "[res:", 5) == 0)) {
            first = p;
            break;
        }
    }
    if (!first) return false;
    // The result is built in pieces: the text before each reference, then its replacement.
    NqString result;
    const char* copied = text;
    const char* p = first;
    while (p < end) {
        if (*p == '[') {
            // "res:" and its number must lie inside the text, then "]".
            char num[48];
            int32_t room = int32_t(end - (p + 1));
            int32_t take = room < int32_t(sizeof num) - 1 ? room : int32_t(sizeof num) - 1;
            memcpy(num, p + 1, size_t(take));
            num[take] = 0;
            uint32_t id;
            const char* idEnd;
            if (NqRODomIsResource(num) && NqRODomParseResource(num, &id, &idEnd) && *idEnd == ']') {
                result.appendBytes(copied, int32_t(p - copied));
                NqString s;
                if (resources && resources->getString(id, &s))
                    result.appendBytes(s.text(), s.length());
                else
                    result.append(kInvalidResource);
                p += 1 + (idEnd - num) + 1;
                copied = p;
                continue;
            }
        } else if (*p == '$') {
            char name[32];
            const char* after;
            if (NqRODomParseVariable(p, end, name, &after)) {
                result.appendBytes(copied, int32_t(p - copied));
                const char* s = variables ? variables->findString(name, nullptr) : nullptr;
                if (s) result.append(s);
                p = after;
                copied = p;
                continue;
            }
        }
        p++;
        while (p < end && *p != '[' && *p != '$')
            p++;
    }
    result.appendBytes(copied, int32_t(end - copied));
    out->swap(result);
    return true;
}
