// Reading a client provisioning document into a small tree and applying its characteristics.
#include "browser/framework/prov/wapbs/nq_wap_prov_doc.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"

namespace {

enum ChildKind : uint8_t { kSingle, kList, kSub, kAccessRule, kAccessTo, kVendor, kClientId };

struct Child {
    ChildKind kind;
    const char* name;
    const NqWapProvDoc::Desc* sub;
};

enum Rules : uint8_t { kRulesNone, kRulesPxLogical, kRulesPxPhysical, kRulesNapDef,
                       kRulesBootstrap, kRulesApplication };

} // namespace

struct NqWapProvDoc::Desc {
    const char* type;
    uint8_t number;
    const char* key1; // the identity parm (nil: chosen by a special rule)
    const char* key2; // the second identity parm (APPLICATION, VALIDITY)
    const Child* children;
    int32_t count;
};

namespace {

using Desc = NqWapProvDoc::Desc;
#define N(a) int32_t(sizeof a / sizeof a[0])

const Child kPxAuthInfo[] = {{kSingle, "PXAUTH-TYPE", nullptr}, {kSingle, "PXAUTH-PW", nullptr},
                             {kSingle, "PXAUTH-ID", nullptr}};
const Desc kPxAuthInfoDesc = {"PXAUTHINFO", 6, "PXAUTH-TYPE", nullptr, kPxAuthInfo, N(kPxAuthInfo)};
const Child kPort[] = {{kSingle, "PORTNBR", nullptr}, {kList, "SERVICE", nullptr}};
const Desc kPortDesc = {"PORT", 7, "PORTNBR", nullptr, kPort, N(kPort)};
const Child kPxPhysical[] = {
    {kSingle, "PHYSICAL-PROXY-ID", nullptr}, {kSingle, "PXADDRTYPE", nullptr},
    {kList, "DOMAIN", nullptr}, {kSingle, "PXADDR", nullptr}, {kSingle, "PXADDR-FQDN", nullptr},
    {kSingle, "WSP-VERSION", nullptr}, {kSingle, "PUSHENABLED", nullptr},
    {kSingle, "PULLENABLED", nullptr}, {kList, "TO-NAPID", nullptr}, {kSub, nullptr, &kPortDesc},
    {kSingle, "NOPIPELINE", nullptr}};
const Desc kPxPhysicalDesc = {"PXPHYSICAL", 2, "PHYSICAL-PROXY-ID", nullptr, kPxPhysical,
                              N(kPxPhysical)};
const Child kPxLogical[] = {
    {kSub, nullptr, &kPxPhysicalDesc}, {kSingle, "PROXY-ID", nullptr}, {kSingle, "NAME", nullptr},
    {kSingle, "TRUST", nullptr}, {kSingle, "MASTER", nullptr}, {kSingle, "STARTPAGE", nullptr},
    {kSingle, "BASAUTH-ID", nullptr}, {kSingle, "BASAUTH-PW", nullptr},
    {kSingle, "WSP-VERSION", nullptr}, {kSingle, "PUSHENABLED", nullptr},
    {kSingle, "PULLENABLED", nullptr}, {kSingle, "PROXY-PW", nullptr},
    {kSingle, "PPGAUTH-TYPE", nullptr}, {kSingle, "PROXY-PROVIDER-ID", nullptr},
    {kList, "DOMAIN", nullptr}, {kSub, nullptr, &kPortDesc}, {kSub, nullptr, &kPxAuthInfoDesc}};
const Desc kPxLogicalDesc = {"PXLOGICAL", 1, "PROXY-ID", nullptr, kPxLogical, N(kPxLogical)};

const Child kNapAuthInfo[] = {{kSingle, "AUTHTYPE", nullptr}, {kSingle, "AUTHNAME", nullptr},
                              {kSingle, "AUTHSECRET", nullptr}, {kSingle, "SPI", nullptr},
                              {kList, "AUTH-ENTITY", nullptr}};
const Desc kNapAuthInfoDesc = {"NAPAUTHINFO", 8, "AUTHTYPE", nullptr, kNapAuthInfo,
                               N(kNapAuthInfo)};
const Child kValidity[] = {{kSingle, "COUNTRY", nullptr}, {kSingle, "SOC", nullptr},
                           {kSingle, "VALIDUNTIL", nullptr}, {kSingle, "NETWORK", nullptr},
                           {kSingle, "SID", nullptr}};
const Desc kValidityDesc = {"VALIDITY", 9, "NETWORK", "COUNTRY", kValidity, N(kValidity)};
const Child kNapDef[] = {
    {kSingle, "NAPID", nullptr}, {kSingle, "NAME", nullptr}, {kSingle, "INTERNET", nullptr},
    {kSingle, "NAP-ADDRESS", nullptr}, {kSingle, "NAP-ADDRTYPE", nullptr},
    {kSingle, "CALLTYPE", nullptr}, {kSingle, "LOCAL-ADDR", nullptr},
    {kSingle, "LOCAL-ADDRTYPE", nullptr}, {kSingle, "LINKSPEED", nullptr},
    {kSingle, "DNLINKSPEED", nullptr}, {kSingle, "LINGER", nullptr},
    {kSingle, "DELIVERY-ERR-SDU", nullptr}, {kSingle, "DELIVERY-ORDER", nullptr},
    {kSingle, "TRAFFIC-CLASS", nullptr}, {kSingle, "MAX-SDU-SIZE", nullptr},
    {kSingle, "MAX-BITRATE-UPLINK", nullptr}, {kSingle, "MAX-BITRATE-DNLINK", nullptr},
    {kSingle, "RESIDUAL-BER", nullptr}, {kSingle, "SDU-ERROR-RATIO", nullptr},
    {kSingle, "TRAFFIC-HANDL-PRIO", nullptr}, {kSingle, "TRANSFER-DELAY", nullptr},
    {kSingle, "GUARANTEED-BITRATE-UPLINK", nullptr},
    {kSingle, "GUARANTEED-BITRATE-DNLINK", nullptr}, {kList, "BEARER", nullptr},
    {kList, "DNS-ADDR", nullptr}, {kSub, nullptr, &kNapAuthInfoDesc},
    {kSub, nullptr, &kValidityDesc}};
const Desc kNapDefDesc = {"NAPDEF", 3, "NAPID", nullptr, kNapDef, N(kNapDef)};

const Child kBootstrap[] = {{kSingle, "PROVURL", nullptr}, {kSingle, "COUNTRY", nullptr},
                            {kList, "NETWORK", nullptr}, {kSingle, "NAME", nullptr},
                            {kSingle, "CONTEXT-ALLOW", nullptr}, {kList, "PROXY-ID", nullptr}};
const Desc kBootstrapDesc = {"BOOTSTRAP", 4, nullptr, nullptr, kBootstrap, N(kBootstrap)};

const Child kAppAddrPort[] = {{kSingle, "PORTNBR", nullptr}, {kList, "SERVICE", nullptr}};
const Desc kAppPortDesc = {"PORT", 7, "PORTNBR", nullptr, kAppAddrPort, N(kAppAddrPort)};
const Child kAppAddr[] = {{kSingle, "ADDR", nullptr}, {kSingle, "ADDRTYPE", nullptr},
                          {kSub, nullptr, &kAppPortDesc}};
const Desc kAppAddrDesc = {"APPADDR", 11, "ADDR", nullptr, kAppAddr, N(kAppAddr)};
const Child kAppAuth[] = {{kSingle, "AAUTHTYPE", nullptr}, {kSingle, "AAUTHLEVEL", nullptr},
                          {kSingle, "AAUTHNAME", nullptr}, {kSingle, "AAUTHSECRET", nullptr},
                          {kSingle, "AAUTHDATA", nullptr}};
const Desc kAppAuthDesc = {"APPAUTH", 12, "AAUTHTYPE", nullptr, kAppAuth, N(kAppAuth)};
const Child kResource[] = {{kSingle, "URI", nullptr}, {kSingle, "NAME", nullptr},
                           {kSingle, "AACCEPT", nullptr}, {kSingle, "AAUTHTYPE", nullptr},
                           {kSingle, "AAUTHNAME", nullptr}, {kSingle, "AAUTHSECRET", nullptr},
                           {kSingle, "AAUTHDATA", nullptr}, {kSingle, "STARTPAGE", nullptr}};
const Desc kResourceDesc = {"RESOURCE", 13, "URI", nullptr, kResource, N(kResource)};
const Child kApplication[] = {
    {kSingle, "APPID", nullptr}, {kSingle, "PROVIDER-ID", nullptr}, {kSingle, "NAME", nullptr},
    {kList, "TO-PROXY", nullptr}, {kList, "TO-NAPID", nullptr}, {kSingle, "AACCEPT", nullptr},
    {kSingle, "APROTOCOL", nullptr}, {kList, "ADDR", nullptr}, {kSub, nullptr, &kAppAddrDesc},
    {kSub, nullptr, &kAppAuthDesc}, {kSub, nullptr, &kResourceDesc}};
const Desc kApplicationDesc = {"APPLICATION", 5, "APPID", "PROVIDER-ID", kApplication,
                               N(kApplication)};

const Child kAccess[] = {{kAccessRule, nullptr, nullptr}, {kAccessTo, nullptr, nullptr}};
const Desc kAccessDesc = {"ACCESS", 14, nullptr, nullptr, kAccess, N(kAccess)};
const Child kVendorChildren[] = {{kVendor, nullptr, nullptr}};
const Desc kVendorDesc = {"VENDORCONFIG", 15, nullptr, nullptr, kVendorChildren,
                          N(kVendorChildren)};
const Child kClientChildren[] = {{kClientId, nullptr, nullptr}};
const Desc kClientDesc = {"CLIENTIDENTITY", 10, nullptr, nullptr, kClientChildren,
                          N(kClientChildren)};

struct Top {
    const Desc* desc;
    const char* base;
};
const Top kTops[] = {{&kPxLogicalDesc, "browser:"}, {&kNapDefDesc, "phone:"},
                     {&kBootstrapDesc, "browser:"}, {&kApplicationDesc, "app:"},
                     {&kVendorDesc, "phone:"},      {&kAccessDesc, "browser:"},
                     {&kClientDesc, "phone:"}};

struct Pair {
    const char* longForm;
    const char* shortForm;
};
const Pair kPrefixes[] = {{"browser:PXLOGICAL", "pxl"},  {"browser:BOOTSTRAP", "bot"},
                          {"phone:CLIENTIDENTITY", "cid"}, {"browser:ACCESS", "acc"},
                          {"app:APPLICATION", "app"},    {"phone:NAPDEF", "nap"},
                          {"phone:VENDORCONFIG", "ven"}};
const Pair kSegments[] = {{"PXPHYSICAL", "pxp"}, {"PXAUTHINFO", "pxa"}, {"PORT", "p"},
                          {"SERVICE", "s"},      {"DOMAIN", "d"},       {"RULE", "r"},
                          {"APPADDR", "aad"},    {"APPAUTH", "aau"},    {"RESOURCE", "rso"},
                          {"NAPAUTHINFO", "nai"}, {"VALIDITY", "val"}};

// snprintf that answers the length it wanted (names that do not fit resolve to nothing).
int32_t fmt(char* out, size_t room, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t fmt(char* out, size_t room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t n = vsnprintf(out, room, format, args);
    va_end(args);
    return n;
}

// What a parm without a value writes: true, in the text form every parameter type reads.
const char kNoValue[] = "1";

bool starts(const char* text, const char* prefix) {
    return !strncmp(text, prefix, strlen(prefix));
}

// A short list of values written in the current characteristic (compared ignoring case).
struct Seen {
    static constexpr int32_t kMax = 16;
    char values[kMax][64];
    int32_t count = 0;
    void clear() { count = 0; }
    bool has(const char* v) const {
        for (int32_t i = 0; i < count; i++)
            if (!strcasecmp(values[i], v)) return true;
        return false;
    }
    void add(const char* v) {
        if (count < kMax) snprintf(values[count++], sizeof values[0], "%s", v);
    }
};

} // namespace

bool NqWapProvDoc::Normalise(const char* name, char* out, int32_t room) {
    if (!name || !out || room <= 0) return false;
    int32_t o = 0;
    auto put = [&](const char* s, size_t n) {
        if (o + int32_t(n) >= room) return false;
        memcpy(out + o, s, n);
        o += int32_t(n);
        return true;
    };
    const char* p = name;
    for (const Pair& pair : kPrefixes) {
        if (starts(p, pair.longForm)) {
            if (!put(pair.shortForm, strlen(pair.shortForm))) return false;
            p += strlen(pair.longForm);
            break;
        }
        if (starts(p, pair.shortForm)) {
            if (!put(pair.shortForm, strlen(pair.shortForm))) return false;
            p += strlen(pair.shortForm);
            break;
        }
    }
    while (*p) {
        while (isdigit(uint8_t(*p))) {
            if (!put(p, 1)) return false;
            p++;
        }
        if (!*p) break;
        const Pair* hit = nullptr;
        size_t skip = 0;
        for (const Pair& pair : kSegments) {
            if (starts(p, pair.longForm)) {
                hit = &pair;
                skip = strlen(pair.longForm);
                break;
            }
            if (starts(p, pair.shortForm)) {
                hit = &pair;
                skip = strlen(pair.shortForm);
                break;
            }
        }
        if (!hit) {
            if (!put(p, strlen(p))) return false;
            break;
        }
        if (!put(hit->shortForm, strlen(hit->shortForm))) return false;
        p += skip;
    }
    out[o] = 0;
    return true;
}

NqWapProvDoc::NqWapProvDoc() = default;

NqWapProvDoc::~NqWapProvDoc() {
    if (fNodes) NqFree(fNodes);
    if (fText) NqFree(fText);
}

const char* NqWapProvDoc::keep(const char* text, int32_t length) {
    if (length < 0 || fTextUsed + length + 1 > kMaxText) return nullptr;
    char* at = fText + fTextUsed;
    memcpy(at, text, size_t(length));
    at[length] = 0;
    fTextUsed += length + 1;
    return at;
}

int32_t NqWapProvDoc::add(uint8_t kind, const char* name, const char* value) {
    if (fCount >= kMaxNodes) return -1;
    fNodes[fCount] = Node{name, value, -1, -1, kind};
    return fCount++;
}

namespace {

// The value of the element's attribute into the document's text, or nil without it.
const char* attribute(NqWapProvDoc* owner, WBXMLDoc* doc, WBXMLDesc element, const char* name,
                      bool* bad, const char* (*keepFn)(NqWapProvDoc*, const char*, int32_t)) {
    WBXMLDesc a = WBXMLFindAttribute(doc, element, name);
    if (!a) return nullptr;
    char buffer[1024];
    int32_t n = WBXMLGetAttributeValue(doc, a, buffer, int32_t(sizeof buffer));
    if (n <= 0) n = 1;
    if (n >= int32_t(sizeof buffer)) {
        *bad = true;
        return nullptr;
    }
    const char* kept = keepFn(owner, buffer, n - 1);
    if (!kept) *bad = true;
    return kept;
}

} // namespace

NqWapProvDoc::OpenError NqWapProvDoc::Open(const uint8_t* data, int32_t length) {
    if (fNodes) NqFree(fNodes);
    if (fText) NqFree(fText);
    fNodes = nullptr;
    fText = nullptr;
    fCount = fTextUsed = 0;
    fRoot = -1;
    WBXMLDoc doc;
    if (!data || length <= 0 || !NqWapProvOpenWBXML(data, length, &doc)) return kNotWBXML;
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (WBXMLDescKind(root) != kWBXMLElement || WBXMLCompareTagName(&doc, root,
                                                                    "wap-provisioningdoc"))
        return kNotProvisioning;
    fNodes = static_cast<Node*>(NqMalloc(int32_t(sizeof(Node)) * kMaxNodes));
    fText = static_cast<char*>(NqMalloc(kMaxText));
    if (!fNodes || !fText) return kTooLarge;
    auto keepFn = [](NqWapProvDoc* self, const char* t, int32_t n) { return self->keep(t, n); };
    bool bad = false;
    const char* version = attribute(this, &doc, root, "version", &bad, keepFn);
    if (bad) return kTooLarge;
    if (version && strcmp(version, "1.0")) return kBadVersion;
    fRoot = int16_t(add(1, "", nullptr));

    // Depth-first over the elements with an explicit stack: (element, its node, last child).
    struct Frame {
        WBXMLDesc element;
        int32_t node, last;
    } stack[kMaxDepth];
    int32_t depth = 0;
    stack[depth++] = Frame{WBXMLFirstChild(&doc, root), fRoot, -1};
    while (depth > 0) {
        Frame& f = stack[depth - 1];
        WBXMLDesc e = f.element;
        if (!WBXMLDescIsNode(e) || !e) {
            depth--;
            continue;
        }
        f.element = WBXMLNextSibling(&doc, e);
        if (WBXMLDescKind(e) != kWBXMLElement) continue; // text between elements
        uint8_t kind = 0;
        const char* attr = nullptr;
        if (!WBXMLCompareTagName(&doc, e, "characteristic")) kind = 1, attr = "type";
        else if (!WBXMLCompareTagName(&doc, e, "parm")) kind = 2, attr = "name";
        else return kNotProvisioning;
        const char* name = attribute(this, &doc, e, attr, &bad, keepFn);
        const char* value = kind == 2 ? attribute(this, &doc, e, "value", &bad, keepFn) : nullptr;
        if (bad) return kTooLarge;
        if (!name) name = "";
        int32_t n = add(kind, name, value);
        if (n < 0) return kTooLarge;
        if (f.last < 0) fNodes[f.node].child = int16_t(n);
        else fNodes[f.last].next = int16_t(n);
        f.last = n;
        if (kind == 1 && WBXMLDescHasContent(e)) {
            if (depth >= kMaxDepth) return kTooLarge;
            stack[depth++] = Frame{WBXMLFirstChild(&doc, e), n, -1};
        }
    }
    return kOpened;
}

// One run of a top-level step: the session, the rules in force and the per-run lists.
struct NqWapProvRun {
    NqWapProvDoc* doc;
    NqProvSessionImpl* session;
    uint8_t rules = kRulesNone;
    bool physicalEntered = false;
    Seen napCountries, napSocs, bootUrls, bootCountries;
    char vendor[64] = {};

