// The parameter-map walk over the engine's WBXML reader: depth first with an explicit stack of
// the root, paramgroup and param elements, a visit step per pushed element (descend, skip,
// found), the descriptor built from the found element, and the validate expressions.
#include "browser/framework/prov/param/nq_prov_parammap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/param/nq_prov_regex.h"

const char kNqProvParamMapType[] = "application/vnd.kelvane.parammap-wbxml";

namespace {

// The maps searched in place of the shipped ones (nil: the shipped ones).
const NqProvMapDocument* gMaps;
int32_t gMapCount;

enum : uint8_t {
    kTagParammap = 0x05, kTagRoot = 0x06, kTagParamgroup = 0x07, kTagParam = 0x08,
    kTagAccess = 0x09, kTagAdd = 0x0A, kTagDelete = 0x0B, kTagExec = 0x0C, kTagGet = 0x0D,
    kTagReplace = 0x0E, kTagOr = 0x0F, kTagAnd = 0x10, kTagNot = 0x11, kTagEquals = 0x12,
    kTagLess = 0x13, kTagMore = 0x14, kTagCheck = 0x15, kTagMatch = 0x16, kTagLength = 0x17,
    kTagMIME = 0x18, kTagValidate = 0x19, kTagProtocol = 0x1A, kTagMap = 0x1B, kTagGroup = 0x1C,
    kTagName = 0x1D, kTagConvert = 0x1E, kTagTitle = 0x1F, kTagAcl = 0x20, kTagDecrement = 0x21,
};
enum : uint8_t {
    kAttrVersion = 0x05, kAttrBase = 0x06, kAttrConfig = 0x07, kAttrFile = 0x08,
    kAttrOwner = 0x10, kAttrName = 0x11, kAttrSet = 0x12, kAttrMin = 0x13, kAttrMax = 0x14,
    kAttrTypeFirst = 0x15, kAttrTypeLast = 0x1A, kAttrFunc = 0x20, kAttrLess = 0x21,
    kAttrMore = 0x22, kAttrEquals = 0x23, kAttrPattern = 0x24, kAttrField = 0x25,
    kAttrRead = 0x26, kAttrWrite = 0x27, kAttrField1 = 0x2D, kAttrField3 = 0x2F,
    kAttrPatternBrowser = 0x30, kAttrPatternPhone = 0x31, kAttrBaseBrowser = 0x38,
    kAttrBasePhone = 0x39,
};

const WBXMLCodepageEntry kTags[] = {
    {"parammap", 0x05}, {"root", 0x06},   {"paramgroup", 0x07}, {"param", 0x08},
    {"access", 0x09},   {"add", 0x0A},    {"delete", 0x0B},     {"exec", 0x0C},
    {"get", 0x0D},      {"replace", 0x0E}, {"or", 0x0F},        {"and", 0x10},
    {"not", 0x11},      {"equals", 0x12}, {"less", 0x13},       {"more", 0x14},
    {"check", 0x15},    {"match", 0x16},  {"length", 0x17},     {"MIME", 0x18},
    {"validate", 0x19}, {"protocol", 0x1A}, {"map", 0x1B},      {"group", 0x1C},
    {"name", 0x1D},     {"convert", 0x1E}, {"title", 0x1F},     {"acl", 0x20},
    {"decrement", 0x21},
};
const WBXMLCodepageEntry kAttrs[] = {
    {"version", 0x05},       {"base", 0x06},           {"storage=config", 0x07},
    {"storage=file", 0x08},  {"owner", 0x10},          {"name", 0x11},
    {"set", 0x12},           {"min", 0x13},            {"max", 0x14},
    {"type=node", 0x15},     {"type=int", 0x16},       {"type=chr", 0x17},
    {"type=bin", 0x18},      {"type=xml", 0x19},       {"type=bool", 0x1A},
    {"func", 0x20},          {"less", 0x21},           {"more", 0x22},
    {"equals", 0x23},        {"pattern", 0x24},        {"field", 0x25},
    {"read", 0x26},          {"write", 0x27},          {"field=1", 0x2D},
    {"field=2", 0x2E},       {"field=3", 0x2F},        {"pattern=browser", 0x30},
    {"pattern=phone", 0x31}, {"base=browser", 0x38},   {"base=phone", 0x39},
    {"proxy", 0x85},         {"pxlogical", 0x86},      {"pxphysical", 0x87},
    {"napdef", 0x88},        {"address", 0x89},        {"([0-9]+)", 0x8A},
    {"\\.\\.([0-9]+)", 0x8B},
    {"NqProvValidateWDPAddress", 0xC5}, {"NqProvCheckBearerSupported", 0xC6},
    {"NqProvConvertPxAddr", 0xC7},      {"NqProvConvertRead", 0xC8},
    {"NqProvConvertValidUntil", 0xC9},  {"Base64Read", 0xCA},
    {"Base64Write", 0xCB},
};
const char* const kFuncNames[kNqProvNumSystemFuncs] = {
    "NqProvValidateWDPAddress", "NqProvCheckBearerSupported", "NqProvConvertPxAddr",
    "NqProvConvertRead",        "NqProvConvertValidUntil",    "Base64Read",
    "Base64Write",
};

constexpr int32_t kText = 512; // the longest attribute or element text a map may hold

char* dup(const char* s) {
    size_t n = strlen(s);
    char* d = static_cast<char*>(NqMalloc(int32_t(n + 1)));
    if (d) memcpy(d, s, n + 1);
    return d;
}

// A key split into segments: the namespace, then components (an index is a segment of digits).
// Config keys: "ns:a.b..3.c"; a bare "ns" or "ns:" is the namespace alone. File paths: '/'.
struct Segments {
    static constexpr int32_t kMax = 64;
    const char* start[kMax];
    int32_t length[kMax];
    bool index[kMax];
    int32_t count = 0;
    bool ok = true;

