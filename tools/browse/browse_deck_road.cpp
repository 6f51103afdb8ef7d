// browse deck --engine-road: a page loaded on the engine's own road. The engine's go
// (NavGoFetch: the Referer, the body and its type, the page load's group, the cancel of an older
// go) goes through the network action glue to the request manager, which follows redirects
// itself; the reply comes back from the loop and the engine's reply handling makes it the page
// (a deck, an error page, 204/205 keeping the page, the error dialog for a type it cannot
// show). The tool only watches: T go METHOD URL for the request and for each URL a redirect
// sent it on to, T reply STATUS TYPE URL for the answer handled, T error CODE for a failure and
// T deck URL when a page was made.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netinet/netinet_host_loop.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/glue/tv_net.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_deck_road.h"

namespace {

NqMID* gCtx;
std::string gFragment; // the card or the script call the go's target names

std::string text(NqMID* mid) {
    if (!mid || NqMidGetSize(mid) <= 0) return "";
    const char* p = static_cast<const char*>(NqMidLock(mid));
    std::string s(p, strnlen(p, size_t(NqMidGetSize(mid))));
    NqMidUnlock(mid);
    return s;
}

const char* method_of(NqMID* action) {
    ActionLock a(action);
    return a->request.requestType == kRequestPost ? "POST" : "GET";
}

// The engine's own feedback of a go (its progress waits), which the watch passes everything on
// to, and the watch: the same table with each redirect hop printed first.
const RequestFeedbackTable* g_inner;
RequestFeedbackTable g_watch;

// Each hop of a redirect the request manager followed: the request goes on to url.
void on_redirected(NqMID* action, NqMID* url) {
    printf("T go %s %s\n", method_of(action), text(url).c_str());
    if (g_inner && g_inner->redirected) g_inner->redirected(action, url);
}

// T post URL TYPE BODY: the body a POST sends, on one line (CR and LF written as \r and \n).
void print_post(const std::string& url, const RequestParams& request) {
    std::string body, shown;
    if (NqMID* data = word_ptr<NqMID>(request.bodyMID)) {
        const char* p = static_cast<const char*>(NqMidLock(data));
        if (p && NqMidGetSize(data) > 0) body.assign(p, size_t(NqMidGetSize(data)));
        NqMidUnlock(data);
    }
    for (char ch : body)
        shown += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
    NqMID* headers = word_ptr<NqMID>(request.headerMID);
    NqMID* type = headers ? MimeHeaderGet(headers, kHeaderContentType) : nullptr;
    std::string kind = text(type);
    if (type) NqMidUnref(type);
    printf("T post %s %s %s\n", url.c_str(),
           kind.empty() ? "application/x-www-form-urlencoded" : kind.c_str(), shown.c_str());
}

// The request manager's calls of the glue, watched: a start prints its request and takes the
// redirect watch along as its feedback table (the glue delivers it from the loop).
NqMID* watched_start(const RequestAction* record) {
    RequestAction copy = *record;
    const RequestFeedbackTable* inner =
        copy.feedback ? word_ptr<const RequestFeedbackTable>(copy.feedback) : nullptr;
    if (inner != &g_watch) {
        g_inner = inner;
        g_watch = inner ? *inner : RequestFeedbackTable{};
        g_watch.redirected = on_redirected;
    }
    copy.feedback = ptr_word(&g_watch);
    bool post = copy.request.requestType == kRequestPost;
    std::string url = text(word_ptr<NqMID>(copy.request.urlMID));
    printf("T go %s %s\n", post ? "POST" : "GET", url.c_str());
    if (post) print_post(url, copy.request);
    return RequestStart(&copy);
}
int32_t requeue(NqMID* action) {
    if (!ReqManGetAvailable()) return 0;
    RequestRetain(action); // the queue's reference
    RequestRequeue(action, false);
    ReqManKick();
    return 1;
}
void cancel(NqMID* action, int32_t how) {
    RequestCancel(action, how);
}
void group_release(uint8_t group) {
    RequestGroupRelease(group);
}
const TVNetRequestCalls kWatchedCalls = {watched_start, requeue, cancel, group_release, nullptr};

// The reply the engine handles: its status, the type it came with and its final URL.
void on_reply(NqMID* action, int32_t status) {
    std::string type, url;
    {
        ActionLock a(action);
        type = text(word_ptr<NqMID>(a->document.originalTypeMID));
        url = text(word_ptr<NqMID>(a->document.responseUriMID));
        if (url.empty()) url = text(word_ptr<NqMID>(a->request.urlMID));
    }
    printf("T reply %d %s %s\n", int(status), type.empty() ? "-" : type.c_str(), url.c_str());
    std::string bare = type.substr(0, type.find(';'));
    if (status >= 200 && status <= 300 && bare == "application/vnd.wap.wmlscriptc")
        printf("T script %s#%s\n", url.c_str(), gFragment.c_str()); // the engine runs its call
}

// Each error the engine shows for the go: its error page, or its error dialog.
void on_error(NqMID*, int32_t code) {
    printf("T error %d\n", int(code));
}

// The dialog open when the go began (one the page left open, such as a phone call's question).
int32_t gDialogBefore;

// A dialog opened since the go began: the request layer asks the user (a credential prompt, a
// retry question), and a later step answers.
bool asks_user() {
    int32_t open = DialogActiveHandle();
    return open != 0 && open != gDialogBefore;
}

// The go is over, or waits for the user's answer.
bool go_over(void*) {
    return !NavGoPending(gCtx) || asks_user();
}

// The document the context shows (a new one for every page made, the same URL included).
uint32_t shown_document(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    uint32_t document = c ? c->slave.currentDocumentMID : 0;
    if (c) NavContextUnlock(ctx);
    return document;
}

} // namespace

