// The network action glue over a request-manager double: what the network layer reports reaches
// the engine's consumers only from the event loop, in order, with the data it was given; aborts
// of one request and of a group report their status and leave the references as they were.
#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/glue/tv_net.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

std::string g_log;          // the engine's consumers and the manager double, in call order
int32_t g_keep_headers = 1; // what the engine's stream start answers
int32_t g_keep_data = 1;
int32_t g_keep_progress = 1;
bool g_refuse_start = false;
int32_t g_requeue_result = 1;

void note(const std::string& s) {
    g_log += s + ";";
}

std::string text_of(NqMID* mid) {
    if (!mid) return "<null>";
    const char* p = static_cast<const char*>(NqMidLock(mid));
    std::string s(p, p + NqMidGetSize(mid));
    NqMidUnlock(mid);
    return s;
}

NqMID* mid_of(const std::string& s) {
    NqMID* m = NqMidNew(int32_t(s.size()));
    memcpy(NqMidGetPtr(m), s.data(), s.size());
    return m;
}

NqMID* g_expected_headers = nullptr;

std::string header_word(NqMID* h) {
    if (!h) return "none";
    return h == g_expected_headers ? "same" : "other";
}

// The engine's consumers.
// The engine aborts its request from inside the reply, with this report flag (-1: it does not).
int32_t g_abort_in_success = -1;
void e_success(NqMID* action, int32_t s, NqMID* h) {
    note("success " + std::to_string(s) + " " + header_word(h));
    if (g_abort_in_success >= 0) TVNetRequestAbort(action, g_abort_in_success);
}
void e_failure(NqMID*, int32_t s, NqMID* h) {
    note("failure " + std::to_string(s) + " " + header_word(h));
}
int32_t e_headers(NqMID*, int32_t s, NqMID* h) {
    note("headers " + std::to_string(s) + " " + header_word(h));
    return g_keep_headers;
}
int32_t e_data(NqMID*, NqMID* d) {
    note("data " + text_of(d));
    return g_keep_data;
}
void e_end(NqMID*, int32_t s) {
    note("end " + std::to_string(s));
}
void e_starting(NqMID*) {
    note("started");
}
void e_sent(NqMID*) {
    note("sent");
}
void e_redirected(NqMID*, NqMID* u) {
    note("redirected " + text_of(u));
}
int32_t e_progress(NqMID*, int32_t r, int32_t n, NqMID*) {
    note("downloaded " + std::to_string(r) + " " + std::to_string(n));
    return g_keep_progress;
}
void e_upload(NqMID*, int32_t s, int32_t n) {
    note("uploaded " + std::to_string(s) + " " + std::to_string(n));
}
void e_finished(NqMID*, int32_t ok, int32_t code) {
    note("completed " + std::to_string(ok) + " " + std::to_string(code));
}
void e_blocked(NqMID*) {
    note("delayed");
}

const RequestBlockTable kEngineBlock = {e_success, e_failure};
const RequestStreamTable kEngineStream = {e_headers, e_data, e_end, 512};
const RequestFeedbackTable kEngineFeedback = {e_starting, nullptr,    e_sent,   e_redirected,
                                              nullptr,    e_progress, e_upload, nullptr,
                                              e_finished, e_blocked};
// A table with only the completed slot: the other feedback is never posted.
const RequestFeedbackTable kCompletedOnly = {nullptr, nullptr, nullptr, nullptr,    nullptr,
                                             nullptr, nullptr, nullptr, e_finished, nullptr};

// A setup callback that chooses the stream table once the delivery is known.
void e_setup(NqMID* action, int32_t s) {
    note("setup " + std::to_string(s));
    ActionLock a(action);
    if (!a->stream && !a->block) a->stream = ptr_word(&kEngineStream);
    if (!a->feedback) a->feedback = ptr_word(&kEngineFeedback);
}

// The request-manager double.
NqMID* d_start(const RequestAction* record) {
    note("start");
    if (g_refuse_start) return nullptr;
    NqMID* action = RequestActionNew();
    memcpy(NqMidGetPtr(action), record, sizeof(RequestAction));
    return action;
}
int32_t d_requeue(NqMID*) {
    note("requeue");
    return g_requeue_result;
}
void d_cancel(NqMID*, int32_t) {
    note("cancel");
}
void d_group_release(uint8_t g) {
    note("group released " + std::to_string(g));
}
int32_t g_submit_result = 1;
int32_t d_submit(NqMID*) {
    note("submit");
    return g_submit_result;
}
const TVNetRequestCalls kDouble = {d_start, d_requeue, d_cancel, d_group_release, d_submit};