    void add(const char* s, int32_t n, bool isIndex) {
        if (n <= 0 || count >= kMax) {
            ok = false;
            return;
        }
        start[count] = s;
        length[count] = n;
        index[count] = isIndex;
        count++;
    }
    void split(int32_t space, const char* key) {
        if (space == kNqProvNamespaceFile) {
            const char* p = key;
            while (*p == '/') p++;
            while (*p && ok) {
                const char* e = strchr(p, '/');
                int32_t n = e ? int32_t(e - p) : int32_t(strlen(p));
                add(p, n, false);
                p += n;
                while (*p == '/') p++;
            }
            return;
        }
        const char* colon = strchr(key, ':');
        int32_t n = colon ? int32_t(colon - key) : int32_t(strlen(key));
        add(key, n, false);
        if (!colon) return;
        const char* p = colon + 1;
        if (!*p) return;
        if (*p == '.') ok = false;
        while (*p && ok) {
            bool isIndex = false;
            if (p[0] == '.' && p[1] == '.') {
                p += 2;
                isIndex = true;
            } else if (p[0] == '.') {
                p++;
            }
            const char* e = p;
            while (*e && *e != '.') e++;
            add(p, int32_t(e - p), isIndex);
            if (isIndex)
                for (const char* d = p; d < e; d++)
                    if (*d < '0' || *d > '9') ok = false;
            p = e;
        }
    }
    bool equals(int32_t i, const char* text) const {
        return int32_t(strlen(text)) == length[i] && memcmp(start[i], text, size_t(length[i])) == 0;
    }
};

} // namespace

static void clear_indexes();

void NqProvParamMapSetDocuments(const NqProvMapDocument* maps, int32_t count) {
    clear_indexes();
    gMaps = maps;
    gMapCount = maps ? count : 0;
}

// The maps a search visits, in the order of their numbers.
static const NqProvMapDocument* searched_maps(int32_t* count) {
    if (gMaps) {
        *count = gMapCount;
        return gMaps;
    }
    return NqProvParamMapShipped(count);
}

struct NqProvMapWalk;
// NqProvParamMap::EvaluateCondition: a condition element over a value of a kind.
static bool evaluate_condition(NqProvMapWalk* w, WBXMLDesc e, int32_t kind, const uint8_t* value,
                               int32_t length);

// One map open for a walk.
struct NqProvMapWalk {
    enum Mode { kByName, kByKey, kRoots, kCollect };
    WBXMLDoc doc;
    bool bad = false;
    Mode mode;
    // By name.
    const char* protocol = nullptr;
    const char* version = nullptr;
    const char* name = nullptr;
    // By key.
    int32_t space = 0;
    Segments key;
    // Walk state.
    WBXMLDesc stack[kNqProvMaxLevels];
    int32_t consumed[kNqProvMaxLevels]; // key segments consumed up to and including the level
    int32_t top = -1;
    char* captures[kNqProvMaxCaptures + 1] = {};
    int32_t captureCount = 0;
    // Collecting the patterns of a map.
    struct NqProvPatternIndex* index = nullptr;
    // Roots.
    int32_t bestLength = -1;
    char* bestBase = nullptr;
    char* bestOwner = nullptr;
    int32_t bestStorage = 0;