    using Node = NqWapProvDoc::Node;
    static constexpr int32_t kMaxScan = 1000, kDefaultMax = 9;
    Node* node(int32_t i) { return i >= 0 ? &doc->fNodes[i] : nullptr; }

    void clearLists() {
        napCountries.clear();
        napSocs.clear();
        bootUrls.clear();
        bootCountries.clear();
    }

    const Node* parm(int32_t parent, const char* name) {
        for (int32_t c = node(parent)->child; c >= 0; c = node(c)->next)
            if (node(c)->kind == 2 && !strcasecmp(node(c)->name, name)) return node(c);
        return nullptr;
    }

    static void lower(char* s) {
        for (; *s; s++) *s = char(tolower(uint8_t(*s)));
    }

    // The stream of a name (looked up in lower case), nil when no map knows it.
    NqProvParamImpl* open(const char* name) {
        char low[NqWapProvDoc::kMaxName];
        fmt(low, sizeof low, "%s", name);
        lower(low);
        session->SetStatus(kNqProvOK);
        return session->OpenParam(low);
    }

    // The stored value of a name (pending writes of this session included): 1 with a value,
    // 0 without, -1 when no map knows the name.
    int32_t stored(const char* name, char* out, int32_t room) {
        NqProvParamImpl* p = open(name);
        if (!p) return -1;
        if (!p->OpenRead(true)) return 0;
        int32_t total = 0, n;
        char buf[128];
        while ((n = p->Read(buf, int32_t(sizeof buf))) > 0) {
            int32_t take = total + n < room - 1 ? n : room - 1 - total;
            if (take > 0 && out) memcpy(out + total, buf, size_t(take));
            total += n;
        }
        p->CloseRead();
        if (out && room > 0) out[total < room - 1 ? total : room - 1] = 0;
        return total > 0 ? 1 : 0;
    }

