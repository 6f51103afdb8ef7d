// Navigation contexts: activation stacks of at most 20 with ids a constant step apart, history
// positions relative to the current one, marked entries, updates of the current activation and
// an entry's card object (every reference counted), child slots and their order, the display
// mode, teardown (children first; stacks held elsewhere are left to their holders), and
// the stack copy of a commit with history trimming injected into each of its allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

std::vector<std::string> g_released; // release callbacks, in order

class Contexts : public RunningEngine {
  protected:
    void SetUp() override {
        RunningEngine::SetUp();
        g_released.clear();
        live_ = glue_standin_live_handles();
    }
    void TearDown() override {
        glue_standin_set_alloc_hook(nullptr, nullptr);
        EXPECT_EQ(glue_standin_live_handles(), live_) << "engine handles left behind";
        RunningEngine::TearDown();
    }
    // A context of the tests' own (not the engine's current one).
    NqMID* make(bool trimming = false, bool second = false) {
        return NavContextCreate(trimming, second, 0, nullptr, nullptr, nullptr, nullptr);
    }
    int32_t live_ = 0;
};

// Pushes an activation for name: its document, request URL, and data B when asked.
void push(NqMID* ctx, const std::string& name, uint16_t flags = 0, bool dataB = false,
          NqMID* title = nullptr) {
    NavRootDoc doc = {};
    doc.document.entityMID = ptr_word(text_mid(("doc:" + name).c_str()));
    doc.kidsMID = ptr_word(ActionSetNew());
    RequestParams params = {};
    params.urlMID = ptr_word(text_mid(name.c_str()));
    if (title) GlueMemRetain(title);
    NavContextPushActivation(ctx, &doc, &params, title, nullptr,
                             dataB ? text_mid(("B:" + name).c_str()) : nullptr, nullptr, flags);
}

void push_context(NqMID* ctx) {
    NavContextPushContext(ctx, nullptr, text_mid("vars"), 0, 0, 0, 0);
}

std::string url_of(const NavActivation& a) {
    return mid_text(word_ptr<NqMID>(a.request[0]));
}

// The process stack's URLs: entries separated by '|'.
std::string history(NqMID* ctx) {
    std::string s;
    for (int32_t i = 0; i < NavContextCount(ctx); i++) {
        if (i) s += "|";
        for (int32_t k = 0; k < NavContextActivationCount(ctx, i); k++) {
            NavActivation a;
            NavContextCopyActivation(&a, ctx, i, k);
            s += (k ? "," : "") + url_of(a);
        }
    }
    return s;
}

TEST_F(Contexts, TheTwentyFirstActivationDropsTheOldest) {
    NqMID* ctx = make();
    NqMID* title = text_mid("first");
    push(ctx, "u0", 0, true, title);
    EXPECT_EQ(NqMidGetRefs(title), 2);
    std::vector<uint32_t> ids;
    for (int32_t i = 1; i <= 20; i++)
        push(ctx, "u" + std::to_string(i));
    ASSERT_EQ(NavContextActivationCount(ctx, 0), kNavMaxStack);
    EXPECT_EQ(NqMidGetRefs(title), 1); // the dropped activation let go of its title
    for (int32_t k = 0; k < kNavMaxStack; k++) {
        NavActivation a;
        ASSERT_TRUE(NavContextCopyActivation(&a, ctx, 0, k));
        EXPECT_EQ(url_of(a), "u" + std::to_string(k + 1));
        ids.push_back(a.id);
    }
    for (size_t k = 1; k < ids.size(); k++)
        EXPECT_EQ(ids[k] - ids[k - 1], kNavActivationIdStep);
    NavActivation current;
    ASSERT_TRUE(NavCurrentActivation(ctx, &current));
    EXPECT_EQ(url_of(current), "u20");
    GlueMemRelease(title);
    NavContextRelease(ctx);
}

