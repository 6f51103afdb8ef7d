// The page information view on uidemo's host loop: requests as the applications send them, the
// lines the view lays out (empty names and values, both empty), the title and extra soft keys,
// OK answering the caller, and the element list's single owner when nobody serves the request
// or the request is copied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/apps/metaview/NaMetaViewApplication.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

int32_t g_freed;

// An element that counts its end.
class Counted : public NaMetaElement {
  public:
    Counted() : NaMetaElement(kText, "n", "v") {}
    ~Counted() override { g_freed++; }
};

NqApplication* g_screen;
uint32_t screen_sink(int32_t, const char*, void*, NqEvent*) {
    return g_screen ? g_screen->getSinkID() : 0;
}

class Caller : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        results.push_back(NqServiceEvent::GetResult(e));
        return true;
    }
    std::vector<int32_t> results;
};

class MetaView : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        NqJustifyLayout::RegisterFactory();
        g_freed = 0;
    }
    void TearDown() override {
        if (caller_) caller_->Release();
        g_screen = nullptr;
        NqJustifyLayout::UnregisterFactory();
        ViewSuite::TearDown();
    }
    // The view launched in front (made in the loop's application context before anything
    // runs), serving "NaMetaView"; the caller lives in the system's context, as another
    // application's sink would outlive the view.
    void open() {
        g_screen = NaMetaViewApplication::Create();
        ASSERT_NE(g_screen, nullptr);
        uidemo::harness_launch(g_screen);
        uidemo::harness_run(0);
        NqEventHandler::Unregister(NaMetaViewService::kService, NqEventHandler::kGlobal_Search);
        ASSERT_TRUE(NqService::RegisterFactory(NaMetaViewService::kService, screen_sink));
        make_caller();
    }
    void make_caller() {
        NqSetCurrAppCtx(0);
        caller_ = new Caller;
    }
    NqEvent* response(int32_t result) {
        NqEvent* r = new NqEvent(kCustom_NqEvent, caller_->getSinkID());
        NqServiceEvent::SetResult(r, result);
        return r;
    }
    // Each shown line: "NAME|VALUE text top height" (pixels in the application).
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (NqView* e = g_screen->firstChild(); e; e = e->nextSibling()) {
            if (!e->isVisible()) continue;
            for (NqView* l = e->firstChild(); l; l = l->nextSibling()) {
                if (!l->isVisible()) continue;
                NqString text;
                static_cast<NqTextView*>(l)->getText(&text);
                out.push_back(std::string(l == e->firstChild() ? "NAME " : "VALUE ") + text.text() +
                              " " + std::to_string((e->getY() + l->getY()) >> 16) + " " +
                              std::to_string(l->getHeight() >> 16));
            }
        }
        return out;
    }
    Caller* caller_ = nullptr;
};

TEST_F(MetaView, HistoryDetailsShowTwoLinesUnderTheirTitle) {
    open();
    NaMetaElementList* list = new NaMetaElementList;
    NaMetaViewService::AddLabelElement(list, nullptr, "A page");
    NaMetaViewService::AddTextElement(list, "URL", "http://a.example/x");
    NaMetaViewService::Request(response(1), list, "History Details", nullptr);
    uidemo::harness_run(50);
    EXPECT_STREQ(g_screen->getTitle(), "History Details");
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].rfind("VALUE A page ", 0), 0u) << got[0];
    EXPECT_EQ(got[1].rfind("NAME URL ", 0), 0u) << got[1];
    EXPECT_EQ(got[2].rfind("VALUE http://a.example/x ", 0), 0u) << got[2];
    // Each line below the one before it.
    int32_t lastBottom = 0;
    for (NqView* e = g_screen->firstChild(); e; e = e->nextSibling()) {
        EXPECT_GE(e->getY(), lastBottom);
        EXPECT_GT(e->getHeight(), 0);
        lastBottom = e->getY() + e->getHeight();
    }
    // OK closes the view and posts the response with the caller's result.
    uidemo::harness_key(212, true);
    uidemo::harness_run(100);
    uidemo::harness_key(212, false);
    uidemo::harness_run(100);
    EXPECT_EQ(caller_->results, std::vector<int32_t>{1});
    EXPECT_EQ(uidemo::harness_container(), nullptr) << "the view closed";
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MetaView, EmptyTextsAndExtraSoftKeys) {
    open();
    NaMetaElementList* list = new NaMetaElementList;
    NaMetaViewService::AddTextElement(list, "Name", "");
    NaMetaViewService::AddTextElement(list, "", "");
    NaMetaViewService::AddTextElement(list, "", "only a value");
    NqSoftKeys* extra = new NqSoftKeys;
    extra->addCommand(17500, 0, caller_->getSinkID(), "Send", nullptr, 0);
    NaMetaViewService::Request(nullptr, list, nullptr, extra);
    extra->Release();
    uidemo::harness_run(50);
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("NAME Name ", 0), 0u) << got[0];
    EXPECT_EQ(got[1].rfind("VALUE only a value ", 0), 0u) << got[1];
    // The empty element takes no space: the third starts where the first ends.
    NqView* first = g_screen->getChild(0);
    NqView* empty = g_screen->getChild(1);
    NqView* third = g_screen->getChild(2);
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(third->getY(), first->getY() + first->getHeight());
    std::vector<std::string> labels;
    for (NqSKItem* i = g_screen->getSoftKeys()->first(); i; i = i->fNext)
        labels.push_back(i->getLabel() ? i->getLabel() : "");
    EXPECT_EQ(labels, (std::vector<std::string>{"OK", "Send"}));
    EXPECT_STREQ(g_screen->getTitle(), "") << "no title asked for";
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MetaView, TheListHasOneOwner) {
    make_caller();
    // Nobody serves the view: the response gets 0 and the list goes with the request.
    NqEventHandler::Unregister(NaMetaViewService::kService, NqEventHandler::kGlobal_Search);
    NaMetaElementList* list = new NaMetaElementList;
    list->append(new Counted);
    list->append(new Counted);
    NaMetaViewService::Request(response(5), list, "T", nullptr);
    uidemo::harness_run(0);
    EXPECT_EQ(caller_->results, std::vector<int32_t>{0});
    EXPECT_EQ(g_freed, 2);

    // A copied request carries no list: the list is freed once, with the original.
    list = new NaMetaElementList;
    list->append(new Counted);
    NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    request->addPtrWithProc(NaMetaViewService::kListParam, list, NaMetaViewService::FreeElementList,
                            false);
    new_asserts();
    NqEvent* copy = new NqEvent(*request);
    EXPECT_EQ(new_asserts(), 1u) << "a list is not copied";
    EXPECT_FALSE(NaMetaViewService::HasElementList(copy));
    delete copy;
    EXPECT_EQ(g_freed, 2);
    EXPECT_TRUE(NaMetaViewService::HasElementList(request));
    NaMetaElementList* taken = NaMetaViewService::TakeElementList(request);
    EXPECT_EQ(taken, list);
    EXPECT_EQ(NaMetaViewService::TakeElementList(request), nullptr);
    delete request;
    EXPECT_EQ(g_freed, 2) << "taken: the request no longer frees it";
    delete taken;
    EXPECT_EQ(g_freed, 3);
    // A request without a list is reported and still sent.
    NaMetaViewService::Request(response(4), nullptr, nullptr, nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    uidemo::harness_run(0);
    EXPECT_EQ(caller_->results, (std::vector<int32_t>{0, 0}));
}

} // namespace