    // The index range of a characteristic's normalised name: the range of its paramgroup
    // (looked up as the name with an index, or with the probe parm after it for a group the
    // maps know only by its members); a group whose map gives no range takes 0 to 9, so a
    // scan stays bounded and every index it passes still has to resolve.
    bool range(const char* name, int32_t* min, int32_t* max, const char* probe = nullptr) {
        char low[NqWapProvDoc::kMaxName];
        bool known = false;
        for (const char* first : {"0", "1", "0+", "1+"}) {
            if (first[1] == '+' && !probe) break;
            fmt(low, sizeof low, "%s%c%s", name, first[0], first[1] == '+' ? probe : "");
            lower(low);
            NqProvParamMap* d = NqProvParamMap::OpenByName("wp", "1.0", low);
            if (!d) continue;
            known = true;
            bool ok = first[1] != '+' && d->IndexRange(min, max);
            delete d;
            if (ok && *min <= *max && *max - *min < kMaxScan) return true;
        }
        if (!known) return false;
        *min = 0;
        *max = kDefaultMax;
        return true;
    }

    bool accepts(const char* parmName, const char* value) {
        const char* v = value ? value : kNoValue;
        switch (rules) {
            case kRulesPxLogical:
                return physicalEntered;
            case kRulesNapDef:
                if (!strcasecmp(parmName, "NAPID")) {
                    napCountries.clear();
                    napSocs.clear();
                } else if (!strcasecmp(parmName, "COUNTRY") || !strcasecmp(parmName, "SOC")) {
                    Seen& s = !strcasecmp(parmName, "SOC") ? napSocs : napCountries;
                    if (s.has(v)) return false;
                    s.add(v);
                } else if (!strcasecmp(parmName, "NETWORK")) {
                    return napCountries.count > 0;
                } else if (!strcasecmp(parmName, "SID")) {
                    return napSocs.count > 0;
                }
                return true;
            case kRulesBootstrap:
                if (!strcasecmp(parmName, "PROVURL")) {
                    if (bootUrls.count) return false;
                    bootUrls.add(v);
                    return true;
                }
                if (bootUrls.count &&
                    (!strcasecmp(parmName, "NETWORK") || !strcasecmp(parmName, "COUNTRY")))
                    return false;
                if (!strcasecmp(parmName, "COUNTRY")) {
                    if (bootCountries.has(v)) return false;
                    bootCountries.add(v);
                }
                return true;
            default:
                return true;
        }
    }