    ~NqProvMapWalk() {
        clearCaptures();
        NqProvFree(bestBase);
        NqProvFree(bestOwner);
    }
    void clearCaptures() {
        for (char*& c : captures) {
            NqProvFree(c);
            c = nullptr;
        }
        captureCount = 0;
    }
    void fail(const char* what) {
        if (!bad) NqAssertFailed(what, __FILE__, __LINE__);
        bad = true;
    }
    bool open(const NqProvMapDocument& map) {
        if (!map.data || WBXMLDocInit(map.data, map.length, &doc, 1, 1, 0) != 1) return false;
        WBXMLAddTagCodepage(&doc, 0, uint8_t(sizeof kTags / sizeof kTags[0]), kTags);
        WBXMLAddAttrCodepage(&doc, 0, uint8_t(sizeof kAttrs / sizeof kAttrs[0]), kAttrs);
        return true;
    }
    static bool isElement(WBXMLDesc d) {
        return WBXMLDescIsNode(d) && WBXMLDescKind(d) == kWBXMLElement;
    }
    WBXMLDesc firstElement(WBXMLDesc parent) {
        if (!WBXMLDescHasContent(parent)) return kWBXMLEndDesc;
        WBXMLDesc d = WBXMLFirstChild(&doc, parent);
        while (WBXMLDescIsNode(d) && !isElement(d)) d = WBXMLNextSibling(&doc, d);
        return WBXMLDescIsNode(d) ? d : kWBXMLEndDesc;
    }
    WBXMLDesc nextElement(WBXMLDesc node) {
        WBXMLDesc d = WBXMLNextSibling(&doc, node);
        while (WBXMLDescIsNode(d) && !isElement(d)) d = WBXMLNextSibling(&doc, d);
        return WBXMLDescIsNode(d) ? d : kWBXMLEndDesc;
    }
    // The first attribute of the element with one of the start tokens, its value into out.
    bool attr(WBXMLDesc element, uint8_t token, char* out, int32_t size, uint8_t* found = nullptr,
              uint8_t token2 = 0, uint8_t token3 = 0) {
        if (size > 0) out[0] = 0;
        if (!WBXMLDescHasAttributes(element)) return false;
        for (WBXMLDesc a = WBXMLFirstAttribute(&doc, element); WBXMLDescKind(a) == kWBXMLAttribute;
             a = WBXMLNextAttribute(&doc, a)) {
            uint8_t t = WBXMLDescToken(a);
            if (t == token || (token2 && t == token2) || (token3 && t == token3)) {
                if (WBXMLGetAttributeValue(&doc, a, out, size) >= size) {
                    fail("attribute text too long");
                    return false;
                }
                if (found) *found = t;
                return true;
            }
        }
        return false;
    }
    // The element's text content (inline and table strings) into out; false for other content.
    bool text(WBXMLDesc element, char* out, int32_t size) {
        out[0] = 0;
        int32_t at = 0;
        if (!WBXMLDescHasContent(element)) return true;
        for (WBXMLDesc d = WBXMLFirstChild(&doc, element); WBXMLDescIsNode(d);
             d = WBXMLNextSibling(&doc, d)) {
            if (WBXMLDescKind(d) != kWBXMLContent ||
                (WBXMLDescToken(d) != kWBXMLStrI && WBXMLDescToken(d) != kWBXMLStrT)) {
                fail("inappropriate content");
                return false;
            }
            uint16_t len = 0;
            const char* s = WBXMLGetString(&doc, d, &len);
            if (at + len >= size) {
                fail("element text too long");
                return false;
            }
            memcpy(out + at, s, len);
            at += len;
            out[at] = 0;
        }
        return true;
    }
    int32_t funcNumber(const char* value) {
        for (int32_t i = 0; i < kNqProvNumSystemFuncs; i++)
            if (strcmp(value, kFuncNames[i]) == 0) return i;
        fail("function token below gNqProvNumSystemFuncs");
        return -1;
    }
    static bool number(const char* s, int64_t* value) {
        if (!*s) return false;
        char* end = nullptr;
        long long v = strtoll(s, &end, 10);
        if (*end || v < -2147483647LL - 1 || v > 2147483647LL) return false;
        *value = v;
        return true;
    }
    // The storage of a root: its namespace, or kNqProvNamespaceCount without one.
    int32_t storage(WBXMLDesc root) {
        char buf[8];
        uint8_t t = 0;
        if (!attr(root, kAttrConfig, buf, int32_t(sizeof buf), &t, kAttrFile)) {
            fail("*pSpace != NqProvSession::kNamespace_Count");
            return kNqProvNamespaceCount;
        }
        return t == kAttrConfig ? kNqProvNamespaceConfig : kNqProvNamespaceFile;
    }
    bool base(WBXMLDesc root, char* out, int32_t size) {
        return attr(root, kAttrBase, out, size, nullptr, kAttrBaseBrowser, kAttrBasePhone);
    }

    // Whether the index text lies in the paramgroup's range and set.
    bool inGroup(WBXMLDesc group, const char* index, int32_t n) {
        char buf[kText];
        int64_t v = 0, lo = 0, hi = 2147483647;
        if (n <= 0 || n > 10) return false;
        for (int32_t i = 0; i < n; i++) {
            if (index[i] < '0' || index[i] > '9') return false;
            v = v * 10 + (index[i] - '0');
        }
        if (attr(group, kAttrMin, buf, kText) && !number(buf, &lo)) fail("paramgroup min");
        if (attr(group, kAttrMax, buf, kText) && !number(buf, &hi)) fail("paramgroup max");
        if (bad || v < lo || v > hi) return false;
        if (attr(group, kAttrSet, buf, kText)) {
            for (char* p = buf; *p;) {
                char* comma = strchr(p, ',');
                int32_t len = comma ? int32_t(comma - p) : int32_t(strlen(p));
                if (len == n && memcmp(p, index, size_t(n)) == 0) return true;
                if (!comma) break;
                p = comma + 1;
            }
            return false;
        }
        return true;
    }

    // Visit steps: 0 descend, 1 skip, 2 found.
    int32_t stepByKey() {
        WBXMLDesc e = stack[top];
        int32_t used = top > 0 ? consumed[top - 1] : 0;
        consumed[top] = used;
        uint8_t tag = WBXMLDescTag(e);
        if (tag == kTagRoot) {
            if (storage(e) != space) return 1;
            char buf[kText];
            if (!base(e, buf, kText)) return 1;
            Segments b;
            b.split(space, buf);
            if (!b.ok || b.count > key.count) return 1;
            for (int32_t i = 0; i < b.count; i++)
                if (b.length[i] != key.length[i] ||
                    memcmp(b.start[i], key.start[i], size_t(b.length[i])) != 0 ||
                    b.index[i] != key.index[i])
                    return 1;
            consumed[top] = b.count;
            return consumed[top] == key.count ? 1 : 0; // a root is no parameter
        }
        if (used >= key.count) return 1;
        if (tag == kTagParamgroup) {
            if (!key.index[used] && space == kNqProvNamespaceConfig) return 1;
            if (!inGroup(e, key.start[used], key.length[used])) return 1;
            int32_t k = 0;
            for (int32_t i = 0; i < top; i++)
                if (WBXMLDescTag(stack[i]) == kTagParamgroup) k++;
            if (k >= kNqProvMaxCaptures) return 1;
            NqProvFree(captures[k + 1]);
            captures[k + 1] = static_cast<char*>(NqMalloc(key.length[used] + 1));
            if (!captures[k + 1]) return 1;
            memcpy(captures[k + 1], key.start[used], size_t(key.length[used]));
            captures[k + 1][key.length[used]] = 0;
            if (k + 1 > captureCount) captureCount = k + 1;
            consumed[top] = used + 1;
            return consumed[top] == key.count ? 2 : 0;
        }
        char buf[kText];
        if (key.index[used] || !attr(e, kAttrName, buf, kText) || !key.equals(used, buf)) return 1;
        consumed[top] = used + 1;
        return consumed[top] == key.count ? 2 : 0;
    }

