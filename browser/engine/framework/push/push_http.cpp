// The push connection's requests (push_http.h).
#include "browser/engine/framework/push/push_http.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/common/nq_digest.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

namespace {

constexpr int32_t kParamUser = 12, kParamPassword = 13;

PushHttpSession* g_sessions;
PushHttpClock g_clock;

uint32_t now_ms() {
    return g_clock ? g_clock() : nq_timeutil_GetMilliseconds();
}

void unlink(PushHttpSession* s) {
    for (PushHttpSession** p = &g_sessions; *p; p = &(*p)->next)
        if (*p == s) {
            *p = s->next;
            s->next = nullptr;
            return;
        }
}

void start_timer(PushHttpSession* s, uint32_t ms) {
    s->timerRunning = true;
    s->deadline = now_ms() + ms;
}

void param(NqNetProxyInstance* proxy, int32_t index, char* out) {
    out[0] = 0;
    if (!proxy) return;
    int32_t length = kPushHttpCredentialMax - 1;
    if (ProxyGetParam(proxy, index, out, &length) && length >= 0 && length < kPushHttpCredentialMax)
        out[length] = 0;
    else
        out[0] = 0;
}

void add(MimeHeaderList* list, const char* name, const char* value) {
    NqMID* n = NqMidFromCString(name, 0);
    NqMID* v = NqMidFromCString(value, 0);
    if (n && v) MimeHeaderAddRaw(list, n, v); // copies both into one line
    if (n) NqMidUnref(n);
    if (v) NqMidUnref(v);
}

// The raw or named request header's text (a heap copy to free), or null.
char* header(MimeHeaderList* list, const char* name) {
    char* text = nullptr;
    int32_t id = MimeHeaderNameToId(name);
    // A header the list knows by number is read only that way: the raw lines' looser match
    // must not find an "Authorization" in a line that the list did not take as one.
    if (id) {
        MimeHeaderGetString(list, id, &text);
        return text;
    }
    NqMID* raw = MimeHeaderGetRaw(list, name);
    if (!raw) return nullptr;
    text = NqMidDupCString(raw, 0);
    NqMidUnref(raw);
    return text;
}
void free_header(char* text) {
    MimeHeaderFreeString(text);
}

// Equal texts, compared over their whole length whatever differs first.
bool same_secret(const char* a, const char* b) {
    size_t na = strlen(a), nb = strlen(b);
    size_t n = na > nb ? na : nb;
    uint8_t diff = uint8_t(na != nb);
    for (size_t i = 0; i < n; i++) {
        uint8_t x = i < na ? uint8_t(a[i]) : 0, y = i < nb ? uint8_t(b[i]) : 0;
        diff |= uint8_t(x ^ y);
    }
    return diff == 0;
}

bool basic_matches(const char* authorization, const PushHttpSession* s) {
    if (!authorization || strncasecmp(authorization, "basic", 5) != 0) return false;
    NqMID* expected =
        MimeBasicCredentials(NqMidFromCString(s->user, 0), NqMidFromCString(s->password, 0));
    if (!expected) return false;
    const char* e = static_cast<const char*>(NqMidGetPtr(expected)) + 5;
    const char* c = authorization + 5;
    while (*e == ' ')
        e++;
    while (*c == ' ' || *c == '\t')
        c++;
    char given[256];
    snprintf(given, sizeof given, "%s", c);
    size_t n = strlen(given);
    while (n && (given[n - 1] == ' ' || given[n - 1] == '\t'))
        given[--n] = 0;
    bool ok = same_secret(given, e);
    NqMidUnref(expected);
    return ok;
}

void terminal_id(const PushHttpSession* s, char* out, int32_t room) {
    if (s->user[0]) {
        snprintf(out, size_t(room), "%s", s->user);
        return;
    }
    // Else the network client id of the settings.
    out[0] = 0;
    if (NqMID* id = TVConfigGetValue("phone:", "%s", "client-id")) {
        char* text = NqMidDupCString(id, 0);
        NqMidUnref(id);
        if (text) snprintf(out, size_t(room), "%s", text);
        MimeHeaderFreeString(text);
    }
}

void add_capability_headers(MimeHeaderList* list) {
    NqMID* ua = RequestUserAgent(nullptr);
    if (ua) {
        char* text = NqMidDupCString(ua, 0);
        if (text) add(list, "User-Agent", text);
        MimeHeaderFreeString(text);
        NqMidUnref(ua);
    }
    for (int32_t i = 1; i < kPushContentTypes; i++)
        add(list, "X-Wap-Push-Accept", PushContentTypeName(i));
    add(list, "X-Wap-Push-Accept-Charset", "utf-8");
    if (const char* const* langs = DevGetAcceptLanguages())
        for (int32_t i = 0; langs[i]; i++)
            add(list, "X-Wap-Push-Accept-Language", langs[i]);
}

void add_capabilities(MimeHeaderList* response) {
    add_capability_headers(response);
    char tag[9];
    PushHttpCpiTag(tag);
    add(response, "X-Wap-CPITag", tag);
}

bool tag_matches(const char* given) {
    if (!given || strlen(given) < 8) return false;
    char own[9];
    PushHttpCpiTag(own);
    return strncmp(given, own, 8) == 0;
}

// Some version's major number is 1.
bool ota_version_ok(const char* list) {
    const char* p = list;
    while (*p) {
        p += strspn(p, ", \t");
        if (!*p) break;
        size_t n = strcspn(p, ", \t");
        if (n && p[0] >= '0' && p[0] <= '9') {
            int major = 0;
            size_t k = 0;
            while (k < n && p[k] >= '0' && p[k] <= '9' && major < 1000)
                major = major * 10 + (p[k++] - '0');
            if (major == 1 && (k == n || p[k] == '.')) return true;
        }
        p += n;
    }
    return false;
}

bool lists_word(const char* list, const char* word) {
    size_t w = strlen(word);
    for (const char* p = list; *p;) {
        p += strspn(p, ", \t");
        size_t n = strcspn(p, ", \t");
        if (n == w && strncasecmp(p, word, w) == 0) return true;
        p += n;
    }
    return false;
}

// The push proxy's own challenge (X-Wap-Authenticate): kept as the proxy's challenge and
// answered in X-Wap-Authorization from the proxy's credentials, Basic or the Digest response for
// the method and request-URI. 0 when answered, else 412 (the proxy refused the challenge, or a
// challenge of another scheme or that does not read: "Digest failed_noretry").
int32_t answer_challenge(const PushHttpSession* s, NqNetProxyInstance* proxy, const char* method,
                         const char* uri, const char* challenge, MimeHeaderList* out) {
    if (proxy && proxy->fMethods && proxy->fMethods->SetProxyAuthChallenge) {
        NqMID* value = NqMidFromCString(challenge, 0);
        bool kept = value && proxy->fMethods->SetProxyAuthChallenge(proxy, value);
        if (value) NqMidUnref(value);
        if (!kept) return 412;
    }
    AuthParam param{};
    NqMID* value = nullptr;
    if (MimeAuthParse(NqMidFromCString(challenge, 0), &param)) {
        NqMID* user = NqMidFromCString(s->user, 0);
        NqMID* password = NqMidFromCString(s->password, 0);
        if (param.scheme == 2) {
            value = MimeDigestCredentials(&param, method ? method : "", NqMidFromCString(uri, 0),
                                          user, password);
        } else {
            if (param.scheme == 1)
                value = MimeBasicCredentials(user, password);
            else {
                if (user) NqMidUnref(user);
                if (password) NqMidUnref(password);
            }
            MimeAuthParamRelease(&param);
        }
    }
    if (!value) {
        add(out, "X-Wap-Authorization", "Digest failed_noretry");
        return 412;
    }
    char* text = NqMidDupCString(value, 0);
    NqMidUnref(value);
    if (text) add(out, "X-Wap-Authorization", text);
    MimeHeaderFreeString(text);
    return 0;
}

int32_t answer(MimeHeaderList* response, int32_t status, const char* pushStatus) {
    if (pushStatus) add(response, "X-Wap-Push-Status", pushStatus);
    PushObserve("push-http answer %d%s%s", status, pushStatus ? " " : "",
                pushStatus ? pushStatus : "");
    return status;
}

} // namespace