    // Writes one value under a full name: done (4) also when a map refuses the value or knows
    // no such name; a value already there stays.
    int32_t write(const char* name, const char* parmName, const char* value) {
        NqProvParamImpl* p = open(name);
        if (!p) return NqWapProvDoc::kDone;
        char old[8];
        if (p->OpenRead(true)) {
            int32_t n = p->Available();
            char buf[64];
            int32_t got, total = 0;
            while ((got = p->Read(buf, int32_t(sizeof buf))) > 0) total += got;
            p->CloseRead();
            (void)old;
            if (total > 0 || n > 0) {
                doc->fWritten += total;
                return NqWapProvDoc::kDone;
            }
        }
        if (!accepts(parmName, value)) return NqWapProvDoc::kDone;
        const char* bytes = value ? value : kNoValue;
        int32_t len = int32_t(strlen(bytes));
        session->SetStatus(kNqProvOK);
        // Stored into the session's transaction at once, so that a value its checks refuse is
        // dropped here and the rest of the document still commits.
        if (p->OpenWrite("text/plain", true) && p->Write(bytes, len) && p->CloseWrite(true))
            doc->fWritten += len + 3;
        else
            session->SetStatus(kNqProvOK); // a refused value is not stored; the run goes on
        return NqWapProvDoc::kDone;
    }

