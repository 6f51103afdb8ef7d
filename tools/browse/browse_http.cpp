// browse fetch's exchange: one request through the request manager, the proxy selection, the
// HTTP proxy and client, the sockets layer and TLS, over the host's sockets (browse_fetch.h).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <strings.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/netinet/netinet_host_loop.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer_host_tcp.h"
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_sys_folder.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/auth_calls.h"

void NetStart();
void NetStop();

namespace {

BrowseHttpReply* gReply;
bool gOver;
// Whether the request went to its proxy, and whether its headers came: headers of a request that
// never went out came from the cache; a start after the headers is the request layer telling
// that a 304 let the cached copy answer.
bool gWentOut, gHeadersSeen;

void add_lines(const char* text) {
    while (*text) {
        const char* eol = strstr(text, "\r\n");
        std::string line(text, eol ? size_t(eol - text) : strlen(text));
        text = eol ? eol + 2 : text + line.size();
        if (line.empty()) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        gReply->headers.emplace_back(line.substr(0, colon), value);
    }
}

int32_t on_headers(NqMID* action, int32_t status, NqMID* headers) {
    gReply->status = status;
    gReply->code = status < 100;
    gHeadersSeen = true;
    if (!gWentOut && status >= 100) gReply->source = "from cache";
    if (headers) {
        NqMID* text = MimeHeaderToText(headers);
        add_lines(static_cast<const char*>(NqMidGetPtr(text)));
        NqMidUnref(text);
    }
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    if (NqMID* u = word_ptr<NqMID>(a->document.responseUriMID))
        gReply->finalUrl.assign(static_cast<const char*>(NqMidGetPtr(u)),
                                strnlen(static_cast<const char*>(NqMidGetPtr(u)), size_t(NqMidGetSize(u))));
    for (NqMID* r = word_ptr<NqMID>(a->document.certificatesMID); r;) {
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(r));
        gReply->certs.push_back(CertInfoText(info, 5));
        r = info->next;
    }
    NqMidUnlock(action);
    return 1;
}
int32_t on_data(NqMID*, NqMID* data) {
    gReply->body.append(static_cast<const char*>(NqMidGetPtr(data)), size_t(NqMidGetSize(data)));
    return 1;
}
void on_end(NqMID*, int32_t status) {
    if (status < 100) {
        gReply->status = status;
        gReply->code = true;
    }
    gOver = true;
}
const RequestStreamTable kStream = {on_headers, on_data, on_end, 4096};
void on_redirected(NqMID*, NqMID*) {
    gReply->redirected = true;
}
void on_starting(NqMID*) {
    if (gHeadersSeen) gReply->source = "revalidated";
    gWentOut = true;
}
const RequestFeedbackTable kFeedback = {on_starting, nullptr, nullptr, on_redirected, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr};

bool over(void*) {
    // A management reply the response started still goes out before the tool ends.
    return gOver && !MmcReplyInFlight();
}

bool load_roots(const std::vector<std::string>& files, std::string* error) {
    int index = 0;
    for (const std::string& f : files) {
        FILE* in = fopen(f.c_str(), "r");
        if (!in) {
            *error = "cannot read " + f;
            return false;
        }
        while (X509* x = PEM_read_X509(in, nullptr, nullptr, nullptr)) {
            unsigned char* der = nullptr;
            int n = i2d_X509(x, &der);
            char key[64];
            snprintf(key, sizeof key, "phone:tls.x509.rootcert..%d", index++);
            bool ok = n > 0 && NqConfigSetBinary(key, der, n);
            OPENSSL_free(der);
            X509_free(x);
            if (!ok) {
                fclose(in);
                *error = "cannot keep the root of " + f;
                return false;
            }
        }
        fclose(in);
    }
    return true;
}

} // namespace

namespace {

// What browse_road_start started itself (and its stop stops): a verb that runs the engine has
// its own configuration store, and the road never starts or stops the modules under it.
struct Road {
    bool up = false;
    bool events = false;
};
Road gRoad;

} // namespace

