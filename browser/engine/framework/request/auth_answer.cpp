// Answers to authentication challenges: the parsed challenge of a response, the answer of a
// challenge with given credentials (stored in the credential store unless the action says
// not), the answer from the store of a later challenge, and a proxy's configured credentials
// for its start page.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kHeaderAuthorization = 9, kHeaderProxyAuthenticate = 41;
constexpr int32_t kHeaderProxyAuthorization = 42, kHeaderWwwAuthenticate = 59;
constexpr int32_t kHeaderProxyBasicRealm = 77;
constexpr uint8_t kOptionDoNotStore = 0x20;

const char* text(NqMID* m) {
    return m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
}

NqMID* retained(NqMID* m) {
    if (m) NqMidRef(m);
    return m;
}

constexpr int32_t kNetlocRoom = 256, kPathRoom = 2048;

bool copy_part(char* out, int32_t room, const char* from, int32_t length) {
    if (length >= room) return false;
    memcpy(out, from, size_t(length));
    out[length] = 0;
    return true;
}

// The network location (host and port) and the path with its query of a URL: false when it
// has no network location or a part does not fit.
bool url_parts(const char* url, char netloc[kNetlocRoom], char path[kPathRoom]) {
    UrlComps comps;
    if (!url || !UrlParse(&comps, url) || !comps.start[kUrlNetloc] || comps.len[kUrlNetloc] <= 0)
        return false;
    if (!copy_part(netloc, kNetlocRoom, comps.start[kUrlNetloc], comps.len[kUrlNetloc])) return false;
    int32_t pl = comps.start[kUrlPath] ? comps.len[kUrlPath] : 0;
    int32_t ql = comps.start[kUrlQuery] ? comps.len[kUrlQuery] : 0;
    int32_t n = snprintf(path, size_t(kPathRoom), "%s%.*s%s%.*s", pl > 0 && comps.start[kUrlPath][0] == '/' ? "" : "/",
                         int(pl), pl > 0 ? comps.start[kUrlPath] : "", ql > 0 ? "?" : "", int(ql),
                         ql > 0 ? comps.start[kUrlQuery] : "");
    return n > 0 && n < kPathRoom;
}

const char* method_name(uint8_t type) {
    switch (type) {
    case 1: return "POST";
    case 2: return "HEAD";
    case 3: return "PUT";
    case 4: return "DELETE";
    default: return "GET";
    }
}

bool is_digest(char letter) {
    return letter == 'D' || letter == 'E' || letter == 'd' || letter == 'e';
}

// The header value answering challenge with user and password: Basic, or the Digest response
// for method and the request's path. A new handle, null when it cannot be made.
NqMID* answer_value(const AuthChallenge* challenge, bool digest, const char* method,
                    const char* uri, const char* user, const char* password) {
    if (!digest)
        return MimeBasicCredentials(NqMidFromCString(user, 0), NqMidFromCString(password, 0));
    if (!challenge || !challenge->realm || !challenge->nonce) return nullptr;
    AuthParam p = {};
    p.scheme = 2;
    p.qop = challenge->qop;
    p.realm = retained(challenge->realm);
    p.domain = retained(challenge->domain);
    p.nonce = retained(challenge->nonce);
    p.opaque = retained(challenge->opaque);
    p.algorithm = challenge->algorithm;
    return MimeDigestCredentials(&p, method, NqMidFromCString(uri, 0), NqMidFromCString(user, 0),
                                 NqMidFromCString(password, 0));
}

struct ActionView {
    char netloc[kNetlocRoom], path[kPathRoom];
    int32_t status = 0;
    uint8_t options = 0, requestType = 0;
    NqMID* headers = nullptr;
    NqNetProxyInstance* proxy = nullptr;
};

bool view_of(NqMID* action, ActionView* v) {
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* url = word_ptr<NqMID>(a->request.urlMID);
    bool parts = url && url_parts(text(url), v->netloc, v->path);
    RequestWork* w = a->workMID ? static_cast<RequestWork*>(NqMidGetPtr(word_ptr<NqMID>(a->workMID)))
                                : nullptr;
    v->status = w && w->status ? w->status : a->status;
    v->options = a->controlOptions;
    v->requestType = a->request.requestType;
    v->headers = word_ptr<NqMID>(a->request.headerMID);
    v->proxy = word_ptr<NqNetProxyInstance>(a->proxy);
    NqMidUnlock(action);
    return parts;
}

} // namespace