    // Whether one map element's pattern matches the name; captures stored.
    bool patternMatches(WBXMLDesc map) {
        char pattern[kText];
        uint8_t t = 0;
        if (!attr(map, kAttrPattern, pattern, kText, &t, kAttrPatternBrowser, kAttrPatternPhone))
            return false;
        return textMatches(pattern);
    }
    bool textMatches(const char* pattern) {
        char literal[kText];
        int32_t lit = NqProvRegexLiteral(pattern, literal, kText);
        size_t nameLength = strlen(name);
        if (lit < 0) return strcmp(literal, name) == 0;
        // The literal start must agree before the expression runs.
        if (size_t(lit) > nameLength || memcmp(literal, name, size_t(lit)) != 0) return false;
        NqProvRegexSpan spans[kNqProvMaxCaptures];
        int32_t r = NqProvRegexMatch(pattern, name, int32_t(nameLength), true, spans,
                                     kNqProvMaxCaptures);
        if (r < 0) {
            fail("pattern refused");
            return false;
        }
        if (r == 0) return false;
        clearCaptures();
        for (int32_t i = 0; i < kNqProvMaxCaptures; i++) {
            if (spans[i].start < 0) continue;
            int32_t n = spans[i].end - spans[i].start;
            captures[i + 1] = static_cast<char*>(NqMalloc(n + 1));
            if (!captures[i + 1]) return false;
            memcpy(captures[i + 1], name + spans[i].start, size_t(n));
            captures[i + 1][n] = 0;
            captureCount = i + 1;
        }
        return true;
    }

    // The value of one paramgroup level from a value rule (a group child of the map naming the
    // paramgroup): the capture of its field, replaced by a literal (name child), kept only when
    // a condition (validate child) holds on it, decremented (decrement child); nil when the
    // rule gives none. The result is a heap block.
    char* ruleValue(WBXMLDesc rule) {
        char fbuf[16];
        uint8_t t = 0;
        int64_t f = 0;
        if (attr(rule, kAttrField, fbuf, int32_t(sizeof fbuf), &t, kAttrField1,
                 uint8_t(kAttrField1 + 1)) ||
            attr(rule, kAttrField3, fbuf, int32_t(sizeof fbuf), &t)) {
            if (t >= kAttrField1 && t <= kAttrField3) f = t - kAttrField1 + 1;
            else if (!number(fbuf, &f)) f = 0;
        } else {
            fail("fielda != 0");
            return nullptr;
        }
        if (f < 1 || f > captureCount || !captures[f]) {
            fail("index > 0 && index <= fNumValues");
            return nullptr;
        }
        char value[kText];
        snprintf(value, sizeof value, "%s", captures[f]);
        for (WBXMLDesc c = firstElement(rule); c != kWBXMLEndDesc && !bad; c = nextElement(c)) {
            switch (WBXMLDescTag(c)) {
            case kTagName:
                if (!text(c, value, kText)) return nullptr;
                break;
            case kTagValidate: {
                WBXMLDesc expr = firstElement(c);
                if (expr != kWBXMLEndDesc &&
                    !evaluate_condition(this, expr, kNqProvTypeChr,
                                        reinterpret_cast<const uint8_t*>(value),
                                        int32_t(strlen(value))))
                    return nullptr;
                break;
            }
            case kTagDecrement: {
                int64_t n = 0;
                if (!number(value, &n) || n <= -2147483647LL) return nullptr;
                snprintf(value, sizeof value, "%d", int32_t(n - 1));
                break;
            }
            default: fail("value rule child"); return nullptr;
            }
        }
        return bad ? nullptr : dup(value);
    }

    // The indices of the paramgroups on the stack, outermost first: from the value rules that
    // name a paramgroup (the first whose value passes the paramgroup's range and set), else
    // the capture of the paramgroup's position. False when a level has no acceptable index.
    bool bindGroups(WBXMLDesc map) {
        int32_t k = 0;
        char* bound[kNqProvMaxCaptures + 1] = {};
        bool ok = true;
        for (int32_t i = 0; i <= top && ok; i++) {
            WBXMLDesc g = stack[i];
            if (WBXMLDescTag(g) != kTagParamgroup) continue;
            if (++k > kNqProvMaxCaptures) {
                ok = false;
                break;
            }
            char gname[kText], want[kText];
            bool ruled = false;
            if (attr(g, kAttrName, gname, kText)) {
                for (WBXMLDesc c = firstElement(map); c != kWBXMLEndDesc && !bound[k] && !bad;
                     c = nextElement(c)) {
                    if (WBXMLDescTag(c) != kTagGroup || !attr(c, kAttrName, want, kText) ||
                        strcmp(want, gname) != 0)
                        continue;
                    ruled = true;
                    char* v = ruleValue(c);
                    if (v && inGroup(g, v, int32_t(strlen(v)))) bound[k] = v;
                    else NqProvFree(v);
                }
            }
            if (!ruled && k <= captureCount && captures[k] &&
                inGroup(g, captures[k], int32_t(strlen(captures[k]))))
                bound[k] = dup(captures[k]);
            if (!bound[k]) ok = false;
        }
        if (!ok || bad) {
            for (char* b : bound) NqProvFree(b);
            return false;
        }
        clearCaptures();
        for (int32_t i = 1; i <= k; i++) captures[i] = bound[i];
        captureCount = k;
        return true;
    }