void PushHttpSetClock(PushHttpClock clock) {
    g_clock = clock;
}

void PushHttpOpenWith(PushHttpSession* s, const char* user, const char* password) {
    memset(s, 0, sizeof *s);
    snprintf(s->user, sizeof s->user, "%s", user ? user : "");
    snprintf(s->password, sizeof s->password, "%s", password ? password : "");
    s->state = kPushHttpSessionOpen;
    s->authRequired = s->password[0] != 0;
    start_timer(s, kPushHttpFirstTimeout);
    s->next = g_sessions;
    g_sessions = s;
}

void PushHttpOpen(PushHttpSession* s, NqNetProxyInstance* proxy) {
    char user[kPushHttpCredentialMax], password[kPushHttpCredentialMax];
    param(proxy, kParamUser, user);
    param(proxy, kParamPassword, password);
    PushHttpOpenWith(s, user, password);
    memset(password, 0, sizeof password);
    if (proxy) ProxyAddRef(proxy);
    s->proxy = proxy;
}

void PushHttpKeepAlive(PushHttpSession* s, uint32_t ms) {
    if (s->state != kPushHttpSessionOpen || ms == 0) return;
    start_timer(s, ms);
}

void PushHttpClosing(PushHttpSession* s, uint32_t delay) {
    if (s->state == kPushHttpSessionClosed) return;
    s->timerRunning = false;
    if (!delay) {
        PushHttpClose(s);
        return;
    }
    start_timer(s, delay);
    s->state = kPushHttpSessionClosing;
}

