// browse fetch --proxy wsp://HOST:PORT URL: the same GET (or --post FILE) through a WAP gateway
// over WSP: the gateway is provisioned as the one logical proxy, the request manager takes the
// request and hands it to the WSP proxy the selection gives, whose agent connects the session
// and sends it; the reply (whole or in groups) or the failure comes back through the request
// manager's WSP handlers to the request's stream consumer, as an HTTP response would. The
// device's datagrams are read while the loop has nothing else to do.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_verbs.h"

namespace {

// What the request's stream consumer hears.
struct Outcome {
    BrowseHttpReply* reply;
    bool done = false;
    int32_t failure = 0;
};
Outcome* gOutcome;

int32_t on_headers(NqMID*, int32_t status, NqMID* headers) {
    BrowseHttpReply* r = gOutcome->reply;
    if (status < 100) {
        gOutcome->failure = status;
        return 1;
    }
    r->status = status;
    NqMID* text = headers ? MimeHeaderToText(headers) : nullptr;
    const char* t = text ? static_cast<const char*>(NqMidGetPtr(text)) : "";
    std::string all(t, text ? strnlen(t, size_t(NqMidGetSize(text))) : 0);
    NqMidUnref(text);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find("\r\n", at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 2;
        size_t colon = line.find(": ");
        if (colon != std::string::npos)
            r->headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return 1;
}
int32_t on_data(NqMID*, NqMID* data) {
    gOutcome->reply->body.append(static_cast<const char*>(NqMidGetPtr(data)),
                                 size_t(NqMidGetSize(data)));
    return 1;
}
void on_end(NqMID*, int32_t status) {
    if (status < 100) gOutcome->failure = status;
    gOutcome->done = true;
}
const RequestStreamTable kStream = {on_headers, on_data, on_end, 4096};

NqMID* header_list(const std::vector<std::string>& lines, bool post) {
    NqMID* list = MimeHeaderNew();
    std::string text;
    bool typed = false;
    for (const std::string& line : lines) {
        text += line + "\r\n";
        typed = typed || !strncasecmp(line.c_str(), "Content-Type:", 13);
    }
    if (post && !typed) text += "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!text.empty()) MimeHeaderParse(list, text.data(), int32_t(text.size()), 0, 0);
    return list;
}

} // namespace

bool browse_wsp_fetch(const std::string& url, const char* proxy, const char* config,
                      const char* postFile, const std::vector<std::string>& headerLines,
                      BrowseHttpReply* reply, std::string* error) {
    std::string body;
    if (postFile) {
        std::ifstream f(postFile, std::ios::binary);
        if (!f) {
            *error = std::string("cannot read ") + postFile;
            return false;
        }
        body.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    NetTimerInit();
    WapBufferCacheCreate(44, 170);
    WapSinkStart();
    ReqManSinkStart(); // the manager with its sink: its kick runs as an event
    NetWapStart();
    ProxyModuleStart();
    DevHostSetInterfaceState(3);
    // A push the gateway sends during the run (over the session) is printed as it comes.
    browse_push_print_start();
    bool ok = browse_provision_proxy(proxy);
    if (!ok) *error = "--proxy takes wsp://HOST:PORT (an IPv4 host, a port of 1 to 65535)";
    if (ok && config && !browse_load_config(config)) {
        *error = std::string("cannot load ") + config;
        ok = false;
    }
    NqNetProxyInstance* found = ok ? ProxyFindByUrl(url.c_str()) : nullptr;
    NqNetProxyInstance* member = found;
    if (found && GroupProxyIsGroup(found)) {
        found->fMethods->GetState(found);
        member = GroupProxyGetCurrent(found);
    }
    if (ok && !WspProxyOf(member)) {
        *error = "no WSP proxy carries it";
        ok = false;
    }
    Outcome outcome;
    outcome.reply = reply;
    gOutcome = &outcome;
    NqMID* action = nullptr;
    if (ok) {
        // The request goes the road of every request: the manager's queues, the proxy the
        // selection gives, the agent's session, and the reply back through the WSP handlers.
        RequestAction record{};
        record.request.urlMID = ptr_word(NqMidFromCString(url.c_str(), 0));
        record.request.headerMID = ptr_word(header_list(headerLines, postFile != nullptr));
        if (postFile) {
            record.request.requestType = kRequestPost;
            record.request.bodyMID = ptr_word(NqMidFromBytes(body.data(), int32_t(body.size()), 0));
        }
        record.controlFlags = kReqForeground;
        record.controlOptions = kReqNoRedirects;
        record.stream = ptr_word(&kStream);
        action = RequestStart(&record);
        if (!action) {
            RequestParamsRelease(&record.request);
            *error = "the request manager is not available";
            ok = false;
        }
    }
    if (action) {
        WspProxy* wsp = WspProxyOf(member);
        int32_t bearerIndex =
            wsp && wsp->agent && NagsOf(wsp->agent) ? NagsOf(wsp->agent)->bearerIndex : 0;
        uint32_t start = DevGetMilliseconds();
        while (!outcome.done && DevGetMilliseconds() - start < 60000) {
            if (NqEvent_DispatchOne() || NqTimer_FireDue()) continue;
            WdpAdapterReceive(bearerIndex, 0, kWdpSessionPort);
        }
        if (!outcome.done)
            *error = "the gateway did not answer within 60 seconds";
        else if (outcome.failure)
            *error = "the request failed with code " + std::to_string(outcome.failure);
        ok = outcome.done && !outcome.failure;
        if (!outcome.done) RequestCancel(action, 0);
        RequestRelease(action);
        // A Disconnect for the session, then the events it leaves.
        NetWapTeardown(member, true, false);
        while (NqEvent_DispatchOne()) {
        }
    }
    gOutcome = nullptr;
    browse_push_print_stop();
    ProxyRelease(found);
    ProxyModuleStop();
    NetWapStop();
    ReqManSinkStop();
    WapSinkStop();
    WapBufCacheStop(WapBufCacheInstance());
    NetTimerStop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return ok;
}