    int32_t stepByName() {
        WBXMLDesc e = stack[top];
        if (WBXMLDescTag(e) == kTagRoot) return 0;
        for (WBXMLDesc p = firstElement(e); p != kWBXMLEndDesc && !bad; p = nextElement(p)) {
            if (WBXMLDescTag(p) != kTagProtocol) continue;
            char buf[kText];
            if (!attr(p, kAttrName, buf, kText) || strcmp(buf, protocol) != 0) continue;
            if (version && *version && attr(p, kAttrVersion, buf, kText) && strcmp(buf, version))
                continue;
            for (WBXMLDesc m = firstElement(p); m != kWBXMLEndDesc && !bad; m = nextElement(m)) {
                if (WBXMLDescTag(m) != kTagMap) continue;
                if (mode == kCollect) collect(m);
                else if (patternMatches(m) && bindGroups(m)) return 2;
            }
        }
        return 0;
    }

    void collect(WBXMLDesc map);

    void stepRoot(WBXMLDesc e) {
        char buf[kText];
        if (!base(e, buf, kText)) return;
        int32_t sp = storage(e);
        if (sp == kNqProvNamespaceCount) return;
        size_t n = strlen(buf);
        // Below the base: the name starts with it and goes on with a separator or ends.
        const char* seps = sp == kNqProvNamespaceConfig ? ".:" : "/";
        if (strncmp(name, buf, n) != 0) return;
        if (name[n] && !strchr(seps, name[n])) return;
        if (int32_t(n) <= bestLength) return;
        char owner[kText];
        bool hasOwner = attr(e, kAttrOwner, owner, kText);
        NqProvFree(bestBase);
        NqProvFree(bestOwner);
        bestBase = dup(buf);
        bestOwner = hasOwner ? dup(owner) : nullptr;
        bestStorage = sp;
        bestLength = int32_t(n);
    }

    int32_t step() {
        switch (mode) {
        case kByName:
        case kCollect: return stepByName();
        case kByKey: return stepByKey();
        case kRoots:
            if (WBXMLDescTag(stack[top]) == kTagRoot) stepRoot(stack[top]);
            return 1;
        }
        return 1;
    }

    // The walk of one open map: true when an element was found (on top of the stack).
    bool walk() {
        WBXMLDesc root = WBXMLGetRoot(&doc);
        if (!isElement(root) || WBXMLDescTag(root) != kTagParammap) {
            fail("WBXMLDescTag(root) == kParamTag_parammap");
            return false;
        }
        top = -1;
        WBXMLDesc cur = firstElement(root);
        int32_t steps = 0;
        while (!bad) {
            if (++steps > 1000000) {
                fail("map walk does not end");
                return false;
            }
            if (cur == kWBXMLEndDesc) {
                if (top < 0) break;
                cur = nextElement(stack[top--]);
                continue;
            }
            uint8_t tag = WBXMLDescTag(cur);
            if (tag != kTagRoot && tag != kTagParamgroup && tag != kTagParam) {
                cur = nextElement(cur);
                continue;
            }
            if ((tag == kTagRoot) != (top < 0)) { // roots only at the top, and only roots
                fail("root directly under parammap");
                return false;
            }
            if (top + 1 >= kNqProvMaxLevels) {
                fail("fTop < kMaxLevels");
                return false;
            }
            stack[++top] = cur;
            int32_t r = step();
            if (bad) return false;
            if (r == 2) return true;
            if (r == 0) {
                WBXMLDesc c = firstElement(cur);
                if (c != kWBXMLEndDesc) {
                    cur = c;
                    continue;
                }
            }
            top--;
            cur = nextElement(cur);
        }
        return false;
    }

    // The descriptor of the element on top of the stack.
    NqProvParamMap* describe(const NqProvMapDocument& map);
};

// The "wp" (or "mmc") patterns of one map in walk order, each with the stack of elements it
// belongs to: a look-up by name runs over them instead of walking the whole map again. Kept
// for the maps searched until the documents change.
struct NqProvPatternEntry {
    WBXMLDesc stack[kNqProvMaxLevels];
    int32_t depth;
    WBXMLDesc map;
    char* pattern;
};
struct NqProvPatternIndex {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    char protocol[16] = {};
    char version[16] = {};
    NqProvPatternEntry* entries = nullptr;
    int32_t count = 0, room = 0;
    bool bad = false;

    // From the C library's heap, like the compiled expressions: the index outlives any one
    // run of the suite's heap.
    void clear() {
        for (int32_t i = 0; i < count; i++) free(entries[i].pattern);
        free(entries);
        *this = NqProvPatternIndex();
    }
};

namespace {
constexpr int32_t kIndexes = 16;
NqProvPatternIndex gIndexes[kIndexes];
int32_t gNextIndex;
} // namespace

static void clear_indexes() {
    for (NqProvPatternIndex& x : gIndexes) x.clear();
    gNextIndex = 0;
}