void PushHttpClose(PushHttpSession* s) {
    unlink(s);
    s->timerRunning = false;
    s->state = kPushHttpSessionClosed;
    memset(s->password, 0, sizeof s->password);
    if (s->proxy) ProxyRelease(s->proxy);
    s->proxy = nullptr;
    PushObserve("push-http closed");
}

void PushHttpCloseAll() {
    while (g_sessions)
        PushHttpClose(g_sessions);
}

void PushHttpReset() {
    g_sessions = nullptr;
}

bool PushHttpAnyOpen() {
    for (PushHttpSession* s = g_sessions; s; s = s->next)
        if (s->state == kPushHttpSessionOpen || s->state == kPushHttpSessionClosing) return true;
    return false;
}

bool PushHttpPoll(PushHttpSession* session) {
    uint32_t now = now_ms();
    for (PushHttpSession* s = g_sessions; s;) {
        PushHttpSession* next = s->next;
        if (s->timerRunning && int32_t(now - s->deadline) >= 0) PushHttpClose(s);
        s = next;
    }
    return session && session->state == kPushHttpSessionClosed;
}

void PushHttpCpiTag(char* out) {
    out[0] = 0;
    MimeHeaderList* caps = MimeHeaderNew();
    add_capability_headers(caps);
    NqMID* text = MimeHeaderToText(caps);
    MimeHeaderFree(caps);
    if (!text) return;
    const char* t = static_cast<const char*>(NqMidGetPtr(text));
    uint32_t length = uint32_t(strlen(t)) + 1; // with its NUL
    uint8_t digest[20];
    uint32_t n = NqDigest::DigestOnce(NqDigest::CreateSHA1(), digest, t, length);
    NqMidUnref(text);
    if (n < 4) return;
    char b64[16];
    if (Base64Encode(digest, 4, b64, int32_t(sizeof b64)) >= 8) {
        memcpy(out, b64, 8);
        out[8] = 0;
    }
}

const char* PushHttpReason(int32_t status) {
    switch (status) {
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 405:
        return "Method Not Allowed";
    case 412:
        return "Precondition Failed";
    default:
        return "OK";
    }
}