    int32_t single(const char* base, int32_t element, const char* parmName) {
        const Node* n = parm(element, parmName);
        if (!n) return NqWapProvDoc::kDone;
        char name[NqWapProvDoc::kMaxName];
        if (fmt(name, sizeof name, "%s%s", base, parmName) >= int32_t(sizeof name))
            return NqWapProvDoc::kFailed;
        return write(name, parmName, n->value);
    }

    // Every occurrence of a repeatable parm into the first free slot of its list; a value the
    // list holds already is skipped.
    int32_t list(const char* base, int32_t element, const char* parmName) {
        char raw[NqWapProvDoc::kMaxName], name[NqWapProvDoc::kMaxName];
        if (fmt(raw, sizeof raw, "%s%s", base, parmName) >= int32_t(sizeof raw) ||
            !NqWapProvDoc::Normalise(raw, name, int32_t(sizeof name)))
            return NqWapProvDoc::kFailed;
        for (int32_t c = node(element)->child; c >= 0; c = node(c)->next) {
            const Node* n = node(c);
            if (n->kind != 2 || strcasecmp(n->name, parmName)) continue;
            int32_t min, max;
            if (!range(name, &min, &max)) return NqWapProvDoc::kDone; // no map for the list
            const char* v = n->value ? n->value : kNoValue;
            int32_t free = -1;
            bool same = false;
            for (int32_t i = min; i <= max && !same; i++) {
                char key[NqWapProvDoc::kMaxName], have[256];
                fmt(key, sizeof key, "%s%d", name, i);
                int32_t s = stored(key, have, int32_t(sizeof have));
                if (s <= 0) {
                    free = i;
                    break;
                }
                same = !strcmp(have, v);
            }
            if (same) continue;
            if (free < 0) return NqWapProvDoc::kNoRoom;
            char key[NqWapProvDoc::kMaxName];
            fmt(key, sizeof key, "%s%d", name, free);
            write(key, parmName, n->value);
        }
        return NqWapProvDoc::kDone;
    }

