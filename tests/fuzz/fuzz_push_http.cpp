// The push connection's request handling on arbitrary requests: the first bytes pick the method
// and the URI and whether the session needs credentials, the rest is the request's header block
// and body. Every request is answered (a status of the table, or 0 for a push handed on), the
// response starts with the OTA version, and a session without the right credentials never
// reaches the dispatch.
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_http.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {
int g_dispatched;
bool g_authenticated;
} // namespace

// What the handling asks of its neighbours, answered here.
NqMID* RequestUserAgent(NqMID*) {
    return NqMidFromCString("Handset/fuzz", 0);
}
NqMID* NetGetUaProfUrl() {
    return NqMidFromCString("http://p.test/profile.xml", 0);
}
NqMID* TVConfigGetValue(const char*, const char*, ...) {
    return nullptr;
}
const char* const* DevGetAcceptLanguages() {
    static const char* const kLanguages[] = {"en", nullptr};
    return kLanguages;
}
bool ProxyGetParam(NqNetProxyInstance*, int32_t, void*, int32_t*) {
    return false;
}
void ProxyAddRef(NqNetProxyInstance*) {}
void ProxyRelease(NqNetProxyInstance*) {}
void PushObserve(const char*, ...) {}
const char* PushContentTypeName(int32_t index) {
    return index > 0 && index < kPushContentTypes ? "text/plain" : nullptr;
}
int32_t NqNetPush::Dispatch(NqNetProxyInstance*, uint32_t, MimeHeaderList* headers, NqMID* data,
                            bool, NqMID*) {
    nq_fuzz::check(g_authenticated);
    g_dispatched++;
    MimeHeaderFree(headers);
    if (data) NqMidUnref(data);
    return g_dispatched % 6;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 2) return 0;
    static const char* const kMethods[] = {"POST", "OPTIONS", "GET", "PUT"};
    static const char* const kUris[] = {"/wappush", "*", "/index", "/wappush?x"};
    const char* method = kMethods[data[0] & 3];
    const char* uri = kUris[(data[0] >> 2) & 3];
    bool secret = data[0] & 0x10;
    const char* text = reinterpret_cast<const char*>(data + 2);
    int32_t length = int32_t(size - 2);
    int32_t headerLength = data[1] < length ? data[1] : length;
    static PushHttpSession session;
    PushHttpReset();
    PushHttpOpenWith(&session, "proxy", secret ? "secret" : "");
    MimeHeaderList* headers = MimeHeaderNew();
    MimeHeaderParse(headers, text, headerLength, 0, headerLength);
    NqMID* body = length > headerLength ? NqMidFromBytes(text + headerLength,
                                                         length - headerLength, 0)
                                        : nullptr;
    // Only "Basic cHJveHk6c2VjcmV0" (proxy:secret) may pass a session that needs credentials.
    char* auth = nullptr;
    MimeHeaderGetString(headers, MimeHeaderNameToId("Authorization"), &auth);
    g_authenticated = !secret || (auth && strstr(auth, "cHJveHk6c2VjcmV0"));
    MimeHeaderFreeString(auth);
    MimeHeaderList* response = nullptr;
    int32_t status = PushHttpRequest(&session, nullptr, method, uri, headers, body, &response);
    static const int32_t kStatuses[] = {0, 204, 400, 401, 403, 405, 412};
    bool known = false;
    for (int32_t s : kStatuses) known = known || s == status;
    nq_fuzz::check(known && response);
    NqMID* text_form = MimeHeaderToText(response);
    nq_fuzz::check(text_form &&
                   !strncmp(static_cast<const char*>(NqMidGetPtr(text_form)),
                            "X-Wap-Push-OTA-Version: 1.0\r\n", 29));
    NqMidUnref(text_form);
    MimeHeaderFree(response);
    MimeHeaderFree(headers);
    if (body) NqMidUnref(body);
    PushHttpCloseAll();
    return 0;
}
