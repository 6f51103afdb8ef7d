// The cookies kept in the configuration store: the mode and sessions, walking, storing within
// the limits, eviction, and the Cookie header of a request.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/cookie.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"

bool CookieHostMatches(const char* host, int32_t hn, const char* domain, uint32_t kind);

namespace {

constexpr int32_t kHeaderCookie = 22, kHeaderSetCookie = 48;
constexpr int32_t kDomainMax = 10, kDomainBytes = 2048, kTotalBytes = 4096;
constexpr char kMode[] = "browser:cookie.mode";
constexpr char kSession[] = "cookie:sessionID";
constexpr char kSequence[] = "cookie:sequence";

int32_t gMode = kCookieModeOn;

const char* text(NqMID* m) {
    return m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
}

bool same_text(NqMID* a, NqMID* b) {
    const char* x = text(a);
    const char* y = text(b);
    return x && y && strcmp(x, y) == 0;
}

// The keys of a stored cookie: "cookie:<key>..<seq>.cookie" and ".last_used".
void cookie_key(char* out, int32_t size, const char* domainKey, const char* seq, const char* leaf) {
    snprintf(out, size_t(size), "cookie:%s..%s%s%s", domainKey, seq, leaf ? "." : "", leaf ? leaf : "");
}

bool expired(const Cookie* c, uint32_t now) {
    return c->expiry != 0 && c->expiry <= now;
}

bool old_session(const Cookie* c) {
    return c->session != 0 && c->session != CookieSession();
}

struct Doomed {
    char key[300];
    Doomed* next;
};

// Walks one domain key's cookies; deletions are collected and done after the walk.
int32_t walk_domain(const char* dkey, CookieVisitor visit, void* data, bool* stop) {
    char key[340];
    snprintf(key, sizeof key, "cookie:%s", dkey);
    NqConfigCursor* cur = NqConfigOpenCursor(key);
    if (!cur) return 0;
    Doomed* doomed = nullptr;
    int32_t left = 0;
    char child[64];
    while (!*stop) {
        int32_t n = NqConfigCursorNext(cur, child, sizeof child);
        if (n <= 0) break;
        if (n >= int32_t(sizeof child) || strncmp(child, "..", 2) != 0 || n - 2 > 13) continue;
        const char* seq = child + 2;
        char rkey[340];
        cookie_key(rkey, sizeof rkey, dkey, seq, "cookie");
        void* bytes = nullptr;
        int32_t length = 0;
        Cookie ck;
        bool whole = NqConfigGetBinaryAlloc(rkey, &bytes, &length) &&
                     CookieDecodeRecord(static_cast<uint8_t*>(bytes), length, dkey, &ck);
        if (bytes) NqFree(bytes);
        int32_t answer = 1; // a record that is not whole goes
        if (whole) {
            cookie_key(rkey, sizeof rkey, dkey, seq, "last_used");
            int32_t used = 0;
            if (NqConfigGetInt(rkey, &used)) ck.lastUse = uint32_t(used);
            ck.sequence = NqMidFromCString(seq, 0);
            answer = visit ? visit(&ck, data) : 0;
            CookieFree(&ck);
        }
        if (answer & 1) {
            Doomed* d = static_cast<Doomed*>(NqMalloc(sizeof(Doomed)));
            if (d) {
                cookie_key(d->key, sizeof d->key, dkey, seq, nullptr);
                d->next = doomed;
                doomed = d;
            }
        } else {
            left++;
        }
        if (answer & 2) *stop = true;
    }
    NqConfigCloseCursor(cur);
    while (doomed) {
        Doomed* d = doomed;
        doomed = d->next;
        NqConfigDelete(d->key);
        NqFree(d);
    }
    // A domain with nothing left goes as a whole.
    if (left == 0 && NqConfigCountChildren(key) == 0) NqConfigDelete(key);
    return left;
}

// The domain keys below "cookie:" (not "sequence" nor "sessionID"), in a heap list.
struct DomainList {
    char key[300];
    DomainList* next;
};

DomainList* all_domains() {
    NqConfigCursor* cur = NqConfigOpenCursor("cookie");
    if (!cur) return nullptr;
    DomainList* head = nullptr;
    DomainList** tail = &head;
    char child[300];
    for (;;) {
        int32_t n = NqConfigCursorNext(cur, child, sizeof child);
        if (n <= 0) break;
        if (n >= int32_t(sizeof child) || n < 2) continue;
        const char* name = child + 1; // past ':'
        if (strcmp(name, "sequence") == 0 || strcmp(name, "sessionID") == 0) continue;
        DomainList* d = static_cast<DomainList*>(NqMalloc(sizeof(DomainList)));
        if (!d) break;
        snprintf(d->key, sizeof d->key, "%s", name);
        d->next = nullptr;
        *tail = d;
        tail = &d->next;
    }
    NqConfigCloseCursor(cur);
    return head;
}

void free_domains(DomainList* d) {
    while (d) {
        DomainList* n = d->next;
        NqFree(d);
        d = n;
    }
}

struct Tally {
    Cookie* fresh;
    int32_t count;
    int32_t cost;
};

int32_t tally_domain(Cookie* c, void* data) {
    Tally* t = static_cast<Tally*>(data);
    if (same_text(c->name, t->fresh->name) && same_text(c->path, t->fresh->path)) return 1;
    t->count++;
    t->cost += CookieCost(c);
    return 0;
}

int32_t add_cost(Cookie* c, void* data) {
    *static_cast<int32_t*>(data) += CookieCost(c);
    return 0;
}

struct Oldest {
    uint32_t lastUse;
    char dkey[280];
    char seq[16];
    bool found;
    int32_t stale;
};

int32_t drop_stale(Cookie* c, void* data) {
    Oldest* o = static_cast<Oldest*>(data);
    if (old_session(c) || expired(c, CookieNow())) {
        o->stale++;
        return 1;
    }
    return 0;
}

struct OldestWalk {
    Oldest* o;
    const char* dkey;
};

int32_t find_oldest(Cookie* c, void* data) {
    OldestWalk* w = static_cast<OldestWalk*>(data);
    if (!w->o->found || c->lastUse < w->o->lastUse) {
        w->o->found = true;
        w->o->lastUse = c->lastUse;
        snprintf(w->o->dkey, sizeof w->o->dkey, "%s", w->dkey);
        snprintf(w->o->seq, sizeof w->o->seq, "%s", text(c->sequence));
    }
    return 0;
}

int32_t domain_key_of(NqMID* domain, char* key, int32_t size) {
    return CookieDomainKey(text(domain), key, size);
}

uint32_t read_int(const char* key, uint32_t fallback) {
    int32_t v = 0;
    return NqConfigGetInt(key, &v) ? uint32_t(v) : fallback;
}

} // namespace

