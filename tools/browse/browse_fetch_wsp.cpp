// browse fetch --proxy wsp://HOST:PORT URL: the same GET (or --post FILE) through a WAP gateway
// over WSP: the gateway is provisioned as the one logical proxy, the selection gives its WSP
// proxy, and the request goes to the proxy's agent, which connects the session and sends it;
// the reply (whole or in groups) or the failure comes back through the request manager's WSP
// handlers. The device's datagrams are read while the loop has nothing else to do.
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
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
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

namespace {

struct Outcome {
    BrowseHttpReply* reply;
    bool started = false, done = false;
    int32_t failure = 0;
};
Outcome* gOutcome;

void take_headers(const NagsReplyHead* head, const uint8_t* bytes) {
    BrowseHttpReply* r = gOutcome->reply;
    r->status = WspStatusToHttp(head->status);
    NqMID* list = WspDecodeHeaders(bytes + head->contentType, head->contentTypeLength,
                                   bytes + head->headers, head->headersLength);
    NqMID* text = MimeHeaderToText(list);
    MimeHeaderFree(list);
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
    gOutcome->started = true;
}

void wsp_event(int32_t code, NqMID* message, NqMID*, uint16_t failure) {
    if (!gOutcome) return;
    if (code == 81) {
        gOutcome->failure = failure;
        gOutcome->done = true;
        return;
    }
    const uint8_t* bytes = nullptr;
    const NagsReplyHead* head = NagsReplyRead(message, &bytes);
    if (!head) return;
    if (head->type == kNagsReplyWhole || head->type == kNagsReplyFirst) take_headers(head, bytes);
    gOutcome->reply->body.append(reinterpret_cast<const char*>(bytes + head->data),
                                 head->dataLength);
    if (head->type == kNagsReplyWhole || head->type == kNagsReplyLast) gOutcome->done = true;
}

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

bool browse_wsp_fetch(const std::string& url, const char* proxy, const char* config, const char* postFile,
                      const std::vector<std::string>& headerLines, BrowseHttpReply* reply,
                      std::string* error) {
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
    ReqManStart();
    NetWapStart();
    ProxyModuleStart();
    DevHostSetInterfaceState(3);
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
    request_later_set_wsp(wsp_event);
    NqMID* action = nullptr;
    if (ok) {
        action = RequestActionNew();
        auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
        a->request.urlMID = ptr_word(NqMidFromCString(url.c_str(), 0));
        a->request.headerMID = ptr_word(header_list(headerLines, postFile != nullptr));
        if (postFile) {
            a->request.requestType = kRequestPost;
            a->request.bodyMID = ptr_word(NqMidFromBytes(body.data(), int32_t(body.size()), 0));
        }
        member->fMethods->StartRequest(member, action);
        WspProxy* wsp = WspProxyOf(member);
        int32_t bearerIndex = wsp && wsp->agent && NagsOf(wsp->agent) ? NagsOf(wsp->agent)->bearerIndex : 0;
        uint32_t start = DevGetMilliseconds();
        while (!outcome.done && DevGetMilliseconds() - start < 60000) {
            if (NqEvent_DispatchOne() || NqTimer_FireDue()) continue;
            WdpAdapterReceive(bearerIndex, 0, kWdpSessionPort);
        }
        if (!outcome.done) *error = "the gateway did not answer within 60 seconds";
        else if (outcome.failure) *error = "the request failed with code " + std::to_string(outcome.failure);
        ok = outcome.done && !outcome.failure;
        member->fMethods->EndRequest(member, action);
        // A Disconnect for the session, then the events it leaves.
        NetWapTeardown(member, true, false);
        while (NqEvent_DispatchOne()) {
        }
    }
    request_later_set_wsp(nullptr);
    gOutcome = nullptr;
    if (action) {
        auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
        NqMidUnref(word_ptr<NqMID>(a->request.urlMID));
        MimeHeaderFree(word_ptr<NqMID>(a->request.headerMID));
        NqMidUnref(word_ptr<NqMID>(a->request.bodyMID));
        a->request = RequestParams{};
        NqMidUnref(action);
    }
    ProxyRelease(found);
    ProxyModuleStop();
    NetWapStop();
    ReqManStop();
    WapSinkStop();
    WapBufCacheStop(WapBufCacheInstance());
    NetTimerStop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return ok;
}