bool AuthParseChallenge(const char* value, AuthChallenge* out) {
    memset(out, 0, sizeof *out);
    if (!value) return false;
    AuthParam p = {};
    if (!MimeAuthParse(NqMidFromCString(value, 0), &p)) return false;
    out->scheme = p.scheme;
    out->realm = p.realm;
    out->domain = p.domain;
    out->nonce = p.nonce;
    out->opaque = p.opaque;
    out->algorithm = p.algorithm;
    out->qop = p.qop;
    return true;
}

void AuthChallengeFree(AuthChallenge* c) {
    NqMID* handles[] = {c->realm, c->domain, c->nonce, c->opaque};
    for (NqMID* h : handles)
        if (h) NqMidUnref(h);
    memset(c, 0, sizeof *c);
}

namespace {

bool view_from(const char* url, uint8_t requestType, NqMID* requestHeaders, int32_t status,
               ActionView* v) {
    v->status = status;
    v->requestType = requestType;
    v->headers = requestHeaders;
    return url_parts(url, v->netloc, v->path);
}

bool answer_view(ActionView& v, const char* descriptor, const char* user, const char* pass,
                 const AuthChallenge* challenge) {
    if (!user || !pass) return false;
    const char* realm = challenge ? text(challenge->realm) : nullptr;
    char letter = descriptor && descriptor[0] ? descriptor[0] : challenge && challenge->scheme == 2 ? 'D' : 'B';
    bool digest = is_digest(letter);
    bool proxy = v.status == 407 || letter == 'C' || letter == 'E' || letter == 'c' || letter == 'e';
    NqMID* value = answer_value(challenge, digest, method_name(v.requestType), v.path, user,
                                pass);
    if (!value) return false;
    if (v.headers) {
        if (!digest) {
            MimeHeaderRemove(v.headers, kHeaderProxyBasicRealm);
            if (realm) MimeHeaderSetString(v.headers, kHeaderProxyBasicRealm, realm);
        }
        int32_t id = proxy ? kHeaderProxyAuthorization : kHeaderAuthorization;
        MimeHeaderRemove(v.headers, id);
        MimeHeaderSetString(v.headers, id, text(value));
    }
    NqMidUnref(value);
    char stored[2] = {char(letter & ~0x20), 0};
    if (proxy && (stored[0] == 'B' || stored[0] == 'D')) stored[0]++;
    if (proxy && v.proxy && v.proxy->fMethods && v.proxy->fMethods->SetProxyCredentials)
        v.proxy->fMethods->SetProxyCredentials(v.proxy, NqMidFromCString(user, 0),
                                               NqMidFromCString(pass, 0));
    if (!(v.options & kOptionDoNotStore) && realm && AuthIsEnabled())
        AuthEntryStore(v.netloc, digest && challenge ? text(challenge->domain) : nullptr,
                       realm, user, pass, stored);
    return true;
}

int32_t from_store_view(ActionView& v, NqMID* responseHeaders, int32_t proxy) {
    if (!responseHeaders || !v.headers) return 0;
    NqMID* carried = MimeHeaderGet(v.headers, proxy ? kHeaderProxyAuthorization : kHeaderAuthorization);
    if (carried) {
        NqMidUnref(carried);
        return 0;
    }
    NqMID* raw = MimeHeaderGet(responseHeaders, proxy ? kHeaderProxyAuthenticate : kHeaderWwwAuthenticate);
    AuthChallenge c;
    bool parsed = raw && AuthParseChallenge(text(raw), &c);
    if (raw) NqMidUnref(raw);
    if (!parsed) return 0;
    char letter = c.scheme == 2 ? (proxy ? 'E' : 'D') : (proxy ? 'C' : 'B');
    NqMID* user = nullptr;
    NqMID* password = nullptr;
    int32_t found = AuthLookup(v.netloc, v.path, letter, text(c.realm), &user, &password);
    NqMID* value = found ? answer_value(&c, c.scheme == 2, method_name(v.requestType), v.path,
                                        text(user), text(password))
                         : nullptr;
    if (password) {
        memset(NqMidGetPtr(password), 0, strlen(text(password)));
        NqMidUnref(password);
    }
    if (user) NqMidUnref(user);
    AuthChallengeFree(&c);
    if (!value) return 0;
    MimeHeaderSetString(v.headers, proxy ? kHeaderProxyAuthorization : kHeaderAuthorization, text(value));
    NqMidUnref(value);
    return 1;
}

} // namespace