// The network layer's side: the action's current tables.
struct Tables {
    const RequestBlockTable* block;
    const RequestStreamTable* stream;
    const RequestFeedbackTable* feedback;
    void (*setup)(NqMID*, int32_t);
};
Tables tables(NqMID* action) {
    ActionLock a(action);
    return {word_ptr<const RequestBlockTable>(a->block),
            word_ptr<const RequestStreamTable>(a->stream),
            word_ptr<const RequestFeedbackTable>(a->feedback),
            word_fn<void(NqMID*, int32_t)>(a->statusHook)};
}

class NetGlue : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        tv_net_set_request_calls(&kDouble);
        g_log.clear();
        g_keep_headers = g_keep_data = g_keep_progress = 1;
        g_refuse_start = false;
        g_requeue_result = 1;
        g_expected_headers = nullptr;
    }
    void TearDown() override {
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        tv_net_set_request_calls(nullptr);
        Suite::TearDown();
    }
    int drain() {
        int n = 0;
        while (NqEvent_DispatchOne())
            n++;
        return n;
    }
    NqMID* start(const RequestBlockTable* block, const RequestStreamTable* stream,
                 const RequestFeedbackTable* feedback, uint8_t group = 0, bool setup = false) {
        RequestAction r{};
        r.block = block ? ptr_word(block) : 0;
        r.stream = stream ? ptr_word(stream) : 0;
        r.feedback = feedback ? ptr_word(feedback) : 0;
        r.groupId = group;
        if (setup) r.statusHook = fn_word(e_setup);
        NqMID* action = TVNetRequestStart(&r);
        g_log.clear();
        return action;
    }
    std::string take() {
        std::string s = g_log;
        g_log.clear();
        return s;
    }
};

