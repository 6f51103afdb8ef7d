// The resources of a saved document snapped under its page's sequence: the linked style sheets
// with their imports (two levels) and, when pictures are on, their url() pictures; the body's
// background; pictures and image inputs; image objects; background sounds. Each is re-used
// when the page already holds it, copied from the cache's plain entry when there is one, else
// kept as an empty placeholder waiting for a refresh. The walk tallies what it adds for the
// caller to count; one resource that the budget refuses stops it.
#include <cstring>
#include <strings.h>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/css/css.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kDone = 0, kRefused = 1, kOverBudget = 2;
constexpr int32_t kMaxDepth = 64, kImportDepth = 2;
constexpr uint16_t kTypeSound = 15;

bool enabled(const char* key) {
    return !BrowserConfigGetBool(key);
}

// The tag's name without its code page prefix ("p:img" is "img").
const char* bare(const char* name) {
    const char* colon = name ? strchr(name, ':') : nullptr;
    return colon ? colon + 1 : name;
}

struct Walk {
    uint32_t sequence;
    int32_t worst = kDone;
    int32_t bytes = 0, entries = 0;
};

int32_t snap_one(Walk* w, NqMID* url, uint16_t kind) {
    if (!url) return kDone;
    NqMID* munged = SnapshotMungeUrl(url, w->sequence);
    if (!munged) return kRefused; // not a URL a saved page can keep
    CacheHandle held = SnapshotFindEntry(munged);
    NqMidUnref(munged);
    if (held && (GetCacheSnapVar(held) & kSnapSequenceMask) == w->sequence) return kDone;
    if (held) {
        SetCacheSnapVar(held, (GetCacheSnapVar(held) & ~kSnapSequenceMask) | w->sequence);
        CacheRestamp(held, -1);
        SetCacheEntryPriority(held, kSnapPrioritySaved);
        MarkCacheHandle(held, false);
        w->bytes += SnapshotEntrySize(held);
        w->entries++;
        return kDone;
    }
    const char* text = static_cast<const char*>(NqMidLock(url));
    CacheHandle plain = text && memchr(text, 0, size_t(NqMidGetSize(url)))
                            ? FindCacheHandleByName(text, 0)
                            : nullptr;
    NqMidUnlock(url);
    NqMID* body = plain ? GetCacheData(plain) : nullptr;
    int32_t size = body ? NqMidGetSize(body) : 0;
    if (!SnapshotFrameworkFits(size + NqMidGetSize(url), 1)) return kOverBudget;
    NqMID* empty = body ? nullptr : NqMidAlloc(0, 0);
    CacheHandle e = SnapshotCreateEntry(w->sequence, url, body ? body : empty,
                                        plain ? GetCacheType(plain) : kind,
                                        plain ? GetCacheStatus(plain) : 200, false, 0, 0);
    if (empty) NqMidUnref(empty);
    if (!e) return kOverBudget;
    if (!body) SetCacheSnapVar(e, GetCacheSnapVar(e) | kSnapRefreshBit); // fetched at a refresh
    w->bytes += SnapshotEntrySize(e);
    w->entries++;
    return kDone;
}

void keep_worst(Walk* w, int32_t result) {
    if (result > w->worst) w->worst = result;
}

// Resolves the text against the base and snaps it.
void snap_text(Walk* w, NqMID* base, const char* text, uint16_t kind) {
    if (!text || !*text || w->worst == kOverBudget) return;
    NqMID* rel = NqMidFromCString(text, 0);
    NqMID* url = rel && base ? UrlResolveMID(base, rel) : nullptr;
    keep_worst(w, snap_one(w, url ? url : rel, kind));
    if (url) NqMidUnref(url);
    if (rel) NqMidUnref(rel);
}

// A style sheet's imports (to the depth) and, with pictures on, its url() pictures.
void snap_sheet(Walk* w, NqMID* sheetUrl, int32_t depth) {
    if (depth > kImportDepth || w->worst == kOverBudget) return;
    NqMID* munged = SnapshotMungeUrl(sheetUrl, w->sequence);
    CacheHandle e = munged ? SnapshotFindEntry(munged) : nullptr;
    if (munged) NqMidUnref(munged);
    NqMID* body = e ? GetCacheData(e) : nullptr;
    int32_t n = body ? NqMidGetSize(body) : 0;
    if (n <= 0) return;
    // The sheet as text of its own (the body need not end in a NUL).
    NqMID* text = NqMidAlloc(n + 1, 0);
    if (!text) return;
    char* t = static_cast<char*>(NqMidLock(text));
    memcpy(t, NqMidLock(body), size_t(n));
    NqMidUnlock(body);
    t[n] = 0;
    NqMidUnlock(text);
    uint32_t list = CssCollectImports(ptr_word(text), ptr_word(sheetUrl));
    NqMidUnref(text);
    NqMID* urls = word_ptr<NqMID>(list);
    int32_t size = urls ? NqMidGetSize(urls) : 0;
    const char* p = urls ? static_cast<const char*>(NqMidLock(urls)) : nullptr;
    for (int32_t at = 0; p && at < size && p[at] && w->worst != kOverBudget;) {
        size_t len = strnlen(p + at, size_t(size - at));
        NqMID* url =
            NqMidFromBytes(p + at, int32_t(len + 1 <= size_t(size - at) ? len + 1 : len), 0);
        const char* u = url ? static_cast<const char*>(NqMidGetPtr(url)) : "";
        const char* dot = strrchr(u, '.');
        bool sheet = dot && !strcmp(dot, ".css");
        if (sheet || enabled("browser:disable.images")) {
            keep_worst(w, snap_one(w, url, sheet ? kTypeTextCss : 0));
            if (sheet) snap_sheet(w, url, depth + 1);
        }
        if (url) NqMidUnref(url);
        at += int32_t(len) + 1;
    }
    if (p) NqMidUnlock(urls);
    if (urls) NqMidUnref(urls);
}