void NqProvMapWalk::collect(WBXMLDesc map) {
    char pattern[kText];
    uint8_t t = 0;
    if (!attr(map, kAttrPattern, pattern, kText, &t, kAttrPatternBrowser, kAttrPatternPhone))
        return;
    NqProvPatternIndex* x = index;
    if (x->count == x->room) {
        int32_t room = x->room ? x->room * 2 : 32;
        auto* grown = static_cast<NqProvPatternEntry*>(
            malloc(sizeof(NqProvPatternEntry) * size_t(room)));
        if (!grown) {
            fail("pattern index memory");
            return;
        }
        if (x->count) memcpy(grown, x->entries, sizeof(NqProvPatternEntry) * size_t(x->count));
        free(x->entries);
        x->entries = grown;
        x->room = room;
    }
    NqProvPatternEntry& e = x->entries[x->count];
    memcpy(e.stack, stack, sizeof stack);
    e.depth = top + 1;
    e.map = map;
    e.pattern = strdup(pattern);
    if (!e.pattern) {
        fail("pattern index memory");
        return;
    }
    x->count++;
}

NqProvParamMap* NqProvMapWalk::describe(const NqProvMapDocument& map) {
    NqProvParamMap* d = new NqProvParamMap();
    WBXMLDesc e = stack[top];
    d->fMap = map.number;
    d->fDoc = map.data;
    d->fDocLength = map.length;
    d->fElement = WBXMLDescOffset(e);
    d->fSpace = storage(stack[0]);
    char buf[kText];
    uint8_t t = 0;
    if (attr(stack[0], kAttrOwner, buf, kText)) {
        int64_t owner = 0;
        if (strcmp(buf, "*") == 0) d->fOwner = -1;
        else if (number(buf, &owner) && owner >= 0 && owner <= 0xFFFF) d->fOwner = int32_t(owner);
        else fail("root owner");
    }
    for (uint8_t tok = kAttrTypeFirst; tok <= kAttrTypeLast; tok++) {
        if (attr(e, tok, buf, kText, &t)) {
            d->fType = t - kAttrTypeFirst;
            break;
        }
    }
    for (WBXMLDesc c = firstElement(e); c != kWBXMLEndDesc && !bad; c = nextElement(c)) {
        switch (WBXMLDescTag(c)) {
        case kTagAccess:
            if (WBXMLDescHasAttributes(c)) fail("invalid attribute");
            for (WBXMLDesc a = firstElement(c); a != kWBXMLEndDesc; a = nextElement(a)) {
                switch (WBXMLDescTag(a)) {
                case kTagAdd: d->fAccess |= kNqProvAccessAdd; break;
                case kTagDelete: d->fAccess |= kNqProvAccessDelete; break;
                case kTagExec: d->fAccess |= kNqProvAccessExec; break;
                case kTagGet: d->fAccess |= kNqProvAccessGet; break;
                case kTagReplace: d->fAccess |= kNqProvAccessReplace; break;
                default: fail("invalid tag inside access branch"); break;
                }
            }
            break;
        case kTagValidate: d->fValidate = c; break;
        case kTagConvert:
            if (attr(c, kAttrRead, buf, kText)) d->fRead = funcNumber(buf);
            if (attr(c, kAttrWrite, buf, kText)) d->fWrite = funcNumber(buf);
            break;
        default: break;
        }
    }
    if (WBXMLDescTag(e) == kTagParamgroup) {
        int64_t v = 0;
        bool range = false;
        if (attr(e, kAttrMin, buf, kText) && number(buf, &v)) {
            d->fMin = int32_t(v);
            range = true;
        }
        if (attr(e, kAttrMax, buf, kText) && number(buf, &v)) {
            d->fMax = int32_t(v);
            range = true;
        }
        if (attr(e, kAttrSet, buf, kText)) range = false;
        d->fHasRange = range;
    }
    // The key: the root's base, then the param names and the captured indices.
    char key[1100];
    int32_t at = 0;
    bool config = d->fSpace == kNqProvNamespaceConfig;
    auto put = [&](const char* s) {
        size_t n = strlen(s);
        if (at + int32_t(n) >= int32_t(sizeof key)) {
            fail("key too long");
            return;
        }
        memcpy(key + at, s, n);
        at += int32_t(n);
        key[at] = 0;
    };
    key[0] = 0;
    if (!base(stack[0], buf, kText)) fail("root base");
    put(buf);
    bool bareNamespace = config && !strchr(buf, ':');
    int32_t group = 0;
    for (int32_t i = 1; i <= top && !bad; i++) {
        bool isGroup = WBXMLDescTag(stack[i]) == kTagParamgroup;
        const char* segment;
        if (isGroup) {
            segment = captures[++group];
            if (!segment) {
                fail("paramgroup index");
                break;
            }
        } else {
            if (!attr(stack[i], kAttrName, buf, kText)) fail("param name");
            segment = buf;
        }
        if (!config) put("/");
        else if (bareNamespace) put(":");
        else put(isGroup ? ".." : ".");
        bareNamespace = false;
        put(segment);
    }
    if (config && bareNamespace) put(":");
    for (int32_t i = 1; i <= captureCount && i <= kNqProvMaxCaptures; i++)
        if (captures[i]) d->fCaptures[i] = dup(captures[i]);
    d->fKey = dup(key);
    if (bad || !d->fKey) {
        delete d;
        return nullptr;
    }
    return d;
}

NqProvParamMap::~NqProvParamMap() {
    NqProvFree(fKey);
    for (char* c : fCaptures) NqProvFree(c);
}

const char* NqProvParamMap::Capture(int32_t number) const {
    return number >= 1 && number <= kNqProvMaxCaptures ? fCaptures[number] : nullptr;
}