    // The key parm stored at name + index + key compared with the instance's value.
    int32_t keyAt(const char* name, int32_t i, const char* key, char* have, int32_t room) {
        char full[NqWapProvDoc::kMaxName];
        fmt(full, sizeof full, "%s%d%s", name, i, key);
        return stored(full, have, room);
    }

    // One scan from s: the matching index (*match true), else the first free one; -1 none,
    // -2 when the map does not know the key.
    int32_t scan(const char* name, int32_t s, int32_t max, const char* key, const char* value,
                 bool anyValue, bool* match) {
        *match = false;
        int32_t free = -1;
        for (int32_t i = s; i <= max; i++) {
            char have[256];
            int32_t r = keyAt(name, i, key, have, int32_t(sizeof have));
            if (r < 0) return -2;
            if (r > 0 && (anyValue || !strcmp(have, value))) {
                *match = true;
                return i;
            }
            if (r == 0 && free < 0) free = i;
        }
        return free;
    }

    bool holds(const char* name, int32_t i, const char* key) {
        char have[8];
        return keyAt(name, i, key, have, int32_t(sizeof have)) > 0;
    }

    // The index of an instance: >= 0, -1 no room, -2 skip the instance.
    int32_t choose(const Desc* d, const char* name, int32_t element) {
        int32_t min, max;
        char probe[32] = "";
        if (d->key1) fmt(probe, sizeof probe, "%s", d->key1);
        else if (d->count && d->children[0].name) fmt(probe, sizeof probe, "%s", d->children[0].name);
        else fmt(probe, sizeof probe, "to-napid");
        lower(probe);
        if (!range(name, &min, &max, probe)) return -1;
        if (d->number == 14) { // ACCESS
            for (int32_t i = min; i <= max; i++)
                if (!holds(name, i, "to-napid0") && !holds(name, i, "to-proxy0")) return i;
            return -1;
        }
        if (d->number == 4) return chooseBootstrap(name, element, min, max);
        const Node* k1 = parm(element, d->key1);
        const char* v1 = k1 && k1->value ? k1->value : "";
        bool match;
        if (!d->key2) {
            int32_t i = scan(name, min, max, d->key1, v1, false, &match);
            return i < 0 ? -1 : i;
        }
        const Node* k2 = parm(element, d->key2);
        const char* v2 = k2 && k2->value ? k2->value : "";
        int32_t remembered = -1;
        for (int32_t s = min; s <= max;) {
            int32_t i = scan(name, s, max, d->key1, v1, false, &match);
            if (i < 0) break;
            if (!match) return i;
            char have[256];
            int32_t r = keyAt(name, i, d->key2, have, int32_t(sizeof have));
            if (r > 0 && !strcmp(have, v2)) return i;
            if (r <= 0 && remembered < 0) remembered = i;
            s = i + 1;
        }
        return remembered;
    }