void snap_attribute(Walk* w, WBXMLDoc* doc, WBXMLDesc el, const char* name, NqMID* base,
                    uint16_t kind) {
    char value[1025];
    int32_t n = WBXMLGetAttributeByName(doc, el, name, value, sizeof value);
    if (n <= 0 || n >= int32_t(sizeof value)) return;
    value[n] = 0;
    snap_text(w, base, value, kind);
}

} // namespace

int32_t SnapshotSnapResources(uint32_t sequence, CacheHandle root, int32_t* bytes,
                              int32_t* entries) {
    *bytes = *entries = 0;
    if (!root || !sequence) return 0;
    Walk w{sequence};
    NqMID* munged = GetCacheUrl(root);
    NqMID* base = munged ? SnapshotUnmungeUrlOnly(munged) : nullptr;
    if (munged) NqMidUnref(munged);
    if (!base) return 0;
    if (GetCacheType(root) == kTypeTextCss) {
        snap_sheet(&w, base, 1);
    } else if (GetCacheType(root) == kTypeWmlc) {
        NqMID* body = GetCacheData(root);
        int32_t n = body ? NqMidGetSize(body) : 0;
        // The document is read from a copy: snapping may move the cache's blocks.
        NqMID* copy = n > 0 ? NqMidFromBytes(NqMidLock(body), n, 0) : nullptr;
        if (n > 0) NqMidUnlock(body);
        WBXMLDoc doc;
        const uint8_t* data = copy ? static_cast<const uint8_t*>(NqMidLock(copy)) : nullptr;
        if (data && WmlDocOpen(&doc, data, n)) {
            bool images = enabled("browser:disable.images");
            bool sounds = enabled("browser:disable.sound");
            bool objects = enabled("browser:disable.objects");
            WBXMLDesc stack[kMaxDepth];
            int32_t depth = 0;
            stack[depth++] = WBXMLGetRoot(&doc);
            while (depth > 0 && w.worst != kOverBudget) {
                WBXMLDesc el = stack[--depth];
                if (!WBXMLDescIsNode(el) || WBXMLDescKind(el) != kWBXMLElement) continue;
                if (depth < kMaxDepth) {
                    WBXMLDesc next = WBXMLNextSibling(&doc, el);
                    if (WBXMLDescIsNode(next)) stack[depth++] = next;
                }
                if (depth < kMaxDepth) {
                    WBXMLDesc child = WBXMLFirstChild(&doc, el);
                    if (WBXMLDescIsNode(child)) stack[depth++] = child;
                }
                const char* tag = bare(WBXMLTagName(&doc, el));
                if (!tag) continue;
                char value[1025];
                if (!strcmp(tag, "base")) {
                    int32_t len = WBXMLGetAttributeByName(&doc, el, "href", value, sizeof value);
                    if (len > 0 && len < int32_t(sizeof value)) {
                        value[len] = 0;
                        NqMID* rel = NqMidFromCString(value, 0);
                        NqMID* resolved = rel ? UrlResolveMID(base, rel) : nullptr;
                        if (rel) NqMidUnref(rel);
                        if (resolved) {
                            NqMidUnref(base);
                            base = resolved;
                        }
                    }
                } else if (!strcmp(tag, "link")) {
                    int32_t len = WBXMLGetAttributeByName(&doc, el, "rel", value, sizeof value);
                    if (len <= 0 || len >= int32_t(sizeof value)) continue;
                    value[len] = 0;
                    if (strcasecmp(value, "stylesheet")) continue;
                    len = WBXMLGetAttributeByName(&doc, el, "href", value, sizeof value);
                    if (len <= 0 || len >= int32_t(sizeof value)) continue;
                    value[len] = 0;
                    NqMID* rel = NqMidFromCString(value, 0);
                    NqMID* sheet = rel ? UrlResolveMID(base, rel) : nullptr;
                    if (rel) NqMidUnref(rel);
                    if (!sheet) continue;
                    keep_worst(&w, snap_one(&w, sheet, kTypeTextCss));
                    snap_sheet(&w, sheet, 1);
                    NqMidUnref(sheet);
                } else if (!strcmp(tag, "body") && images) {
                    snap_attribute(&w, &doc, el, "background", base, 0);
                } else if ((!strcmp(tag, "img") || !strcmp(tag, "input")) && images) {
                    snap_attribute(&w, &doc, el, "src", base, 0);
                } else if (!strcmp(tag, "object") && objects && images) {
                    int32_t len = WBXMLGetAttributeByName(&doc, el, "type", value, sizeof value);
                    if (len > 6 && len < int32_t(sizeof value) && !strncasecmp(value, "image/", 6))
                        snap_attribute(&w, &doc, el, "data", base, 0);
                } else if (!strcmp(tag, "bgsound") && sounds) {
                    snap_attribute(&w, &doc, el, "src", base, kTypeSound);
                }
            }
        }
        if (data) NqMidUnlock(copy);
        if (copy) NqMidUnref(copy);
    }
    NqMidUnref(base);
    *bytes = w.bytes;
    *entries = w.entries;
    return w.worst == kOverBudget ? -1 : 0;
}