namespace {

// The index of a map for a protocol and version, built on first use; nil when the walk cannot
// keep one (the names are too long for its slots).
NqProvPatternIndex* index_of(const NqProvMapDocument& map, const char* protocol,
                             const char* version) {
    if (!version) version = "";
    if (strlen(protocol) >= sizeof gIndexes[0].protocol ||
        strlen(version) >= sizeof gIndexes[0].version)
        return nullptr;
    for (NqProvPatternIndex& x : gIndexes)
        if (x.data == map.data && x.length == map.length && strcmp(x.protocol, protocol) == 0 &&
            strcmp(x.version, version) == 0)
            return &x;
    NqProvPatternIndex& x = gIndexes[gNextIndex];
    gNextIndex = (gNextIndex + 1) % kIndexes;
    x.clear();
    x.data = map.data;
    x.length = map.length;
    strcpy(x.protocol, protocol);
    strcpy(x.version, version);
    NqProvMapWalk w;
    w.mode = NqProvMapWalk::kCollect;
    w.protocol = protocol;
    w.version = version;
    w.index = &x;
    if (!w.open(map)) x.bad = true;
    else if (w.walk() || w.bad) x.bad = w.bad;
    return &x;
}

} // namespace

NqProvParamMap* NqProvParamMap::OpenByName(const char* protocol, const char* version,
                                           const char* name) {
    if (!protocol || !name || !*name || strlen(name) >= size_t(kText)) return nullptr;
    int32_t mapCount = 0;
    const NqProvMapDocument* maps = searched_maps(&mapCount);
    for (int32_t i = 0; i < mapCount; i++) {
        NqProvPatternIndex* x = index_of(maps[i], protocol, version);
        NqProvMapWalk w;
        w.mode = NqProvMapWalk::kByName;
        w.protocol = protocol;
        w.version = version;
        w.name = name;
        if (!w.open(maps[i])) continue;
        if (!x) {
            if (w.walk()) return w.describe(maps[i]);
            continue;
        }
        if (x->bad) continue;
        for (int32_t k = 0; k < x->count && !w.bad; k++) {
            const NqProvPatternEntry& e = x->entries[k];
            memcpy(w.stack, e.stack, sizeof w.stack);
            w.top = e.depth - 1;
            if (w.textMatches(e.pattern) && w.bindGroups(e.map)) return w.describe(maps[i]);
        }
    }
    return nullptr;
}

NqProvParamMap* NqProvParamMap::OpenByKey(int32_t space, const char* key) {
    if (!key || !*key || space < 0 || space >= kNqProvNamespaceCount ||
        strlen(key) >= size_t(kNqProvMapLast * 10))
        return nullptr;
    int32_t mapCount = 0;
    const NqProvMapDocument* maps = searched_maps(&mapCount);
    for (int32_t i = 0; i < mapCount; i++) {
        NqProvMapWalk w;
        w.mode = NqProvMapWalk::kByKey;
        w.space = space;
        w.key.split(space, key);
        if (!w.key.ok || !w.key.count) return nullptr;
        if (!w.open(maps[i])) continue;
        if (w.walk()) return w.describe(maps[i]);
    }
    return nullptr;
}

bool NqProvParamMap::FindRoot(const char* name, char** base, char** owner, int32_t* storage) {
    *base = nullptr;
    *owner = nullptr;
    *storage = kNqProvNamespaceConfig;
    if (!name) return true;
    int32_t bestLength = -1;
    int32_t mapCount = 0;
    const NqProvMapDocument* maps = searched_maps(&mapCount);
    for (int32_t i = 0; i < mapCount; i++) {
        NqProvMapWalk w;
        w.mode = NqProvMapWalk::kRoots;
        w.name = name;
        w.bestLength = bestLength;
        if (!w.open(maps[i])) continue;
        w.walk();
        if (w.bestBase && w.bestLength > bestLength) {
            NqProvFree(*base);
            NqProvFree(*owner);
            *base = w.bestBase;
            *owner = w.bestOwner;
            *storage = w.bestStorage;
            w.bestBase = w.bestOwner = nullptr;
            bestLength = w.bestLength;
        }
    }
    return *base != nullptr;
}

bool NqProvParamMap::Equal(const NqProvParamMap* other) const {
    return other && other->fSpace == fSpace && other->fMap == fMap &&
           other->fElement == fElement && strcmp(other->Key(), Key()) == 0;
}

bool NqProvParamMap::AccessAllowed(uint16_t owner, uint32_t bits) const {
    if (fOwner >= 0 && owner != uint16_t(fOwner)) return false;
    return bits && (bits & fAccess) == bits;
}

bool NqProvParamMap::IndexRange(int32_t* min, int32_t* max) const {
    *min = fHasRange ? fMin : 0;
    *max = fHasRange ? fMax : 2147483647;
    return fHasRange;
}

int32_t NqProvParamMap::Convert(bool write, const uint8_t* in, int32_t length, uint8_t** out,
                                int32_t* outLength) const {
    int32_t f = write ? fWrite : fRead;
    if (f < 0) return 0;
    if (f <= kNqProvFuncCheckBearerSupported) return 1; // a check is no conversion
    return NqProvRunSystemFunc(f, in, length, out, outLength) == 2 ? 2 : 1;
}

namespace {

// The value under test and the map it is tested in.
struct Condition {
    NqProvMapWalk* w;
    int32_t kind;
    const uint8_t* value;
    int32_t length;
    int32_t depth = 0;