int32_t CookieModeFromText(NqMID* m) {
    const char* t = text(m);
    if (!t) return kCookieModeInvalid;
    if (strcmp(t, "on") == 0) return kCookieModeOn;
    if (strcmp(t, "off") == 0) return kCookieModeOff;
    if (strcmp(t, "session") == 0) return kCookieModeSession;
    return kCookieModeInvalid;
}

int32_t CookieSetMode(NqMID* m) {
    int32_t mode = CookieModeFromText(m);
    if (mode == kCookieModeInvalid) return 0;
    if (mode != gMode) {
        NqConfigSetString(kMode, text(m));
        gMode = mode;
    }
    return 1;
}

int32_t CookieGetMode() {
    return gMode;
}

uint32_t CookieSession() {
    return read_int(kSession, 0);
}

void CookieModeInit() {
    NqMID* m = nullptr;
    if (!NqConfigGetStringMID(kMode, &m)) {
        NqConfigSetString(kMode, "on");
        m = NqMidFromCString("on", 0);
    }
    gMode = CookieModeFromText(m);
    NQ_ASSERT(gMode != kCookieModeInvalid);
    if (gMode == kCookieModeInvalid) gMode = kCookieModeOn;
    NqMidUnref(m);
    uint32_t session = read_int(kSession, 0) + 1;
    if (session == 0 || session > 0x7FFFFFFF) session = 1;
    NqConfigSetInt(kSession, int32_t(session));
}

// Every key below "cookie:" but the session number: without it the next session would count
// from 0 again and the session cookies of this one would pass for cookies of the next.
void CookiesDeleteAll() {
    for (bool more = true; more;) {
        more = false;
        NqConfigCursor* cur = NqConfigOpenCursor("cookie");
        if (!cur) return;
        char child[300], key[320];
        int32_t n;
        while ((n = NqConfigCursorNext(cur, child, sizeof child)) > 0) {
            if (n <= 1 || n >= int32_t(sizeof child) || strcmp(child + 1, "sessionID") == 0) continue;
            snprintf(key, sizeof key, "cookie%s", child);
            more = true;
            break;
        }
        NqConfigCloseCursor(cur);
        if (more && !NqConfigDelete(key)) return;
    }
}

void CookieNotifyNavigation() {}
void CookieNotifyLoad() {}