bool browse_road_start(const BrowseFetchOptions& options, std::string* error) {
    if (gRoad.up) return true;
    gRoad = Road{};
    if (!NqEvent_Started()) {
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        NqSysEvents_Start();
        gRoad.events = true;
    }
    bool ok = load_roots(options.roots, error);
    if (ok && !options.timeout.empty())
        ok = NqConfigSetString("browser:http.timeout", options.timeout.c_str());
    if (ok && options.seclevel >= 0) ok = NqConfigSetInt("browser:tls.seclevel", options.seclevel);
    NqSecurity_Start();
    DevHostSocketsEvented(true);
    DevHostSetInterfaceState(3); // the host's network is up
    NetStart();
    ProxyModuleStart();
    gRoad.up = true;
    if (ok && browse_fetch_provision(options.config.empty() ? nullptr : options.config.c_str(),
                                     options.proxy.empty() ? nullptr : options.proxy.c_str())) {
        *error = "the provisioning is not usable";
        ok = false;
    }
    if (!ok) browse_road_stop();
    return ok;
}

void browse_road_stop() {
    if (!gRoad.up) return;
    // The destroy events of the actions released meanwhile run before the manager goes.
    while (NqEvent_DispatchOne()) {
    }
    NetStop();
    ProxyModuleStop();
    NqSecurity_Stop();
    if (gRoad.events) {
        NqSysEvents_Stop();
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
    }
    gRoad = Road{};
}

bool browse_road_fetch(const std::string& url, const BrowseRoadRequest& request,
                       BrowseHttpReply* reply, std::string* error) {
    if (!gRoad.up) {
        *error = "the network road is not started";
        return false;
    }
    gReply = reply;
    gOver = false;
    gWentOut = gHeadersSeen = false;
    RequestAction record{};
    record.request.urlMID = ptr_word(NqMidFromCString(url.c_str(), 4));
    NqMID* headers = MimeHeaderNew();
    for (const auto& h : request.headers)
        MimeHeaderAdd(headers, h.first.c_str(), h.second.c_str());
    if (request.post) {
        record.request.requestType = kRequestPost;
        NqMID* b = NqMidNew(int32_t(request.body.size()));
        if (!request.body.empty()) memcpy(NqMidGetPtr(b), request.body.data(), request.body.size());
        record.request.bodyMID = ptr_word(b);
        MimeHeaderSetString(headers, kHeaderContentType,
                            request.type.empty() ? "application/octet-stream"
                                                 : request.type.c_str());
    }
    record.request.headerMID = ptr_word(headers);
    // A request naming its own Accept takes what that Accept takes; the others the types of the
    // content type table (accept kind 0).
    if (MimeHeaderSetP(headers, kHeaderAccept)) record.request.acceptKind = 5;
    // A fetch of our own follows redirects as a page load does; the deck's walk follows them itself.
    record.controlFlags = request.redirects ? kReqForeground | kReqNavRequest : kReqForeground;
    if (!request.redirects) record.controlOptions = kReqNoRedirects;
    record.stream = ptr_word(&kStream);
    record.feedback = ptr_word(&kFeedback);
    NqMID* action = RequestStart(&record);
    bool ok = action != nullptr;
    if (!ok) {
        RequestParamsRelease(&record.request);
        *error = "the request manager is not available";
    }
    if (ok && !NetinetHostRun(over, nullptr)) {
        *error = "the exchange stopped without an answer";
        ok = false;
    }
    if (action) RequestRelease(action);
    gReply = nullptr;
    return ok;
}

bool browse_http_fetch(const std::string& url, const BrowseFetchOptions& options,
                       BrowseHttpReply* reply, std::string* error) {
    BrowseRoadRequest request;
    if (!options.post.empty()) {
        std::ifstream f(options.post, std::ios::binary);
        if (!f) {
            *error = "cannot read " + options.post;
            return false;
        }
        request.body.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        request.post = true;
        request.type = options.type;
    }
    if (!options.accept.empty()) request.headers.emplace_back("Accept", options.accept);
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    bool ok = browse_road_start(options, error) && browse_road_fetch(url, request, reply, error);
    browse_road_stop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return ok;
}

namespace {

std::vector<std::string> gLoaded; // the store folder's files, for the write-back
bool gSession;

std::string mid_string(NqMID* m) {
    std::string s = m ? static_cast<const char*>(NqMidGetPtr(m)) : "";
    if (m) NqMidUnref(m);
    return s;
}

void set_request_header(BrowseRoadRequest* request, const char* name, const std::string& value) {
    for (auto& h : request->headers)
        if (!strcasecmp(h.first.c_str(), name)) {
            h.second = value;
            return;
        }
    request->headers.emplace_back(name, value);
}

// A page the browser is asked to show (remote management's error deck when its reply was not
// taken): printed as "shown URL TYPE LENGTH" and its bytes, as no browser runs under the tool.
bool print_shown(uint16_t, const char*, NqEvent*, int32_t*, NqEvent* request) {
    if (!request || !request->hasInt("NqTovaroAction", NqBrowserInvocationService::kShowContent))
        return false;
    const char* url = request->findString("NqTovaroUrl");
    const char* type = request->findString("NqTovaroContentType");
    NqMID* content = request->findMid("NqTovaroXHTMLDoc");
    int32_t n = content ? NqMidGetSize(content) : 0;
    printf("shown %s %s %d\n", url ? url : "", type ? type : "", int(n));
    if (n > 0) fwrite(NqMidGetPtr(content), 1, size_t(n), stdout);
    printf("\n");
    return false;
}

} // namespace

