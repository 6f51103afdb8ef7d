// Stand-in of HTTP authentication until it lands: Basic challenges parsed, answers kept in a
// small table by host and realm (in memory), the header built from them.
#include "browser/engine/framework/request/retry/auth_calls.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kEntries = 8, kText = 128;
struct Entry {
    char host[kText];
    char realm[kText];
    char answer[2 * kText]; // "Basic " and the token
};
Entry gEntries[kEntries];
int32_t gCount;

void copy_text(char* to, const char* from, int32_t length, int32_t room) {
    int32_t n = length < room - 1 ? length : room - 1;
    nq_memcpy(to, from, size_t(n));
    to[n] = 0;
}

// The host (and port) of a URL, into out: false when it has none.
bool host_of(const char* url, char* out) {
    UrlComps comps;
    if (!url || !UrlParse(&comps, url) || !comps.start[kUrlNetloc] || comps.len[kUrlNetloc] <= 0)
        return false;
    copy_text(out, comps.start[kUrlNetloc], comps.len[kUrlNetloc], kText);
    return true;
}

NqMID* text_mid(const char* text) {
    return NqMidFromCString(text, 0);
}

// The value of a parameter name="..." (or name=token) in a challenge.
NqMID* parameter(const char* value, const char* name) {
    int32_t n = int32_t(nq_strlen(name));
    for (const char* p = value; *p; p++) {
        if (nq_strncasecmp(p, name, size_t(n)) || p[n] != '=') continue;
        if (p != value && p[-1] != ' ' && p[-1] != ',') continue;
        const char* v = p + n + 1;
        const char* end;
        if (*v == '"') {
            v++;
            end = nq_strchr(v, '"');
            if (!end) return nullptr;
        } else {
            end = v;
            while (*end && *end != ',' && *end != ' ')
                end++;
        }
        char text[kText];
        copy_text(text, v, int32_t(end - v), kText);
        return text_mid(text);
    }
    return nullptr;
}

} // namespace

bool AuthParseChallenge(const char* value, AuthChallenge* out) {
    nq_memset(out, 0, sizeof *out);
    if (!value) return false;
    while (*value == ' ')
        value++;
    if (!nq_strncasecmp(value, "Basic", 5) && (value[5] == ' ' || !value[5])) out->scheme = 1;
    else if (!nq_strncasecmp(value, "Digest", 6) && (value[6] == ' ' || !value[6])) out->scheme = 2;
    else return false;
    out->realm = parameter(value, "realm");
    if (!out->realm) {
        out->scheme = 0;
        return false;
    }
    out->domain = parameter(value, "domain");
    out->nonce = parameter(value, "nonce");
    out->opaque = parameter(value, "opaque");
    return true;
}

void AuthChallengeFree(AuthChallenge* c) {
    NqMID* handles[] = {c->realm, c->domain, c->nonce, c->opaque};
    for (NqMID* h : handles)
        if (h) NqMidUnref(h);
    nq_memset(c, 0, sizeof *c);
}

bool RequestAuthAnswer(NqMID* action, const char* descriptor, const char* user,
                       const char* pass, const AuthChallenge* challenge) {
    NqMID* url = RequestGetUrl(action);
    char host[kText];
    bool ok = url && host_of(static_cast<const char*>(NqMidGetPtr(url)), host);
    if (url) NqMidUnref(url);
    if (!ok || !challenge || !challenge->realm || !user || !pass) return false;
    char plain[2 * kText];
    int32_t ul = int32_t(nq_strlen(user)), pl = int32_t(nq_strlen(pass));
    if (ul + pl + 2 > int32_t(sizeof plain)) return false;
    nq_memcpy(plain, user, size_t(ul));
    plain[ul] = ':';
    nq_memcpy(plain + ul + 1, pass, size_t(pl));
    char answer[2 * kText] = "Basic ";
    int32_t n = Base64Encode(reinterpret_cast<const uint8_t*>(plain), ul + 1 + pl, answer + 6,
                             int32_t(sizeof answer) - 7);
    nq_memset(plain, 0, sizeof plain);
    if (n <= 0) return false;
    answer[6 + n] = 0;
    const char* realm = static_cast<const char*>(NqMidGetPtr(challenge->realm));
    Entry* e = nullptr;
    for (int32_t i = 0; i < gCount && !e; i++)
        if (!nq_strcmp(gEntries[i].host, host) && !nq_strcmp(gEntries[i].realm, realm)) e = &gEntries[i];
    if (!e) e = &gEntries[gCount < kEntries ? gCount++ : kEntries - 1];
    copy_text(e->host, host, int32_t(nq_strlen(host)), kText);
    copy_text(e->realm, realm, int32_t(nq_strlen(realm)), kText);
    copy_text(e->answer, answer, int32_t(nq_strlen(answer)), int32_t(sizeof e->answer));
    nq_memset(answer, 0, sizeof answer);
    bool proxy = descriptor && (descriptor[0] == 'C' || descriptor[0] == 'E');
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* headers = word_ptr<NqMID>(a->request.headerMID);
    NqMidUnlock(action);
    if (headers) MimeHeaderSetString(headers, proxy ? 42 : 9, e->answer);
    EngineStandinLog("RequestAuthAnswer %s %s", e->host, e->realm);
    return true;
}

NqMID* AuthStoredAnswer(const char* url, const char* realm) {
    char host[kText];
    if (!host_of(url, host)) return nullptr;
    for (int32_t i = 0; i < gCount; i++)
        if (!nq_strcmp(gEntries[i].host, host) && (!realm || !nq_strcmp(gEntries[i].realm, realm)))
            return text_mid(gEntries[i].answer);
    return nullptr;
}

void AuthEntriesClear() {
    nq_memset(gEntries, 0, sizeof gEntries);
    gCount = 0;
}