int32_t CookieForEach(const char* domain, CookieVisitor visit, void* data) {
    bool stop = false;
    if (domain) {
        char dkey[280];
        if (CookieDomainKey(domain, dkey, sizeof dkey) < 0) return 0;
        return walk_domain(dkey, visit, data, &stop);
    }
    int32_t left = 0;
    DomainList* list = all_domains();
    for (DomainList* d = list; d && !stop; d = d->next) left += walk_domain(d->key, visit, data, &stop);
    free_domains(list);
    return left;
}

int32_t CookieEvict(const char* domain) {
    Oldest o = {};
    CookieForEach(domain, drop_stale, &o);
    if (o.stale) return 1;
    if (domain) {
        char dkey[280];
        if (CookieDomainKey(domain, dkey, sizeof dkey) < 0) return 0;
        OldestWalk w = {&o, dkey};
        bool stop = false;
        walk_domain(dkey, find_oldest, &w, &stop);
    } else {
        DomainList* list = all_domains();
        for (DomainList* d = list; d; d = d->next) {
            OldestWalk w = {&o, d->key};
            bool stop = false;
            walk_domain(d->key, find_oldest, &w, &stop);
        }
        free_domains(list);
    }
    if (!o.found) return 0;
    char key[340];
    cookie_key(key, sizeof key, o.dkey, o.seq, nullptr);
    NqConfigDelete(key);
    return 1;
}

void CookieDelete(Cookie* c) {
    char dkey[280], key[340];
    if (!c->sequence || domain_key_of(c->domain, dkey, sizeof dkey) < 0) return;
    cookie_key(key, sizeof key, dkey, text(c->sequence), nullptr);
    NqConfigDelete(key);
}

void CookieTouch(Cookie* c) {
    char dkey[280], key[340];
    if (!c->sequence || domain_key_of(c->domain, dkey, sizeof dkey) < 0) return;
    c->lastUse = CookieNow();
    cookie_key(key, sizeof key, dkey, text(c->sequence), "last_used");
    NqConfigSetInt(key, int32_t(c->lastUse));
}

void CookieStore(Cookie* c) {
    char dkey[280];
    if (domain_key_of(c->domain, dkey, sizeof dkey) < 0) return;
    const char* domain = text(c->domain);
    Tally t = {c, 0, 0};
    CookieForEach(domain, tally_domain, &t);
    bool current = c->expiry == 0 && c->session == CookieSession();
    if (!current && expired(c, CookieNow())) return;
    int32_t cost = CookieCost(c);
    while (t.count > kDomainMax - 1 || t.cost + cost > kDomainBytes) {
        if (!CookieEvict(domain)) break;
        t = {c, 0, 0};
        CookieForEach(domain, tally_domain, &t);
    }
    if (t.count > kDomainMax - 1 || t.cost + cost > kDomainBytes) return;
    for (;;) {
        int32_t total = 0;
        CookieForEach(nullptr, add_cost, &total);
        if (total + cost <= kTotalBytes || !CookieEvict(nullptr)) break;
    }
    uint32_t seq = read_int(kSequence, 0);
    char seqText[16], key[340];
    snprintf(seqText, sizeof seqText, "%u", seq);
    int32_t size = CookieEncodeRecord(c, nullptr, 0);
    if (size > 0 && size <= kNqConfigValueMax) {
        uint8_t* bytes = static_cast<uint8_t*>(NqMalloc(size_t(size)));
        if (!bytes) return;
        CookieEncodeRecord(c, bytes, size);
        cookie_key(key, sizeof key, dkey, seqText, "cookie");
        NqConfigSetBinary(key, bytes, size);
        NqFree(bytes);
    }
    cookie_key(key, sizeof key, dkey, seqText, "last_used");
    NqConfigSetInt(key, int32_t(c->lastUse));
    NQ_ASSERT(seq + 1 < 0x7FFFFFFF);
    NqConfigSetInt(kSequence, int32_t(seq + 1 < 0x7FFFFFFF ? seq + 1 : 0));
}

namespace {

struct ParseContext {
    NqMID* url;
};

void store_parsed(Cookie* c, void* data) {
    if (CookieValidate(static_cast<ParseContext*>(data)->url, c)) CookieStore(c);
}

} // namespace

void CookieParseSetCookie(NqMID* url, NqMID* headers) {
    if (gMode == kCookieModeOff || !url || !headers) return;
    ParseContext ctx = {url};
    MimeHeaderIter* it = MimeHeaderIterNew(headers);
    if (!it) return;
    for (;;) {
        NqMID* value = nullptr;
        int32_t id = MimeHeaderIterNext(it, &value);
        if (id <= 0) break;
        const char* v = id == kHeaderSetCookie ? text(value) : nullptr;
        if (v)
            CookieParseValue(v, int32_t(strnlen(v, size_t(NqMidGetSize(value)))), CookieNow(),
                             store_parsed, &ctx);
        NqMidUnref(value);
    }
    MimeHeaderIterFree(it);
}