namespace {

// The road set up for one go (and what was there before it), taken down at its end.
struct Road {
    GlueStandinNetStart start;
    GlueStandinNetSubmit submit;
    NavTaskHosts saved;
    std::string before;
    uint32_t shown;
};

Road road_up(NqMID* ctx) {
    gCtx = ctx;
    gDialogBefore = DialogActiveHandle();
    Road r{glue_standin_net_start(), glue_standin_net_submit(), *NavTaskHostsOf(),
           text(NavContextGetUrl(ctx)), shown_document(ctx)};
    glue_standin_set_net(nullptr, nullptr); // the glue's own road
    tv_net_set_request_calls(&kWatchedCalls);
    NavTaskHosts* hosts = NavTaskHostsOf();
    *hosts = NavTaskHosts{};
    hosts->reply = on_reply;
    hosts->error = on_error;
    return r;
}

// Runs the network until the go is over (or asks the user), then the gos the page starts.
bool road_run(bool answered) {
    answered = answered && NetinetHostRun(go_over, nullptr);
    browse_deck_drain();
    // A go the page started once its reply was handled (a script's at its end, a timer's)
    // is followed on the same road.
    for (int i = 0; answered && i < 16 && NavGoPending(gCtx) && !asks_user(); i++) {
        answered = NetinetHostRun(go_over, nullptr);
        browse_deck_drain();
    }
    return answered;
}

bool road_down(const Road& r, NqMID* ctx, const std::string& url, bool answered) {
    *NavTaskHostsOf() = r.saved;
    tv_net_set_request_calls(nullptr);
    glue_standin_set_net(r.start, r.submit);
    std::string now = text(NavContextGetUrl(ctx));
    if (!answered) {
        printf("error %s: the exchange stopped without an answer\n", url.c_str());
        return false;
    }
    if (now != r.before || shown_document(ctx) != r.shown) printf("T deck %s\n", now.c_str());
    return true;
}

} // namespace

bool browse_deck_engine_go(NqMID* ctx, const std::string& url, const std::string* body,
                           const std::string* type) {
    Road r = road_up(ctx);
    NqMID* target = GlueMemNewFromBytes(url.c_str(), int32_t(url.size()) + 1);
    NqMID* data = body ? GlueMemNewFromBytes(body->data(), int32_t(body->size())) : nullptr;
    // The tool asked the security prompt before it came here.
    NavGoRequest go{target, data, type ? type->c_str() : nullptr, nullptr, 0, 1, 0, 0, 0};
    bool started = NavGoFetch(ctx, &go) != 0;
    if (data) GlueMemRelease(data);
    if (target) GlueMemRelease(target);
    size_t hash = url.find('#');
    gFragment = hash == std::string::npos ? "" : url.substr(hash + 1);
    bool answered = !started || road_run(true);
    return road_down(r, ctx, url, answered);
}

bool browse_deck_engine_follow(NqMID* ctx) {
    if (!NavGoPending(ctx) || DialogActiveHandle()) return true; // nothing sent, or asked again
    Road r = road_up(ctx);
    std::string url = text(NavContextGetUrl(ctx));
    return road_down(r, ctx, url, road_run(true));
}