// Every report of the network layer waits for the loop; a block reply of 200 to 300 goes to
// the success entry, every other to the failure entry, with the header list the layer gave
// (kept alive by the event after the layer dropped its own); then the engine's tables are back.
TEST_F(NetGlue, BlockRepliesRunFromTheLoopByStatus) {
    const struct {
        int32_t status;
        const char* want;
    } rows[] = {{200, "success 200 same;"}, {300, "success 300 same;"}, {204, "success 204 same;"},
                {404, "failure 404 same;"}, {199, "failure 199 same;"}, {301, "failure 301 same;"}};
    for (const auto& r : rows) {
        NqMID* action = start(&kEngineBlock, nullptr, &kEngineFeedback);
        ASSERT_NE(action, nullptr);
        int32_t refs = NqMidGetRefs(action);
        Tables t = tables(action);
        EXPECT_EQ(t.block, &kTVNetBlock);
        EXPECT_EQ(t.feedback, &kTVNetFeedback);
        NqMID* headers = MimeHeaderNew();
        g_expected_headers = headers;
        t.feedback->starting(action);
        t.feedback->sent(action);
        t.block->success(action, r.status, headers); // the layer uses one entry for both
        t.feedback->finished(action, 1, r.status);
        MimeHeaderFree(headers); // the network layer's own reference
        EXPECT_EQ(g_log, "") << "a consumer ran inside the network layer's call";
        drain();
        // The completed report posted after the block finds the request finished: dropped.
        EXPECT_EQ(take(), std::string("started;sent;") + r.want) << r.status;
        t = tables(action);
        EXPECT_EQ(t.block, &kEngineBlock);
        EXPECT_EQ(t.feedback, &kEngineFeedback);
        EXPECT_EQ(TVNetInterceptorOf(action), nullptr);
        EXPECT_EQ(NqMidGetRefs(action), refs);
        RequestRelease(action);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// A stream in order with its data; feedback slots the engine left empty are never posted.
TEST_F(NetGlue, StreamAndFeedbackArriveInOrderWithTheirData) {
    NqMID* action = start(nullptr, &kEngineStream, &kEngineFeedback);
    Tables t = tables(action);
    ASSERT_EQ(t.stream, &kTVNetStream);
    NqMID* uri = mid_of("http://b.example/next");
    t.feedback->redirected(action, uri);
    NqMidUnref(uri);
    t.feedback->unused1(action);    // resolved: no slot of the engine's
    t.feedback->delivering(action); // local: none either
    t.feedback->upload(action, 3, 9);
    t.feedback->blocked(action);
    EXPECT_EQ(t.stream->headers(action, 200, nullptr), 1);
    const char* parts[] = {"first part", "second"};
    for (const char* p : parts) {
        NqMID* d = mid_of(p);
        EXPECT_EQ(t.stream->data(action, d), 1);
        NqMidUnref(d);
    }
    EXPECT_EQ(t.feedback->progress(action, 16, 100, nullptr), 1);
    t.stream->end(action, 200);
    EXPECT_EQ(g_log, "");
    drain();
    EXPECT_EQ(take(), "redirected http://b.example/next;uploaded 3 9;delayed;headers 200 none;"
                      "data first part;data second;downloaded 16 100;end 200;");
    EXPECT_EQ(tables(action).stream, &kEngineStream);
    RequestRelease(action);
    EXPECT_EQ(new_asserts(), 0u);
}

// A setup callback is taken alone; the stream table it installs is intercepted after its call.
// Download progress the engine refuses ends the request with 22 reported to the setup, the
// completed slot and the stream (start and end while no start was seen, else the end).
TEST_F(NetGlue, RefusedProgressEndsWith22AfterASetupChoseTheStream) {
    const struct {
        bool started;
        const char* want;
    } rows[] = {
        {false, "downloaded 5 50;cancel;setup 22;completed 0 22;headers 22 none;end 22;"},
        {true, "headers 200 none;downloaded 5 50;cancel;setup 22;completed 0 22;end 22;"},
    };
    for (const auto& r : rows) {
        NqMID* action = start(nullptr, nullptr, nullptr, 0, true);
        int32_t refs = NqMidGetRefs(action);
        Tables t = tables(action);
        ASSERT_EQ(t.stream, nullptr);
        ASSERT_NE(t.setup, nullptr);
        t.setup(action, 0); // the layer knows how the reply comes
        EXPECT_EQ(take(), "setup 0;");
        t = tables(action);
        EXPECT_EQ(t.stream, &kTVNetStream);
        EXPECT_EQ(t.feedback, &kTVNetFeedback);
        if (r.started) t.stream->headers(action, 200, nullptr);
        g_keep_progress = 0;
        t.feedback->progress(action, 5, 50, nullptr);
        drain();
        g_keep_progress = 1;
        EXPECT_EQ(take(), r.want) << r.started;
        EXPECT_EQ(TVNetInterceptorOf(action), nullptr);
        EXPECT_EQ(tables(action).stream, &kEngineStream);
        EXPECT_EQ(NqMidGetRefs(action), refs);
        RequestRelease(action);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// A refused start or data aborts silently: the request is cancelled, nothing reported.
TEST_F(NetGlue, RefusedStartOrDataAbortsWithoutReport) {
    for (int refuse = 0; refuse < 2; refuse++) {
        NqMID* action = start(nullptr, &kEngineStream, &kCompletedOnly);
        Tables t = tables(action);
        (refuse == 0 ? g_keep_headers : g_keep_data) = 0;
        t.stream->headers(action, 200, nullptr);
        NqMID* d = mid_of("x");
        t.stream->data(action, d);
        NqMidUnref(d);
        drain();
        g_keep_headers = g_keep_data = 1;
        EXPECT_EQ(take(),
                  refuse == 0 ? "headers 200 none;cancel;" : "headers 200 none;data x;cancel;");
        EXPECT_EQ(TVNetInterceptorOf(action), nullptr);
        RequestRelease(action);
    }
}

// An abort by the engine reports 25 unless another status was set; one whose end was already
// posted is not cancelled in the manager, and the pending end is dropped.
TEST_F(NetGlue, EngineAbortReportsItsStatusAndSkipsTheCancelAfterTheEnd) {
    const struct {
        int step; // 0 nothing seen, 1 start seen, 2 end posted, 3 block posted
        int32_t status;
        bool block;
        const char* want;
    } rows[] = {
        {0, 0, false, "cancel;completed 0 25;headers 25 none;end 25;"},
        {1, 0, false, "cancel;completed 0 25;end 25;"},
        {2, 0, false, "completed 0 25;end 25;"},
        {0, 7, false, "cancel;completed 0 7;headers 7 none;end 7;"},
        {0, 0, true, "cancel;completed 0 25;failure 25 none;"},
        {3, 0, true, "completed 0 25;failure 25 none;"},
    };
    for (const auto& r : rows) {
        NqMID* action = r.block ? start(&kEngineBlock, nullptr, &kCompletedOnly)
                                : start(nullptr, &kEngineStream, &kCompletedOnly);
        int32_t refs = NqMidGetRefs(action);
        Tables t = tables(action);
        if (r.step == 1) t.stream->headers(action, 200, nullptr);
        if (r.step == 2) t.stream->end(action, 200);
        if (r.step == 3) t.block->success(action, 200, nullptr);
        if (r.status) TVNetSetAbortStatus(action, r.status);
        TVNetRequestAbort(action, 1);
        drain(); // a start or end posted before the abort finds nothing to deliver
        EXPECT_EQ(take(), r.want) << r.step << " " << r.status;
        EXPECT_EQ(NqMidGetRefs(action), refs);
        RequestRelease(action);
    }
    // Without report only the cancel happens.
    NqMID* action = start(nullptr, &kEngineStream, &kCompletedOnly);
    TVNetRequestAbort(action, 0);
    EXPECT_EQ(take(), "cancel;");
    RequestRelease(action);
    EXPECT_EQ(new_asserts(), 0u);
}

// An engine that aborts its request from inside the reply's consumer ends it once: no cancel
// (the reply was the end), and the action's references are as they were.
// An abort from inside the reply's own delivery (the engine's, or a group abort a new page load
// makes while the reply is shown) ends nothing more: the consumer hears the one outcome it is
// being given, never a second one, and the references stay as they were.
TEST_F(NetGlue, AbortFromInsideTheReplyKeepsTheReferences) {
    for (int32_t report : {0, 1}) {
        NqMID* action = start(&kEngineBlock, nullptr, &kCompletedOnly);
        int32_t refs = NqMidGetRefs(action);
        tables(action).block->success(action, 200, nullptr);
        g_abort_in_success = report;
        drain();
        g_abort_in_success = -1;
        EXPECT_EQ(take(), "success 200 none;") << report;
        EXPECT_EQ(TVNetInterceptorOf(action), nullptr);
        EXPECT_EQ(tables(action).block, &kEngineBlock);
        EXPECT_EQ(NqMidGetRefs(action), refs) << report;
        RequestRelease(action);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// A group abort takes only intercepted actions of that group (low 8 bits), then releases it.
TEST_F(NetGlue, GroupAbortTakesOnlyInterceptedMembers) {
    NqMID* a = start(&kEngineBlock, nullptr, nullptr, 3);
    NqMID* b = start(nullptr, &kEngineStream, nullptr, 4);
    NqMID* c = start(&kEngineBlock, nullptr, nullptr, 3);
    NqMID* plain = RequestActionNew(); // of group 3, never intercepted
    {
        ActionLock l(plain);
        l->groupId = 3;
        l->block = ptr_word(&kEngineBlock);
    }
    TVNetAbortGroup(0x103, 1);
    EXPECT_EQ(take(), "cancel;failure 25 none;cancel;failure 25 none;group released 3;");
    EXPECT_EQ(TVNetInterceptorOf(a), nullptr);
    EXPECT_EQ(TVNetInterceptorOf(c), nullptr);
    EXPECT_NE(TVNetInterceptorOf(b), nullptr);
    EXPECT_EQ(tables(plain).block, &kEngineBlock);
    TVNetAbortGroup(4, 0);
    EXPECT_EQ(take(), "cancel;group released 4;");
    for (NqMID* m : {a, b, c, plain})
        RequestRelease(m);
    EXPECT_EQ(new_asserts(), 0u);
}

// The engine's forced end of a page load aborts the group's intercepted loads and releases the
// group id; an end that is not forced only releases the id.
TEST_F(NetGlue, TheForcedEndOfALoadGroupAbortsItsLoadsAndReleasesIt) {
    NqMID* a = start(&kEngineBlock, nullptr, nullptr, 7);
    NqMID* b = start(&kEngineBlock, nullptr, nullptr, 8);
    TVNetCloseGroup(7, 1);
    EXPECT_EQ(take(), "cancel;failure 25 none;group released 7;");
    EXPECT_EQ(TVNetInterceptorOf(a), nullptr);
    TVNetCloseGroup(8, 0);
    EXPECT_EQ(take(), "group released 8;");
    EXPECT_NE(TVNetInterceptorOf(b), nullptr) << "its load goes on";
    TVNetRequestAbort(b, 0);
    take();
    for (NqMID* m : {a, b})
        RequestRelease(m);
    EXPECT_EQ(new_asserts(), 0u);
}

// A refused start makes no interceptor; a restart attaches one only when the requeue succeeds;
// an action freed while intercepted takes its interceptor along, and a report still queued for
// it is dropped.
TEST_F(NetGlue, RefusedStartsRestartsAndAFreedAction) {
    g_refuse_start = true;
    RequestAction r{};
    r.block = ptr_word(&kEngineBlock);
    EXPECT_EQ(TVNetRequestStart(&r), nullptr);
    EXPECT_EQ(take(), "start;");
    g_refuse_start = false;

    NqMID* action = start(&kEngineBlock, nullptr, nullptr);
    tables(action).block->success(action, 200, nullptr);
    drain();
    EXPECT_EQ(take(), "success 200 none;");
    g_requeue_result = 0;
    EXPECT_EQ(TVNetRequestRestart(action), 0);
    EXPECT_EQ(TVNetInterceptorOf(action), nullptr);
    g_requeue_result = 1;
    EXPECT_EQ(TVNetRequestRestart(action), 1);
    EXPECT_NE(TVNetInterceptorOf(action), nullptr);
    tables(action).block->failure(action, 500, nullptr);
    EXPECT_EQ(take(), "requeue;requeue;");
    RequestRelease(action); // the engine's last reference, the report still queued
    drain();
    EXPECT_EQ(take(), "");
    EXPECT_EQ(new_asserts(), 0u);
}

// A block the engine filled itself is submitted to the manager and, once taken, intercepted:
// its reply waits for the loop like a started one; a refused submit gets no interceptor.
TEST_F(NetGlue, ASubmittedActionIsInterceptedOnceTheManagerTookIt) {
    for (int32_t taken : {1, 0}) {
        g_submit_result = taken;
        NqMID* action = RequestActionNew();
        {
            ActionLock a(action);
            a->block = ptr_word(&kEngineBlock);
        }
        EXPECT_EQ(TVNetSubmit(action), taken);
        EXPECT_EQ(take(), "submit;");
        EXPECT_EQ(TVNetInterceptorOf(action) != nullptr, taken == 1);
        if (taken) {
            tables(action).block->success(action, 200, nullptr);
            EXPECT_EQ(take(), "") << "the reply ran inside the network layer's call";
            drain();
            EXPECT_EQ(take(), "success 200 none;");
        }
        RequestRelease(action);
    }
    g_submit_result = 1;
    EXPECT_EQ(new_asserts(), 0u);
}

// Only a network event whose kind carries its payload is one.
TEST_F(NetGlue, EventValidity) {
    auto make = [](uint16_t kind, uint32_t status, int extra) {
        TVNetEvent* e = new TVNetEvent(kind, 0);
        e->setFast32(status);
        NqMID* m = mid_of("p");
        if (extra == 1) e->setData(m);
        if (extra == 2) e->setUri(m);
        if (extra == 3) e->setTotal(10);
        NqMidUnref(m);
        return e;
    };
    const struct {
        uint16_t kind;
        uint32_t status;
        int extra;
        bool valid;
    } rows[] = {
        {kNetTypeStart, 200, 0, true},     {kNetTypeStart, 0, 0, false},
        {kNetTypeBlock, 0, 0, false},      {kNetTypeData, 0, 1, true},
        {kNetTypeData, 0, 0, false},       {kNetTypeRedirected, 0, 2, true},
        {kNetTypeRedirected, 0, 1, false}, {kNetTypeDownloaded, 5, 3, true},
        {kNetTypeUploaded, 5, 0, false},   {kNetTypeEnd, 0, 0, true},
        {kNetTypeDelayed, 0, 0, true},     {14, 0, 0, false},
    };
    for (const auto& r : rows) {
        TVNetEvent* e = make(r.kind, r.status, r.extra);
        EXPECT_EQ(TVNetEventIsValid(e), r.valid) << r.kind << " " << r.extra;
        EXPECT_EQ(TVNetEventCast(e) != nullptr, r.valid);
        delete e;
    }
    NqEvent other(kCustom_NqEvent, 0);
    EXPECT_EQ(TVNetEventCast(&other), nullptr);
}

} // namespace
