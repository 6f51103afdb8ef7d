// Stand-in for the suite's HTTP request class and its header lists, proxies and pinned-handle
// release until the networking stack exists: requests are recorded, nothing goes out; tests
// call the notifications themselves.
#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"

namespace {

// The header names the stand-in knows, by id.
const char* const kHeaderNames[] = {
    "Accept",        "Accept-Language", "Content-Type",  "User-Agent",     "Cookie",
    "Authorization", "Cache-Control",   "X-Wap-Profile", "Content-Length", "Referer"};
constexpr int32_t kHeaderCount = int32_t(sizeof kHeaderNames / sizeof kHeaderNames[0]);

constexpr int32_t kMostRequests = 8;
NqHTTPStandinRecord g_records[kMostRequests];
int32_t g_pinned_releases;

int32_t lower(int32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool same_name(const char* a, const char* b) {
    while (*a && lower(*a) == lower(*b)) {
        a++;
        b++;
    }
    return !*a && !*b;
}

} // namespace

struct MimeHeaderList {
    char value[kHeaderCount][128];
    bool present[kHeaderCount];
};

struct NqProxy {
    const char* name;
};

namespace {
NqProxy g_proxies[] = {{"wap.gateway"}, {"http.proxy"}};
MimeHeaderList g_lists[8];
bool g_list_used[8];
} // namespace

MimeHeaderList* MimeHeaderListNew() {
    for (int32_t i = 0; i < 8; i++)
        if (!g_list_used[i]) {
            g_list_used[i] = true;
            memset(&g_lists[i], 0, sizeof g_lists[i]);
            return &g_lists[i];
        }
    return nullptr;
}

int32_t MimeHeaderNameToId(const char* name) {
    for (int32_t i = 0; name && i < kHeaderCount; i++)
        if (same_name(name, kHeaderNames[i])) return i;
    return -1;
}

bool MimeHeaderSetString(MimeHeaderList* list, int32_t id, const char* text) {
    if (!list || id < 0 || id >= kHeaderCount || !text) return false;
    char* v = list->value[id];
    size_t have = list->present[id] ? strlen(v) : 0;
    size_t add = strlen(text) + (have ? 2 : 0);
    if (have + add >= sizeof list->value[id]) return false;
    if (have)
        strcat(v, ", ");
    else
        v[0] = 0;
    strcat(v, text);
    list->present[id] = true;
    return true;
}

int32_t MimeHeaderListText(const MimeHeaderList* list, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = 0;
    size_t at = 0;
    for (int32_t i = 0; list && i < kHeaderCount; i++) {
        if (!list->present[i]) continue;
        size_t n = strlen(kHeaderNames[i]) + 2 + strlen(list->value[i]) + 2;
        if (at + n + 1 > size_t(size)) return -1;
        strcpy(buffer + at, kHeaderNames[i]);
        strcat(buffer + at, ": ");
        strcat(buffer + at, list->value[i]);
        strcat(buffer + at, "\r\n");
        at += n;
    }
    return int32_t(at);
}

void MimeHeaderFree(MimeHeaderList* list) {
    for (int32_t i = 0; i < 8; i++)
        if (list == &g_lists[i]) g_list_used[i] = false;
}

NqProxy* ProxyFindByName(const char* name) {
    for (NqProxy& p : g_proxies)
        if (name && strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

void NqReleasePinnedHandles() {
    g_pinned_releases++;
}

NqHTTPRequest::NqHTTPRequest() {
    for (NqHTTPStandinRecord& r : g_records)
        if (!r.request) {
            memset(&r, 0, sizeof r);
            r.request = this;
            r.useCache = true;
            return;
        }
}

NqHTTPRequest::~NqHTTPRequest() {
    if (NqHTTPStandinRecord* r = nq_http_standin_record(this)) r->request = nullptr;
}

void NqHTTPRequest::SetProxy(NqProxy* proxy) {
    if (NqHTTPStandinRecord* r = nq_http_standin_record(this)) r->proxy = proxy;
}

void NqHTTPRequest::SetCacheOption(bool useCache) {
    if (NqHTTPStandinRecord* r = nq_http_standin_record(this)) r->useCache = useCache;
}

bool NqHTTPRequest::Issue(Method method, const char* url, uint32_t options,
                          MimeHeaderList* headers) {
    NqHTTPStandinRecord* r = nq_http_standin_record(this);
    if (!r || r->issued) {
        MimeHeaderFree(headers);
        return false;
    }
    r->issued = true;
    r->method = method;
    strncpy(r->url, url ? url : "", sizeof r->url - 1);
    r->options = options;
    if (headers && MimeHeaderListText(headers, r->headers, sizeof r->headers) < 0)
        r->headers[0] = 0;
    MimeHeaderFree(headers);
    if (method == kPost || method == kPut) {
        int32_t length = ReadBody(0, nullptr, 0);
        r->bodyLength = length;
        if (length > 0) ReadBody(0, r->body, length < 64 ? length : 64);
    }
    return true;
}

void NqHTTPRequest::Abort(int32_t flag) {
    if (NqHTTPStandinRecord* r = nq_http_standin_record(this)) {
        r->aborts++;
        r->lastAbortFlag = flag;
    }
}

void NqHTTPRequest::ResponseStart(int32_t, MimeHeaderList* headers) {
    MimeHeaderFree(headers);
}
void NqHTTPRequest::ResponseData(const void*, int32_t) {}
void NqHTTPRequest::ResponseEnd() {}
int32_t NqHTTPRequest::ResponseError(int32_t, MimeHeaderList* headers, const void*, int32_t) {
    MimeHeaderFree(headers);
    return 0;
}
int32_t NqHTTPRequest::ReadBody(int32_t, void*, int32_t) {
    return 0;
}

NqHTTPStandinRecord* nq_http_standin_record(const NqHTTPRequest* request) {
    for (NqHTTPStandinRecord& r : g_records)
        if (request && r.request == request) return &r;
    return nullptr;
}

int32_t nq_http_standin_live() {
    int32_t n = 0;
    for (const NqHTTPStandinRecord& r : g_records)
        n += r.request != nullptr;
    return n;
}

int32_t nq_http_standin_pinned_releases() {
    return g_pinned_releases;
}