    bool evaluate(WBXMLDesc e) {
        if (++depth > kNqProvMaxLevels * 4) {
            w->fail("condition too deep");
            return false;
        }
        bool r = evaluateTag(e);
        depth--;
        return r && !w->bad;
    }
    bool evaluateTag(WBXMLDesc e) {
        uint8_t tag = WBXMLDescTag(e);
        char text[kText];
        switch (tag) {
        case kTagAnd: {
            bool r = true;
            for (WBXMLDesc c = w->firstElement(e); c != kWBXMLEndDesc && r; c = w->nextElement(c))
                r = evaluate(c);
            return r;
        }
        case kTagOr: {
            for (WBXMLDesc c = w->firstElement(e); c != kWBXMLEndDesc; c = w->nextElement(c))
                if (evaluate(c)) return true;
            return false;
        }
        case kTagNot: {
            WBXMLDesc c = w->firstElement(e);
            return c != kWBXMLEndDesc && !evaluate(c);
        }
        case kTagCheck: {
            if (!w->attr(e, kAttrFunc, text, kText)) {
                w->fail("check without func");
                return false;
            }
            int32_t f = w->funcNumber(text);
            if (f < 0) return false;
            return NqProvRunSystemFunc(f, value, length, nullptr, nullptr) == 1;
        }
        case kTagLength: {
            if (!WBXMLDescHasAttributes(e)) return true;
            for (WBXMLDesc a = WBXMLFirstAttribute(&w->doc, e);
                 WBXMLDescKind(a) == kWBXMLAttribute; a = WBXMLNextAttribute(&w->doc, a)) {
                WBXMLGetAttributeValue(&w->doc, a, text, kText);
                int64_t u = 0;
                if (!NqProvMapWalk::number(text, &u)) {
                    w->fail("length number");
                    return false;
                }
                switch (WBXMLDescToken(a)) {
                case kAttrLess:
                    if (u < 0 || length >= u) return false;
                    break;
                case kAttrMore:
                    if (u > 0 && length <= u) return false;
                    break;
                case kAttrEquals:
                    if (u < 0 || length != u) return false;
                    break;
                default: w->fail("invalid attribute for <length>"); return false;
                }
            }
            return true;
        }
        case kTagEquals:
        case kTagLess:
        case kTagMore:
        case kTagMatch:
        case kTagMIME: break;
        default: return false;
        }
        if (!w->text(e, text, kText)) return false;
        if (tag == kTagMIME) return false; // values under test carry no content type here
        if (tag == kTagMatch) {
            if (kind == kNqProvTypeInt || kind == kNqProvTypeBin || kind == kNqProvTypeBool)
                return false;
            int32_t r = NqProvRegexMatch(text, reinterpret_cast<const char*>(value), length, false,
                                         nullptr, 0);
            if (r < 0) w->fail("match pattern refused");
            return r == 1;
        }
        int64_t diff = 0;
        switch (kind) {
        case kNqProvTypeNode: diff = 0; break;
        case kNqProvTypeInt: {
            int64_t n = 0;
            if (!NqProvMapWalk::number(text, &n) || length != 4) return false;
            int32_t v = int32_t(uint32_t(value[0]) | uint32_t(value[1]) << 8 |
                                uint32_t(value[2]) << 16 | uint32_t(value[3]) << 24);
            diff = int64_t(v) - n;
            break;
        }
        case kNqProvTypeChr:
        case kNqProvTypeXml: {
            // Over the shorter of the value and the text with its NUL; the value's own end
            // counts as a NUL.
            size_t tn = strlen(text) + 1;
            size_t n = size_t(length) < tn ? size_t(length) : tn;
            int c = memcmp(value, text, n);
            if (c == 0 && size_t(length) < tn) c = text[length] ? -1 : 0;
            diff = c;
            break;
        }
        case kNqProvTypeBin: {
            uint8_t bytes[kText / 2 + 1];
            size_t tn = strlen(text), count = (tn + 1) / 2;
            for (size_t i = 0; i < count; i++) {
                int32_t hi = 0, lo = 0;
                auto hex = [](char c) -> int32_t {
                    if (c >= '0' && c <= '9') return c - '0';
                    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                    return -1;
                };
                hi = hex(text[2 * i]);
                lo = hex(text[2 * i + 1]);
                bytes[i] = (hi < 0 || lo < 0) ? 0xFF : uint8_t(hi << 4 | lo);
            }
            size_t n = size_t(length) < count ? size_t(length) : count;
            int c = memcmp(value, bytes, n);
            diff = c ? c : int64_t(length) - int64_t(count);
            break;
        }
        case kNqProvTypeBool: {
            if (tag != kTagEquals || length != 1) return false;
            bool set = value[0] != 0;
            bool same = set ? (strcasecmp(text, "true") == 0 || strcmp(text, "1") == 0)
                            : (strcasecmp(text, "false") == 0 || strcmp(text, "0") == 0);
            diff = same ? 0 : 1;
            break;
        }
        default: return tag == kTagEquals;
        }
        if (tag == kTagEquals) return diff == 0;
        if (tag == kTagLess) return diff < 0;
        return diff > 0;
    }
};

} // namespace

static bool evaluate_condition(NqProvMapWalk* w, WBXMLDesc e, int32_t kind, const uint8_t* value,
                               int32_t length) {
    Condition c{w, kind, value, length};
    return c.evaluate(e);
}

bool NqProvParamMap::Validate(const uint8_t* value, int32_t length) const {
    if (!fValidate) return true;
    if (length < 0 || (length && !value)) return false;
    NqProvMapWalk w;
    NqProvMapDocument map{fMap, fDoc, fDocLength};
    if (!w.open(map)) return false;
    Condition c{&w, fType, value ? value : reinterpret_cast<const uint8_t*>(""), length};
    WBXMLDesc first = w.firstElement(fValidate);
    if (first == kWBXMLEndDesc) return true;
    return c.evaluate(first);
}