namespace {

struct Match {
    Cookie* items;
    int32_t count, capacity;
    const char* host;
    int32_t hostLen;
    const char* path;
    int32_t pathLen;
    bool secure;
};

int32_t collect(Cookie* c, void* data) {
    Match* m = static_cast<Match*>(data);
    if (expired(c, CookieNow()) || old_session(c)) return 1;
    const char* name = text(c->name);
    const char* value = text(c->value);
    const char* domain = text(c->domain);
    const char* path = text(c->path);
    if (!name || !value || !domain || !path) return 0;
    if (c->secure && !m->secure) return 0;
    int32_t pl = int32_t(strlen(path));
    if (pl > m->pathLen || strncmp(m->path, path, size_t(pl)) != 0) return 0;
    if (!CookieHostMatches(m->host, m->hostLen, domain, c->kind)) return 0;
    CookieTouch(c);
    if (m->count == m->capacity) {
        int32_t cap = m->capacity ? m->capacity * 2 : 8;
        Cookie* grown = static_cast<Cookie*>(NqMalloc(sizeof(Cookie) * size_t(cap)));
        if (!grown) return 0;
        if (m->items) {
            memcpy(grown, m->items, sizeof(Cookie) * size_t(m->count));
            NqFree(m->items);
        }
        m->items = grown;
        m->capacity = cap;
    }
    m->items[m->count++] = *c;
    memset(c, 0, sizeof *c); // the list keeps the blocks
    return 0;
}

} // namespace

void CookieAddHeader(NqMID* url, NqMID* headers) {
    if (gMode == kCookieModeOff || !url || !headers) return;
    const char* u = text(url);
    if (!u) return;
    int32_t hn = 0, pn = 0;
    const char* host = UrlGetHost(u, &hn);
    const char* path = UrlGetPath(u, &pn);
    if (!host || hn <= 0 || hn > 255) return;
    if (!path || pn == 0) {
        path = "/";
        pn = 1;
    }
    char hostText[256];
    memcpy(hostText, host, size_t(hn));
    hostText[hn] = 0;
    Match m = {};
    m.host = hostText;
    m.hostLen = hn;
    m.path = path;
    m.pathLen = pn;
    m.secure = strncasecmp(u, "https:", 6) == 0;
    for (const char* d = hostText; d;) {
        CookieForEach(d, collect, &m);
        d = strchr(d, '.');
        if (d) d++;
    }
    if (m.count == 0) return; // nothing was collected, so no list was made
    // Longer paths first; equal ones keep their order.
    for (int32_t i = 1; i < m.count; i++) {
        Cookie c = m.items[i];
        size_t len = strlen(text(c.path));
        int32_t j = i;
        while (j > 0 && strlen(text(m.items[j - 1].path)) < len) {
            m.items[j] = m.items[j - 1];
            j--;
        }
        m.items[j] = c;
    }
    int32_t size = 1;
    for (int32_t pass = 0; pass < 2; pass++) {
        char* out = pass ? static_cast<char*>(NqMalloc(size_t(size))) : nullptr;
        if (pass && !out) break;
        int32_t at = 0;
        auto put = [&](const char* s) {
            int32_t n = int32_t(strlen(s));
            if (out) memcpy(out + at, s, size_t(n));
            at += n;
        };
        for (int32_t i = 0; i < m.count; i++) {
            const Cookie& c = m.items[i];
            if (i == 0 && c.kind == 2) put("$Version=1; ");
            if (i > 0) put("; ");
            put(text(c.name));
            put("=");
            put(text(c.value));
            if (c.kind == 2) {
                put("; $Path=");
                put(text(c.path));
                put("; $Domain=");
                put(text(c.domain));
            }
        }
        if (!out) {
            size = at + 1;
            continue;
        }
        out[at] = 0;
        char* have = nullptr;
        if (MimeHeaderGetString(headers, kHeaderCookie, &have) > 0 && have && strstr(have, out)) {
            // The list already carries the text.
        } else {
            MimeHeaderRemove(headers, kHeaderCookie);
            MimeHeaderSetString(headers, kHeaderCookie, out);
        }
        if (have) MimeHeaderFreeString(have);
        NqFree(out);
    }
    for (int32_t i = 0; i < m.count; i++) CookieFree(&m.items[i]);
    NqFree(m.items);
}