bool RequestAuthAnswer(NqMID* action, const char* descriptor, const char* user,
                       const char* pass, const AuthChallenge* challenge) {
    ActionView v;
    return action && view_of(action, &v) && answer_view(v, descriptor, user, pass, challenge);
}

int32_t RequestAuthFromStore(NqMID* action, NqMID* responseHeaders, int32_t proxy) {
    ActionView v;
    return action && view_of(action, &v) ? from_store_view(v, responseHeaders, proxy) : 0;
}

int32_t AuthAnswerFromStore(const char* url, uint8_t requestType, NqMID* requestHeaders,
                            NqMID* responseHeaders, int32_t status) {
    ActionView v;
    if (!view_from(url, requestType, requestHeaders, status, &v)) return 0;
    return from_store_view(v, responseHeaders, status == 407);
}

int32_t AuthAnswerGiven(const char* url, uint8_t requestType, NqMID* requestHeaders,
                        NqMID* responseHeaders, int32_t status, const char* user,
                        const char* password) {
    ActionView v;
    if (!view_from(url, requestType, requestHeaders, status, &v) || !responseHeaders) return 0;
    NqMID* raw = MimeHeaderGet(responseHeaders,
                               status == 407 ? kHeaderProxyAuthenticate : kHeaderWwwAuthenticate);
    AuthChallenge c;
    bool parsed = raw && AuthParseChallenge(text(raw), &c);
    if (raw) NqMidUnref(raw);
    if (!parsed) return 0;
    bool ok = answer_view(v, c.scheme == 2 ? "D" : "B", user, password, &c);
    AuthChallengeFree(&c);
    return ok ? 1 : 0;
}

void RequestAddProxyCredentials(const char* url, NqMID* headers, NqNetProxyInstance* proxy) {
    if (!url || !headers || !proxy) return;
    NqMID* present = MimeHeaderGet(headers, kHeaderAuthorization);
    if (present) {
        NqMidUnref(present);
        return;
    }
    NqMID* start = nullptr;
    if (!ProxyGetParamMID(proxy, 0, &start) || !start) return;
    const char* page = text(start);
    const char* rest = url;
    if (!strchr(page, ':')) {
        if (!strncmp(url, "http:", 5)) rest = url + 5;
        else if (!strncmp(url, "https:", 6)) rest = url + 6;
        else rest = nullptr;
    }
    if (rest && !strcmp(page, rest)) {
        NqMID* user = nullptr;
        NqMID* password = nullptr;
        ProxyGetParamMID(proxy, 3, &user);
        ProxyGetParamMID(proxy, 4, &password);
        if (user || password) {
            NqMID* value = MimeBasicCredentials(user ? user : NqMidFromCString("", 0),
                                                password ? password : NqMidFromCString("", 0));
            if (value) {
                MimeHeaderSetString(headers, kHeaderAuthorization, text(value));
                NqMidUnref(value);
            }
        }
    }
    NqMidUnref(start);
}

NqMID* AuthStoredAnswer(const char* url, const char* realm) {
    char netloc[kNetlocRoom], path[kPathRoom];
    if (!url_parts(url, netloc, path)) return nullptr;
    NqMID* user = nullptr;
    NqMID* password = nullptr;
    if (realm) {
        if (!AuthLookup(netloc, path, 'B', realm, &user, &password)) return nullptr;
    } else {
        // Before any challenge: the realm of the first Basic entry of the network location.
        bool found = false;
        for (int32_t i = 0; i < 64 && !found; i++) {
            char key[64];
            snprintf(key, sizeof key, "auth:entry..%d.realm", int(i));
            NqMID* r = nullptr;
            if (!NqConfigGetStringMID(key, &r) || !r) continue;
            found = AuthLookup(netloc, path, 'B', text(r), &user, &password);
            NqMidUnref(r);
        }
        if (!found) return nullptr;
    }
    return MimeBasicCredentials(user, password);
}

void AuthEntriesClear() {
    AuthEntriesDeleteAll();
    AuthClearLastMark();
}