    int32_t chooseBootstrap(const char* name, int32_t element, int32_t min, int32_t max) {
        bool match;
        if (parm(element, "PROVURL")) {
            for (int32_t s = min; s <= max;) {
                int32_t i = scan(name, s, max, "provurl", "", true, &match);
                if (i < 0) return -1;
                if (!holds(name, i, "network0") && !holds(name, i, "country")) return i;
                s = i + 1;
            }
            return -1;
        }
        const Node* c = parm(element, "COUNTRY");
        const char* v = c && c->value ? c->value : "";
        for (int32_t s = min; s <= max;) {
            int32_t i = scan(name, s, max, "country", v, false, &match);
            if (i < 0) return -1;
            if (!match) {
                if (!holds(name, i, "provurl")) return i;
                s = i + 1;
                continue;
            }
            if (holds(name, i, "provurl")) return -2;
            bool anyNetwork = false;
            for (int32_t ch = node(element)->child; ch >= 0; ch = node(ch)->next)
                if (node(ch)->kind == 2 && !strcasecmp(node(ch)->name, "NETWORK"))
                    anyNetwork = true;
            if (!anyNetwork) return -2;
            char base[NqWapProvDoc::kMaxName];
            fmt(base, sizeof base, "%s%dnetwork", name, i);
            int32_t lmin, lmax;
            if (!range(base, &lmin, &lmax)) return -2;
            for (int32_t j = lmin; j <= lmax; j++) {
                char key[NqWapProvDoc::kMaxName], have[256];
                fmt(key, sizeof key, "%s%d", base, j);
                if (stored(key, have, int32_t(sizeof have)) <= 0) break;
                bool found = false;
                for (int32_t ch = node(element)->child; ch >= 0 && !found; ch = node(ch)->next)
                    found = node(ch)->kind == 2 && !strcasecmp(node(ch)->name, "NETWORK") &&
                            node(ch)->value && !strcmp(node(ch)->value, have);
                if (!found) return -2;
            }
            return i;
        }
        return -1;
    }

    // Deletes every entry of the characteristics an "autodel" names: each needs the delete
    // right, inside the document's session.
    bool autodelete() {
        for (const char* name : {"pxl", "bot", "acc", "app", "nap", "cid"}) {
            NqProvParamImpl* p = open(name);
            if (!p) continue;
            if (!p->DeleteChildren()) return false;
        }
        return true;
    }

    int32_t vendorConfig(int32_t element) {
        int32_t c = node(element)->child;
        while (c >= 0 && node(c)->kind != 2) c = node(c)->next;
        if (c < 0) return NqWapProvDoc::kDone;
        if (strcasecmp(node(c)->name, "NAME") || !node(c)->value || !node(c)->value[0])
            return NqWapProvDoc::kFailed; // the vendor's NAME must come first
        fmt(vendor, sizeof vendor, "%s", node(c)->value);
        lower(vendor);
        for (c = node(c)->next; c >= 0; c = node(c)->next) {
            const Node* n = node(c);
            if (n->kind != 2 || !strcasecmp(n->name, "NAME")) continue;
            if (!strcasecmp(n->name, "autodel") && n->value && !strcasecmp(n->value, "true") &&
                !autodelete())
                return NqWapProvDoc::kFailed;
            char name[NqWapProvDoc::kMaxName];
            if (fmt(name, sizeof name, "ven.%s.%s", vendor, n->name) >= int32_t(sizeof name))
                return NqWapProvDoc::kNoRoom;
            lower(name);
            // A vendor entry is a list ("..N") or a single key.
            char list[NqWapProvDoc::kMaxName];
            fmt(list, sizeof list, "%s..", name);
            int32_t min, max;
            if (range(list, &min, &max)) {
                int32_t i = min;
                char key[NqWapProvDoc::kMaxName];
                for (; i <= max; i++) {
                    fmt(key, sizeof key, "%s%d", list, i);
                    if (stored(key, nullptr, 0) <= 0) break;
                }
                if (i > max) return NqWapProvDoc::kNoRoom;
                write(key, n->name, n->value);
                continue;
            }
            if (stored(name, nullptr, 0) < 0) return NqWapProvDoc::kNoRoom;
            write(name, n->name, n->value);
        }
        return NqWapProvDoc::kDone;
    }