TEST_F(Contexts, HistoryEntriesRelativeToTheCurrentPosition) {
    NqMID* ctx = make();
    for (const char* u : {"a0", "a1", "a2"})
        push(ctx, u);
    push_context(ctx);
    for (const char* u : {"b0", "b1"})
        push(ctx, u);
    EXPECT_EQ(history(ctx), "a0,a1,a2|b0,b1");
    struct Case {
        int32_t move; // context move before the query
        int32_t context, history;
        const char* want; // null: none
    } cases[] = {
        {-1, 0, 0, "a2"},
        {-1, 0, -2, "a0"},
        {-1, 0, 1, "b0"}, // one past the end: the next
                          // entry
        {-1, 0, 2, nullptr},
        {-1, 0, -3, nullptr},
        {-1, 1, 0, "b0"},
        {-1, 1, 1, "b1"},
        {-1, 1, 2, nullptr},
        {1, 0, 0, "b0"},
        {1, -1, 0, "a2"},
        {1, -1, -2, "a0"},
        {1, -1, 1, "b0"},
        {1, -2, 0, nullptr},
        {1, 0, 1, "b1"},
        {1, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        NavContextMoveContext(ctx, c.move);
        NavActivation a;
        int32_t found = NavHistoryEntry(ctx, c.context, c.history, &a);
        EXPECT_EQ(found, c.want ? 1 : 0) << c.move << ": " << c.context << "," << c.history;
        if (c.want && found) {
            EXPECT_EQ(url_of(a), c.want) << c.context << "," << c.history;
        }
    }
    NavContextRelease(ctx);
}

TEST_F(Contexts, MarkedEntriesBeforeTheCurrentOne) {
    NqMID* ctx = make();
    push(ctx, "a0", kActMarkDollar);
    push(ctx, "a1", kActMarkPercent);
    push(ctx, "a2", kActMarkDollar2);
    push_context(ctx);
    push(ctx, "b0");
    push(ctx, "b1", kActMarkDollar); // the current one is not searched
    struct Case {
        const char* mark;
        int32_t skip;
        int32_t found, context, history;
        const char* url;
    } cases[] = {
        {"$", 0, 1, -1, 0, "a2"},  {"$", 1, 1, -1, -2, "a0"},  {"$", 2, 0, 0, 0, nullptr},
        {"%", 0, 1, -1, -1, "a1"}, {"#", 0, 0, 0, 0, nullptr}, {"", 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        int32_t cd = 99, hd = 99;
        RequestParams params = {};
        EXPECT_EQ(NavHistoryFindMarked(ctx, c.mark, c.skip, &cd, &hd, &params), c.found)
            << c.mark << c.skip;
        if (!c.found) continue;
        EXPECT_EQ(cd, c.context);
        EXPECT_EQ(hd, c.history);
        NqMID* url = word_ptr<NqMID>(params.urlMID);
        EXPECT_EQ(mid_text(url), c.url);
        EXPECT_EQ(NqMidGetRefs(url), 2); // the copy's own reference
        NavActivation a;
        ASSERT_EQ(NavHistoryEntry(ctx, cd, hd, &a), 1);
        EXPECT_EQ(url_of(a), c.url);
        RequestParamsRelease(&params);
    }
    NavContextRelease(ctx);
}

NqMID* collect(NqMID* child, int32_t, void* out, uint32_t* slot) {
    NavContext* c = NavContextLock(child);
    static_cast<std::vector<int32_t>*>(out)->push_back(c->slotInParent);
    NavContextUnlock(child);
    (void)slot;
    return nullptr;
}

std::vector<int32_t> visit(int32_t order) {
    std::vector<int32_t> slots;
    NavContextVisitChildren(NavContextCurrent(), order, &slots, collect);
    return slots;
}

TEST_F(Contexts, ChildSlotsAndTheirAttachOrder) {
    NqMID* five = NavContextOpenChild(5, nullptr, 0, 0);
    NqMID* one = NavContextOpenChild(1, nullptr, 0, 0);
    NavContextOpenChild(9, nullptr, 0, 0);
    EXPECT_EQ(visit(1), (std::vector<int32_t>{9, 1, 5})); // newest first
    EXPECT_EQ(visit(0), (std::vector<int32_t>{5, 1, 9}));
    EXPECT_EQ(NavContextGetChild(5), five);
    // Slots stop at 10: 11 is refused and changes nothing.
    uint32_t before = DevAssertCount();
    EXPECT_EQ(NavContextGetChild(11), nullptr);
    EXPECT_EQ(NavContextSetChild(11, one, 0), nullptr);
    EXPECT_EQ(NavContextOpenChild(11, nullptr, 0, 0), nullptr);
    EXPECT_EQ(DevAssertCount(), before + 2);
    EXPECT_EQ(visit(0), (std::vector<int32_t>{5, 1, 9}));
    // A loading child is stopped when another takes its slot, not when it is put back.
    NavContextLock(one)->nav.goFlags |= kGoPending;
    NavContextUnlock(one);
    NavContextRetain(one);
    clear_log();
    NavContextSetChild(1, one, 1); // the same context again
    EXPECT_EQ(log(), "");
    EXPECT_EQ(visit(1), (std::vector<int32_t>{1, 9, 5})); // re-attached: the newest
    NqMID* other = make();
    NavContextSetChild(1, other, 1);
    EXPECT_EQ(log(), "NavGoAbort;NavCancelNavigation;"); // stopped, then torn down
    EXPECT_EQ(NavContextGetChild(1), other);
    EXPECT_EQ(visit(0), (std::vector<int32_t>{5, 9, 1}));
    NavContextRemoveAllChildren();
    EXPECT_FALSE(NavChildExists());
    EXPECT_EQ(visit(0), std::vector<int32_t>{});
    drain();
}

void release_named(uint32_t user) {
    g_released.push_back(mid_text(word_ptr<NqMID>(user)));
    GlueMemRelease(word_ptr<NqMID>(user));
}

TEST_F(Contexts, TeardownReleasesTheChildrenFirst) {
    NqMID* parent = NavContextCreate(0, 0, ptr_word(text_mid("parent")), release_named, nullptr,
                                     nullptr, nullptr);
    for (int32_t slot : {0, 4}) {
        std::string name = "child" + std::to_string(slot);
        NqMID* child = NavContextCreate(0, 0, ptr_word(text_mid(name.c_str())), release_named,
                                        nullptr, nullptr, nullptr);
        NavContextLock(parent)->children[slot] = ptr_word(child);
        NavContextUnlock(parent);
    }
    push(parent, "p0");
    NavContextRelease(parent);
    EXPECT_EQ(g_released, (std::vector<std::string>{"child0", "child4", "parent"}));
}

// Stacks that someone else still holds (a copy under way) keep what they hold; the context
// drops only its own references on them.
TEST_F(Contexts, TeardownLeavesStacksHeldElsewhere) {
    NqMID* ctx = make();
    NqMID* title = text_mid("kept");
    push(ctx, "p0", 0, false, title);
    NavContextCommit(ctx);
    NqMID* stable = word_ptr<NqMID>(NavContextLock(ctx)->stableContextsMID);
    NqMID* process = word_ptr<NqMID>(NavContextLock(ctx)->processContextsMID);
    NavContextUnlock(ctx);
    NavContextUnlock(ctx);
    GlueMemRetain(stable);
    GlueMemRetain(process);
    EXPECT_EQ(NqMidGetRefs(title), 3); // the test and both stacks
    uint32_t before = DevAssertCount();
    NavContextRelease(ctx);
    EXPECT_EQ(DevAssertCount(), before + 2); // "GlueMemGetUseCount( ... ) == 1", twice
    EXPECT_EQ(NqMidGetRefs(stable), 1);
    EXPECT_EQ(NqMidGetRefs(title), 3);
    NavContextEntry e;
    ASSERT_TRUE(nav_entry(stable, 0, &e));
    NavActivation a;
    ASSERT_TRUE(nav_activation(word_ptr<NqMID>(e.activations), 0, &a));
    EXPECT_EQ(url_of(a), "p0");
    NavStackRelease(stable);
    NavStackRelease(process);
    EXPECT_EQ(NqMidGetRefs(title), 1);
    GlueMemRelease(title);
}

TEST_F(Contexts, TheDisplayMode) {
    NqMID* first = make(true, false);
    push(first, "x", 2);
    NavContextCommit(first);
    EXPECT_EQ(NavContextDisplayMode(first), 1); // whatever its history says
    NqMID* plain = make();
    EXPECT_EQ(NavContextDisplayMode(plain), 0); // no stable activation
    push(plain, "y", 2);
    EXPECT_EQ(NavContextDisplayMode(plain), 0); // not committed yet
    NavContextCommit(plain);
    EXPECT_EQ(NavContextDisplayMode(plain), 2);
    NavContextLock(plain)->flags |= kCtxForcedMode3;
    NavContextUnlock(plain);
    EXPECT_EQ(NavContextDisplayMode(plain), 3);
    NqMID* second = make(false, true);
    push(second, "z", 2);
    NavContextCommit(second);
    EXPECT_EQ(NavContextDisplayMode(second), 2);
    NavContextLock(second)->slave.contentBits |= kContentFirstCard;
    NavContextUnlock(second);
    EXPECT_EQ(NavContextDisplayMode(second), 1);
    for (NqMID* c : {first, plain, second})
        NavContextRelease(c);
}

TEST_F(Contexts, CommitMarksVisitsAndRollbackRestores) {
    NqMID* ctx = make();
    push(ctx, "a");
    NavContextCommit(ctx);
    EXPECT_TRUE(NavContextLock(ctx)->flags & kCtxFirstVisit);
    NavContextUnlock(ctx);
    NavActivation a;
    ASSERT_TRUE(NavCurrentStableActivation(ctx, &a));
    EXPECT_TRUE(a.flags & kActVisited);
    push(ctx, "b");
    push(ctx, "c");
    EXPECT_EQ(history(ctx), "a,b,c");
    NavContextRollback(ctx);
    EXPECT_EQ(history(ctx), "a");
    NavContextCommit(ctx); // the same page again: not a first visit
    EXPECT_FALSE(NavContextLock(ctx)->flags & kCtxFirstVisit);
    NavContextUnlock(ctx);
    NavContextRelease(ctx);
}

TEST_F(Contexts, TrimmingDropsFromTheFarEnd) {
    struct Case {
        int32_t entries, activations; // of each entry
        int32_t move;                 // context move from the top
        const char* after;
    } cases[] = {
        {3, 2, 0, "e1a0,e1a1|e2a0,e2a1"},  // at the top: the bottom entry goes whole
        {3, 2, -2, "e0a0,e0a1|e1a0,e1a1"}, // at the bottom: the top entry goes
        {1, 5, 0, "e0a1,e0a2,e0a3,e0a4"},  // one entry, at its end: its oldest
        {1, 1, 0, "e0a0"},                 // nothing to free
    };
    for (const Case& c : cases) {
        NqMID* ctx = make(true);
        for (int32_t e = 0; e < c.entries; e++) {
            if (e) push_context(ctx);
            for (int32_t k = 0; k < c.activations; k++)
                push(ctx, "e" + std::to_string(e) + "a" + std::to_string(k));
        }
        NavContextMoveContext(ctx, c.move);
        NavContextCommit(ctx); // both stacks at that position
        int32_t freed = NavContextTrim(ctx);
        EXPECT_EQ(history(ctx), c.after) << c.entries << "x" << c.activations << " " << c.move;
        EXPECT_EQ(freed, std::string(c.after) != "e0a0" ? 1 : 0);
        NavContextRelease(ctx);
    }
}

// --- the copy under trimming -----------------------------------------------------------------

struct Injection {
    NqMID* ctx;
    int32_t at;    // the allocation that trims (1 = the first)
    int32_t trims; // how many trims it runs
    int32_t seen;
    int32_t freed;
};

void inject(void* user) {
    Injection* in = static_cast<Injection*>(user);
    if (++in->seen != in->at) return;
    for (int32_t i = 0; i < in->trims; i++)
        in->freed += NavContextTrim(in->ctx);
}

NqMID* history_context() {
    NqMID* ctx = NavContextCreate(1, 0, 0, nullptr, nullptr, nullptr, nullptr);
    for (int32_t e = 0; e < 3; e++) {
        if (e) push_context(ctx);
        for (int32_t k = 0; k < 3; k++)
            push(ctx, "e" + std::to_string(e) + "a" + std::to_string(k), 0, true);
    }
    NavContextCommit(ctx);
    push(ctx, "e2a3", 0, true);
    return ctx;
}

// Both stacks, entry by entry: the same activations (ids, URLs, data B texts in handles of
// their own), variables, counts and flags.
void expect_equal_stacks(NqMID* ctx, const std::string& label) {
    NqMID* stable = nav_stack(ctx, true);
    NqMID* process = nav_stack(ctx, false);
    ASSERT_EQ(NavStackLength(stable), NavStackLength(process)) << label;
    for (int32_t i = 0; i < NavStackLength(process); i++) {
        NavContextEntry s, p;
        nav_entry(stable, i, &s);
        nav_entry(process, i, &p);
        EXPECT_EQ(s.flags, p.flags) << label << " entry " << i;
        EXPECT_EQ(s.bottomTrims, p.bottomTrims) << label;
        EXPECT_EQ(s.topTrims, p.topTrims) << label;
        EXPECT_EQ(mid_text(word_ptr<NqMID>(s.variables)), mid_text(word_ptr<NqMID>(p.variables)));
        EXPECT_NE(s.variables, p.variables);
        int32_t n = NavActivationsLength(word_ptr<NqMID>(p.activations));
        ASSERT_EQ(NavActivationsLength(word_ptr<NqMID>(s.activations)), n) << label << " " << i;
        for (int32_t k = 0; k < n; k++) {
            NavActivation sa, pa;
            nav_activation(word_ptr<NqMID>(s.activations), k, &sa);
            nav_activation(word_ptr<NqMID>(p.activations), k, &pa);
            EXPECT_EQ(sa.id, pa.id) << label;
            EXPECT_EQ(url_of(sa), url_of(pa)) << label;
            EXPECT_EQ(sa.request[0], pa.request[0]); // shared, with a reference each
            EXPECT_EQ(NqMidGetRefs(word_ptr<NqMID>(pa.request[0])), 2) << label << url_of(pa);
            EXPECT_EQ(mid_text(word_ptr<NqMID>(sa.dataB)), mid_text(word_ptr<NqMID>(pa.dataB)));
            EXPECT_NE(sa.dataB, pa.dataB); // data B is copied
        }
    }
    NavPosition sp = nav_position(ctx, true), pp = nav_position(ctx, false);
    EXPECT_EQ(sp.context, pp.context) << label;
    EXPECT_EQ(sp.history, pp.history) << label;
}

TEST_F(Contexts, ACopyFollowsTrimmingInAnyOfItsAllocations) {
    // How many allocations a commit makes here.
    NqMID* probe = history_context();
    Injection count = {probe, -1, 0, 0, 0};
    glue_standin_set_alloc_hook(inject, &count);
    NavContextCommit(probe);
    glue_standin_set_alloc_hook(nullptr, nullptr);
    NavContextRelease(probe);
    ASSERT_GE(count.seen, 17); // the stack, and per entry its variables, activations, data B
    int32_t cases = 0;
    for (int32_t trims : {1, 2, 5})
        for (int32_t at = 1; at <= count.seen; at++) {
            NqMID* ctx = history_context();
            std::string before = history(ctx);
            Injection in = {ctx, at, trims, 0, 0};
            glue_standin_set_alloc_hook(inject, &in);
            NavContextCommit(ctx);
            glue_standin_set_alloc_hook(nullptr, nullptr);
            std::string label = "trims " + std::to_string(trims) + " at " + std::to_string(at);
            EXPECT_GT(in.freed, 0) << label;
            EXPECT_NE(history(ctx), before) << label;
            expect_equal_stacks(ctx, label);
            NavContextRelease(ctx);
            cases++;
        }
    EXPECT_EQ(cases, 3 * count.seen);
}

TEST_F(Contexts, StaleMarksAndDroppedLayouts) {
    NqMID* ctx = NavContextCurrent();
    push(ctx, "page");
    NqMID* card = GlueMemAlloc(4, 0);
    GlueMemRetain(card); // the activation takes over one reference
    NavActivationSetCardObject(ctx, card);
    NavContextCommit(ctx);
    EXPECT_EQ(NqMidGetRefs(card), 3);
    NavActivation a;
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    NqMID* body = word_ptr<NqMID>(a.rootDoc.document.entityMID);
    CacheTellRevalListeners(body); // the cache dropped that body
    ASSERT_TRUE(NavCurrentStableActivation(ctx, &a));
    EXPECT_EQ(a.rootDoc.document.docFlags & 1, 1);
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    EXPECT_EQ(a.rootDoc.document.docFlags & 1, 1);
    NavContextDropLayouts(ctx);
    EXPECT_EQ(NqMidGetRefs(card), 1);
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    EXPECT_EQ(a.cardObject, 0u);
    EXPECT_EQ(a.rootDoc.document.entityMID, 0u);
    GlueMemRelease(card);
    NavContextResetProcess(ctx);
    NavContextCommit(ctx);
}

// The current activation's root document, parameters and embedded-load set, replaced with
// references of their own; a multipart body passes from the caller to the activation; a new
// document clears the visited bit, the same one keeps it. Every handle is counted.
TEST_F(Contexts, CurrentActivationUpdatesHoldTheirOwnReferences) {
    NqMID* ctx = make();
    NqMID* none = make(); // no activation: nothing is taken
    push(ctx, "a");
    NavContextCommit(ctx);
    NavActivation a;
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    NqMID* docA = word_ptr<NqMID>(a.rootDoc.document.entityMID);
    EXPECT_EQ(NqMidGetRefs(docA), 2); // the stable and the process activation
    ASSERT_TRUE(a.flags & kActVisited);

    NavRootDoc doc = {};
    doc.document.entityMID = ptr_word(text_mid("doc:b"));
    doc.kidsMID = ptr_word(ActionSetNew());
    NqMID* docB = word_ptr<NqMID>(doc.document.entityMID);
    RequestParams params = {};
    NqMID* body = text_mid("multipart");
    params.multipart = ptr_word(body);
    NavActivationSetRootDoc(none, &doc, &params);
    EXPECT_EQ(params.multipart, ptr_word(body)); // still the caller's
    EXPECT_EQ(NqMidGetRefs(docB), 1);
    NavActivationSetRootDoc(ctx, &doc, &params);
    EXPECT_EQ(params.multipart, 0u);
    EXPECT_EQ(NqMidGetRefs(body), 1); // the activation's now
    EXPECT_EQ(NqMidGetRefs(docB), 2);
    EXPECT_EQ(NqMidGetRefs(docA), 1); // only the stable activation's
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    EXPECT_EQ(a.rootDoc.document.entityMID, ptr_word(docB));
    EXPECT_FALSE(a.flags & kActVisited);
    NavActivationOrFlags(ctx, kActVisited);
    NavActivationSetRootDoc(ctx, &doc, nullptr); // the same document: still visited
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    EXPECT_TRUE(a.flags & kActVisited);
    EXPECT_EQ(NqMidGetRefs(docB), 2);
    NavRootDocRelease(&doc); // the test's own references

    // Reading it back: the record, and the multipart body with a reference for the reader.
    RequestParams reader = {};
    NavRootDoc got = {};
    ASSERT_TRUE(NavActivationGetRootDoc(ctx, &reader, &got));
    EXPECT_EQ(got.document.entityMID, ptr_word(docB));
    EXPECT_EQ(reader.multipart, ptr_word(body));
    EXPECT_EQ(NqMidGetRefs(body), 2);
    GlueMemRelease(body);
    EXPECT_FALSE(NavActivationGetRootDoc(none, &reader, &got));
    ASSERT_TRUE(NavStableRootDoc(ctx, &got));
    EXPECT_EQ(got.document.entityMID, ptr_word(docA));

    // A new embedded-load set frees the one replaced.
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    NqMID* kidsB = word_ptr<NqMID>(a.rootDoc.kidsMID);
    ActionSetAddRef(kidsB); // the set's own calls: it is no glue allocation
    NavActivationNewKids(ctx);
    EXPECT_EQ(NqMidGetRefs(kidsB), 1);
    ActionSetFree(kidsB);
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    EXPECT_NE(a.rootDoc.kidsMID, 0u);
    EXPECT_EQ(ActionSetClear(word_ptr<NqMID>(a.rootDoc.kidsMID)), 0) << "a new set is empty";
    NavActivationNewKids(none);

    // New parameters: the activation's own references, the old URL let go (and kept by the
    // stable activation).
    NqMID* oldUrl = word_ptr<NqMID>(a.request[0]);
    GlueMemRetain(oldUrl);
    RequestParams next = {};
    next.urlMID = ptr_word(text_mid("next"));
    next.requestType = kRequestPost;
    NavActivationSetParams(ctx, &next);
    NavActivationSetParams(none, &next);
    EXPECT_EQ(NqMidGetRefs(word_ptr<NqMID>(next.urlMID)), 2);
    EXPECT_EQ(NqMidGetRefs(oldUrl), 2); // the test's and the stable activation's
    GlueMemRelease(oldUrl);
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    EXPECT_EQ(url_of(a), "next");
    RequestParams back = {};
    std::memcpy(&back, a.request, sizeof a.request);
    EXPECT_EQ(back.requestType, kRequestPost);
    RequestParamsRelease(&next);
    NavContextRelease(none);
    NavContextRelease(ctx); // the fixture counts every handle left
}

// The card object of an entry: made once for the activations that carry the id, shared when
// both the stable and the process one do (the stable one's kept), none for an unknown id.
TEST_F(Contexts, TheCardObjectOfAnEntry) {
    NqMID* ctx = make();
    push(ctx, "a");
    NavContextCommit(ctx);
    NavActivation a, s;
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    uint32_t idA = a.id;
    EXPECT_EQ(NavEntryCardObject(ctx, idA + 1), nullptr);
    NqMID* x = NavEntryCardObject(ctx, idA);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(NqMidGetRefs(x), 2); // one each
    EXPECT_EQ(NavEntryCardObject(ctx, idA), x);
    EXPECT_EQ(NqMidGetRefs(x), 2);
    ASSERT_TRUE(NavCurrentStableActivation(ctx, &s));
    EXPECT_EQ(s.cardObject, ptr_word(x));

    // Only the process activation carries the new id.
    push(ctx, "b");
    ASSERT_TRUE(NavCurrentActivation(ctx, &a));
    uint32_t idB = a.id;
    NqMID* y = NavEntryCardObject(ctx, idB);
    ASSERT_NE(y, nullptr);
    EXPECT_NE(y, x);
    EXPECT_EQ(NqMidGetRefs(y), 1);
    EXPECT_EQ(NavEntryCardObject(ctx, idA), x); // the stable one alone now
    NavContextCommit(ctx);
    EXPECT_EQ(NqMidGetRefs(y), 2);

    // Both carry the id with different objects: the stable one's wins, the other is let go.
    NqMID* z = GlueMemAlloc(4, 0);
    GlueMemRetain(z); // one for the activation, one for the test
    NavActivationSetCardObject(ctx, z);
    EXPECT_EQ(NavEntryCardObject(ctx, idB), y);
    EXPECT_EQ(NqMidGetRefs(z), 1);
    EXPECT_EQ(NqMidGetRefs(y), 2);
    GlueMemRelease(z);
    NavContextRelease(ctx);
}

// An entry's parameters and root document, each with a reference for the caller.
TEST_F(Contexts, HistoryEntryParamsAreReferencedCopies) {
    NqMID* ctx = make();
    push(ctx, "a0");
    push(ctx, "a1");
    RequestParams params = {};
    NavRootDoc doc = {};
    ASSERT_EQ(NavHistoryEntryParams(ctx, 0, -1, &params, &doc), 1);
    EXPECT_EQ(mid_text(word_ptr<NqMID>(params.urlMID)), "a0");
    EXPECT_EQ(mid_text(word_ptr<NqMID>(doc.document.entityMID)), "doc:a0");
    EXPECT_EQ(NqMidGetRefs(word_ptr<NqMID>(params.urlMID)), 2);
    EXPECT_EQ(NqMidGetRefs(word_ptr<NqMID>(doc.document.entityMID)), 2);
    RequestParamsRelease(&params);
    NavRootDocRelease(&doc);
    RequestParams untouched = {};
    untouched.urlMID = 7;
    EXPECT_EQ(NavHistoryEntryParams(ctx, 0, 1, &untouched, nullptr), 0);
    EXPECT_EQ(untouched.urlMID, 7u);
    EXPECT_EQ(NavHistoryEntryParams(ctx, 0, 0, nullptr, nullptr), 1);
    NavContextRelease(ctx);
}

} // namespace

namespace {

// Marks activation k of the current entry stale (or gives it a POST request).
void change_activation(NqMID* ctx, int32_t k, bool stale, bool post) {
    NavContextEntry e;
    ASSERT_TRUE(nav_entry(nav_stack(ctx, false), nav_position(ctx, false).context, &e));
    NavActivation a;
    ASSERT_TRUE(nav_activation(word_ptr<NqMID>(e.activations), k, &a));
    if (stale) a.rootDoc.document.docFlags |= 1;
    if (post) reinterpret_cast<RequestParams*>(a.request)->requestType = kRequestPost;
    nav_put_activation(word_ptr<NqMID>(e.activations), k, &a);
}

TEST_F(Contexts, WhichHistoryEntriesAreRequestedAgain) {
    NqMID* ctx = make();
    push(ctx, "a", 0, true);
    push(ctx, "b", 0, true);
    push(ctx, "c", 0, true);
    change_activation(ctx, 1, true, true); // b: stale, reached by a POST
    NavSlaveSetup(ctx);                    // c is the page shown
    const struct {
        int8_t historyDelta;
        uint8_t goFlags;
        bool staleCurrent;
        int32_t again, repost;
        const char* url;
        const char* dataA;
    } rows[] = {
        {-2, 0, false, 0, 0, "", ""},      // a: held and fresh
        {-1, 0, false, 1, 1, "b", "B:b"},  // b: stale, a POST sent again
        {-1, 1, false, 0, 0, "", ""},      // leaving the context: not a history move
        {0, 0, false, 0, 0, "", ""},       // c: fresh
        {0, 0, true, 0, 0, "", ""},        // c: stale but the page shown
        {-3, 0, false, 0, 0, "", ""},      // no such entry
    };
    for (const auto& r : rows) {
        if (r.staleCurrent) change_activation(ctx, 2, true, false);
        NavTaskRecord task{};
        task.historyDelta = r.historyDelta;
        task.goFlags = r.goFlags;
        EXPECT_EQ(NavHistoryNeedsRepost(ctx, &task), r.repost) << int(r.historyDelta);
        EXPECT_EQ(task.dataA, 0u); // the repost test changes nothing
        RequestParams params{};
        EXPECT_EQ(NavHistoryPrevRequest(ctx, &task, &params), r.again) << int(r.historyDelta);
        EXPECT_EQ(mid_text(word_ptr<NqMID>(params.urlMID)), r.again ? r.url : "<null>");
        EXPECT_EQ(task.dataA ? mid_text(word_ptr<NqMID>(task.dataA)) : "", r.dataA);
        if (r.staleCurrent) // the page shown passes the slave's record on, referenced
            EXPECT_EQ(mid_text(word_ptr<NqMID>(task.document.document.entityMID)), "doc:c");
        else
            EXPECT_EQ(task.document.document.entityMID, 0u);
        RequestParamsRelease(&params);
        NavTaskRecordRelease(&task);
    }
    NavContextRelease(ctx);
}

} // namespace

namespace {

// The navigation layer's own reclaim steps: A gives the same-page record back, B the laid-out
// cards of the entries not shown (the shown one's card stays); each answers 0 once nothing of
// its kind is left, and every reference comes back.
TEST_F(Contexts, TheOwnReclaimStepsFreeTheSameRecordAndTheCardsNotShown) {
    NqMID* ctx = make();
    std::vector<NqMID*> cards;
    for (const char* name : {"a", "b", "c"}) {
        push(ctx, name);
        NavActivation a;
        ASSERT_TRUE(NavCurrentActivation(ctx, &a));
        cards.push_back(NavEntryCardObject(ctx, a.id));
        ASSERT_NE(cards.back(), nullptr) << name;
    }
    NavRootDoc same = {};
    same.document.entityMID = ptr_word(text_mid("doc:same"));
    NqMID* doc = word_ptr<NqMID>(same.document.entityMID);
    NavSetSameRecord(ctx, &same);
    EXPECT_EQ(NqMidGetRefs(doc), 2);

    EXPECT_EQ(NavReclaimA(ctx), 1);
    EXPECT_FALSE(NavSameRecord(ctx, nullptr));
    EXPECT_EQ(NqMidGetRefs(doc), 1) << "the record kept its document";
    EXPECT_EQ(NavReclaimA(ctx), 0);

    NqMidRef(cards[2]); // watched past the step
    EXPECT_EQ(NavReclaimB(ctx), 1);
    for (int32_t k = 0; k < 3; k++) {
        NavActivation a;
        ASSERT_TRUE(NavContextCopyActivation(&a, ctx, 0, k));
        EXPECT_EQ(a.cardObject != 0, k == 2) << "activation " << k;
    }
    EXPECT_EQ(NqMidGetRefs(cards[2]), 2) << "the shown card went";
    NqMidUnref(cards[2]);
    EXPECT_EQ(NavReclaimB(ctx), 0);
    GlueMemRelease(doc);
    NavContextRelease(ctx); // the fixture counts every handle left
}

} // namespace