int32_t PushHttpRequest(PushHttpSession* s, NqNetProxyInstance* proxy, const char* method,
                        const char* uri, MimeHeaderList* headers, NqMID* body,
                        MimeHeaderList** response) {
    MimeHeaderList* out = MimeHeaderNew();
    *response = out;
    add(out, "X-Wap-Push-OTA-Version", "1.0");
    PushObserve("push-http %s %s", method ? method : "", uri ? uri : "");
    if (s->state == kPushHttpSessionClosed) return answer(out, 204, "235");
    if (s->state == kPushHttpSessionClosing) return answer(out, 204, "235");
    char* info = header(headers, "X-Wap-Push-Info");
    if (info) {
        if (lists_word(info, "last"))
            PushHttpClosing(s, kPushHttpLastDelay);
        else
            PushHttpKeepAlive(s, kPushHttpKeepAlive);
    }
    free_header(info);
    bool post = method && strcmp(method, "POST") == 0;
    bool options = method && strcmp(method, "OPTIONS") == 0;
    if (post && (!uri || strcmp(uri, "/wappush") != 0)) return answer(out, 403, nullptr);
    if (!post && !options) return answer(out, 405, nullptr);
    char* ota = header(headers, "X-Wap-Push-OTA-Version");
    bool versionOk = !ota || ota_version_ok(ota);
    free_header(ota);
    if (!versionOk) return answer(out, 204, "600");
    char tid[kPushHttpCredentialMax + 16];
    terminal_id(s, tid, int32_t(sizeof tid));
    if (s->authRequired) {
        char* auth = header(headers, "Authorization");
        bool ok = basic_matches(auth, s);
        free_header(auth);
        if (!ok) {
            add(out, "X-Wap-Terminal-Id", tid);
            char realm[sizeof tid + 24];
            snprintf(realm, sizeof realm, "Basic realm=\"%s\"", tid);
            add(out, "WWW-Authenticate", realm);
            return answer(out, 401, nullptr);
        }
        s->authRequired = false;
    }
    if (char* challenge = header(headers, "X-Wap-Authenticate")) {
        int32_t refused = answer_challenge(s, proxy, method, uri, challenge, out);
        free_header(challenge);
        if (refused) return answer(out, refused, nullptr);
    }
    char* tag = header(headers, "X-Wap-CPITag");
    bool tagged = tag != nullptr, tagOk = tag_matches(tag);
    free_header(tag);
    if (post) {
        if (tagged && !tagOk) {
            add_capabilities(out);
            return answer(out, 204, "256");
        }
        int32_t length = body ? NqMidGetSize(body) : 0;
        const char* b = body ? static_cast<const char*>(NqMidGetPtr(body)) : nullptr;
        const char* lf = b ? static_cast<const char*>(memchr(b, '\n', size_t(length))) : nullptr;
        if (!lf) return answer(out, 400, "238");
        MimeHeaderList* pushHeaders = MimeHeaderNew();
        int32_t headerEnd = int32_t(lf - b) + 1;
        MimeHeaderParse(pushHeaders, b, headerEnd, 0, headerEnd);
        NqMID* content = NqMidFromBytes(lf + 1, length - headerEnd, 0);
        int32_t result = NqNetPush::Dispatch(proxy, 0, pushHeaders, content, true, nullptr);
        if (result == NqNetPush::kAckPending) return answer(out, 0, nullptr);
        const char* status = result == 0   ? "400"
                             : result == 2 ? "236"
                             : result == 5 ? "238"
                                           : "235";
        return answer(out, 204, status);
    }
    add(out, "X-Wap-Terminal-Id", tid);
    const char* status = "500";
    if (!tagOk) {
        add_capabilities(out);
        status = "501";
    }
    if (NqMID* profile = NetGetUaProfUrl()) {
        char* p = NqMidDupCString(profile, 0);
        NqMidUnref(profile);
        if (p && *p) {
            char quoted[512];
            snprintf(quoted, sizeof quoted, p[0] == '"' ? "%s" : "\"%s\"", p);
            add(out, "X-Wap-Profile", quoted);
        }
        MimeHeaderFreeString(p);
    }
    return answer(out, 204, status);
}