    int32_t accessRule(const char* inst, int32_t element) {
        static const char* const kRuleParms[] = {"APPID", "PORTNBR", "DOMAIN"};
        bool any = false;
        for (const char* k : kRuleParms) any = any || parm(element, k);
        if (!any) return NqWapProvDoc::kDone;
        char rule[NqWapProvDoc::kMaxName];
        fmt(rule, sizeof rule, "%sr", inst);
        int32_t min, max;
        if (!range(rule, &min, &max)) return NqWapProvDoc::kNoRoom;
        int32_t m = min;
        for (; m <= max; m++) {
            if (!holds(rule, m, "appid0") && !holds(rule, m, "pnbr0") && !holds(rule, m, "d0"))
                break;
        }
        if (m > max) return NqWapProvDoc::kNoRoom;
        char base[NqWapProvDoc::kMaxName];
        fmt(base, sizeof base, "%sRULE%d", inst, m);
        for (const char* k : kRuleParms) {
            int32_t r = list(base, element, k);
            if (r != NqWapProvDoc::kDone) return r;
        }
        return NqWapProvDoc::kDone;
    }

    int32_t children(const Desc* d, const char* inst, int32_t element) {
        for (int32_t k = 0; k < d->count; k++) {
            const Child& ch = d->children[k];
            int32_t r = NqWapProvDoc::kDone;
            switch (ch.kind) {
                case kSingle:
                    r = single(inst, element, ch.name);
                    break;
                case kList:
                    r = list(inst, element, ch.name);
                    break;
                case kSub:
                    for (int32_t c = node(element)->child; c >= 0 && r == NqWapProvDoc::kDone;
                         c = node(c)->next)
                        if (node(c)->kind == 1 && !strcasecmp(node(c)->name, ch.sub->type))
                            r = instance(ch.sub, inst, c);
                    break;
                case kAccessRule:
                    r = accessRule(inst, element);
                    break;
                case kAccessTo:
                    r = list(inst, element, "TO-NAPID");
                    if (r == NqWapProvDoc::kDone) r = list(inst, element, "TO-PROXY");
                    break;
                case kVendor:
                case kClientId:
                    break;
            }
            if (r != NqWapProvDoc::kDone) return r;
        }
        return NqWapProvDoc::kDone;
    }

    int32_t instance(const Desc* d, const char* base, int32_t element) {
        if (d->number == 15) return vendorConfig(element);
        if (d->number == 10) {
            const Node* n = parm(element, "CLIENT-ID");
            return n ? write("cid", "CLIENT-ID", n->value) : NqWapProvDoc::kDone;
        }
        char raw[NqWapProvDoc::kMaxName], name[NqWapProvDoc::kMaxName];
        if (fmt(raw, sizeof raw, "%s%s", base, d->type) >= int32_t(sizeof raw) ||
            !NqWapProvDoc::Normalise(raw, name, int32_t(sizeof name)))
            return NqWapProvDoc::kFailed;
        int32_t index = choose(d, name, element);
        if (index == -2) return NqWapProvDoc::kDone; // skipped
        if (index < 0) return NqWapProvDoc::kNoRoom;
        char inst[NqWapProvDoc::kMaxName];
        fmt(inst, sizeof inst, "%s%d", name, index);
        uint8_t saved = rules;
        switch (d->number) {
            case 1: rules = kRulesPxLogical, physicalEntered = false; break;
            case 2: rules = kRulesPxPhysical, physicalEntered = true; break;
            case 3: rules = kRulesNapDef; break;
            case 4: rules = kRulesBootstrap; break;
            case 5: rules = kRulesApplication; break;
            default: break;
        }
        int32_t r = children(d, inst, element);
        // Back in the parent: the rules of the parent's kind (a physical proxy entered stays).
        if (d->number == 2) rules = kRulesPxPhysical;
        else if (d->number != 1 && d->number != 3 && d->number != 4 && d->number != 5) rules = saved;
        return r;
    }
};

int32_t NqWapProvDoc::Apply(NqProvSessionImpl* session, const char* type) {
    if (!session || fRoot < 0 || !type) return kFailed;
    const Top* top = nullptr;
    for (const Top& t : kTops)
        if (!strcmp(t.desc->type, type)) top = &t;
    if (!top) return kFailed;
    NqWapProvRun* run = new NqWapProvRun{this, session};
    int32_t r = kDone;
    for (int32_t c = fNodes[fRoot].child; c >= 0 && r == kDone; c = fNodes[c].next) {
        if (fNodes[c].kind != 1 || strcasecmp(fNodes[c].name, type)) continue;
        run->clearLists();
        run->rules = kRulesNone;
        r = run->instance(top->desc, top->base, c);
    }
    delete run;
    return r;
}