bool browse_http_session_start(const BrowseFetchOptions& options, std::string* error) {
    gLoaded.clear();
    if (!options.store.empty()) {
        struct stat st;
        if (stat(options.store.c_str(), &st) != 0 && mkdir(options.store.c_str(), 0700) != 0) {
            *error = "cannot make the folder " + options.store;
            return false;
        }
        if (!browse_load_sys(options.store, &gLoaded)) {
            *error = "cannot read the files of " + options.store;
            return false;
        }
    }
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    gSession = true;
    if (browse_road_start(options, error)) {
        // The cache (/sys/cache, kept with --store) answers and keeps what the fetches bring.
        NqInitObject::InitToLevel(NqInitObject::kCache);
        NqService::RegisterProc("NqBrowserInvocationService", print_shown);
        return true;
    }
    std::string ignored;
    browse_http_session_stop(options, &ignored);
    return false;
}

bool browse_http_session_fetch(const std::string& url, const BrowseFetchOptions& options,
                               BrowseHttpReply* reply, std::vector<std::string>* notes,
                               std::string* error) {
    BrowseRoadRequest request;
    if (!options.post.empty()) {
        std::ifstream f(options.post, std::ios::binary);
        if (!f) {
            *error = "cannot read " + options.post;
            return false;
        }
        request.body.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        request.post = true;
        request.type = options.type;
    }
    request.redirects = true;
    if (!options.accept.empty()) request.headers.emplace_back("Accept", options.accept);
    // Basic credentials the store keeps for the location go with the first request.
    std::string early = mid_string(AuthStoredAnswer(url.c_str(), nullptr));
    if (!early.empty()) set_request_header(&request, "Authorization", early);
    if (!browse_road_fetch(url, request, reply, error)) return false;
    if (reply->code || (reply->status != 401 && reply->status != 407)) return true;
    uint8_t type = request.post ? kRequestPost : kRequestGet;
    NqMID* response = MimeHeaderNew();
    for (const auto& h : reply->headers)
        MimeHeaderAdd(response, h.first.c_str(), h.second.c_str());
    NqMID* answer = MimeHeaderNew();
    int32_t status = reply->status;
    int32_t answered = early.empty() ? AuthAnswerFromStore(url.c_str(), type, answer, response, status) : 0;
    bool given = false;
    size_t colon = options.user.find(':');
    if (!answered && colon != std::string::npos) {
        std::string name = options.user.substr(0, colon), password = options.user.substr(colon + 1);
        answered = AuthAnswerGiven(url.c_str(), type, answer, response, status, name.c_str(),
                                   password.c_str());
        given = answered != 0;
    }
    const char* header = status == 407 ? "Proxy-Authorization" : "Authorization";
    std::string value = mid_string(MimeHeaderGet(answer, status == 407 ? 42 : 9));
    MimeHeaderFree(answer);
    MimeHeaderFree(response);
    if (!answered || value.empty()) return true;
    notes->push_back("answered " + std::to_string(status) + (given ? " with --user" : " from the store"));
    set_request_header(&request, header, value);
    *reply = BrowseHttpReply{};
    if (!browse_road_fetch(url, request, reply, error)) return false;
    // Credentials that failed are not offered again; ones that worked stay.
    bool failed = reply->code || reply->status == 401 || reply->status == 407;
    if (given && failed) AuthForgetLast();
    else AuthClearLastMark();
    return true;
}

bool browse_http_session_stop(const BrowseFetchOptions& options, std::string* error) {
    if (!gSession) return true;
    NqEventHandler::Unregister("NqBrowserInvocationService", NqEventHandler::kGlobal_Search);
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    browse_road_stop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    gSession = false;
    if (!options.store.empty() && !browse_save_sys(options.store, gLoaded)) {
        *error = "cannot write the files of " + options.store;
        return false;
    }
    return true;
}
